#pragma once
// Writing small files so that a failure part-way (a full disk, a file size limit, an I/O
// error) never costs what the file held before. Every write and the flush to the disk are
// checked; failures raise EInOutError naming the file and the reason.
#include <QByteArray>
#include <QString>

// Owner read and write only: the settings file holds the password hashes.
inline constexpr unsigned kPrivateFileMode = 0600;

// Replaces the file at path with content: written to a new file beside it, flushed to the
// disk, then renamed over the old one. On failure the old file stays exactly as it was and
// the new one is removed. The file gets mode (the old one's mode is not kept).
void WriteFileAtomically(const QString &path, const QByteArray &content, unsigned mode = kPrivateFileMode);

// Appends content to the file at path (made with mode when missing) and flushes it to the
// disk. A write that fails part-way is cut off again, so the file then holds exactly what it
// held before. Returns the file's size before the append.
qint64 AppendToFile(const QString &path, const QByteArray &content, unsigned mode = kPrivateFileMode);
