#pragma once
// The file work of an import: reading a log file whole, moving it into the backup folder and
// deleting it, so that a log file is never lost. Paths are the file system's own bytes
// (QFile::encodeName for names typed or listed in Qt), so a name that is not UTF-8 still
// reaches its file. Failures raise EInOutError with the reason.
#include <QByteArray>
#include <QString>

// Larger than any stick's log file (a full unit log is some tens of megabytes): a file above
// it is refused rather than read into memory.
constexpr qint64 kMaxLogFileSize = qint64(1) << 30;

// The whole content of a regular file. Named pipes, devices and folders are refused without
// being read (a pipe would wait for ever, /dev/zero never ends).
QByteArray ReadRegularFile(const QByteArray &path);

// Moves the file at from into folder under name, or "base (2).ext", "base (3).ext"... when
// that is taken: an existing file is never replaced. On one file system the move is a rename.
// Across file systems (a stick to the home disk) the file is copied, the copy flushed to the
// disk and its SHA-256 compared with sha256Hex (the content that was imported), and only
// then is the source removed; on any failure the partial copy is removed and the source
// stays. The copy is made under a hidden name of the copying process's own, so importers
// running at once never meet. alwaysCopy takes the copy path on one file system too (for
// tests). Returns the path of the moved file.
QByteArray MoveFileInto(const QByteArray &from, const QByteArray &folder, const QByteArray &name,
                        const QByteArray &sha256Hex, bool alwaysCopy = false);

// Removes the partial copies that a process which no longer runs left in folder (killed
// mid-copy); returns how many.
int RemoveStaleBackupCopies(const QByteArray &folder);

// Deletes the file and waits until the deletion is on the disk.
void RemoveFileDurably(const QByteArray &path);

// A file's path for messages: its name decoded as far as it decodes.
QString DisplayPath(const QByteArray &path);
