/*
 * Makes the temporary name a new database is written under and flushes files with POSIX calls.
 * MakeTempFileBeside claims a name by creating it, and SyncToDisk opens the path read-only and
 * calls fsync on it.
 */
#include "core/migrate/newfile.h"

#include "core/app/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

void SyncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw EInOutError(QStringLiteral("%1 cannot be opened to be flushed.").arg(path));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw EInOutError(QStringLiteral("%1 could not be written to the disk.").arg(path));
}

QString MakeTempFileBeside(const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is eight hex digits from a random 32-bit number, e.g. NEW.mdb.part-00a3f1c2.
        // O_EXCL fails with EEXIST on a taken name, which only leads to another of 100 tries.
        const QString candidate = target + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("A new file cannot be made in %1: %2")
                                  .arg(QFileInfo(target).absolutePath(), QString::fromLocal8Bit(strerror(errno))));
    }
    throw EInOutError(QStringLiteral("No free temporary name beside %1.").arg(target));
}
