#pragma once
// Removable drives: the mounted file systems of USB sticks and other removable block devices,
// found from the mount table and sysfs. Both can be pointed at fixture trees through the
// environment: JIBTRACER_MOUNTINFO (a file in /proc/self/mountinfo format) and JIBTRACER_SYSFS
// (a folder laid out like /sys).
#include <QList>
#include <QString>
#include <optional>

struct RemovableDrive {
    QString mountPoint; // where the drive's files are, e.g. "/media/user/STICK"
    QString device;     // mount source, e.g. "/dev/sdb1"
    QString label;      // file-system label, or the mount point's last folder name

    bool operator==(const RemovableDrive &) const = default;
};

// Every mounted removable drive, ordered by mount point so that "the first" is stable.
QList<RemovableDrive> RemovableDrives();

// The first removable drive, or none.
std::optional<RemovableDrive> GetDiskDrives();

// The window's text form of the first removable drive: its mount point, or "-" when none.
QString GetDiskDrivesText();
inline const QString kNoDrive = QStringLiteral("-");

// The local disk the program treats as "drive C": the user's home folder.
QString LocalDiskRoot();

// One line of a mount table, as far as drive discovery needs it.
struct MountEntry {
    QString majorMinor; // "8:17"
    QString root;       // the mounted file system's folder that appears at mountPoint
    QString mountPoint;
    QString fsType;
    QString source;
};

// Parses mountinfo text; octal escapes ("\040" for a space) are decoded. Malformed lines
// are skipped.
QList<MountEntry> ParseMountInfo(const QByteArray &text);

// Where the mount table and sysfs are read from (the environment overrides, else the system's).
QString MountInfoPath();
QString SysfsRoot();
