// The event rows of one import: one transaction, one prepared statement on the module's own
// connection (core/db/sqlite.h), as fast as SQLite inserts at all. On
// PostgreSQL the rows stream through COPY in the same transaction as the download record.
#include "core/db/datamodule.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/db/schema.h"

#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cmath>


std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginDownload(const QString &craneId)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    w->begin(0);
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
    return w;
}

TdmDataBase::EventRowWriter::EventRowWriter(TdmDataBase *module) : m_module(module) {}

void TdmDataBase::EventRowWriter::begin(qint32 downLoad)
{
    TdmDataBase &module = *m_module;
    if (!module.m_open[dsCrnEvent])
        module.openDataSet(dsCrnEvent);
    m_server = module.m_engine.Backend() == DbBackend::Postgres;
    if (m_server) {
        m_tx.emplace(module.m_engine);
        module.m_activeWriter = this;
        m_serverColumns = int(CraneEventColumns().size());
    } else {
        sqlite3 *db = module.m_engine.Handle();
        m_tx.emplace(module.m_engine);
        module.m_activeWriter = this;
        m_stmt = SqliteStatement(db, EventInsertSql(), true);
    }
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
    if (m_server)
        flushServerRows();
    EnsureFingerprintTable(m_module->m_engine);
    m_module->m_engine.Execute(
        QStringLiteral(R"(INSERT INTO "LogFileFingerprintTable" ("DownLoad", "FileName", "FileSize", "Sha256", "ReadTime") VALUES (?, ?, ?, ?, ?))"),
        {m_downLoad, f.FileName, f.FileSize, QString::fromLatin1(f.Sha256),
         m_made ? m_made->DateTime : currentDateTime()});
}

namespace {

// Text is bound as UTF-8, the file's own encoding, so the engine need not convert (and
// allocate) for every row. An import repeats the same few names row after row: the last
// text of each column and its UTF-8 are kept, and only a different text is encoded again.
inline void bindText(SqliteStatement &s, int i, const QString &v, TdmDataBase::EventRowWriter::TextCache &c)
{
    if (v.isNull()) {
        s.bindNull(i);
        return;
    }
    if (c.text.isNull() || c.text != v) {
        if (c.utf8.size() < v.size() * 3)
            c.utf8.resize(v.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8);
        c.length = int(utf8.appendToBuffer(c.utf8.data(), v) - c.utf8.constData());
        c.text = v;
    }
    s.bindTextInPlace(i, QByteArrayView(c.utf8.constData(), c.length));
}

template <typename T>
inline void bindOptInt(SqliteStatement &s, int i, const std::optional<T> &v)
{
    if (v)
        s.bindInt64(i, int(*v));
    else
        s.bindNull(i);
}

inline void bindOptDouble(SqliteStatement &s, int i, const std::optional<double> &v)
{
    if (v)
        s.bindDouble(i, *v);
    else
        s.bindNull(i);
}

} // namespace

namespace {

// COPY text fields: \N for null, a tab between fields.
inline void copyNull(QByteArray &l)
{
    l += "\\N\t";
}

template <typename T>
inline void copyNumber(QByteArray &l, T v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back the same
    l.append(buf, r.ptr - buf);
    l += '\t';
}

inline void copyDouble(QByteArray &l, double v)
{
    if (std::isnan(v))
        l += "NaN\t";
    else if (std::isinf(v))
        l += v > 0 ? "Infinity\t" : "-Infinity\t";
    else
        copyNumber(l, v);
}

template <typename T>
inline void copyOptInt(QByteArray &l, const std::optional<T> &v)
{
    if (v)
        copyNumber(l, int(*v));
    else
        copyNull(l);
}

inline void copyOptDouble(QByteArray &l, const std::optional<double> &v)
{
    if (v)
        copyDouble(l, *v);
    else
        copyNull(l);
}

inline void copyText(QByteArray &l, const QString &v, TdmDataBase::EventRowWriter::TextCache &c)
{
    if (v.isNull()) {
        copyNull(l);
        return;
    }
    if (c.text.isNull() || c.text != v) {
        c.utf8.clear();
        DbEngine::CopyField(c.utf8, v.toUtf8());
        c.length = int(c.utf8.size());
        c.text = v;
    }
    l.append(c.utf8.constData(), c.length);
    l += '\t';
}

// Rows gathered before they are sent: large enough that the round trips do not count.
constexpr qsizetype kCopyChunk = 256 * 1024;

} // namespace

void TdmDataBase::EventRowWriter::flushServerRows()
{
    DbEngine &engine = m_module->m_engine;
    if (m_lines.isEmpty())
        return;
    if (!engine.Copying())
        engine.CopyBegin(kEventTable, ColumnNames(CraneEventColumns()));
    engine.CopyPut(m_lines);
    m_lines.clear();
}

bool TdmDataBase::EventRowWriter::append(const CraneEventRow &r)
{
    if (m_server) {
        if (!m_tx || !m_tx->open() || !m_module)
            return false;
        QByteArray &l = m_lines;
        const qsizetype start = l.size();
        copyNumber(l, m_downLoad);
        copyOptInt(l, r.LogEvent);
        copyText(l, r.EventString, m_text[0]);
        copyNumber(l, r.EventState ? 1 : 0);
        if (r.DateTime.isValid()) {
            char when[kStoredTimeSize];
            WriteStoredTime(r.DateTime, when);
            l.append(when, kStoredTimeSize);
            l += '\t';
        } else {
            copyNull(l);
        }
        copyNumber(l, int(r.Program));
        copyText(l, r.ProgName, m_text[1]);
        copyOptInt(l, r.FlyFitted);
        copyNumber(l, int(r.Reeving));
        for (double v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAngle, r.AuxAngle, r.TotalLength, r.JibLength})
            copyDouble(l, v);
        copyOptDouble(l, r.NonFlyDeduction);
        copyOptDouble(l, r.FlyDeduction);
        copyDouble(l, r.TipHeight);
        copyNumber(l, r.RollerSw ? 1 : 0);
        copyNumber(l, r.KeySw ? 1 : 0);
        for (double v : r.TeleLength)
            copyDouble(l, v);
        for (const std::optional<qint16> &v : r.TelePerc)
            copyOptInt(l, v);
        copyText(l, r.WindUnits, m_text[2]);
        copyDouble(l, r.WindLimit);
        copyDouble(l, r.WindSpeed);
        for (const std::optional<bool> &v : r.OutRigger)
            copyOptInt(l, v);
        l[l.size() - 1] = '\n';
        // Escaped text holds no tab: the tabs count the fields.
        m_bound = int(std::count(l.cbegin() + start, l.cend(), '\t')) + 1;
        ++m_rows;
        if (m_lines.size() >= kCopyChunk)
            flushServerRows();
        return true;
    }
    if (!m_stmt)
        return false;
    SqliteStatement &s = m_stmt;
    int i = 1;
    s.bindInt64(i++, m_downLoad);
    bindOptInt(s, i++, r.LogEvent);
    bindText(s, i++, r.EventString, m_text[0]);
    s.bindInt64(i++, r.EventState ? 1 : 0);
    char when[kStoredTimeSize];
    if (r.DateTime.isValid()) {
        WriteStoredTime(r.DateTime, when);
        s.bindTextInPlace(i++, QByteArrayView(when, kStoredTimeSize));
    } else {
        s.bindNull(i++);
    }
    s.bindInt64(i++, r.Program);
    bindText(s, i++, r.ProgName, m_text[1]);
    bindOptInt(s, i++, r.FlyFitted);
    s.bindInt64(i++, r.Reeving);
    for (double v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAngle, r.AuxAngle, r.TotalLength, r.JibLength})
        s.bindDouble(i++, v);
    bindOptDouble(s, i++, r.NonFlyDeduction);
    bindOptDouble(s, i++, r.FlyDeduction);
    s.bindDouble(i++, r.TipHeight);
    s.bindInt64(i++, r.RollerSw ? 1 : 0);
    s.bindInt64(i++, r.KeySw ? 1 : 0);
    for (double v : r.TeleLength)
        s.bindDouble(i++, v);
    for (const std::optional<qint16> &v : r.TelePerc)
        bindOptInt(s, i++, v);
    bindText(s, i++, r.WindUnits, m_text[2]);
    s.bindDouble(i++, r.WindLimit);
    s.bindDouble(i++, r.WindSpeed);
    for (const std::optional<bool> &v : r.OutRigger)
        bindOptInt(s, i++, v);
    m_bound = i - 1;

    s.run("store event row");
    ++m_rows;
    return true;
}

void TdmDataBase::EventRowWriter::commit()
{
    if (m_abandoned)
        throw EDatabaseError(QStringLiteral("The database was closed before the events were stored."));
    if (!m_tx || !m_tx->open() || !m_module)
        return;
    if (m_server) {
        flushServerRows();
        m_module->m_engine.CopyEnd();
    }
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
