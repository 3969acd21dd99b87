/*
 * Keeps a record file for each temporary database being written, holding its absolute path, and
 * sweeps the records whose writer is gone. TPendingFile writes the record under a ".new" name,
 * locks it, writes and flushes the path, then renames it to its final name. It keeps the
 * descriptor, and so the lock, until its destructor unlinks the record. RemoveConversionLeftovers
 * tries a non-blocking lock on each record: a record it can lock has no running holder, so the
 * recorded file and its SQLite companions are deleted, then the record.
 */
#include "core/migrate/pendingfiles.h"

#include "core/app/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What SQLite may leave beside a database file.
const char *const kCompanions[] = {"", "-journal", "-wal", "-shm"};

QString recordFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/jibtracer/pending");
}

// Only a name MakeTempFileBeside gives is ever removed, whatever a record says.
bool isTemporaryDatabaseName(const QString &path)
{
    // The name must end in ".part-" and exactly eight lowercase hex digits, the form
    // MakeTempFileBeside gives, and the path must be absolute.
    static const QRegularExpression pattern(QStringLiteral("^.+\\.part-[0-9a-f]{8}$"));
    return QFileInfo(path).isAbsolute() && pattern.match(QFileInfo(path).fileName()).hasMatch();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write goes on from where it stopped. EINTR retries, and a zero or failed write
        // gives up.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Reading stops at end of file, on an error, or once more than 65536 bytes are held.
        if (n <= 0 || bytes.size() > 65536)
            return bytes;
        bytes.append(buffer, n);
    }
}

} // namespace

TPendingFile::TPendingFile(const QString &tempPath)
{
    const QString folder = recordFolder();
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("The folder %1 cannot be made.").arg(folder));
    const QString name = QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString fresh = folder + QLatin1Char('/') + name + QStringLiteral(".new");
    m_record = folder + QLatin1Char('/') + name;
    // The record is locked before its name is visible, so a sweep never takes a running
    // conversion's file for a leftover.
    m_fd = ::open(QFile::encodeName(fresh).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw EInOutError(QStringLiteral("%1 cannot be made: %2").arg(fresh, QString::fromLocal8Bit(std::strerror(errno))));
    const bool ok = ::flock(m_fd, LOCK_EX) == 0 && writeAll(m_fd, QFile::encodeName(QFileInfo(tempPath).absoluteFilePath()))
                 && ::fsync(m_fd) == 0 && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(m_record).constData()) == 0;
    if (!ok) {
        // errno is read before unlink and close run, since either may change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(QFile::encodeName(fresh).constData());
        ::close(m_fd);
        m_fd = -1;
        throw EInOutError(QStringLiteral("%1 cannot be written: %2").arg(fresh, why));
    }
}

TPendingFile::~TPendingFile()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_record).constData());
    ::close(m_fd);
}

QStringList RemoveConversionLeftovers()
{
    QStringList removed;
    const QDir folder(recordFolder());
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray record = QFile::encodeName(folder.filePath(entry));
        // O_NOFOLLOW makes the open fail on a record that is a symbolic link, and any record that
        // cannot be opened is passed over.
        const int fd = ::open(record.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A lock that cannot be had is a conversion still running.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const QString path = QFile::decodeName(readAll(fd));
        bool gone = true;
        if (isTemporaryDatabaseName(path))
            for (const char *suffix : kCompanions) {
                const QString file = path + QLatin1String(suffix);
                // isSymLink catches a link whose target is gone, which exists() reports as absent,
                // so such a link is removed too.
                if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
                    continue;
                if (QFile::remove(file))
                    removed << file;
                else
                    gone = false;
            }
        // The record stays while any recorded file could not be removed, so the next sweep tries
        // again. A record whose path is not a temporary name is dropped without touching that
        // path.
        if (gone)
            ::unlink(record.constData());
        ::close(fd);
    }
    return removed;
}
