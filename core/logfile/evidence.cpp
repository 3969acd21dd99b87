/*
 * Exports one download's events to a CSV file with a plain-text evidence sheet beside it, and
 * checks backed-up log files against their recorded fingerprints. ExportDownloadEvidence gathers
 * the download record, the register description, the company name and the log file's fingerprint.
 * It runs VerifyBackups for that download to fill BackupState, writes the events through
 * QSaveFile, hashes the committed file as read back from the disk, and only then writes the sheet
 * from SheetText. VerifyBackups sorts each kept fingerprint into Intact, Missing, Changed or
 * Replaced by hashing the files in the backup folder. BackupCheck::Text and BackupChecksSummary
 * turn those checks into lines for a person.
 */
#include "core/logfile/evidence.h"

#include "core/app/clock.h"
#include "core/app/companyblock.h"
#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/app/paths.h"
#include "core/app/version.h"
#include "core/app/visibletext.h"
#include "core/db/csvtext.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>

namespace {

// An invalid time, such as a stored time that could not be parsed, shows as "unknown" instead of
// empty text.
QString timeText(const QDateTime &dt)
{
    return dt.isValid() ? IsoDateTime(dt) : QStringLiteral("unknown");
}

// SHA-256 and size of a file as it lies on the disk; nullopt when it cannot be read.
struct FileHash {
    qint64 size = 0;
    QByteArray sha256;
};
// addData reads the whole file, so a read error part-way through gives nullopt just as a failed
// open does; the hash is lower-case hex.
std::optional<FileHash> hashFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return std::nullopt;
    return FileHash{f.size(), h.result().toHex()};
}

// A short write throws before commit, and an uncommitted QSaveFile discards its temporary file, so
// any earlier file at the target stays as it was.
void writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

// Commit replaces the target with the finished temporary file; when that fails the target keeps
// its old content and this throws.
void commitFile(QSaveFile &file)
{
    if (!file.commit())
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

} // namespace

std::optional<LogFileFingerprint> DownloadFingerprint(TdmDataBase &db, qint32 downLoad)
{
    return db.DownloadFingerprint(downLoad);
}

// Builds the lines with labels padded to one column and joins them with a trailing newline. The
// description is added in parentheses only when it is non-empty: unit 1234 with description X
// gives "Unit: 1234 (X)".
QString DownloadEvidence::SheetText() const
{
    QStringList l;
    l << QStringLiteral("Evidence sheet: events of download %1").arg(DownLoad);
    if (!Company.isEmpty())
        l << QStringLiteral("Issued by:            %1").arg(VisibleBidiControls(Company.simplified()));
    l << QString();
    // Texts from a stick or the register: a reordering control would make the sheet lie.
    l << QStringLiteral("Unit:                 %1%2")
             .arg(VisibleBidiControls(CraneID), Description.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(VisibleBidiControls(Description)));
    l << QStringLiteral("Download record:      %1, made %2").arg(DownLoad).arg(timeText(DownloadTime));
    if (File) {
        l << QStringLiteral("Log file:             %1").arg(VisibleBidiControls(File->FileName));
        l << QStringLiteral("Log file size:        %1 bytes").arg(File->FileSize);
        l << QStringLiteral("Log file SHA-256:     %1").arg(QString::fromLatin1(File->Sha256));
        l << QStringLiteral("Log file read:        %1").arg(timeText(File->ReadTime));
        l << QStringLiteral("Backup:               %1").arg(BackupState);
    } else {
        l << QStringLiteral("Log file:             none recorded (converted from an earlier database, received over the "
                            "USB link, or read before fingerprints were kept)");
    }
    l << QStringLiteral("Event rows:           %1").arg(Rows);
    l << QStringLiteral("Events file:          %1").arg(QFileInfo(EventsPath).fileName());
    l << QStringLiteral("Events file SHA-256:  %1").arg(QString::fromLatin1(EventsSha256));
    l << QStringLiteral("Exported:             %1 by Jib Data Tracer %2").arg(timeText(Exported), QStringLiteral(JT_FILE_VERSION));
    l << QString();
    l << QStringLiteral("The SHA-256 values can be checked with any SHA-256 tool, e.g. sha256sum.");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

DownloadEvidence ExportDownloadEvidence(TdmDataBase &db, qint32 downLoad, const QString &folder)
{
    if (!db.Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    DownloadEvidence e;
    e.DownLoad = downLoad;
    {
        // The query is scoped so that it is finished before the data module runs its own queries.
        QSqlQuery q = db.Engine().Query(QStringLiteral(R"(SELECT "CraneID", "DateTime" FROM "DownloadReqTable" WHERE "DownLoad" = ?)"), {downLoad});
        // An unknown download throws here, before any file is made in the folder.
        if (!q.next())
            throw EDatabaseError(QStringLiteral("There is no download %1 in the database.").arg(downLoad));
        e.CraneID = q.value(0).toString();
        e.DownloadTime = ParseStoredTime(q.value(1));
    }
    e.Description = db.DownloadPlantIDQuery(e.CraneID);
    e.Company = ReadCompanyBlock(Info()).Name;
    e.File = DownloadFingerprint(db, downLoad);
    // The backup check runs only for a download with a fingerprint. An empty result, for example
    // when no fingerprint table exists, shows "not checked"; otherwise the first check's text is
    // used.
    if (e.File) {
        const QList<BackupCheck> checks = VerifyBackups(db, BackupFolder(), downLoad);
        e.BackupState = checks.isEmpty() ? QStringLiteral("not checked") : checks.first().Text();
    }

    // The folder is never created: a missing one is an error.
    const QDir dir(folder);
    if (!dir.exists())
        throw EInOutError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    e.EventsPath = dir.filePath(QStringLiteral("download-%1-events.csv").arg(downLoad));
    e.SheetPath = dir.filePath(QStringLiteral("download-%1-evidence.txt").arg(downLoad));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so any
    // exception before commit leaves the old events file intact.
    QSaveFile events(e.EventsPath);
    if (!events.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("%1 could not be made: %2").arg(QDir::toNativeSeparators(e.EventsPath), events.errorString()));
    // Names, declared types and quoted names are built in one loop so that SELECT column i,
    // names[i] and types[i] refer to the same column.
    const QList<SchemaColumn> &columns = CraneEventColumns();
    const QStringList names = ColumnNames(columns);
    QStringList types;
    QStringList quoted;
    for (const SchemaColumn &c : columns) {
        types << QString::fromLatin1(c.declaredType);
        quoted << QuotedSqlName(QString::fromLatin1(c.name));
    }
    writeWhole(events, CsvLine(names).toUtf8());
    {
        // Rows with equal DateTime are ordered by rowid, so the same data always gives the same
        // file and the same SHA-256.
        QSqlQuery q = db.Engine().Query(
            QStringLiteral(R"(SELECT %1 FROM "EventTable" WHERE "DownLoad" = ? ORDER BY "DateTime", rowid)").arg(quoted.join(QStringLiteral(", "))),
            {downLoad});
        QString chunk;
        QStringList fields;
        while (q.next()) {
            fields.clear();
            for (int i = 0; i < names.size(); ++i)
                fields << StoredValueText(q.value(i), types[i]);
            chunk += CsvLine(fields);
            ++e.Rows;
            // The text is flushed once it passes 65536 UTF-16 units, which bounds memory for large
            // downloads; the write after the loop flushes the remainder, possibly empty.
            if (chunk.size() > 1 << 16) {
                writeWhole(events, chunk.toUtf8());
                chunk.clear();
            }
        }
        writeWhole(events, chunk.toUtf8());
    }
    commitFile(events);
    // The sheet names the file as it lies on the disk, read back, not the bytes meant for it.
    const std::optional<FileHash> written = hashFile(e.EventsPath);
    if (!written)
        throw EInOutError(QStringLiteral("%1 could not be read back.").arg(QDir::toNativeSeparators(e.EventsPath)));
    e.EventsSha256 = written->sha256;
    // The export time is taken after the events file is on the disk and hashed.
    e.Exported = currentDateTime();

    QSaveFile sheet(e.SheetPath);
    if (!sheet.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("%1 could not be made: %2").arg(QDir::toNativeSeparators(e.SheetPath), sheet.errorString()));
    writeWhole(sheet, e.SheetText().toUtf8());
    commitFile(sheet);
    return e;
}

// Missing has no path, so it names the log file and the backup name that was looked for. Changed
// with an empty ActualSha256 means the backup found could not be hashed.
QString BackupCheck::Text() const
{
    const QString shown = QDir::toNativeSeparators(Path);
    switch (Result) {
    case Intact:
        return QStringLiteral("Download %1: %2 is intact.").arg(File.DownLoad).arg(shown);
    case Missing:
        return QStringLiteral("Download %1: the backup of %2 (%3) is missing.")
            .arg(File.DownLoad)
            .arg(File.FileName, TLogFileImporter::BackupFileName(File.FileName));
    case Changed:
        if (ActualSha256.isEmpty())
            return QStringLiteral("Download %1: %2 could not be read.").arg(File.DownLoad).arg(shown);
        return QStringLiteral("Download %1: %2 has changed since it was read: it holds %3 bytes with SHA-256 %4; "
                              "%5 bytes with SHA-256 %6 were read.")
            .arg(File.DownLoad)
            .arg(shown)
            .arg(ActualSize)
            .arg(QString::fromLatin1(ActualSha256))
            .arg(File.FileSize)
            .arg(QString::fromLatin1(File.Sha256));
    case Replaced:
        return QStringLiteral("Download %1: %2 now holds the later file of the same name read as download %3; "
                              "the backup of download %1 is no longer there (not altered: replaced).")
            .arg(File.DownLoad)
            .arg(shown)
            .arg(ReplacedBy);
    }
    // Reached only for a Result value outside the four statuses.
    return {};
}

QList<BackupCheck> VerifyBackups(TdmDataBase &db, const QString &folder, std::optional<qint32> downLoad)
{
    QList<BackupCheck> checks;
    if (!db.Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    // A database without a fingerprint table gives an empty list, not an error.
    if (!HasFingerprintTable(db.Engine()))
        return checks;

    // Every file ever read, cleared downloads included: a backup holding one of them is a
    // known file, not an altered one.
    QHash<QByteArray, qint32> readAs; // SHA-256 -> the latest download it was read as
    // insert overwrites, so when a hash occurs more than once, the later entry in the list decides
    // the download.
    for (const LogFileFingerprint &f : db.LogFileFingerprints())
        readAs.insert(f.Sha256, f.DownLoad);
    const QList<LogFileFingerprint> files = db.KeptLogFileFingerprints(downLoad);

    const QDir dir(folder);
    // Hidden and system files count too, so a backup with such attributes is not reported missing.
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QHash<QString, std::optional<FileHash>> hashes; // by name, each file read once
    // Failed reads are cached as nullopt as well, so every file in the folder is hashed at most
    // once across all fingerprints.
    auto hashOf = [&](const QString &name) -> const std::optional<FileHash> & {
        auto it = hashes.find(name);
        if (it == hashes.end())
            it = hashes.insert(name, hashFile(dir.filePath(name)));
        return *it;
    };

    for (const LogFileFingerprint &f : files) {
        BackupCheck c;
        c.File = f;
        // The backup's name, and "name (2).c~s", "name (3).c~s"... beside an older one.
        const QString name = TLogFileImporter::BackupFileName(f.FileName);
        // BackupFileName always ends in ".c~s", so dot is found. For "ABCDE1234_160312.c~s" the
        // pattern also matches "ABCDE1234_160312 (2).c~s".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QRegularExpression numbered(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(name.left(dot)) + QStringLiteral(" \\(\\d+\\)") + QRegularExpression::escape(name.mid(dot))));
        QStringList candidates;
        for (const QString &p : present)
            if (p == name || numbered.match(p).hasMatch())
                candidates << p;

        // Stays Missing when there is no candidate. The first candidate that matches both hash and
        // size makes the check Intact and ends the search.
        c.Result = BackupCheck::Missing;
        bool found = false;
        QString changed;
        QString replaced;
        for (const QString &p : candidates) {
            const std::optional<FileHash> &h = hashOf(p);
            if (h && h->sha256 == f.Sha256 && h->size == f.FileSize) {
                c.Result = BackupCheck::Intact;
                c.Path = dir.filePath(p);
                found = true;
                break;
            }
            // A candidate holding bytes that some import read is remembered as replaced. An
            // unreadable one (h empty) or one with unknown bytes is remembered as changed; only
            // the first of each kind is kept.
            if (h && readAs.contains(h->sha256)) {
                if (replaced.isEmpty())
                    replaced = p;
            } else if (changed.isEmpty()) {
                changed = p;
            }
        }
        if (!found) {
            // A file of its name that no import read outweighs one that another import read.
            if (!changed.isEmpty()) {
                c.Result = BackupCheck::Changed;
                c.Path = dir.filePath(changed);
                if (const std::optional<FileHash> &h = hashOf(changed)) {
                    c.ActualSize = h->size;
                    c.ActualSha256 = h->sha256;
                }
            } else if (!replaced.isEmpty()) {
                c.Result = BackupCheck::Replaced;
                c.Path = dir.filePath(replaced);
                // replaced is set only for a candidate whose hash succeeded, so the cached hash is
                // present here.
                c.ReplacedBy = readAs.value(hashOf(replaced)->sha256);
            }
        }
        checks << c;
    }
    return checks;
}

QString BackupChecksSummary(const QList<BackupCheck> &checks)
{
    // count is indexed by Status; its four enumerators run from 0 to 3.
    int count[4] = {0, 0, 0, 0};
    for (const BackupCheck &c : checks)
        ++count[c.Result];
    return QStringLiteral("%1 backed-up log files checked: %2 intact, %3 missing, %4 changed, %5 replaced by a later file "
                          "of the same name.")
        .arg(checks.size())
        .arg(count[BackupCheck::Intact])
        .arg(count[BackupCheck::Missing])
        .arg(count[BackupCheck::Changed])
        .arg(count[BackupCheck::Replaced]);
}
