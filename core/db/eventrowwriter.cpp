// The event rows of one import: one transaction, one prepared statement, bound through the
// SQLite C API on the module's own connection, as fast as SQLite inserts at all.
#include "core/db/datamodule.h"

#include "core/app/errors.h"
#include "core/db/schema.h"

#include <QStringEncoder>

#include <sqlite3.h>

std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginEventRows(qint32 downLoad)
{
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    if (!Connected())
        return w;
    if (!m_open[dsCrnEvent])
        openDataSet(dsCrnEvent);
    w->m_downLoad = downLoad != 0 ? downLoad : NewestDownload();
    if (w->m_downLoad == 0)
        throw EDatabaseError(QStringLiteral("There is no download record to store the events under."));

    sqlite3 *db = m_engine.Handle();
    QStringList names, marks;
    for (const QString &n : ColumnNames(CraneEventColumns())) {
        names << n;
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO EventTable (%1) VALUES (%2)")
                               .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, "BEGIN");
    w->m_open = true; // from here the destructor rolls back
    m_activeWriter = w.get();
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &w->m_stmt, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, "prepare event row");
    return w;
}

TdmDataBase::EventRowWriter::EventRowWriter(TdmDataBase *module) : m_module(module) {}

TdmDataBase::EventRowWriter::~EventRowWriter()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    if (m_open && m_module && m_module->Connected())
        sqlite3_exec(m_module->m_engine.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (m_module && m_module->m_activeWriter == this)
        m_module->m_activeWriter = nullptr;
}

void TdmDataBase::EventRowWriter::abandon()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_abandoned = m_open;
    m_open = false;
    if (m_module && m_module->m_activeWriter == this)
        m_module->m_activeWriter = nullptr;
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
    if (!m_open || !m_stmt)
        return false;
    sqlite3_stmt *s = m_stmt;
    int i = 1;
    sqlite3_bind_int(s, i++, m_downLoad);
    bindOptInt(s, i++, r.LogEvent);
    bindText(s, i++, r.EventString, m_text[0]);
    sqlite3_bind_int(s, i++, r.EventState ? 1 : 0);
    char when[23];
    if (r.DateTime.isValid()) {
        DbEngine::FormatDateTime(r.DateTime, when);
        sqlite3_bind_text(s, i++, when, 23, SQLITE_STATIC);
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
    if (!m_open || !m_module)
        return;
    sqlite3 *db = m_module->m_engine.Handle();
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, "COMMIT");
    m_open = false;
    m_module->m_activeWriter = nullptr;
    if (m_module->m_eventCount >= 0)
        m_module->m_eventCount += m_rows;
    emit m_module->eventsChanged();
}
