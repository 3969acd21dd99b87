#include "core/db/datamodule.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/journal.h"
#include "core/db/schema.h"

#include <QFileInfo>

namespace {

TdmDataBase *g_module = nullptr;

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
    EnsureJournal(m_engine);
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
    emit downloadListChanged(0);
    m_eventCount = -1;
}

bool TdmDataBase::Connected() const
{
    return m_engine.Connected();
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
        m_eventCount = m_engine.Scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toLongLong();
    return m_eventCount;
}

void TdmDataBase::eventRowsChanged(qint64 delta)
{
    if (m_eventCount >= 0)
        m_eventCount += delta;
}
