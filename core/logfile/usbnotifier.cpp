/*
 * Reports USB arrivals and removals to the OnUsbInsertion and OnUsbRemoval callbacks from the
 * sources chosen at construction. One source is a libudev netlink monitor filtered to whole USB
 * devices, read whenever its socket turns readable. The other compares RemovableDrives against the
 * snapshot in m_drives whenever the mount table changes. Both end in DeviceArrived or
 * DeviceRemoved, which do nothing while the matching callback is unset. The udev handles live
 * together in Udev and are released when the object is destroyed.
 */
#include "core/logfile/usbnotifier.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

struct TUsbClass::Udev {
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;

    // Releases in reverse order of creation: the notifier on the monitor's descriptor goes first,
    // then the monitor, then the context it was made from.
    ~Udev()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

namespace {

QString udevProperty(udev_device *d, const char *name)
{
    return QString::fromUtf8(udev_device_get_property_value(d, name));
}

} // namespace

UsbDeviceStrings UsbStringsFromProperties(const std::function<QString(const char *name)> &property)
{
    // Returns the first named property that is still non-empty after trimming, so the
    // database-derived names win over the raw ones; if all are empty, the result is empty.
    auto first = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString v = property(n).trimmed();
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    const QString vendor = first({"ID_VENDOR_FROM_DATABASE", "ID_VENDOR"});
    const QString model = first({"ID_MODEL_FROM_DATABASE", "ID_MODEL"});
    // trimmed drops the joining space when vendor or model is missing; an empty vendor with model
    // "X" gives "X".
    return {model, first({"DRIVER"}), (vendor + QLatin1Char(' ') + model).trimmed()};
}

TUsbClass::TUsbClass(QObject *parent, int sources)
    : QObject(parent)
{
    // Taken before any source starts, so the first mount change reports only drives that differ
    // from those present now, not every drive.
    m_drives = RemovableDrives();
    if (sources & UdevMonitor)
        startUdev();
    if (sources & MountWatch)
        startMountWatch();
}

TUsbClass::~TUsbClass() = default;

bool TUsbClass::listensToUdev() const
{
    return m_udev && m_udev->notifier;
}

void TUsbClass::startUdev()
{
    // Each failed step returns early: u then frees whatever it holds, m_udev stays null, and
    // listensToUdev reports false.
    auto u = std::make_unique<Udev>();
    u->context = udev_new();
    if (!u->context)
        return;
    u->monitor = udev_monitor_new_from_netlink(u->context, "udev");
    if (!u->monitor)
        return;
    if (udev_monitor_filter_add_match_subsystem_devtype(u->monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(u->monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(u->monitor);
    if (fd < 0)
        return;
    u->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(u->notifier, &QSocketNotifier::activated, this, &TUsbClass::readUdev);
    m_udev = std::move(u);
}

void TUsbClass::readUdev()
{
    udev_device *d = udev_monitor_receive_device(m_udev->monitor);
    if (!d)
        return;
    const QString action = QString::fromUtf8(udev_device_get_action(d));
    const UsbDeviceStrings s = UsbStringsFromProperties([d](const char *name) { return udevProperty(d, name); });
    // The strings were copied into s above, so the device can be released before the callbacks
    // run.
    udev_device_unref(d);
    if (action == QLatin1String("add"))
        DeviceArrived(s.ADevType, s.ADriverName, s.AFriendlyName);
    else if (action == QLatin1String("remove"))
        DeviceRemoved(s.ADevType, s.ADriverName, s.AFriendlyName);
}

void TUsbClass::startMountWatch()
{
    const QString path = MountInfoPath();
    if (path == QLatin1String("/proc/self/mountinfo")) {
        // The kernel flags every mount change as an exceptional condition on an open mount table.
        auto *table = new QFile(path, this);
        if (table->open(QIODevice::ReadOnly)) {
            auto *n = new QSocketNotifier(table->handle(), QSocketNotifier::Exception, this);
            connect(n, &QSocketNotifier::activated, this, &TUsbClass::MountTableChanged);
            return;
        }
        delete table;
    }
    // A fixture file (or a system without the signal): compare once a second.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TUsbClass::MountTableChanged);
    timer->start(1000);
}

void TUsbClass::DeviceArrived(const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName)
{
    if (OnUsbInsertion)
        OnUsbInsertion(this, ADevType, ADriverName, AFriendlyName);
}

void TUsbClass::DeviceRemoved(const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName)
{
    if (OnUsbRemoval)
        OnUsbRemoval(this, ADevType, ADriverName, AFriendlyName);
}

void TUsbClass::MountTableChanged()
{
    // Lists are compared with ==, so a drive that only changed its position in the list still
    // counts as a change.
    const QList<RemovableDrive> now = RemovableDrives();
    if (now == m_drives)
        return;
    const QList<RemovableDrive> before = m_drives;
    // Taken before any handler runs: a handler's message box runs a nested event loop in which
    // the next change must compare against this state, not report the same drive again.
    m_drives = now;
    for (const RemovableDrive &d : before)
        if (!now.contains(d))
            DeviceRemoved({}, d.device, d.label);
    for (const RemovableDrive &d : now)
        if (!before.contains(d))
            DeviceArrived({}, d.device, d.label);
}
