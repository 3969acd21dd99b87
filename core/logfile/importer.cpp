#include "core/logfile/importer.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// A name in folder that no file has yet: name itself, else "base (2).ext", "base (3).ext", ...
QString freeNameIn(const QDir &folder, const QString &name)
{
    if (!QFileInfo::exists(folder.filePath(name)))
        return folder.filePath(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = folder.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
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

QList<ImportFileResult> TLogFileImporter::ReadLogFiles(const QStringList &paths, const ImportCallbacks &callbacks)
{
    QList<ImportFileResult> results;
    for (int i = 0; i < paths.size(); ++i) {
        if (callbacks.fileStarted)
            callbacks.fileStarted(i, int(paths.size()), paths[i]);
        results.append(ReadLogFile(paths[i], callbacks));
        if (callbacks.fileFinished)
            callbacks.fileFinished(results.last());
    }
    return results;
}

ImportFileResult TLogFileImporter::ReadLogFile(const QString &path, const ImportCallbacks &callbacks)
{
    ImportFileResult result;
    result.path = path;
    const QString serial = SerialNumberFromFileName(QFileInfo(path).fileName());

    QFile file(path);
    QByteArray Ms1;
    if (!file.open(QIODevice::ReadOnly) || (Ms1 = file.readAll(), file.error() != QFileDevice::NoError)) {
        prompter().error(QStringLiteral("Could not read log file %1: %2").arg(quoted(path), file.errorString()));
        return result;
    }
    file.close();

    try {
        TdmDataBase &module = db();
        // The download record comes first, so a file without rows still leaves one.
        result.downLoad = module.DownloadTableUpdateFileSerialNum(serial);
        result.loaded = true;
        std::unique_ptr<TdmDataBase::EventRowWriter> writer = module.BeginEventRows();
        WriterSink sink(module, *writer);
        TLogFileParser::Progress progress;
        if (callbacks.progress)
            progress = [&](qsizetype done, qsizetype total, int rows) {
                const bool goOn = callbacks.progress(done, total, rows);
                sink.refresh();
                return goOn && sink.connected();
            };
        try {
            result.clean = Parser.ReadLogData(Ms1, &sink, progress);
        } catch (...) {
            // Rows stored before the failure stay, as they do after Cancel.
            try {
                writer->commit();
            } catch (const std::exception &) {
            }
            throw;
        }
        writer->commit();
        result.rows = Parser.RowCount;
        result.cancelled = Parser.Cancelled;
    } catch (const Exception &e) {
        HandleApplicationException(e);
        prompter().error(QStringLiteral("Could not store the events of log file %1: %2").arg(quoted(path), e.message()));
        result.clean = false;
        result.rows = Parser.RowCount;
        return result;
    }

    if (!result.clean)
        return result; // left untouched for the user to look at
    // The options are read afresh for every file; Backup on Read wins over Delete on Read.
    if (Info().IsOn(ivBACKUPONREADLOGFILE))
        backUp(result);
    else if (Info().IsOn(ivDELETEONREADLOGFILE))
        remove(result);
    return result;
}

// Moves the file into the backup folder under its ".c~s" name in one step, so a failure
// leaves it where it was, under its own name. A backup of the same name already there is
// kept: the new one gets a numbered name beside it.
void TLogFileImporter::backUp(ImportFileResult &result)
{
    QString target;
    QString reason;
    try {
        const QDir folder(BackupFolder());
        if (!folder.exists() && !QDir().mkpath(folder.path()))
            reason = QStringLiteral("the backup folder %1 could not be made").arg(quoted(folder.path()));
        else
            target = freeNameIn(folder, BackupFileName(QFileInfo(result.path).fileName()));
    } catch (const Exception &e) {
        reason = e.message();
    }
    if (reason.isEmpty()) {
        QFile file(result.path);
        if (file.rename(target)) {
            result.disposition = ImportFileResult::BackedUp;
            result.movedTo = QDir::toNativeSeparators(target);
            return;
        }
        reason = file.errorString();
    }
    result.disposition = ImportFileResult::BackupFailed;
    prompter().error(QStringLiteral("Could not move log file %1 to the backup folder: %2. The file was left where it is.")
                         .arg(quoted(result.path), reason));
}

void TLogFileImporter::remove(ImportFileResult &result)
{
    QFile file(result.path);
    if (file.remove()) {
        result.disposition = ImportFileResult::Deleted;
        return;
    }
    result.disposition = ImportFileResult::DeleteFailed;
    prompter().error(QStringLiteral("Could not delete log file %1: %2").arg(quoted(result.path), file.errorString()));
}
