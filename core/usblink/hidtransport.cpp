/*
 * Keeps the device list and the open or closed state that every transport shares, while subclasses
 * list, open, close and write. The list is filled on the first query and refreshed only by
 * WMDeviceChange.
 */
#include "core/usblink/hidtransport.h"

QString HidInstanceId(quint16 vendor, quint16 product, const QString &path)
{
    // Vendor and product are padded to four hex digits, so 0x471 gives VID_0471.
    return QStringLiteral("HID\\VID_%1&PID_%2\\%3")
        .arg(QString::number(vendor, 16).rightJustified(4, QLatin1Char('0')).toUpper(),
             QString::number(product, 16).rightJustified(4, QLatin1Char('0')).toUpper(), path);
}

void THidTransport::ensureListed()
{
    if (!m_listed) {
        m_devices = enumerate();
        m_listed = true;
    }
}

int THidTransport::DeviceCount()
{
    ensureListed();
    return int(m_devices.size());
}

HidDeviceEntry THidTransport::Device(int index)
{
    ensureListed();
    // An index outside the list yields an empty entry instead of failing.
    return index >= 0 && index < m_devices.size() ? m_devices.at(index) : HidDeviceEntry{};
}

void THidTransport::WMDeviceChange()
{
    m_devices = enumerate();
    m_listed = true;
    emit devicesChanged();
}

void THidTransport::SetActive(bool on)
{
    if (on) {
        // Opening again selects what DeviceIndex names now.
        if (m_active)
            SetActive(false);
        // A failed open throws before m_active is set, so the transport stays closed.
        ensureListed();
        if (DeviceIndex < 0 || DeviceIndex >= m_devices.size())
            throw EHidError(QStringLiteral("There is no HID device number %1.").arg(DeviceIndex));
        openDevice(m_devices.at(DeviceIndex));
        m_active = true;
        return;
    }
    if (!m_active)
        return;
    closeDevice();
    m_active = false;
    emit OnClose();
}

bool THidTransport::SendData(const QByteArray &report)
{
    return m_active && write(report);
}

// The guard makes a second report of the same loss raise OnClose only once.
void THidTransport::closedByDevice()
{
    if (!m_active)
        return;
    closeDevice();
    m_active = false;
    emit OnClose();
}
