#pragma once
// A new database is written under a temporary name beside its target (NEW.mdb.part-...); a
// conversion that crashes or is killed leaves that file behind, with SQLite's journal,
// -wal and -shm. While it is written, each such file is recorded in the user's data folder
// (XDG_DATA_HOME/jibtracer/pending), and the record stays locked for as long as its writer
// runs. The next start, and the next conversion, remove what a run that is gone left.
#include <QString>
#include <QStringList>

class TPendingFile {
public:
    // Records tempPath (a name MakeTempFileBeside gave). Raises EInOutError when the record
    // cannot be written.
    explicit TPendingFile(const QString &tempPath);
    // Drops the record: the caller has renamed or removed the file by then.
    ~TPendingFile();
    TPendingFile(const TPendingFile &) = delete;
    TPendingFile &operator=(const TPendingFile &) = delete;

private:
    QString m_record;
    int m_fd = -1;
};

// Removes the temporary files (and their journals) of every recorded writer that no longer
// runs, and their records; a record still locked belongs to a running conversion and is left
// alone, as is any recorded path that is not a temporary database name. Never raises: a
// leftover that cannot be removed now is tried again next time. Returns the files removed.
QStringList RemoveConversionLeftovers();
