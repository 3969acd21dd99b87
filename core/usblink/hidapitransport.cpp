/*
 * Talks to HID devices through hidapi. Opening a device reads its report descriptor from sysfs for
 * the output report length, then starts a reader thread for that opening. The reader queues each
 * input report and a failed read to the owner's thread. Each call is tagged with a session number,
 * and closeDevice bumps it, so calls queued by an earlier opening are dropped. closeDevice stops
 * and joins the reader before it closes the handle.
 */
#include "core/usblink/hidapitransport.h"

#include "core/usblink/hiddescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <unistd.h>

const QString THidapiTransport::kUdevRuleName = QStringLiteral("70-jibtracer-display-unit.rules");

namespace {

// The unit's requests are 21 bytes; a descriptor that cannot be read gets that length.
constexpr int kFallbackOutputLength = 21;
constexpr int kMaxReport = 64;
constexpr int kReadWaitMs = 100; // how often the reader looks at its stop flag

bool hidapiReady()
{
    // hid_init runs once per process and its outcome is kept; a static local is initialised only
    // once even across threads.
    static const bool ready = hid_init() == 0;
    return ready;
}

QString fromWide(const wchar_t *s)
{
    return s ? QString::fromWCharArray(s) : QString();
}

// The report descriptor of /dev/hidrawN, from sysfs.
QByteArray reportDescriptorOf(const QString &devicePath)
{
    // "/dev/hidraw3" gives the node "hidraw3". An unreadable file gives an empty descriptor, whose
    // length 0 leads to the fallback of 21.
    const QString node = QFileInfo(devicePath).fileName();
    QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

THidapiTransport::THidapiTransport(QObject *parent) : THidTransport(parent) {}

THidapiTransport::~THidapiTransport()
{
    if (m_device)
        closeDevice();
}

QList<HidDeviceEntry> THidapiTransport::enumerate()
{
    QList<HidDeviceEntry> list;
    if (!hidapiReady())
        return list;
    hid_device_info *all = hid_enumerate(0, 0);
    for (const hid_device_info *d = all; d; d = d->next) {
        const QString path = QString::fromLocal8Bit(d->path);
        list.append(HidDeviceEntry{HidInstanceId(d->vendor_id, d->product_id, path), fromWide(d->product_string), path});
    }
    hid_free_enumeration(all);
    return list;
}

void THidapiTransport::openDevice(const HidDeviceEntry &device)
{
    if (!hidapiReady())
        throw EHidError(QStringLiteral("The HID library could not be started."));
    const QByteArray path = QFile::encodeName(device.Path);
    // hidapi says only that opening failed; asking first tells a missing permission apart.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        throw EHidError(QStringLiteral("Cannot open the display unit at %1: permission denied. Install the udev rule "
                                       "%2 (see the README) and plug the unit in again.")
                            .arg(device.Path, kUdevRuleName));
    hid_device *h = hid_open_path(path.constData());
    if (!h)
        throw EHidError(QStringLiteral("Cannot open the display unit at %1: %2")
                            .arg(device.Path, QString::fromLocal8Bit(strerror(errno))));
    const HidReportLayout layout = ParseReportDescriptor(reportDescriptorOf(device.Path));
    m_outputLength = layout.OutputReportLength > 0 ? layout.OutputReportLength : kFallbackOutputLength;
    m_numbered = layout.Numbered;
    m_device = h;
    m_stop = false;
    // The session is counted up before the reader starts and is captured by value.
    const quint64 session = ++m_session;
    m_reader = std::thread([this, h, session] { readLoop(h, session); });
}

void THidapiTransport::readLoop(hid_device_ *device, quint64 session)
{
    unsigned char buf[kMaxReport + 1];
    while (!m_stop) {
        // Without report IDs hidraw gives the data alone: leave byte 0 free for the ID 0.
        unsigned char *into = m_numbered ? buf : buf + 1;
        buf[0] = 0;
        const int n = hid_read_timeout(device, into, kMaxReport, kReadWaitMs);
        // A timeout returns 0, so the stop flag is looked at about every 100 ms and closeDevice's
        // join waits about that long at most.
        if (n == 0)
            continue;
        if (n < 0) {
            // After a failed read the thread ends but the handle stays open; closeDevice closes
            // it.
            QMetaObject::invokeMethod(this, [this, session] {
                if (session == m_session)
                    closedByDevice();
            }, Qt::QueuedConnection);
            return;
        }
        const QByteArray report(reinterpret_cast<const char *>(buf), m_numbered ? n : n + 1);
        QMetaObject::invokeMethod(this, [this, session, report] {
            if (session == m_session && Active())
                emit OnAfterReceive(report);
        }, Qt::QueuedConnection);
    }
}

void THidapiTransport::closeDevice()
{
    // The reader must have left hid_read_timeout before the handle is closed, so stopping and
    // joining come first. The session bump after them drops reports already queued.
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_device)
        hid_close(m_device);
    m_device = nullptr;
    ++m_session;
}

bool THidapiTransport::write(const QByteArray &report)
{
    if (!m_device)
        return false;
    // hid_write returns -1 on failure.
    return hid_write(m_device, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size())) >= 0;
}
