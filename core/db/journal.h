#pragma once
// The journal: one row for every change the program makes to the records, written in the same
// transaction as the change, each chained to the one before by a SHA-256. With the digests of
// the downloads it holds (core/db/rowdigest.h), VerifyJournal shows rows changed, added or
// deleted without the program, and entries edited or removed.
//
// What it cannot show: someone who rewrites both the rows and the whole chain after them. The
// chain's head (JournalHead), kept somewhere else, catches that too.
//
// An entry's hash is the SHA-256 of the hash before it (64 hex digits; none for the first)
// followed by its fields, each as its UTF-8 length in decimal, ':' and the UTF-8 itself:
// the entry number, the time as stored ("yyyy-MM-dd HH:mm:ss.zzz"), user, host, action, the
// download number (empty when none), the row count, the detail and the download's digest.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DbEngine;

// What entries say they did.
namespace journal {
inline const char *const kBegun = "begun";           // the journal's first entry
inline const char *const kFound = "found";           // a download there when the journal began
inline const char *const kImport = "import";         // a download read with its rows (log file)
inline const char *const kRecord = "new download";   // a download record made without rows yet
inline const char *const kRows = "rows added";       // rows added to a download (USB download)
inline const char *const kClear = "clear";           // "Clear Old Records": the days and counts
inline const char *const kCleared = "rows cleared";  // what clearing left of one download
inline const char *const kRemoved = "download deleted";
inline const char *const kUnitAdded = "unit added";
inline const char *const kUnitRemoved = "unit removed";
} // namespace journal

struct JournalEntry {
    qint64 Entry = 0;
    QDateTime DateTime; // wall clock, to the millisecond
    QString UserName;   // the operating-system user; on a server the database login
    QString Host;
    QString Action;
    std::optional<qint32> DownLoad;
    qint64 RowCount = 0;
    QString Detail;
    QByteArray Digest; // the download's rows after this change (hex); empty when none
    QByteArray Hash;   // chains the entry to the one before

    // The hash this entry should carry after one whose hash is previous.
    QByteArray ChainHash(const QByteArray &previous) const;
    // One line for a listing: ISO 8601 time, who, action, download, counts, detail.
    QString Text() const;
};

bool HasJournal(DbEngine &engine);
// Makes the journal table when missing and, when it holds no entry yet, begins it: an entry
// "journal begun on …" and one with the digest of every download found. Never throws (a
// login or file that may only read goes on without it).
void EnsureJournal(DbEngine &engine);

// Appends entries inside the caller's open transaction, after the newest one; on a server
// under a lock held to the end of the transaction, so concurrent writers keep one chain.
// Begins the journal first when it is missing or empty. Raises EDatabaseError.
void AppendJournal(DbEngine &engine, QList<JournalEntry> entries);

// Entries in order; of the days from..to (inclusive) when given.
QList<JournalEntry> ReadJournal(DbEngine &engine, QDate from = {}, QDate to = {});

// "N-<hash>" of the newest entry; empty while there is none.
QString JournalHead(DbEngine &engine);

// What the journal last said of one download, and whether its rows still give that digest.
struct DownloadJournalStatus {
    QString Action;
    QString UserName;
    QDateTime DateTime;
    bool Unchanged = false;
};
// None when the journal holds nothing of the download. Raises EDatabaseError.
std::optional<DownloadJournalStatus> DownloadStatus(DbEngine &engine, qint32 downLoad);

struct JournalCheck {
    QStringList Problems; // each names the entry or download
    qint64 Entries = 0;
    qint64 Downloads = 0; // downloads whose rows were digested again
    QString Head;
    bool ok() const { return Problems.isEmpty(); }
};
// Checks the chain and recomputes every download's digest; against head (from JournalHead)
// when one is given. Raises EDatabaseError when the database cannot be read.
JournalCheck VerifyJournal(DbEngine &engine, const QString &head = {});
