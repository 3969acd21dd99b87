#include "core/app/safewrite.h"

#include "core/app/errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int err)
{
    return qt_error_string(err);
}

// Writes all of data; false with errno set when the file system refuses part of it.
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A rename is on the disk once its folder is; a folder that cannot be flushed is no error.
void syncFolder(const QByteArray &folder)
{
    const int d = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

} // namespace

void WriteFileAtomically(const QString &path, const QByteArray &content, unsigned mode)
{
    // A file reached through a link is replaced where it really is; the link stays.
    const QFileInfo info(path);
    const QString real = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : path;
    const QByteArray target = QFile::encodeName(real);
    const QByteArray folder = QFile::encodeName(QFileInfo(real).absolutePath());
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(path, reason(errno)));
    int err = 0;
    if (::fchmod(fd, mode_t(mode)) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0)
        err = errno;
    // close() may report a write the disk could not take only now.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(path, reason(err)));
    }
    syncFolder(folder);
}

qint64 AppendToFile(const QString &path, const QByteArray &content, unsigned mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, mode_t(mode));
    if (fd < 0)
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(path, reason(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(path, reason(err)));
    }
    const qint64 before = st.st_size;
    int err = 0;
    if (!writeAll(fd, content) || ::fsync(fd) != 0) {
        err = errno;
        // What got in of a failed append goes again; the earlier content stays whole.
        if (::ftruncate(fd, off_t(before)) == 0)
            ::fsync(fd);
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(path, reason(err)));
    return before;
}
