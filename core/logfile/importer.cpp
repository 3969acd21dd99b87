#include "core/logfile/importer.h"

#include "core/app/datetext.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/logfile/logfileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

namespace {

// Hands the parser's rows to the data module's writer for this file. Asking the engine
// whether it is connected costs more than storing a row, so the answer is kept and asked
// again only where the shell may have run its event loop (the progress callback).
class WriterSink : public EventRowSink {
public:
    WriterSink(TdmDataBase &db, TdmDataBase::EventRowWriter &writer)
        : m_db(db), m_writer(writer), m_connected(db.Connected())
    {
    }
    bool connected() const override { return m_connected; }
    void refresh() { m_connected = m_db.Connected(); }
    qint32 lastDownLoad() override { return m_writer.downLoad(); }
    void append(const CraneEventRow &row) override { m_writer.append(row); }

private:
    TdmDataBase &m_db;
    TdmDataBase::EventRowWriter &m_writer;
    bool m_connected;
};

QString quoted(const QString &path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

QString alreadyRead(const LogFileFingerprint &seen)
{
    return QStringLiteral("This log file was already read as download %1 on %2.").arg(seen.DownLoad).arg(MessageDateTime(seen.ReadTime));
}

// The file name without its folder, from the path's own bytes.
QString fileNameOf(const QByteArray &path)
{
    return DisplayPath(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

TdmDataBase &TLogFileImporter::db()
{
    TdmDataBase *d = m_db ? m_db : dmDataBase();
    if (!d)
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return *d;
}

QString TLogFileImporter::BackupFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".c~s");
}

bool TLogFileImporter::NameHoldsSerialNumber(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName.size() : dot) >= 9;
}

ImportFileResult TLogFileImporter::NotStarted(const QString &path)
{
    ImportFileResult r;
    r.path = path;
    r.notStarted = true;
    r.message = QStringLiteral("Not read: the import was stopped before this file.");
    return r;
}

void TLogFileImporter::say(ImportFileResult &result, MsgKind kind, const QString &text)
{
    result.message = result.message.isEmpty() ? text : result.message + QLatin1Char(' ') + text;
    if (!Summarise)
        prompter().show(kind, text);
}

QList<ImportFileResult> TLogFileImporter::ReadLogFiles(const QStringList &paths, const ImportCallbacks &callbacks)
{
    QList<QByteArray> native;
    native.reserve(paths.size());
    for (const QString &p : paths)
        native.append(QFile::encodeName(p));
    return ReadLogFilesNative(native, callbacks);
}

QList<ImportFileResult> TLogFileImporter::ReadLogFilesNative(const QList<QByteArray> &paths, const ImportCallbacks &callbacks)
{
    QList<ImportFileResult> results;
    const bool summarised = Summarise;
    Summarise = summarised || paths.size() > 1;
    const auto restore = qScopeGuard([&] { Summarise = summarised; });
    for (int i = 0; i < paths.size(); ++i) {
        if (i > 0 && callbacks.goOn && !callbacks.goOn()) {
            // The rest stay as they are and are listed as not read.
            for (int j = i; j < paths.size(); ++j)
                results.append(NotStarted(DisplayPath(paths[j])));
            break;
        }
        if (callbacks.fileStarted)
            callbacks.fileStarted(i, int(paths.size()), DisplayPath(paths[i]));
        results.append(ReadLogFileNative(paths[i], callbacks));
        if (callbacks.fileFinished)
            callbacks.fileFinished(results.last());
    }
    return results;
}

ImportFileResult TLogFileImporter::ReadLogFile(const QString &path, const ImportCallbacks &callbacks)
{
    return ReadLogFileNative(QFile::encodeName(path), callbacks);
}

bool TLogFileImporter::readAgain(ImportFileResult &result, const LogFileFingerprint &seen, const QString &path)
{
    switch (Duplicates) {
    case drRead:
        return true;
    case drSkip:
        say(result, MsgKind::Warning, alreadyRead(seen) + QStringLiteral(" %1 was not read again.").arg(quoted(path)));
        return false;
    case drAsk:
        break;
    }
    // Asked whatever Suppress Warnings says: a Yes stores every event a second time.
    if (prompter().show(MsgKind::Confirmation, alreadyRead(seen) + QStringLiteral(" Read it again?"), mbYes | mbNo, mbNo) == mbYes)
        return true;
    result.message = alreadyRead(seen) + QStringLiteral(" It was not read again.");
    return false;
}

ImportFileResult TLogFileImporter::ReadLogFileNative(const QByteArray &nativePath, const ImportCallbacks &callbacks)
{
    ImportFileResult result;
    const QString path = DisplayPath(nativePath);
    result.path = path;
    const QString fileName = fileNameOf(nativePath);
    if (!NameHoldsSerialNumber(fileName)) {
        say(result, MsgKind::Error,
            QStringLiteral("Log file %1 was not read: its name is too short to hold the unit serial number in "
                           "characters 6 to 9 (as in ABCDE1234_160312.crs). Nothing was stored and the file was left "
                           "where it is.")
                .arg(quoted(path)));
        return result;
    }
    const QString serial = SerialNumberFromFileName(fileName);
    result.craneId = serial;

    QByteArray Ms1;
    try {
        Ms1 = ReadRegularFile(nativePath);
    } catch (const Exception &e) {
        say(result, MsgKind::Error, QStringLiteral("Could not read log file %1: %2").arg(quoted(path), e.message()));
        return result;
    }
    const LogFileFingerprint fingerprint = LogFileFingerprint::Of(fileName, Ms1);

    try {
        TdmDataBase &module = db();
        // Caught before anything is stored; the question is asked without holding the
        // database, so other programs can go on meanwhile.
        qint32 agreed = 0;
        if (const std::optional<LogFileFingerprint> seen = module.FindLogFile(fingerprint)) {
            if (!readAgain(result, *seen, path)) {
                result.duplicateOf = seen->DownLoad;
                return result;
            }
            agreed = seen->DownLoad;
        }
        std::unique_ptr<TdmDataBase::EventRowWriter> writer = module.BeginDownload(serial);
        // Another program may have read the same file while the question was open.
        if (const std::optional<LogFileFingerprint> seen = module.FindLogFile(fingerprint); seen && seen->DownLoad > agreed) {
            writer.reset();
            say(result, MsgKind::Warning, alreadyRead(*seen) + QStringLiteral(" %1 was not read again.").arg(quoted(path)));
            result.duplicateOf = seen->DownLoad;
            return result;
        }

        WriterSink sink(module, *writer);
        TLogFileParser::Progress progress;
        if (callbacks.progress)
            progress = [&](qsizetype done, qsizetype total, int rows) {
                const bool goOn = callbacks.progress(done, total, rows);
                sink.refresh();
                return goOn && sink.connected();
            };
        // The summary is said below, once the rows are committed (or not at all).
        Parser.ShowSummary = false;
        const auto summaryBack = qScopeGuard([this] { Parser.ShowSummary = true; });
        result.clean = Parser.ReadLogData(Ms1, &sink, progress);
        result.cancelled = Parser.Cancelled;
        result.damaged = Parser.Damaged;
        if (result.cancelled) {
            sink.refresh();
            if (!sink.connected()) {
                // The database went away under the parse, not the user: its commit fails with
                // the reason, which the user is told as for any failed store.
                writer->commit();
                throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
            }
            // Nothing of a stopped file is kept: it stays on the stick, unmarked, and reads
            // whole the next time without anything stored twice.
            writer.reset();
            result.clean = false;
            result.message = QStringLiteral("Stopped: nothing of it was stored; the file was left where it is.");
            return result;
        }
        if (Parser.RowCount == 0) {
            writer.reset();
            result.clean = false;
            say(result, MsgKind::Error,
                QStringLiteral("No event record could be read from log file %1. Nothing was stored and the file was left "
                               "where it is.")
                    .arg(quoted(path)));
            return result;
        }
        // Only a file read to its end is marked as read, together with its rows.
        writer->StoreFingerprint(fingerprint);
        result.downLoad = writer->downLoad();
        writer->commit();
        result.rows = Parser.RowCount;
        result.loaded = true;
    } catch (const Exception &e) {
        // The writer rolled back: nothing of this file is stored.
        HandleApplicationException(e);
        say(result, MsgKind::Error,
            QStringLiteral("Could not store the events of log file %1: %2. Nothing of it was stored.").arg(quoted(path), e.message()));
        result.clean = false;
        result.rows = 0;
        result.downLoad = 0;
        return result;
    }
    // Told only once the rows can be read by anyone.
    say(result, MsgKind::Information, TLogFileParser::SummaryText(Parser.CrnType, result.rows));
    // The warnings went by one at a time (or not at all, suppressed): the summary says why
    // the file is marked.
    if (result.damaged && Summarise)
        result.message += QStringLiteral("; some of its records were damaged or could not be stored.");

    // The options are read afresh for every file; Backup on Read wins over Delete on Read.
    // A move loses nothing, so a damaged file is backed up as a clean one is; it is deleted
    // only when the user agrees, since events the parse could not store exist nowhere else.
    if (Info().IsOn(ivBACKUPONREADLOGFILE)) {
        backUp(result, nativePath, fingerprint.Sha256);
    } else if (Info().IsOn(ivDELETEONREADLOGFILE)) {
        if (!result.damaged
            || prompter().show(MsgKind::Confirmation, QStringLiteral("Some Records Corrupt - Continue with Delete?"),
                               mbOK | mbCancel, mbCancel)
                == mbOK)
            remove(result, nativePath);
    }
    return result;
}

// Moves the file into the backup folder under its ".c~s" name in one step, so a failure
// leaves it where it was, under its own name. A backup of the same name already there is
// kept: the new one gets a numbered name beside it.
void TLogFileImporter::backUp(ImportFileResult &result, const QByteArray &path, const QByteArray &sha256)
{
    QString reason;
    try {
        const QDir folder(BackupFolder());
        if (!folder.exists() && !QDir().mkpath(folder.path()))
            throw EInOutError(QStringLiteral("the backup folder %1 could not be made").arg(quoted(folder.path())));
        if (!m_staleCopiesRemoved) {
            m_staleCopiesRemoved = true;
            RemoveStaleBackupCopies(QFile::encodeName(folder.path()));
        }
        // The name's own bytes, so a name that is not UTF-8 keeps them.
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        const qsizetype dot = name.lastIndexOf('.');
        const QByteArray backupName = (dot < 0 ? name : name.left(dot)) + ".c~s";
        const QByteArray moved = MoveFileInto(path, QFile::encodeName(folder.path()), backupName, sha256);
        result.disposition = ImportFileResult::BackedUp;
        result.movedTo = QDir::toNativeSeparators(DisplayPath(moved));
        return;
    } catch (const Exception &e) {
        reason = e.message();
    }
    result.disposition = ImportFileResult::BackupFailed;
    say(result, MsgKind::Error,
        QStringLiteral("Could not move log file %1 to the backup folder: %2. Its events are stored in the database "
                       "(download %3); the file was left where it is.")
            .arg(quoted(result.path), reason)
            .arg(result.downLoad));
}

void TLogFileImporter::remove(ImportFileResult &result, const QByteArray &path)
{
    try {
        RemoveFileDurably(path);
        result.disposition = ImportFileResult::Deleted;
        return;
    } catch (const Exception &e) {
        result.disposition = ImportFileResult::DeleteFailed;
        say(result, MsgKind::Error,
            QStringLiteral("Could not delete log file %1: %2. Its events are stored in the database (download %3); the "
                           "file was left where it is.")
                .arg(quoted(result.path), e.message())
                .arg(result.downLoad));
    }
}
