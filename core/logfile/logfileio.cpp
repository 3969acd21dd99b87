#include "core/logfile/logfileio.h"

#include "core/app/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastError()
{
    return qt_error_string(errno);
}

[[noreturn]] void fail(const QString &what)
{
    throw EInOutError(what);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    // close() reports write errors a full disk may hold back until then.
    bool close()
    {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// A rename or removal is on the disk once its folder is.
void syncFolder(const QByteArray &folder)
{
    Fd d(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd < 0 || (::fsync(d.fd) != 0 && errno != EINVAL))
        fail(QStringLiteral("%1 could not be flushed to the disk: %2").arg(DisplayPath(folder), lastError()));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a log file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a log file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a log file");
    return QStringLiteral("it is not a regular file");
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The names to try in folder: name, then "base (2).ext", "base (3).ext", ...
QByteArray candidate(const QByteArray &folder, const QByteArray &name, int n)
{
    if (n == 1)
        return folder + '/' + name;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot < 0 ? name : name.left(dot);
    const QByteArray ext = dot < 0 ? QByteArray() : name.mid(dot);
    return folder + '/' + base + " (" + QByteArray::number(n) + ')' + ext;
}

// Renames without replacing: false with EEXIST when to is taken.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link refuses a taken name just as well.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// Copies from into a new file at part, flushed to the disk; returns the SHA-256 (hex) of
// what was written.
QByteArray copyDurably(const QByteArray &from, const QByteArray &part)
{
    Fd in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        fail(QStringLiteral("%1 could not be read: %2").arg(DisplayPath(from), lastError()));
    Fd out(::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.fd < 0)
        fail(QStringLiteral("%1 could not be made: %2").arg(DisplayPath(part), lastError()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("%1 could not be read: %2").arg(DisplayPath(from), lastError()));
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                fail(QStringLiteral("%1 could not be written: %2").arg(DisplayPath(part), lastError()));
            done += w;
        }
    }
    if (::fsync(out.fd) != 0 || !out.close())
        fail(QStringLiteral("%1 could not be written: %2").arg(DisplayPath(part), lastError()));
    return hash.result().toHex();
}

// The SHA-256 (hex) of the file as it now reads from the disk.
QByteArray hashOf(const QByteArray &path)
{
    QFile f(QFile::decodeName(path));
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0 || !f.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("%1 could not be read back: %2").arg(DisplayPath(path), lastError()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f) || f.error() != QFileDevice::NoError)
        fail(QStringLiteral("%1 could not be read back: %2").arg(DisplayPath(path), f.errorString()));
    return hash.result().toHex();
}

// The copy is made under a name of this process's own (".NAME.part-PID-RANDOM"), so two
// importers copying files of the same name never touch each other's copy; one left behind by
// a process that died is removed by RemoveStaleBackupCopies.
const QByteArray kPartTag = ".part-";

QByteArray partName(const QByteArray &folder, const QByteArray &name)
{
    return folder + "/." + name + kPartTag + QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(QRandomGenerator::system()->generate(), 16);
}

QByteArray copyThenRemove(const QByteArray &from, const QByteArray &folder, const QByteArray &name, const QByteArray &sha256Hex)
{
    const QByteArray part = partName(folder, name);
    try {
        const QByteArray written = copyDurably(from, part);
        if (written != sha256Hex)
            fail(QStringLiteral("%1 changed after it was read").arg(DisplayPath(from)));
        if (hashOf(part) != sha256Hex)
            fail(QStringLiteral("the copy in %1 does not read back as written").arg(DisplayPath(folder)));
        QByteArray target;
        for (int n = 1;; ++n) {
            target = candidate(folder, name, n);
            if (renameNoReplace(part, target))
                break;
            if (errno != EEXIST)
                fail(QStringLiteral("%1 could not be made: %2").arg(DisplayPath(target), lastError()));
        }
        syncFolder(folder);
        if (::unlink(from.constData()) != 0) {
            // Two copies are better than none: the backup stays, the caller reports.
            fail(QStringLiteral("the copy %1 was made, but the file itself could not be removed: %2")
                     .arg(DisplayPath(target), lastError()));
        }
        syncFolder(folderOf(from));
        return target;
    } catch (...) {
        ::unlink(part.constData());
        throw;
    }
}

} // namespace

QString DisplayPath(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QByteArray ReadRegularFile(const QByteArray &path)
{
    // Opened without waiting: opening a named pipe would otherwise block until a writer came.
    Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0)
        fail(lastError());
    struct stat st;
    if (::fstat(fd.fd, &st) != 0)
        fail(lastError());
    if (!S_ISREG(st.st_mode))
        fail(kindOf(st.st_mode));
    if (st.st_size > kMaxLogFileSize)
        fail(QStringLiteral("at %1 bytes it is far larger than any log file").arg(qint64(st.st_size)));
    const int flags = ::fcntl(fd.fd, F_GETFL);
    ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(lastError());
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxLogFileSize)
            fail(QStringLiteral("it grows beyond any log file's size while it is read"));
        bytes.append(buffer.constData(), n);
    }
    return bytes;
}

QByteArray MoveFileInto(const QByteArray &from, const QByteArray &folder, const QByteArray &name, const QByteArray &sha256Hex,
                        bool alwaysCopy)
{
    if (!alwaysCopy) {
        for (int n = 1;; ++n) {
            const QByteArray target = candidate(folder, name, n);
            if (exists(target))
                continue;
            if (renameNoReplace(from, target)) {
                syncFolder(folder);
                syncFolder(folderOf(from));
                return target;
            }
            if (errno == EEXIST)
                continue;
            if (errno == EXDEV)
                break;
            fail(lastError());
        }
    }
    return copyThenRemove(from, folder, name, sha256Hex);
}

void RemoveFileDurably(const QByteArray &path)
{
    if (::unlink(path.constData()) != 0)
        fail(lastError());
    syncFolder(folderOf(path));
}

int RemoveStaleBackupCopies(const QByteArray &folder)
{
    int removed = 0;
    const QDir dir(QFile::decodeName(folder));
    const QStringList hidden = dir.entryList({QStringLiteral(".*") + QString::fromLatin1(kPartTag) + QStringLiteral("*")},
                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : hidden) {
        const QByteArray name = QFile::encodeName(entry);
        // The owner's process number sits between the tag and the last '-'.
        const qsizetype tag = name.lastIndexOf(kPartTag);
        const qsizetype dash = name.lastIndexOf('-');
        bool ok = false;
        const qint64 pid = name.mid(tag + kPartTag.size(), dash - tag - kPartTag.size()).toLongLong(&ok);
        if (!ok || pid <= 0 || dash <= tag + kPartTag.size())
            continue;
        // A process that still runs (or runs under another user) may be copying into it.
        if (pid == qint64(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (::unlink((folder + '/' + name).constData()) == 0)
            ++removed;
    }
    return removed;
}
