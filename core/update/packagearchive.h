#pragma once
// Unpacks an update package (gzip-compressed tar or cabinet) into a folder. Only plain files
// and folders are taken; an entry that would land outside the folder (absolute path, "..",
// a link) refuses the whole package.
#include <QString>

inline constexpr qint64 kMaxUnpackedBytes = qint64(2) * 1024 * 1024 * 1024;

// target must exist and is expected empty. A file already in modeReference with the same
// relative name lends its execute permission (cabinets carry none). Raises EUpdateError.
// Returns the relative names of the files written.
QStringList UnpackPackage(const QString &archive, const QString &target, const QString &modeReference = {});
