#include "db/datamodule.h"

#include "app/clock.h"
#include "app/errorlog.h"
#include "app/errors.h"
#include "app/info.h"
#include "app/paths.h"
#include "app/prompter.h"
#include "db/schema.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QSqlRecord>

#include <sqlite3.h>

namespace {

TdmDataBase *g_module = nullptr;

QString quotedName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QStringList definedFields(tDataSet ds)
{
    switch (ds) {
    case dsCrnEvent:
        return ColumnNames(CraneEventColumns());
    case dsEquipment:
        return ColumnNames(EquipmentColumns());
    case dsDownLoad:
        return ColumnNames(DownloadReqColumns());
    }
    return {};
}

} // namespace

TdmDataBase *dmDataBase()
{
    return g_module;
}

void setDmDataBase(TdmDataBase *module)
{
    g_module = module;
}

TdmDataBase::TdmDataBase(QObject *parent) : QObject(parent) {}

TdmDataBase::~TdmDataBase()
{
    if (g_module == this)
        g_module = nullptr;
    CloseDBConnection();
}

QString TdmDataBase::ConnectionString(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;;Data Source=") + path
        + QStringLiteral(";Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
                         "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;"
                         "Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
                         "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
                         "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=True;"
                         "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;"
                         "Jet OLEDB:SFP=False");
}

QString TdmDataBase::DatabaseFilePath()
{
    return JoinPath(Info().Text(ivDATABASEPATH), Info().Text(ivDATABASENAME));
}

QString TdmDataBase::TableOf(tDataSet ds)
{
    switch (ds) {
    case dsCrnEvent:
        return kEventTable;
    case dsEquipment:
        return kEquipmentTable;
    case dsDownLoad:
        return kDownloadReqTable;
    }
    return {};
}

// ---------------------------------------------------------------- connection

void TdmDataBase::DataModuleCreate()
{
    const QString path = DatabaseFilePath();
    if (!QFileInfo::exists(path)) {
        prompter().show(MsgKind::Error, QStringLiteral("Database Filename doesn't exist :- ") + path, mbOK, mbOK);
        return;
    }
    try {
        OpenDBConnection(path);
    } catch (const EDatabaseError &e) {
        // The central handler would only log this; the user needs the reason.
        HandleApplicationException(e);
        prompter().show(MsgKind::Error, e.message(), mbOK, mbOK);
        return;
    }
    // A table that is missing or incomplete is the start-up check's to repair; the failure
    // is logged and the other data sets still open.
    for (tDataSet ds : {dsCrnEvent, dsEquipment, dsDownLoad}) {
        try {
            openDataSet(ds);
        } catch (const EDatabaseError &e) {
            HandleApplicationException(e);
        }
    }
    try {
        ActivateDataSourceEventTable();
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
    }
}

void TdmDataBase::OpenDBConnection(const QString &path)
{
    CloseDBConnection();
    m_engine.Open(ConnectionString(path));
    EnsureIndexes(m_engine);
}

void TdmDataBase::CloseDBConnection()
{
    if (m_engine.Connected())
        emit connectionClosing();
    m_engine.Close();
    for (bool &open : m_open)
        open = false;
    m_downloads.clear();
    m_current = -1;
    m_eventCount = -1;
}

bool TdmDataBase::Connected() const
{
    return m_engine.Connected();
}

void TdmDataBase::checkColumns(tDataSet ds)
{
    const QString table = TableOf(ds);
    const QList<DbEngine::ColumnDef> stored = m_engine.Columns(table);
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("no such table: %1").arg(table));
    for (const QString &field : Fields(ds)) {
        bool found = false;
        for (const DbEngine::ColumnDef &c : stored)
            found = found || c.name.compare(field, Qt::CaseInsensitive) == 0;
        if (!found)
            throw EDatabaseError(QStringLiteral("Column %1 not found in table %2").arg(field, table));
    }
}

void TdmDataBase::openDataSet(tDataSet ds)
{
    if (!Connected())
        return;
    checkColumns(ds);
    if (ds == dsDownLoad)
        loadDownloads();
    if (ds == dsCrnEvent)
        m_eventCount = -1;
    m_open[ds] = true;
}

void TdmDataBase::ActivateDataSourceEventTable()
{
    if (!Connected())
        return;
    openDataSet(dsCrnEvent);
    emit eventsChanged();
}

void TdmDataBase::ActivateDataSourceDownLoadTable()
{
    if (!Connected())
        return;
    openDataSet(dsDownLoad);
    emit downloadsChanged();
}

void TdmDataBase::ActivateDataSourceEquipmentTable()
{
    if (!Connected())
        return;
    openDataSet(dsEquipment);
    emit equipmentChanged();
}

// ---------------------------------------------------------------- table check

bool TdmDataBase::AllTablesFound()
{
    UnfoundTable.clear();
    bool result = false;
    if (Connected()) {
        try {
            auto present = [this](const QString &table) {
                return m_engine.TableNames().contains(table, Qt::CaseInsensitive);
            };
            if (present(kDownloadReqTable)) {
                if (!m_engine.HasColumn(kDownloadReqTable, QStringLiteral("DownLoad")))
                    m_engine.Execute(QStringLiteral("drop table DownloadReqTable"));
                else
                    openDataSet(dsDownLoad);
            }
            result = true;
            for (const QString &table : RequiredTables()) {
                if (present(table))
                    continue;
                try {
                    m_engine.Execute(CreateTableSql(table));
                } catch (const EDatabaseError &) {
                    prompter().show(MsgKind::Error, QStringLiteral("Error while trying to create table :- ") + table, mbOK, mbOK);
                    UnfoundTable = table;
                    result = false;
                    break;
                }
                for (const QString &sql : CreateIndexSql(table))
                    m_engine.Execute(sql);
                prompter().show(MsgKind::Plain, QStringLiteral("Created table :-  ") + table, mbOK, mbOK);
                // The other tables may still be missing; their data sets open once made.
                for (tDataSet ds : {dsCrnEvent, dsDownLoad}) {
                    if (!m_open[ds] && m_engine.Columns(TableOf(ds)).size() > 0) {
                        try {
                            openDataSet(ds);
                        } catch (const EDatabaseError &) {
                        }
                    }
                }
            }
        } catch (const EDatabaseError &e) {
            // Any other failure ends the check quietly with the result it has; the error
            // log still records it.
            HandleApplicationException(e);
        }
    }
    if (!result)
        emit statusText(QStringLiteral("Not all Tables Found!"), true);
    return result;
}

// ---------------------------------------------------------------- field completion

QStringList TdmDataBase::Fields(tDataSet ds) const
{
    return definedFields(ds) + m_addedFields[ds];
}

void TdmDataBase::AddAllFields(tDataSet ds)
{
    if (!Connected())
        return;
    const bool wasOpen = m_open[ds];
    m_open[ds] = false;
    auto reopen = [&] {
        if (wasOpen)
            openDataSet(ds);
    };
    try {
        const QStringList known = Fields(ds);
        for (const DbEngine::ColumnDef &c : m_engine.Columns(TableOf(ds))) {
            if (c.hidden || known.contains(c.name, Qt::CaseInsensitive) || m_addedFields[ds].contains(c.name, Qt::CaseInsensitive))
                continue;
            m_addedFields[ds] << c.name;
        }
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
}

// ---------------------------------------------------------------- downloads

void TdmDataBase::loadDownloads()
{
    const qint32 keep = (m_current >= 0 && m_current < m_downloads.size()) ? m_downloads[m_current].DownLoad : 0;
    QList<DownloadRow> rows;
    QSqlQuery q = m_engine.Query(QStringLiteral("SELECT DownLoad, CraneID, DateTime FROM DownloadReqTable ORDER BY DownLoad"));
    while (q.next())
        rows.append(DownloadRow{q.value(0).toInt(), q.value(1).toString(), DbEngine::ParseDateTime(q.value(2))});
    m_downloads = std::move(rows);
    // A reopened list keeps the download the user was on; otherwise it starts at the top.
    m_current = m_downloads.isEmpty() ? -1 : 0;
    if (keep != 0)
        for (int i = 0; i < m_downloads.size(); ++i)
            if (m_downloads[i].DownLoad == keep)
                m_current = i;
}

const QList<TdmDataBase::DownloadRow> &TdmDataBase::Downloads()
{
    if (Connected() && !m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    return m_downloads;
}

void TdmDataBase::SetCurrentDownload(int index)
{
    if (index < 0 || index >= m_downloads.size())
        return;
    m_current = index;
    m_bof = m_eof = false;
}

const TdmDataBase::DownloadRow *TdmDataBase::CurrentDownloadRow() const
{
    return (m_current >= 0 && m_current < m_downloads.size()) ? &m_downloads[m_current] : nullptr;
}

void TdmDataBase::First()
{
    m_current = m_downloads.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_downloads.isEmpty();
}

void TdmDataBase::Last()
{
    m_current = int(m_downloads.size()) - 1;
    m_eof = true;
    m_bof = m_downloads.isEmpty();
}

void TdmDataBase::Next()
{
    if (m_current + 1 < m_downloads.size()) {
        ++m_current;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void TdmDataBase::Prior()
{
    if (m_current > 0) {
        --m_current;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TdmDataBase::Bof() const
{
    return m_bof || m_downloads.isEmpty();
}

bool TdmDataBase::Eof() const
{
    return m_eof || m_downloads.isEmpty();
}

bool TdmDataBase::LocateDownload(qint32 downLoad)
{
    for (int i = 0; i < m_downloads.size(); ++i) {
        if (m_downloads[i].DownLoad == downLoad) {
            SetCurrentDownload(i);
            return true;
        }
    }
    return false;
}

qint32 TdmDataBase::appendDownload(const QString &craneId)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    const QDateTime now = currentDateTime();
    m_engine.Execute(QStringLiteral("INSERT INTO DownloadReqTable (CraneID, DateTime) VALUES (?, ?)"), {craneId, now});
    const qint32 id = qint32(m_engine.LastInsertId());
    m_downloads.append(DownloadRow{id, craneId, now});
    m_current = int(m_downloads.size()) - 1;
    m_bof = m_eof = false;
    emit downloadsChanged();
    return id;
}

qint32 TdmDataBase::DownloadTableUpdateFileSerialNum(const QString &SerialNum)
{
    return appendDownload(SerialNum);
}

qint32 TdmDataBase::DownloadTableUpdateUSB(const QString &craneIdText)
{
    return appendDownload(craneIdText);
}

qint32 TdmDataBase::NewestDownload()
{
    if (!Connected())
        return 0;
    return m_engine.Scalar(QStringLiteral("SELECT max(DownLoad) FROM DownloadReqTable")).toInt();
}

// ---------------------------------------------------------------- event words

void TdmDataBase::GetLogEventVar(quint16 EventVar)
{
    EventRec = SplitEventWord(EventVar);
    SetState = EventRec.state;
}

void TdmDataBase::GetLogEvent(const QByteArray &hidReceiveBuffer)
{
    // Bytes missing from a short buffer count as zero.
    const quint8 lo = hidReceiveBuffer.size() > 1 ? quint8(hidReceiveBuffer[1]) : 0;
    const quint8 hi = hidReceiveBuffer.size() > 2 ? quint8(hidReceiveBuffer[2]) : 0;
    GetLogEventVar(quint16(lo | (hi << 8)));
}

// ---------------------------------------------------------------- event rows

std::unique_ptr<TdmDataBase::EventRowWriter> TdmDataBase::BeginEventRows()
{
    std::unique_ptr<EventRowWriter> w(new EventRowWriter(this));
    if (!Connected())
        return w;
    if (!m_open[dsCrnEvent])
        openDataSet(dsCrnEvent);
    w->m_downLoad = NewestDownload();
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
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &w->m_stmt, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, "prepare event row");
    return w;
}

TdmDataBase::EventRowWriter::EventRowWriter(TdmDataBase *module) : m_module(module) {}

TdmDataBase::EventRowWriter::~EventRowWriter()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    if (m_open && m_module->Connected())
        sqlite3_exec(m_module->m_engine.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

// Text is bound as UTF-8, the file's own encoding, so the engine need not convert (and
// allocate) for every row; buf is the parameter's own buffer and outlives the next step.
inline void bindText(sqlite3_stmt *s, int i, const QString &v, QByteArray &buf)
{
    if (v.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    if (buf.size() < v.size() * 3)
        buf.resize(v.size() * 3);
    QStringEncoder utf8(QStringEncoder::Utf8);
    const char *end = utf8.appendToBuffer(buf.data(), v);
    sqlite3_bind_text(s, i, buf.constData(), int(end - buf.constData()), SQLITE_STATIC);
}

thread_local QByteArray g_textBuffers[3];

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
    bindText(s, i++, r.EventString, g_textBuffers[0]);
    sqlite3_bind_int(s, i++, r.EventState ? 1 : 0);
    char when[23];
    if (r.DateTime.isValid()) {
        DbEngine::FormatDateTime(r.DateTime, when);
        sqlite3_bind_text(s, i++, when, 23, SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, i++);
    }
    sqlite3_bind_int(s, i++, r.Program);
    bindText(s, i++, r.ProgName, g_textBuffers[1]);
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
    bindText(s, i++, r.WindUnits, g_textBuffers[2]);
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
    if (!m_open)
        return;
    sqlite3 *db = m_module->m_engine.Handle();
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, "COMMIT");
    m_open = false;
    if (m_module->m_eventCount >= 0)
        m_module->m_eventCount += m_rows;
    emit m_module->eventsChanged();
}

// ---------------------------------------------------------------- unit register

namespace {
QString equipmentSelect(const QStringList &extra)
{
    QString cols = QStringLiteral("rowid, SerialNumber, Description");
    for (const QString &e : extra)
        cols += QStringLiteral(", ") + quotedName(e);
    return QStringLiteral("SELECT %1 FROM EquipmentTable").arg(cols);
}
} // namespace

QList<TdmDataBase::EquipmentRow> TdmDataBase::EquipmentRows()
{
    QList<EquipmentRow> rows;
    if (!Connected())
        return rows;
    if (!m_open[dsEquipment])
        openDataSet(dsEquipment);
    const QStringList &extra = m_addedFields[dsEquipment];
    QSqlQuery q = m_engine.Query(equipmentSelect(extra) + QStringLiteral(" ORDER BY rowid"));
    while (q.next()) {
        EquipmentRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), {}};
        for (int i = 0; i < extra.size(); ++i)
            r.Extra << q.value(3 + i);
        rows << r;
    }
    return rows;
}

std::optional<TdmDataBase::EquipmentRow> TdmDataBase::FindUnit(const QString &serialNumber)
{
    if (!Connected())
        return std::nullopt;
    const QStringList &extra = m_addedFields[dsEquipment];
    QSqlQuery q = m_engine.Query(equipmentSelect(extra) + QStringLiteral(" WHERE SerialNumber = ? ORDER BY rowid LIMIT 1"),
                                 {serialNumber});
    if (!q.next())
        return std::nullopt;
    EquipmentRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), {}};
    for (int i = 0; i < extra.size(); ++i)
        r.Extra << q.value(3 + i);
    return r;
}

void TdmDataBase::warnTooLong(const QString &what, int size)
{
    prompter().show(MsgKind::Warning, QStringLiteral("%1 is too long: at most %2 characters.").arg(what).arg(size), mbOK, mbOK);
}

bool TdmDataBase::AddUnit(const QString &serialNumber, const QString &description)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsEquipment])
        openDataSet(dsEquipment);
    if (serialNumber.isEmpty()) {
        prompter().show(MsgKind::Warning, QStringLiteral("Please enter a Unit Serial Number."), mbOK, mbOK);
        return false;
    }
    if (serialNumber.size() > kSerialNumberSize) {
        warnTooLong(QStringLiteral("Unit Serial Number"), kSerialNumberSize);
        return false;
    }
    if (description.size() > kDescriptionSize) {
        warnTooLong(QStringLiteral("Description"), kDescriptionSize);
        return false;
    }
    if (FindUnit(serialNumber)) {
        prompter().show(MsgKind::Warning, QStringLiteral("Duplicate Unit Serial Number"), mbOK, mbOK);
        return false;
    }
    m_engine.Execute(QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES (?, ?)"),
                     {serialNumber, description.isNull() ? QVariant() : QVariant(description)});
    emit equipmentChanged();
    return true;
}

bool TdmDataBase::SetDescription(qint64 rowId, const QString &description)
{
    if (description.size() > kDescriptionSize) {
        warnTooLong(QStringLiteral("Description"), kDescriptionSize);
        return false;
    }
    const int n = m_engine.Execute(QStringLiteral("UPDATE EquipmentTable SET Description = ? WHERE rowid = ?"),
                                   {description, rowId});
    if (n > 0)
        emit equipmentChanged();
    return n > 0;
}

bool TdmDataBase::DeleteUnit(qint64 rowId)
{
    const int n = m_engine.Execute(QStringLiteral("DELETE FROM EquipmentTable WHERE rowid = ?"), {rowId});
    if (n > 0)
        emit equipmentChanged();
    return n > 0;
}

int TdmDataBase::RemoveUnit(const QString &serialNumber)
{
    const int n = m_engine.Execute(QStringLiteral("DELETE FROM EquipmentTable WHERE SerialNumber = ?"), {serialNumber});
    if (n > 0)
        emit equipmentChanged();
    return n;
}

QString TdmDataBase::DownloadPlantIDQuery(const QString &craneId)
{
    if (!Connected())
        return {};
    QSqlQuery q = m_engine.Query(QStringLiteral("SELECT * FROM EquipmentTable WHERE EquipmentTable.SerialNumber = ?"), {craneId});
    if (!q.next())
        return {};
    return q.value(q.record().indexOf(QStringLiteral("Description"))).toString();
}

// ---------------------------------------------------------------- events count and clearing

qint64 TdmDataBase::EventCount()
{
    if (!Connected())
        return 0;
    if (m_eventCount < 0)
        m_eventCount = m_engine.Scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toLongLong();
    return m_eventCount;
}

int TdmDataBase::DeleteEventRecordRange(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        throw EConvertError(QStringLiteral("A date of the range to delete is not a valid date."));
    const QString pattern = QStringLiteral("yyyy/MM/dd");
    int count = 0;
    try {
        count = m_engine.Execute(QStringLiteral("delete * from EventTable where  FORMAT (DateTime , 'yyyy/MM/dd') between ? and ?"),
                                 {from.toString(pattern), to.toString(pattern)});
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
        m_clearFailed = true;
        prompter().show(MsgKind::Information, QStringLiteral("Error Deleting Event Records!"), mbOK, mbOK);
        return 0;
    }
    if (m_eventCount >= 0)
        m_eventCount -= count;
    prompter().show(MsgKind::Information, QString::number(count) + QStringLiteral(" Event Records Deleted!"), mbOK, mbOK);
    return count;
}

int TdmDataBase::DeleteDownloadRecordRange()
{
    int count = 0;
    try {
        count = m_engine.Execute(QStringLiteral("delete * from DownloadReqTable where DownloadReqTable.DownLoad not in ( select DownLoad from EventTable)"));
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
        m_clearFailed = true;
        prompter().show(MsgKind::Information, QStringLiteral("Error Deleting Download Records!"), mbOK, mbOK);
        return 0;
    }
    prompter().show(MsgKind::Information, QString::number(count) + QStringLiteral(" Downloads Records Deleted!"), mbOK, mbOK);
    return count;
}

bool TdmDataBase::DeleteRecordsRange(const QDate &from, const QDate &to)
{
    m_clearFailed = false;
    if (DeleteEventRecordRange(from, to) == 0)
        return !m_clearFailed;
    DeleteDownloadRecordRange();
    m_open[dsCrnEvent] = m_open[dsDownLoad] = false;
    m_eventCount = -1;
    ActivateDataSourceEventTable();
    ActivateDataSourceDownLoadTable();
    return !m_clearFailed;
}
