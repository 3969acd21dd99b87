#include "core/logfile/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include <libudev.h>
#include <sys/sysmacros.h>

namespace {

QString envPath(const char *name, const QString &fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QFile::decodeName(v);
}

// Mount tables escape space, tab, newline and backslash as three octal digits.
QString decodeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            const bool ok = std::all_of(oct.begin(), oct.end(), [](char d) { return d >= '0' && d <= '7'; });
            if (ok) {
                out += char(oct.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return QFile::decodeName(out);
}

QString readFirstLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readLine()).trimmed();
}

// The sysfs folder of the block device behind a mount, or empty when sysfs does not know it.
QString blockDeviceFolder(const QString &sysfs, const MountEntry &m)
{
    QFileInfo byNumber(sysfs + QStringLiteral("/dev/block/") + m.majorMinor);
    if (byNumber.exists())
        return byNumber.canonicalFilePath();
    if (m.source.startsWith(QLatin1String("/dev/"))) {
        QFileInfo byName(sysfs + QStringLiteral("/class/block/") + QFileInfo(m.source).fileName());
        if (byName.exists())
            return byName.canonicalFilePath();
    }
    return {};
}

// Removable: the device, or the disk a partition belongs to, says so, or it hangs off a USB bus.
bool isRemovable(const QString &sysfs, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (readFirstLine(folder + QStringLiteral("/removable")) == QLatin1String("1"))
        return true;
    if (QFileInfo::exists(folder + QStringLiteral("/partition"))
        && readFirstLine(folder + QStringLiteral("/../removable")) == QLatin1String("1"))
        return true;
    // Only the part below the sysfs root tells the bus; the root itself may be any folder.
    const QString canonicalRoot = QFileInfo(sysfs).canonicalFilePath();
    const QString below = folder.startsWith(canonicalRoot) ? folder.mid(canonicalRoot.size()) : folder;
    return below.contains(QLatin1String("/usb"));
}

QString udevLabel(const QString &majorMinor)
{
    const QStringList parts = majorMinor.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return {};
    udev *u = udev_new();
    if (!u)
        return {};
    QString label;
    const dev_t number = makedev(parts[0].toUInt(), parts[1].toUInt());
    if (udev_device *d = udev_device_new_from_devnum(u, 'b', number)) {
        label = QString::fromUtf8(udev_device_get_property_value(d, "ID_FS_LABEL"));
        udev_device_unref(d);
    }
    udev_unref(u);
    return label;
}

} // namespace

QString MountInfoPath()
{
    return envPath("JIBTRACER_MOUNTINFO", QStringLiteral("/proc/self/mountinfo"));
}

QString SysfsRoot()
{
    return envPath("JIBTRACER_SYSFS", QStringLiteral("/sys"));
}

QList<MountEntry> ParseMountInfo(const QByteArray &text)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - fstype source super-options
        const qsizetype dash = f.indexOf(QByteArray("-"), 6);
        if (f.size() < 6 || dash < 0 || dash + 2 >= f.size())
            continue;
        MountEntry e;
        e.majorMinor = QString::fromLatin1(f[2]);
        e.root = decodeMountField(f[3]);
        e.mountPoint = decodeMountField(f[4]);
        e.fsType = decodeMountField(f[dash + 1]);
        e.source = decodeMountField(f[dash + 2]);
        entries.append(e);
    }
    return entries;
}

QList<RemovableDrive> RemovableDrives()
{
    QFile table(MountInfoPath());
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0, so read to the end rather than by size.
    const QList<MountEntry> mounts = ParseMountInfo(table.readAll());
    const QString sysfs = SysfsRoot();
    const bool systemSysfs = qEnvironmentVariableIsEmpty("JIBTRACER_SYSFS");

    QList<RemovableDrive> drives;
    QSet<QString> seen;
    for (const MountEntry &m : mounts) {
        // Bind mounts of a folder and the root file system are not drives to read sticks from.
        if (m.root != QLatin1String("/") || m.mountPoint == QLatin1String("/") || seen.contains(m.mountPoint))
            continue;
        if (!isRemovable(sysfs, blockDeviceFolder(sysfs, m)))
            continue;
        seen.insert(m.mountPoint);
        RemovableDrive d{m.mountPoint, m.source, {}};
        if (systemSysfs)
            d.label = udevLabel(m.majorMinor);
        if (d.label.isEmpty())
            d.label = QFileInfo(m.mountPoint).fileName();
        drives.append(d);
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive &a, const RemovableDrive &b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

std::optional<RemovableDrive> GetDiskDrives()
{
    const QList<RemovableDrive> drives = RemovableDrives();
    if (drives.isEmpty())
        return std::nullopt;
    return drives.first();
}

QString GetDiskDrivesText()
{
    const std::optional<RemovableDrive> d = GetDiskDrives();
    return d ? d->mountPoint : kNoDrive;
}

QString LocalDiskRoot()
{
    return QDir::homePath();
}
