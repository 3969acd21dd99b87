#include "core/reports/reportjob.h"

#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/reports/reportsql.h"

#include <QFileInfo>
#include <QSqlRecord>

ReportJob::ReportJob(const QString &databaseFile)
{
    m_engine.OpenFile(databaseFile); // a file or a server address
    // One read transaction for the report's life: its first read fixes what it sees.
    m_snapshot.emplace(m_engine, DbTransaction::Snapshot);
    m_report = std::make_unique<TReport>();
}

ReportJob::~ReportJob()
{
    m_report.reset();
    m_snapshot.reset();
}

QString TemplateMissingText(const QString &fileName)
{
    return QStringLiteral("Report Framework\r\"") + fileName + QStringLiteral("\"\rfile Not found!");
}

namespace {

std::shared_ptr<ReportDataSet> memoryFromQuery(const QString &name, DbEngine &engine, const ReportStatement &st)
{
    QSqlQuery q = engine.Query(st.sql, st.params);
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i);
        rows << row;
    }
    return std::make_shared<MemoryDataSet>(name, fields, rows);
}

// The data sets every report offers besides its rows, by the names templates use.
void addCommonDataSets(ReportJob &job, const ReportRequest &request)
{
    TReport &r = job.Report();
    DbEngine &e = job.Engine();
    // The unit of the report header: the dialog's lookup of the plant ID.
    const ReportStatement lookup = EquipmentLookupStatement(request.plantId);
    r.AddDataSet(memoryFromQuery(QStringLiteral("EquipmentQueryDataSet"), e, lookup));
    r.AddDataSet(memoryFromQuery(QStringLiteral("EquipmentDataSet"), e, lookup));
    QList<QVariantList> current;
    if (const auto &row = request.download)
        current << QVariantList{row->DownLoad, row->CraneID, row->DateTime};
    r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("DownLoadDataSet"),
                                                 QStringList{QStringLiteral("DownLoad"), QStringLiteral("CraneID"),
                                                             QStringLiteral("DateTime")},
                                                 current));
    r.AddDataSet(std::make_shared<SqlDataSet>(QStringLiteral("DownLoadEventQueryDataSet"), e,
                                              QStringLiteral(R"(SELECT * FROM "DownloadReqTable")"), QVariantList{}, 16));
    r.AddDataSet(std::make_shared<SqlDataSet>(QStringLiteral("EventDataSet"), e, QStringLiteral(R"(SELECT * FROM "EventTable")"),
                                              QVariantList{}, 16));
    r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("ErrorCodeQueryDataSet"), QStringList{}));
}

void setVariables(TReport &r, const ReportRequest &request, int printDownloadDate)
{
    r.SetVariable(QStringLiteral("FromDate"), request.allDates ? QVariant(0) : QVariant(request.from));
    r.SetVariable(QStringLiteral("ToDate"), request.allDates ? QVariant(0) : QVariant(request.to));
    r.SetVariable(QStringLiteral("PrintDownloadDate"), printDownloadDate);
}

// Loads the template and finds the pages; false with a message when the file is missing or
// cannot be used.
bool loadTemplate(ReportJob &job, const ReportRequest &request, const QString &name)
{
    const QString path = request.templatePath.isEmpty() ? AppPath() + name : request.templatePath;
    // Only a missing file is "not found"; a folder or a pipe is named for what it is when loaded.
    if (!QFileInfo::exists(path)) {
        prompter().warning(TemplateMissingText(request.templatePath.isEmpty() ? name : request.templatePath));
        return false;
    }
    job.TemplateFile = path;
    try {
        job.Report().LoadFromFile(path);
        job.Report().Prepare();
    } catch (const ETemplateError &e) {
        prompter().error(e.message());
        return false;
    }
    return true;
}

std::unique_ptr<ReportJob> newJob(TdmDataBase &dm)
{
    if (!dm.Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return std::make_unique<ReportJob>(dm.Engine().FilePath());
}

} // namespace

std::unique_ptr<ReportJob> PrepareUnitReport(TdmDataBase &dm, const ReportRequest &request)
{
    auto job = newJob(dm);
    addCommonDataSets(*job, request);
    const ReportStatement events = UnitEventsStatement(request.plantId, request.allDates, request.from, request.to);
    job->Report().AddDataSet(std::make_shared<SqlDataSet>(QStringLiteral("EventQueryDataSet"), job->Engine(), events.sql,
                                                          events.params));
    setVariables(job->Report(), request, 1);
    if (!loadTemplate(*job, request, kUnitReportTemplate))
        return nullptr;
    return job;
}

std::unique_ptr<ReportJob> PrepareAllReport(TdmDataBase &dm, const ReportRequest &request)
{
    auto job = newJob(dm);
    {
        // One box per download of a unit that is not in the register: its events are left out.
        const ReportStatement st = UnregisteredDownloadsStatement();
        QSqlQuery q = job->Engine().Query(st.sql, st.params);
        QStringList missing;
        while (q.next())
            missing << q.value(1).toString();
        q = QSqlQuery();
        for (const QString &craneId : missing)
            prompter().information(QStringLiteral("Unit Serial Number ") + craneId
                                   + QStringLiteral(" not Setup and Won't be printed!"));
    }
    addCommonDataSets(*job, request);
    const ReportStatement events = AllEventsStatement(request.allDates, request.from, request.to);
    auto rows = std::make_shared<SqlDataSet>(QStringLiteral("EventQueryDataSet"), job->Engine(), events.sql, events.params);
    const bool empty = !rows->next();
    rows->seek(0);
    if (empty) {
        prompter().information(QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select Valid Date Range")
                               + QStringLiteral("\r- no data in the date range selected -"));
        return nullptr;
    }
    job->Report().AddDataSet(rows);
    setVariables(job->Report(), request, 0);
    if (!loadTemplate(*job, request, kAllReportTemplate))
        return nullptr;
    return job;
}
