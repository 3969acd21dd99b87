/*
 * Watches a udev netlink monitor filtered to the hidraw subsystem and turns each event it reads
 * into a deviceChange signal, whatever the device or action was. Any setup step can fail; the
 * object then stays silent and Watching reports false.
 */
#include "core/usblink/hiddevicewatch.h"

#include <QSocketNotifier>

#include <libudev.h>

struct THidDeviceWatch::Udev {
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    ~Udev()
    {
        // The notifier watches the monitor's descriptor, so it goes before the monitor is
        // released.
        notifier.reset();
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

THidDeviceWatch::THidDeviceWatch(QObject *parent) : QObject(parent), m_udev(std::make_unique<Udev>())
{
    m_udev->context = udev_new();
    if (!m_udev->context)
        return;
    m_udev->monitor = udev_monitor_new_from_netlink(m_udev->context, "udev");
    if (!m_udev->monitor || udev_monitor_filter_add_match_subsystem_devtype(m_udev->monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(m_udev->monitor) < 0)
        return;
    m_udev->notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_udev->monitor), QSocketNotifier::Read);
    connect(m_udev->notifier.get(), &QSocketNotifier::activated, this, &THidDeviceWatch::readUdev);
}

THidDeviceWatch::~THidDeviceWatch() = default;

bool THidDeviceWatch::Watching() const
{
    return m_udev->notifier != nullptr;
}

void THidDeviceWatch::readUdev()
{
    // Receiving takes the event off the socket so the read notifier does not fire for it again;
    // the device itself is not used.
    if (udev_device *d = udev_monitor_receive_device(m_udev->monitor)) {
        udev_device_unref(d);
        emit deviceChange();
    }
}
