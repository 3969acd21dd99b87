// The event rows of one import: one transaction, one prepared statement, bound through the
// SQLite C API on the module's own connection, as fast as SQLite inserts at all.
#include "core/db/datamodule.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/db/schema.h"

#include <QStringEncoder>

#include <sqlite3.h>

std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginDownload(const QString &craneId)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    w->begin(0);
    const QDateTime now = currentDateTime();
    m_engine.Execute(QStringLiteral("INSERT INTO DownloadReqTable (CraneID, DateTime) VALUES (?, ?)"), {craneId, now});
    // The number this insert was given, not the newest one: another program may be
    // importing into the same file.
    w->m_downLoad = qint32(m_engine.LastInsertId());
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
    return w;
}

TdmDataBase::EventRowWriter::EventRowWriter(TdmDataBase *module) : m_module(module) {}

void TdmDataBase::EventRowWriter::begin(qint32 downLoad)
{
    TdmDataBase &module = *m_module;
    if (!module.m_open[dsCrnEvent])
        module.openDataSet(dsCrnEvent);
    sqlite3 *db = module.m_engine.Handle();
    m_tx.emplace(module.m_engine);
    module.m_activeWriter = this;
    m_stmt = SqliteStatement(db, EventInsertSql(), true);
    m_downLoad = downLoad;
}

TdmDataBase::EventRowWriter::~EventRowWriter()
{
    m_stmt.finalize();
    m_tx.reset();
    if (m_module && m_module->m_activeWriter == this)
        m_module->m_activeWriter = nullptr;
}

void TdmDataBase::EventRowWriter::abandon()
{
    m_stmt.finalize();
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
        QStringLiteral("INSERT INTO LogFileFingerprintTable (DownLoad, FileName, FileSize, Sha256, ReadTime) VALUES (?, ?, ?, ?, ?)"),
        {m_downLoad, f.FileName, f.FileSize, QString::fromLatin1(f.Sha256),
         m_made ? m_made->DateTime : currentDateTime()});
}

namespace {

// Text is bound as UTF-8, the file's own encoding, so the engine need not convert (and
// allocate) for every row. An import repeats the same few names row after row: the last
// text of each column and its UTF-8 are kept, and only a different text is encoded again.
inline void bindText(sqlite3_stmt *s, int i, const QString &v, TdmDataBase::EventRowWriter::TextCache &c)
{
    if (v.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    if (c.text.isNull() || c.text != v) {
        if (c.utf8.size() < v.size() * 3)
            c.utf8.resize(v.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8);
        c.length = int(utf8.appendToBuffer(c.utf8.data(), v) - c.utf8.constData());
        c.text = v;
    }
    sqlite3_bind_text(s, i, c.utf8.constData(), c.length, SQLITE_STATIC);
}

template <typename T>
inline void bindOptInt(sqlite3_stmt *s, int i, const std::optional<T> &v)
{
    if (v)
        sqlite3_bind_int(s, i, int(*v));
    else
        sqlite3_bind_null(s, i);
}

inline void bindOptDouble(sqlite3_stmt *s, int i, const std::optional<double> &v)
{
    if (v)
        sqlite3_bind_double(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}

} // namespace

bool TdmDataBase::EventRowWriter::append(const CraneEventRow &r)
{
    if (!m_stmt)
        return false;
    sqlite3_stmt *s = m_stmt.get();
    int i = 1;
    sqlite3_bind_int(s, i++, m_downLoad);
    bindOptInt(s, i++, r.LogEvent);
    bindText(s, i++, r.EventString, m_text[0]);
    sqlite3_bind_int(s, i++, r.EventState ? 1 : 0);
    char when[kStoredTimeSize];
    if (r.DateTime.isValid()) {
        WriteStoredTime(r.DateTime, when);
        sqlite3_bind_text(s, i++, when, kStoredTimeSize, SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, i++);
    }
    sqlite3_bind_int(s, i++, r.Program);
    bindText(s, i++, r.ProgName, m_text[1]);
    bindOptInt(s, i++, r.FlyFitted);
    sqlite3_bind_int(s, i++, r.Reeving);
    for (double v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAngle, r.AuxAngle, r.TotalLength, r.JibLength})
        sqlite3_bind_double(s, i++, v);
    bindOptDouble(s, i++, r.NonFlyDeduction);
    bindOptDouble(s, i++, r.FlyDeduction);
    sqlite3_bind_double(s, i++, r.TipHeight);
    sqlite3_bind_int(s, i++, r.RollerSw ? 1 : 0);
    sqlite3_bind_int(s, i++, r.KeySw ? 1 : 0);
    for (double v : r.TeleLength)
        sqlite3_bind_double(s, i++, v);
    for (const std::optional<qint16> &v : r.TelePerc)
        bindOptInt(s, i++, v);
    bindText(s, i++, r.WindUnits, m_text[2]);
    sqlite3_bind_double(s, i++, r.WindLimit);
    sqlite3_bind_double(s, i++, r.WindSpeed);
    for (const std::optional<bool> &v : r.OutRigger)
        bindOptInt(s, i++, v);
    m_bound = i - 1;

    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        ThrowSqliteError(sqlite3_db_handle(s), "store event row");
    ++m_rows;
    return true;
}

void TdmDataBase::EventRowWriter::commit()
{
    if (m_abandoned)
        throw EDatabaseError(QStringLiteral("The database was closed before the events were stored."));
    if (!m_tx || !m_tx->open() || !m_module)
        return;
    m_stmt.finalize();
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
