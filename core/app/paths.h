#pragma once
// The folders the program works in. All returned paths use native separators.
#include <QString>

// The user's documents folder, without a trailing separator. Raises EOSError
// "Could not find MyDocuments folder location." when the system cannot tell it.
QString DocumentsFolder();
// Documents folder + "/JibTracer/" (error log, database, local "CRANE" folder).
QString ProgramDataFolder();
// Documents folder + "/JibTracer/__backup/" (backed-up log files).
QString BackupFolder();
// The executable's folder, ending in a separator (report templates, shipped database).
QString AppPath();
void setAppPathForTesting(const QString &folder); // empty restores the real one
// True when the program's folder is no place for the user's files: an installed program
// (PREFIX/lib/jibtracer) or a folder the user cannot write.
bool AppPathIsInstalled();

// The folder in native separators, ending in exactly the one separator it needs (a folder
// that already ends in one keeps it); no folder stays empty rather than becoming the root.
QString WithTrailingSeparator(const QString &folder);

// Joins a folder and a name with one separator, as the settings' path + "\" + name rule
// does: a folder already ending in a separator gives a doubled one, which the file
// system accepts.
QString JoinPath(const QString &folder, const QString &name);
