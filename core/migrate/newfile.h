#pragma once
// A new database file is written under a temporary name beside its target and renamed into
// place only when complete: these make that name and flush what was written.
#include <QString>

// A fresh, unused name beside target, made as an empty file so no one else takes it.
// Raises EInOutError.
QString MakeTempFileBeside(const QString &target);
// Flushes a file (or a folder: a new name in it) to the disk. Raises EInOutError.
void SyncToDisk(const QString &path);
