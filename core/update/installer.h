#pragma once
// Puts a verified package into the program folder without ever leaving it half replaced: a
// staged copy is built beside the folder (the package's files, and hard links to every other
// file already there, so data kept in the folder stays the very same file), then the two
// folders trade places in one rename.
#include <QString>

// Whether this user can replace the program folder (the folder and the one holding it are
// writable).
bool ProgramFolderReplaceable(const QString &programFolder);

// Raises EUpdateError; on any failure the program folder is as it was.
void InstallPackage(const QString &package, const QString &programFolder);

// What an update killed half-way leaves behind, removed by a later one: a staged copy of the
// program folder (".<folder>.update-PID" beside it, possibly with ".old") and a partial
// download (".<package>.part-PID-XXXXXX" in the download folder) of a process that is gone.
// Returns the names removed.
QStringList RemoveUpdateLeftovers(const QString &programFolder, const QString &downloadFolder);
// The name a download is received under until it is checked (QTemporaryFile's pattern).
QString PartialDownloadPattern(const QString &downloadFolder, const QString &package);
