#pragma once
// The door to HID devices: the devices present, one of them selected and opened, one output
// report written at a time, input reports and the device's closing delivered on the thread
// that owns the object, one at a time and in the order they happened. Two doors exist: the
// operating system's (hidapi over hidraw) and a simulated display unit.
#include "core/app/errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

JT_DECLARE_ERROR(EHidError, Exception); // a HID device that cannot be opened or used

struct HidDeviceEntry {
    QString InstanceId;   // "HID\VID_0471&PID_8006\<path>": vendor and product in upper-case hex
    QString NameFriendly; // the product name the device reports
    QString Path;         // what the door opens (/dev/hidrawN)
};

// "HID\VID_vvvv&PID_pppp\" + path, the form the display unit is recognised by.
QString HidInstanceId(quint16 vendor, quint16 product, const QString &path);

class THidTransport : public QObject {
    Q_OBJECT
public:
    explicit THidTransport(QObject *parent = nullptr) : QObject(parent) {}
    ~THidTransport() override = default;

    // The devices as last listed; the list is made on first use and on WMDeviceChange.
    int DeviceCount();
    HidDeviceEntry Device(int index);
    // The device Active opens.
    int DeviceIndex = 0;

    bool Active() const { return m_active; }
    // Opens the selected device (EHidError when that fails) or closes it. Closing raises
    // OnClose.
    void SetActive(bool on);

    // Writes one output report (byte 0 the report ID). Nothing is written while closed.
    bool SendData(const QByteArray &report);
    // The open device's output report length, report ID included (0 while closed).
    int OutputReportLength() const { return m_active ? outputReportLength() : 0; }

    // A device arrived or left somewhere: list the devices again. Opens, closes and
    // reselects nothing.
    void WMDeviceChange();

signals:
    void OnAfterReceive(const QByteArray &report);
    void OnClose();
    void devicesChanged();

protected:
    virtual QList<HidDeviceEntry> enumerate() = 0;
    virtual void openDevice(const HidDeviceEntry &device) = 0; // raises EHidError
    virtual void closeDevice() = 0;
    virtual bool write(const QByteArray &report) = 0;
    virtual int outputReportLength() const = 0;
    // For implementations: the device went away on its own (a failed read).
    void closedByDevice();

private:
    void ensureListed();
    QList<HidDeviceEntry> m_devices;
    bool m_listed = false;
    bool m_active = false;
};
