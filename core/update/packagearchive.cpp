/*
 * Unpacks a gzip tar or cabinet package with libarchive into a target folder, checking each entry
 * before anything is written for it. safeParts turns an entry name into folder names or throws,
 * and makeFolders creates the missing folders one level at a time. Plain files are created fresh,
 * streamed block by block, synced and collected by relative name. Any refusal or write failure
 * throws EUpdateError and ends the unpack.
 */
#include "core/update/packagearchive.h"

#include "core/update/updateerror.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Owns the libarchive reader, so it is freed on every way out of UnpackPackage, including the
// exceptions thrown by refuse.
struct ArchiveReader {
    archive *a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

[[noreturn]] void refuse(const QString &why)
{
    throw EUpdateError(QStringLiteral("The update package was refused: %1").arg(why));
}

// The entry's name as folders below the target, or a refusal.
QStringList safeParts(const QString &name)
{
    if (name.isEmpty())
        refuse(QStringLiteral("an entry has no name."));
    // A leading slash or backslash, or a drive letter such as "C:" in second place, is refused
    // before splitting, because splitting would drop that leading separator and make the path look
    // relative.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        refuse(QStringLiteral("the entry \"%1\" has an absolute path.").arg(name));
    QStringList parts;
    // Both slash kinds separate and empty pieces are dropped: "./bin//tool" yields ["bin",
    // "tool"], while "a/../b" is refused outright rather than resolved.
    for (const QString &p : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String(".."))
            refuse(QStringLiteral("the entry \"%1\" points outside the program folder.").arg(name));
        if (p.contains(QChar(0)))
            refuse(QStringLiteral("an entry name is damaged."));
        parts << p;
    }
    if (parts.isEmpty())
        refuse(QStringLiteral("the entry \"%1\" names no file.").arg(name));
    return parts;
}

// Creates the first count parts below target; a file entry passes one less than its part count, so
// its own name is never made a folder.
void makeFolders(const QString &target, const QStringList &parts, qsizetype count)
{
    QString path = target;
    for (qsizetype i = 0; i < count; ++i) {
        path += QLatin1Char('/') + parts[i];
        struct stat st;
        // lstat does not follow links, so an existing link, even one to a folder, is not a
        // directory here and the package is refused.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                refuse(QStringLiteral("\"%1\" is both a file and a folder.").arg(parts.mid(0, i + 1).join(QLatin1Char('/'))));
            continue;
        }
        if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
            throw EUpdateError(QStringLiteral("The folder %1 could not be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

} // namespace

QStringList UnpackPackage(const QString &archivePath, const QString &target, const QString &modeReference)
{
    ArchiveReader r;
    // Only gzip and the tar, GNU tar and cabinet formats are enabled, so any other package fails
    // to open; 1 << 16 is the read block size.
    archive_read_support_filter_gzip(r.a);
    archive_read_support_format_tar(r.a);
    archive_read_support_format_gnutar(r.a);
    archive_read_support_format_cab(r.a);
    if (archive_read_open_filename(r.a, QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        refuse(QStringLiteral("it is not a package this program reads (%1).").arg(QString::fromUtf8(archive_error_string(r.a))));

    QStringList written;
    qint64 total = 0;
    archive_entry *e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &e);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            refuse(QStringLiteral("it is damaged (%1).").arg(QString::fromUtf8(archive_error_string(r.a))));
        const char *utf8 = archive_entry_pathname_utf8(e);
        const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(e));
        const QStringList parts = safeParts(name);
        if (archive_entry_hardlink(e) || archive_entry_symlink(e))
            refuse(QStringLiteral("the entry \"%1\" is a link.").arg(name));
        const mode_t type = archive_entry_filetype(e);
        if (type == AE_IFDIR) {
            makeFolders(target, parts, parts.size());
            continue;
        }
        if (type != AE_IFREG)
            refuse(QStringLiteral("the entry \"%1\" is not a plain file.").arg(name));

        makeFolders(target, parts, parts.size() - 1);
        const QString rel = parts.join(QLatin1Char('/'));
        const QString path = target + QLatin1Char('/') + rel;
        // The 0755 mask drops group and other write and any special bits; the reference file then
        // lends its execute bits and the owner always gets read and write. Example: a cabinet
        // entry with perm 0 and a reference file of mode 0755 gives 0 | 0111 | 0600 = 0711.
        mode_t mode = mode_t(archive_entry_perm(e)) & 0755;
        if (!modeReference.isEmpty()) {
            struct stat st;
            if (::stat(QFile::encodeName(modeReference + QLatin1Char('/') + rel).constData(), &st) == 0)
                mode |= st.st_mode & 0111;
        }
        mode |= 0600;
        // A fresh file only: never through an existing name or link.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            // With target expected empty and O_EXCL refusing any existing name, EEXIST means the
            // package names the same file twice.
            if (errno == EEXIST)
                refuse(QStringLiteral("the entry \"%1\" is there twice.").arg(name));
            throw EUpdateError(QStringLiteral("%1 could not be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Closes the file if anything below throws; cleared before the explicit close so the
        // descriptor is never closed twice.
        struct FdCloser {
            int fd;
            ~FdCloser() { if (fd >= 0) ::close(fd); }
        } closer{fd};
        const void *buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t written_to = 0;
        for (;;) {
            const int br = archive_read_data_block(r.a, &buf, &size, &offset);
            if (br == ARCHIVE_EOF)
                break;
            if (br != ARCHIVE_OK && br != ARCHIVE_WARN)
                refuse(QStringLiteral("it is damaged (%1).").arg(QString::fromUtf8(archive_error_string(r.a))));
            // The total counts bytes across all files, so kMaxUnpackedBytes (2 GiB) bounds the
            // whole unpack, not one file.
            total += qint64(size);
            if (total > kMaxUnpackedBytes)
                refuse(QStringLiteral("it unpacks to more than the program can hold."));
            // Blocks may skip ahead, as in sparse entries; written_to is where the last block
            // ended, and only a gap moves the file position.
            if (offset != written_to && ::lseek(fd, offset, SEEK_SET) < 0)
                throw EUpdateError(QStringLiteral("%1 could not be written.").arg(path));
            const char *p = static_cast<const char *>(buf);
            size_t left = size;
            while (left > 0) {
                const ssize_t n = ::write(fd, p, left);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    throw EUpdateError(QStringLiteral("%1 could not be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
                }
                p += n;
                left -= size_t(n);
            }
            written_to = offset + la_int64_t(size);
        }
        // The mode is set again because open applies the process umask to its mode argument; fsync
        // makes the content durable before the name is reported.
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
            throw EUpdateError(QStringLiteral("%1 could not be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        const int fdToClose = closer.fd;
        closer.fd = -1;
        if (::close(fdToClose) != 0)
            throw EUpdateError(QStringLiteral("%1 could not be written.").arg(path));
        written << rel;
    }
    if (written.isEmpty())
        refuse(QStringLiteral("it holds no file."));
    return written;
}
