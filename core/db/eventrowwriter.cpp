// The event rows of one import: one transaction on the module's own connection, the rows
// through the bulk row writer (a prepared INSERT on a file, COPY on a server), in the same
// transaction as the download record and the log file's fingerprint.
#include "core/db/datamodule.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/db/journal.h"
#include "core/db/schema.h"

std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginDownload(const QString &craneId)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    w->begin(0);
    w->m_action = journal::kImport;
    const QDateTime now = currentDateTime();
    // The number this insert was given, not the newest one: another program may be
    // importing into the same database.
    w->m_downLoad = qint32(m_engine.InsertReturningId(
        QStringLiteral(R"(INSERT INTO "DownloadReqTable" ("CraneID", "DateTime") VALUES (?, ?))"), {craneId, now}, QStringLiteral("DownLoad")));
    // Kept as it reads back from the file: wall clock.
    w->m_made = DownloadRow{w->m_downLoad, craneId, WallClock(now.date(), now.time())};
    return w;
}

std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginEventRows(qint32 downLoad)
{
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    if (!Connected())
        return w;
    w->begin(downLoad);
    w->m_action = journal::kRows;
    // The digest covers the download's rows: those it has already are read first (a USB
    // download's record is made before its rows, so there are none then).
    if (w->m_module->m_engine.Scalar(QStringLiteral(R"(SELECT 1 FROM "EventTable" WHERE "DownLoad" = ? LIMIT 1)"), {downLoad}).isValid())
        ReadDownloadDigest(m_engine, downLoad, w->m_digest.get());
    return w;
}

TdmDataBase::EventRowWriter::EventRowWriter(TdmDataBase *module) : m_module(module) {}

void TdmDataBase::EventRowWriter::begin(qint32 downLoad)
{
    TdmDataBase &module = *m_module;
    if (!module.m_open[dsCrnEvent])
        module.openDataSet(dsCrnEvent);
    m_tx.emplace(module.m_engine);
    module.m_activeWriter = this;
    m_digest = std::make_unique<TRowDigest>();
    m_rowsOut = DigestingRows(TBulkRows::OnEngine(module.m_engine, kEventTable, ColumnNames(CraneEventColumns())), *m_digest);
    m_downLoad = downLoad;
}

TdmDataBase::EventRowWriter::~EventRowWriter()
{
    m_rowsOut.reset();
    m_tx.reset();
    if (m_module && m_module->m_activeWriter == this)
        m_module->m_activeWriter = nullptr;
}

int TdmDataBase::EventRowWriter::BoundValues() const
{
    return m_rowsOut ? m_rowsOut->LastRowFields() : 0;
}

int TdmDataBase::EventRowWriter::ParameterCount() const
{
    return m_rowsOut ? m_rowsOut->Columns() : 0;
}

void TdmDataBase::EventRowWriter::abandon()
{
    m_rowsOut.reset();
    if (m_tx) {
        m_abandoned = m_tx->open();
        m_tx->abandon();
    }
    if (m_module && m_module->m_activeWriter == this)
        m_module->m_activeWriter = nullptr;
}

void TdmDataBase::EventRowWriter::StoreFingerprint(const LogFileFingerprint &f)
{
    if (!m_tx || !m_tx->open() || !m_module)
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    EnsureFingerprintTable(m_module->m_engine);
    m_module->m_engine.Execute(
        QStringLiteral(R"(INSERT INTO "LogFileFingerprintTable" ("DownLoad", "FileName", "FileSize", "Sha256", "ReadTime") VALUES (?, ?, ?, ?, ?))"),
        {m_downLoad, f.FileName, f.FileSize, QString::fromLatin1(f.Sha256),
         m_made ? m_made->DateTime : currentDateTime()});
    m_detail = QStringLiteral("log file %1, %2 bytes, SHA-256 %3").arg(f.FileName).arg(f.FileSize).arg(QString::fromLatin1(f.Sha256));
}

bool TdmDataBase::EventRowWriter::append(const CraneEventRow &r)
{
    if (!m_rowsOut || !m_tx || !m_tx->open() || !m_module)
        return false;
    WriteEventRow(*m_rowsOut, m_downLoad, r);
    ++m_rows;
    return true;
}

void TdmDataBase::EventRowWriter::commit()
{
    if (m_abandoned)
        throw EDatabaseError(QStringLiteral("The database was closed before the events were stored."));
    if (!m_tx || !m_tx->open() || !m_module)
        return;
    m_rowsOut->Finish();
    m_rowsOut.reset();
    JournalEntry e;
    e.Action = QLatin1String(m_action ? m_action : journal::kRows);
    e.DownLoad = m_downLoad;
    e.RowCount = m_digest->Rows();
    e.Digest = m_digest->Hex();
    e.Detail = m_detail;
    AppendJournal(m_module->m_engine, {e});
    m_tx->commit();
    TdmDataBase &module = *m_module;
    module.m_activeWriter = nullptr;
    if (m_made) {
        module.m_downloads.append(*m_made);
        emit module.downloadListChanged(m_made->DownLoad);
        emit module.downloadsChanged();
    }
    module.eventRowsChanged(m_rows);
    emit module.eventsChanged();
}
