#pragma once
// Tells the program when a USB device arrives or goes, on the UI thread: a libudev monitor of
// USB devices, plus a watch on the mount table, because a desktop mounts a stick a moment after
// the device arrives and a container has no udev at all. A removable file system appearing in
// the mount table counts as an insertion, one disappearing as a removal.
#include "core/logfile/drives.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The three strings a notification carries, from a device's udev properties (empty where
// missing): ADevType the model's name, ADriverName the kernel driver, AFriendlyName vendor and model.
struct UsbDeviceStrings {
    QString ADevType, ADriverName, AFriendlyName;
};
UsbDeviceStrings UsbStringsFromProperties(const std::function<QString(const char *name)> &property);

class TUsbClass : public QObject {
    Q_OBJECT
public:
    using TOnUsbChangeEvent = std::function<void(TUsbClass *AObject, const QString &ADevType,
                                                 const QString &ADriverName, const QString &AFriendlyName)>;

    // Which of the system's event sources to listen to; without any, events come only through
    // the entry points below (tests).
    enum Source { NoSystemSources = 0, UdevMonitor = 1, MountWatch = 2, SystemSources = UdevMonitor | MountWatch };

    explicit TUsbClass(QObject *parent = nullptr, int sources = SystemSources);
    ~TUsbClass() override;

    TOnUsbChangeEvent OnUsbInsertion;
    TOnUsbChangeEvent OnUsbRemoval;

    // Entry points of the event sources; tests call them to inject events.
    void DeviceArrived(const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName);
    void DeviceRemoved(const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName);
    // Reads the removable drives again and reports those that appeared or went since last time.
    void MountTableChanged();

    bool listensToUdev() const;

private:
    void startUdev();
    void readUdev();
    void startMountWatch();

    struct Udev;
    std::unique_ptr<Udev> m_udev;
    QList<RemovableDrive> m_drives;
};
