#pragma once
// The import of log files: for each file in order, the unit serial number from its name, the
// file loaded whole, a download record, the parse into event rows and, for a file read to its
// end, the backup or deletion the options ask for (a damaged file is deleted only after the
// user agrees). A file's download record, its rows and its fingerprint commit together, and
// only for a file read to its end with at least one record: a failed, stopped or killed import
// stores nothing of the file, and the file is moved or deleted only after that commit is on
// the disk. No widgets: the shell shows progress through the callbacks and messages come
// through prompter().
#include "core/app/prompter.h"
#include "core/db/fingerprint.h"
#include "core/logfile/parser.h"

#include <QString>
#include <QStringList>
#include <functional>

class TdmDataBase;

// The parts of a log file's name ("ABCDE1234_160312.crs"). Only its first 15 characters
// are taken, so FDate holds at most five of its six places; a shorter name leaves the later
// parts short or empty.
struct FileName_t {
    QString FileNameStr; // the characters taken
    QString Prefix;      // 1st to 5th
    QString SerialN;     // 6th to 9th: the unit serial number
    QString SP;          // 10th
    QString FDate;       // 11th on

    static FileName_t FromFileName(const QString &fileName)
    {
        const QString s = fileName.left(15);
        return {s, s.left(5), s.mid(5, 4), s.mid(9, 1), s.mid(10)};
    }
};

// What to do with a file whose bytes were read before (and whose download still exists).
enum tDuplicateRule : quint8 {
    drAsk,  // ask "This log file was already read as download N on DATE. Read it again?" (No)
    drSkip, // say so and leave the file
    drRead, // read it again
};

// What became of one file.
struct ImportFileResult {
    enum Disposition { Kept, BackedUp, Deleted, BackupFailed, DeleteFailed };

    QString path;
    QString craneId;        // the unit serial number taken from the name
    bool loaded = false;    // the file was read to its end and its events are stored
    qint32 duplicateOf = 0; // not read: the same bytes were read before as this download
    bool clean = false;     // the parse read every record cleanly
    bool damaged = false;   // a warning was answered or a record not stored: not deleted unasked
    bool cancelled = false; // the user stopped this file: nothing of it was stored
    bool notStarted = false; // the import was stopped before this file
    int rows = 0;           // event rows stored
    qint32 downLoad = 0;    // its download record, 0 when none was made
    Disposition disposition = Kept;
    QString movedTo;        // the backup's full path when backed up
    QString message;        // what was said about the file (in a summary: what would have been)

    // Read cleanly and, where asked for, backed up or deleted.
    bool ok() const
    {
        return loaded && clean && !damaged && disposition != BackupFailed && disposition != DeleteFailed;
    }
};

struct ImportCallbacks {
    // Before each file: its index from 0, the number of files and its path.
    std::function<void(int index, int count, const QString &path)> fileStarted;
    // Every few thousand records of the current file. The shell may process its events
    // here to stay responsive; returning false stops the current file as Cancel does. The
    // database must stay open meanwhile: if it closes, the file stops there.
    TLogFileParser::Progress progress;
    // After each file.
    std::function<void(const ImportFileResult &result)> fileFinished;
    // Between files of one read: false stops before the next file (the user's Cancel).
    std::function<bool()> goOn;
};

class TLogFileImporter {
public:
    // db null: the process-wide data module.
    explicit TLogFileImporter(TdmDataBase *db = nullptr) : m_db(db) {}

    // Imports the files in the given order; one result per file. More than one file: the
    // messages are kept in the results for one summary at the end (Summarise), only the
    // questions are asked on the way.
    QList<ImportFileResult> ReadLogFiles(const QStringList &paths, const ImportCallbacks &callbacks = {});
    QList<ImportFileResult> ReadLogFilesNative(const QList<QByteArray> &paths, const ImportCallbacks &callbacks = {});
    ImportFileResult ReadLogFile(const QString &path, const ImportCallbacks &callbacks = {});
    // The same for a path in the file system's own bytes (a name that is not UTF-8).
    ImportFileResult ReadLogFileNative(const QByteArray &path, const ImportCallbacks &callbacks = {});

    tDuplicateRule Duplicates = drAsk;
    // Messages about a file go into its result instead of a box (questions are still asked).
    bool Summarise = false;

    // The result of a file the import was stopped before.
    static ImportFileResult NotStarted(const QString &path);

    // The unit serial number: SerialN of the file name.
    static QString SerialNumberFromFileName(const QString &fileName) { return FileName_t::FromFileName(fileName).SerialN; }
    // Whether the name holds a whole serial number (characters 6 to 9) before its extension;
    // a shorter one would file the events under part of the extension or under nothing.
    static bool NameHoldsSerialNumber(const QString &fileName);
    // The name a backed-up file gets: its extension changed to ".c~s".
    static QString BackupFileName(const QString &fileName);

    // The parse state of the last file (equipment type, layout, name lists).
    TLogFileParser Parser;

private:
    bool readAgain(ImportFileResult &result, const LogFileFingerprint &seen, const QString &path);
    void backUp(ImportFileResult &result, const QByteArray &path, const QByteArray &sha256);
    void remove(ImportFileResult &result, const QByteArray &path);
    // Tells the user (or, while summarising, only the result) about the file.
    void say(ImportFileResult &result, MsgKind kind, const QString &text);
    TdmDataBase &db();

    TdmDataBase *m_db;
    bool m_staleCopiesRemoved = false;
};
