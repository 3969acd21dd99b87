#pragma once
// Evidence of what was imported, for whoever has to show that a unit's events are complete
// and unaltered: a download's events exported with a sheet naming the log file they came
// from (size, SHA-256, when it was read) and the SHA-256 of the exported file itself; and the
// check that the backed-up log files still hold the bytes that were read.
#include "core/db/fingerprint.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TdmDataBase;

// The fingerprint of the log file a download was read from; none for a download that did
// not come from a log file read here (converted from an earlier database, received over the
// USB link, or imported before fingerprints were kept).
std::optional<LogFileFingerprint> DownloadFingerprint(TdmDataBase &db, qint32 downLoad);

struct DownloadEvidence {
    qint32 DownLoad = 0;
    QString CraneID;
    QString Description;    // from the unit register; empty when the unit is not registered
    QString Company;        // "Company Name" of the settings; empty when none is set
    QDateTime DownloadTime; // the download record's time
    std::optional<LogFileFingerprint> File;
    QString BackupState;    // what the backup check says of the file (empty without a file)
    qint64 Rows = 0;        // event rows exported
    QString EventsPath;
    QByteArray EventsSha256; // of the events file as it lies on the disk, lower-case hex
    QString SheetPath;
    QDateTime Exported;

    QString SheetText() const;
};

// Writes "download-N-events.csv" (the columns and order of `jibtracer-cli events`) and
// "download-N-evidence.txt" into folder, each replaced whole or not at all. Raises
// EDatabaseError for an unknown download and EInOutError when a file cannot be written.
DownloadEvidence ExportDownloadEvidence(TdmDataBase &db, qint32 downLoad, const QString &folder);

// What the backup folder says of one imported file.
struct BackupCheck {
    enum Status {
        Intact,   // a backup of its name holds the bytes that were read
        Missing,  // no backup of its name
        Changed,  // a backup of its name holds bytes no import read: altered or damaged
        Replaced, // its name now holds another file that was read (a later file of that name)
    };
    LogFileFingerprint File;
    Status Result = Missing;
    QString Path;               // the backup looked at (Intact, Changed, Replaced)
    qint64 ActualSize = 0;      // Changed: what the backup holds now
    QByteArray ActualSha256;
    qint32 ReplacedBy = 0;      // Replaced: the download the file now there was read as

    bool ok() const { return Result == Intact; }
    QString Text() const; // one line for a person
};

// Checks the fingerprints of the files whose download records still exist (all, or the one
// of downLoad) against the files in folder, by their ".c~s" names and the numbered names a
// backup gets beside an older one of the same name. Raises EDatabaseError when the database
// cannot be read.
QList<BackupCheck> VerifyBackups(TdmDataBase &db, const QString &folder, std::optional<qint32> downLoad = std::nullopt);

// "N backed-up log files checked: ..." for the end of a report.
QString BackupChecksSummary(const QList<BackupCheck> &checks);
