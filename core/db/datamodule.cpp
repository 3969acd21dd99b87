#include "core/db/datamodule.h"

#include "core/app/clock.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/schema.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

TdmDataBase *g_module = nullptr;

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
    if (m_activeWriter)
        m_activeWriter->m_module = nullptr;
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
    // A server address stands alone: the folder setting does not apply to it.
    const QString name = Info().Text(ivDATABASENAME);
    if (IsServerUri(name))
        return name.trimmed();
    return JoinPath(Info().Text(ivDATABASEPATH), name);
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
    if (!IsServerUri(path) && !QFileInfo::exists(path)) {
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
    // The file is tried before the working one is let go: a file that is refused leaves the
    // program on the database it had.
    if (Connected()) {
        DbEngine trial;
        trial.OpenFile(path);
    }
    CloseDBConnection();
    // The connection string ends its file name at the first ';', so a name holding one
    // goes to the engine as it is.
    if (path.contains(QLatin1Char(';')))
        m_engine.OpenFile(path);
    else
        m_engine.Open(ConnectionString(path));
    EnsureIndexes(m_engine);
    // Fields added from the previous file's columns would keep this file's data sets from
    // opening: completion starts afresh, for the data sets it had been run on.
    for (tDataSet ds : {dsCrnEvent, dsEquipment, dsDownLoad}) {
        m_addedFields[ds].clear();
        if (m_completed[ds]) {
            try {
                AddAllFields(ds);
            } catch (const EDatabaseError &e) {
                HandleApplicationException(e);
            }
        }
    }
}

void TdmDataBase::CloseDBConnection()
{
    if (m_activeWriter)
        m_activeWriter->abandon(); // its transaction ends with the connection
    if (m_engine.Connected())
        emit connectionClosing();
    m_engine.Close();
    for (bool &open : m_open)
        open = false;
    m_downloads.clear();
    m_downloadsChanges = m_downloadsVersion = -1;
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

qint64 TdmDataBase::EventCount()
{
    if (!Connected())
        return 0;
    if (m_eventCount < 0)
        m_eventCount = m_engine.Scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toLongLong();
    return m_eventCount;
}

void TdmDataBase::eventRowsChanged(qint64 delta)
{
    if (m_eventCount >= 0)
        m_eventCount += delta;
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
                    m_engine.Execute(CreateTableSql(table, m_engine.Backend()));
                } catch (const EDatabaseError &) {
                    prompter().show(MsgKind::Error, QStringLiteral("Error while trying to create table :- ") + table, mbOK, mbOK);
                    UnfoundTable = table;
                    result = false;
                    break;
                }
                EnsureIndexes(m_engine);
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
    m_completed[ds] = true;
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
    const qint64 version = m_engine.DataVersion();
    const qint64 changes = m_engine.TotalChanges();
    // Reopening an unchanged table gives the same rows: the start-up opens it several times.
    if (version >= 0 && version == m_downloadsVersion && changes == m_downloadsChanges)
        return;
    const qint32 keep = (m_current >= 0 && m_current < m_downloads.size()) ? m_downloads[m_current].DownLoad : 0;
    QList<DownloadRow> rows;
    if (m_engine.Backend() == DbBackend::Postgres) {
        QSqlQuery q = m_engine.Query(QStringLiteral("SELECT DownLoad, CraneID, DateTime FROM DownloadReqTable ORDER BY DownLoad"));
        while (q.next())
            rows.append(DownloadRow{q.value(0).toInt(), q.value(1).toString(), ParseStoredTime(q.value(2))});
    } else {
        SqliteStatement s(m_engine.Handle(), "SELECT DownLoad, CraneID, DateTime FROM DownloadReqTable ORDER BY DownLoad");
        while (s.next("reading the download list")) {
            // Stored as UTF-8: read the bytes as they are, without SQLite's UTF-16 conversion.
            const auto bytes = [&s](int col) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), col));
                return p ? QByteArrayView(p, sqlite3_column_bytes(s.get(), col)) : QByteArrayView();
            };
            const QByteArrayView id = bytes(1);
            rows.append(DownloadRow{sqlite3_column_int(s.get(), 0), id.data() ? QString::fromUtf8(id) : QString(),
                                    ParseStoredTime(bytes(2))});
        }
    }
    m_downloads = std::move(rows);
    m_downloadsChanges = changes;
    m_downloadsVersion = version;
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

qint32 TdmDataBase::AppendDownload(const QString &craneId)
{
    std::unique_ptr<EventRowWriter> w = BeginDownload(craneId);
    w->commit();
    return w->downLoad();
}

qint32 TdmDataBase::DownloadTableUpdateFileSerialNum(const QString &SerialNum)
{
    return AppendDownload(SerialNum);
}

// ---------------------------------------------------------------- event words

void TdmDataBase::GetLogEventVar(quint16 EventVar)
{
    EventRec = SplitEventWord(EventVar);
    SetState = EventRec.state;
}
