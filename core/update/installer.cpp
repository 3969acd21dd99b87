#include "core/update/installer.h"

#include "core/update/packagearchive.h"
#include "core/update/updateerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Everything of the old folder the package does not replace joins the staged folder.
void linkRest(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(from).relativeFilePath(fi.filePath());
        const QString dest = to + QLatin1Char('/') + rel;
        const QByteArray src8 = QFile::encodeName(fi.filePath());
        const QByteArray dest8 = QFile::encodeName(dest);
        struct stat st;
        if (::lstat(src8.constData(), &st) != 0)
            continue;
        struct stat there;
        const bool exists = ::lstat(dest8.constData(), &there) == 0;
        if (S_ISDIR(st.st_mode)) {
            if (!exists && ::mkdir(dest8.constData(), st.st_mode & 07777) != 0)
                throw EUpdateError(QStringLiteral("The folder %1 could not be made: %2").arg(dest, errnoText()));
            continue;
        }
        if (exists)
            continue; // the package's own file wins
        if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            const ssize_t n = ::readlink(src8.constData(), buf, sizeof buf - 1);
            if (n < 0 || ::symlink(QByteArray(buf, n).constData(), dest8.constData()) != 0)
                throw EUpdateError(QStringLiteral("%1 could not be carried over: %2").arg(rel, errnoText()));
            continue;
        }
        if (::link(src8.constData(), dest8.constData()) == 0)
            continue;
        // No hard links here (another file system beneath, or not allowed): a copy.
        if (!QFile::copy(fi.filePath(), dest) || !QFile::setPermissions(dest, QFile(fi.filePath()).permissions()))
            throw EUpdateError(QStringLiteral("%1 could not be carried over.").arg(rel));
    }
}

bool removeTree(const QString &folder)
{
    return QDir(folder).removeRecursively();
}

// Two folders trade places at once; where the file system cannot do that, two renames with
// the way back kept open.
void swapFolders(const QString &staged, const QString &live)
{
    const QByteArray a = QFile::encodeName(staged);
    const QByteArray b = QFile::encodeName(live);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw EUpdateError(QStringLiteral("The program folder could not be replaced: %1").arg(errnoText()));
    const QByteArray aside = QFile::encodeName(staged + QStringLiteral(".old"));
    if (::rename(b.constData(), aside.constData()) != 0)
        throw EUpdateError(QStringLiteral("The program folder could not be replaced: %1").arg(errnoText()));
    if (::rename(a.constData(), b.constData()) != 0) {
        const QString why = errnoText();
        ::rename(aside.constData(), b.constData());
        throw EUpdateError(QStringLiteral("The program folder could not be replaced: %1").arg(why));
    }
    ::rename(aside.constData(), a.constData());
}

} // namespace

bool ProgramFolderReplaceable(const QString &programFolder)
{
    const QFileInfo fi(programFolder);
    const QString folder = fi.absoluteFilePath();
    const QString parent = QFileInfo(folder).absolutePath();
    return fi.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0
        && ::access(QFile::encodeName(parent).constData(), W_OK | X_OK) == 0;
}

namespace {

// A process of that number still runs (or cannot be told apart from one that does).
bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString PartialDownloadPattern(const QString &downloadFolder, const QString &package)
{
    return QDir(downloadFolder).filePath(QStringLiteral(".%1.part-%2-XXXXXX").arg(package).arg(QCoreApplication::applicationPid()));
}

QStringList RemoveUpdateLeftovers(const QString &programFolder, const QString &downloadFolder)
{
    QStringList removed;
    const QString live = QFileInfo(programFolder).canonicalFilePath();
    if (!live.isEmpty()) {
        const QDir parent(QFileInfo(live).absolutePath());
        const QRegularExpression staged(QStringLiteral("^\\.%1\\.update-([0-9]+)(\\.old)?$")
                                            .arg(QRegularExpression::escape(QFileInfo(live).fileName())));
        for (const QFileInfo &fi : parent.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            const auto m = staged.match(fi.fileName());
            if (m.hasMatch() && !processAlive(m.captured(1).toLongLong()) && removeTree(fi.absoluteFilePath()))
                removed << fi.absoluteFilePath();
        }
    }
    if (!downloadFolder.isEmpty()) {
        // Only names this program makes: a package name, ".part-", its process number.
        static const QRegularExpression part(QStringLiteral("^\\.[A-Za-z0-9][A-Za-z0-9._+-]*\\.(tar\\.gz|tgz|cab)\\.part-([0-9]+)-[A-Za-z0-9]{6}$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QDir dir(downloadFolder);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            const auto m = part.match(fi.fileName());
            if (m.hasMatch() && !processAlive(m.captured(2).toLongLong()) && QFile::remove(fi.absoluteFilePath()))
                removed << fi.absoluteFilePath();
        }
    }
    return removed;
}

void InstallPackage(const QString &package, const QString &programFolder)
{
    // The real folder, not a link to it: the link would trade places instead, and removing
    // "the old copy" would then reach through it.
    QString live = QFileInfo(programFolder).canonicalFilePath();
    if (live.isEmpty())
        throw EUpdateError(QStringLiteral("The program folder %1 does not exist.").arg(programFolder));
    const QString parent = QFileInfo(live).absolutePath();
    const QString staged = parent + QStringLiteral("/.") + QFileInfo(live).fileName()
        + QStringLiteral(".update-%1").arg(QCoreApplication::applicationPid());
    removeTree(staged); // left over by an update that was cut short
    removeTree(staged + QStringLiteral(".old"));
    struct stat liveStat;
    if (::stat(QFile::encodeName(live).constData(), &liveStat) != 0
        || ::mkdir(QFile::encodeName(staged).constData(), liveStat.st_mode & 07777) != 0)
        throw EUpdateError(QStringLiteral("The folder %1 could not be made: %2").arg(staged, errnoText()));
    try {
        UnpackPackage(package, staged, live);
        linkRest(live, staged);
        ::sync();
        swapFolders(staged, live);
    } catch (...) {
        removeTree(staged);
        throw;
    }
    // The old program now sits at the staging name; a failure to remove it costs only space.
    removeTree(staged);
}
