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
