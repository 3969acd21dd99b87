#pragma once
// A fixture system for drive discovery: a mount table file and a folder laid out like /sys, both
// in a temporary folder, with JIBTRACER_MOUNTINFO and JIBTRACER_SYSFS pointing at them for as long
// as the object lives. "Mounted" drives are plain folders under media/.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

class StickFixture {
public:
    enum Kind {
        UsbStick,     // on a USB bus, flagged removable
        UsbDisk,      // on a USB bus, not flagged removable
        CardReader,   // not on USB, the disk flagged removable
        InternalDisk, // neither
    };

    StickFixture()
    {
        if (!m_dir.isValid())
            qFatal("cannot make a fixture folder");
        QDir(root()).mkpath(QStringLiteral("sys/dev/block"));
        QDir(root()).mkpath(QStringLiteral("media"));
        // The system's own disk, mounted at "/": never a removable drive.
        m_lines << QStringLiteral("21 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw");
        addDevice(QStringLiteral("/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1"), QStringLiteral("nvme0n1"),
                  QStringLiteral("259:2"), false);
        write();
        setenv("JIBTRACER_MOUNTINFO", QFile::encodeName(mountInfo()).constData(), 1);
        setenv("JIBTRACER_SYSFS", QFile::encodeName(sysfs()).constData(), 1);
    }
    ~StickFixture()
    {
        unsetenv("JIBTRACER_MOUNTINFO");
        unsetenv("JIBTRACER_SYSFS");
    }
    StickFixture(const StickFixture &) = delete;
    StickFixture &operator=(const StickFixture &) = delete;

    QString root() const { return m_dir.path(); }
    QString mountInfo() const { return root() + QStringLiteral("/mountinfo"); }
    QString sysfs() const { return root() + QStringLiteral("/sys"); }

    // Adds a drive of the given kind, mounted (as a folder) at media/<name>, with or without a
    // "CRANE" folder; returns its mount point.
    QString addDrive(const QString &name, Kind kind = UsbStick, bool withCrane = true)
    {
        const int n = m_next++;
        const QString disk = QStringLiteral("sd") + QChar(u'b' + n);
        const QString numbers = QStringLiteral("8:%1").arg(16 * (n + 1) + 1);
        const bool usb = kind == UsbStick || kind == UsbDisk;
        const QString parent = usb ? QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0/host%1/target%1:0:0/%1:0:0:0/block/")
                                         .arg(n + 1)
                                   : QStringLiteral("/devices/pci0000:00/0000:00:17.0/ata%1/host%1/target%1:0:0/%1:0:0:0/block/")
                                         .arg(n + 1);
        addDevice(parent + disk, disk + QLatin1Char('1'), numbers, kind == UsbStick || kind == CardReader);

        const QString mountPoint = root() + QStringLiteral("/media/") + name;
        QDir().mkpath(withCrane ? mountPoint + QStringLiteral("/CRANE") : mountPoint);
        m_lines << QStringLiteral("%1 21 %2 / %3 rw,nosuid,nodev shared:%1 - vfat /dev/%4 rw")
                       .arg(100 + n)
                       .arg(numbers, escape(mountPoint), disk + QLatin1Char('1'));
        write();
        return mountPoint;
    }

    // Mounts a folder of an existing drive somewhere else, as a bind mount does.
    void addBindMount(const QString &driveMountPoint, const QString &folder, const QString &at)
    {
        for (const QString &l : std::as_const(m_lines)) {
            const QStringList f = l.split(QLatin1Char(' '));
            if (f.value(4) == escape(driveMountPoint)) {
                QStringList b = f;
                b[3] = folder;
                b[4] = escape(at);
                QDir().mkpath(at);
                m_lines << b.join(QLatin1Char(' '));
                write();
                return;
            }
        }
        qFatal("no such drive in the fixture");
    }

    // Takes a drive out of the mount table (its folder stays, as the stick's files would).
    void unmount(const QString &mountPoint)
    {
        m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                     [&](const QString &l) { return l.split(QLatin1Char(' ')).value(4) == escape(mountPoint); }),
                      m_lines.end());
        write();
    }

    static QString escape(QString path)
    {
        return path.replace(QLatin1Char('\\'), QStringLiteral("\\134")).replace(QLatin1Char(' '), QStringLiteral("\\040"));
    }

private:
    // A disk folder (with its "removable" flag) holding one partition, and the dev/block link
    // from the partition's numbers to it.
    void addDevice(const QString &diskPath, const QString &partition, const QString &numbers, bool removable)
    {
        const QString disk = sysfs() + diskPath;
        QDir().mkpath(disk + QLatin1Char('/') + partition);
        writeFile(disk + QStringLiteral("/removable"), removable ? "1\n" : "0\n");
        writeFile(disk + QLatin1Char('/') + partition + QStringLiteral("/partition"), "1\n");
        QFile::link(disk + QLatin1Char('/') + partition, sysfs() + QStringLiteral("/dev/block/") + numbers);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture file");
    }

    void write() { writeFile(mountInfo(), m_lines.join(QLatin1Char('\n')).toUtf8() + '\n'); }

    QTemporaryDir m_dir;
    QStringList m_lines;
    int m_next = 0;
};
