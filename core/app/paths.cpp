/*
 * Builds the program's folder paths from the user's documents folder and the executable's folder,
 * all in native separators. ProgramDataFolder and BackupFolder extend DocumentsFolder and so throw
 * when it does; AppPath follows a file-level override while one is set.
 */
#include "core/app/paths.h"

#include "core/app/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_appPathOverride;
}

QString WithTrailingSeparator(const QString &folder)
{
    QString native = QDir::toNativeSeparators(folder);
    if (!native.isEmpty() && !native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

QString DocumentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        throw EOSError(QStringLiteral("Could not find MyDocuments folder location."));
    docs = QDir::toNativeSeparators(docs);
    // Trailing separators are stripped so the separator ProgramDataFolder adds is never doubled;
    // the size check keeps a one-character root such as "/" intact.
    while (docs.size() > 1 && docs.endsWith(QDir::separator()))
        docs.chop(1);
    return docs;
}

QString ProgramDataFolder()
{
    return DocumentsFolder() + QDir::separator() + QStringLiteral("JibTracer") + QDir::separator();
}

QString BackupFolder()
{
    return ProgramDataFolder() + QStringLiteral("__backup") + QDir::separator();
}

QString AppPath()
{
    if (!g_appPathOverride.isEmpty())
        return WithTrailingSeparator(g_appPathOverride);
    return WithTrailingSeparator(QCoreApplication::applicationDirPath());
}

bool AppPathIsInstalled()
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(AppPath()));
    // cleanPath drops AppPath's trailing separator so the suffix test can match; an install-style
    // folder or any folder the user cannot write counts as installed.
    return folder.endsWith(QLatin1String("/lib/jibtracer")) || !QFileInfo(folder).isWritable();
}

void setAppPathForTesting(const QString &folder)
{
    g_appPathOverride = folder;
}

QString JoinPath(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder) + QDir::separator() + name;
}
