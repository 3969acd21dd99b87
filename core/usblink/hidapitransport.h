#pragma once
// The operating system's HID devices through hidapi over hidraw. A reader thread waits for
// input reports and hands each one, and a failed read (the unit was unplugged), to the
// thread that owns this object, in order.
#include "core/usblink/hidtransport.h"

#include <atomic>
#include <memory>
#include <thread>

struct hid_device_;

class THidapiTransport : public THidTransport {
    Q_OBJECT
public:
    explicit THidapiTransport(QObject *parent = nullptr);
    ~THidapiTransport() override;

    // The udev rule that lets the logged-in user open a display unit.
    static const QString kUdevRuleName; // "70-jibtracer-display-unit.rules"

protected:
    QList<HidDeviceEntry> enumerate() override;
    void openDevice(const HidDeviceEntry &device) override;
    void closeDevice() override;
    bool write(const QByteArray &report) override;
    int outputReportLength() const override { return m_outputLength; }

private:
    void readLoop(hid_device_ *device, quint64 session);
    hid_device_ *m_device = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    quint64 m_session = 0; // reports of an earlier opening are dropped
    int m_outputLength = 0;
    bool m_numbered = false;
};
