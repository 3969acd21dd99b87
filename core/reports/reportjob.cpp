/*
 * Builds report jobs. Each job opens its own connection to the database file and holds one
 * snapshot transaction for its whole life. It then registers the data sets and variables that
 * templates name, and loads and prepares the template. PrepareUnitReport and PrepareAllReport
 * follow the same order: newJob, the common data sets, the event rows (extended for the inspection
 * layout), the inspection cover, the variables, then loadTemplate. The data sets and variables
 * must all be registered before loadTemplate, because Prepare binds the template against them.
 * Both functions return null once the user has been told why there is no report.
 */
#include "core/reports/reportjob.h"

#include "core/db/journal.h"

#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/db/unregisteredunits.h"
#include "core/fleet/fleetsummary.h"
#include "core/reports/reportsql.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSqlRecord>
#include <cmath>

ReportJob::ReportJob(const QString &databaseFile)
{
    // The engine opens its own connection, so the job's reads are separate from the caller's
    // connection.
    m_engine.OpenFile(databaseFile); // a file or a server address
    // One read transaction for the report's life: its first read fixes what it sees.
    m_snapshot.emplace(m_engine, DbTransaction::Snapshot);
    m_report = std::make_unique<TReport>();
}

ReportJob::~ReportJob()
{
    // The report goes first: its SQL data sets read through the engine inside the snapshot, so
    // they end before the transaction does.
    m_report.reset();
    m_snapshot.reset();
}

QString ReportFileName(const ReportRequest &request)
{
    // For example, an event report for all equipment and all dates is named "Crane Event Report
    // all equipment all dates".
    QString name = request.layout == rlInspection ? QStringLiteral("Crane Inspection Report ") : QStringLiteral("Crane Event Report ");
    name += request.allEquipment ? QStringLiteral("all equipment") : request.plantId;
    if (request.allDates)
        name += QStringLiteral(" all dates");
    else
        name += QLatin1Char(' ') + request.from.toString(Qt::ISODate) + QStringLiteral(" to ") + request.to.toString(Qt::ISODate);
    // Control characters and /\:*?"<>| become '_', so a plant ID "7/3" gives "..._7_3".
    for (QChar &c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name.trimmed();
}

QString TemplateMissingText(const QString &fileName)
{
    // The message's lines are separated by "\r".
    return QStringLiteral("Report Framework\r\"") + fileName + QStringLiteral("\"\rfile Not found!");
}

namespace {

// Every row of a statement, with its column names.
struct QueryRows {
    QStringList fields;
    QList<QVariantList> rows;
};
// Reads every row into memory, with the field names from the query's record, even when the query
// returns no rows.
QueryRows readQuery(DbEngine &engine, const ReportStatement &st)
{
    QSqlQuery q = engine.Query(st.sql, st.params);
    QueryRows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        out.fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < out.fields.size(); ++i)
            row << q.value(i);
        out.rows << row;
    }
    return out;
}

std::shared_ptr<ReportDataSet> memoryFromQuery(const QString &name, DbEngine &engine, const ReportStatement &st)
{
    QueryRows r = readQuery(engine, st);
    return std::make_shared<MemoryDataSet>(name, r.fields, r.rows);
}

// The downloads a cover lists, each with what the journal says of its rows ("Rows"): an
// inspector must see whether the events printed are those that were read.
std::shared_ptr<ReportDataSet> coveredDownloads(DbEngine &engine, const ReportStatement &st)
{
    // Each row's first column is taken as the download number for the journal lookup. A "Rows"
    // column is appended: "not in journal", "rows unchanged" or "ROWS CHANGED".
    QueryRows r = readQuery(engine, st);
    for (QVariantList &row : r.rows) {
        const std::optional<DownloadJournalStatus> status = DownloadStatus(engine, row.value(0).toInt());
        row << (!status               ? QStringLiteral("not in journal")
                : status->Unchanged ? QStringLiteral("rows unchanged")
                                    : QStringLiteral("ROWS CHANGED"));
    }
    r.fields << QStringLiteral("Rows");
    return std::make_shared<MemoryDataSet>(QStringLiteral("CoverDownloadDataSet"), r.fields, r.rows);
}

// The data sets every report offers besides its rows, by the names templates use.
void addCommonDataSets(ReportJob &job, const ReportRequest &request)
{
    TReport &r = job.Report();
    DbEngine &e = job.Engine();
    // The unit of the report header: the dialog's lookup of the plant ID.
    const ReportStatement lookup = EquipmentLookupStatement(request.plantId);
    // Two data sets from the same lookup statement, each filled by its own query.
    r.AddDataSet(memoryFromQuery(QStringLiteral("EquipmentQueryDataSet"), e, lookup));
    r.AddDataSet(memoryFromQuery(QStringLiteral("EquipmentDataSet"), e, lookup));
    QList<QVariantList> current;
    // Without a download in the request the data set has no rows but keeps its three fields, so
    // templates that name them still bind.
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
    // Empty and without fields: a template may name the data set but cannot name any of its
    // fields.
    r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("ErrorCodeQueryDataSet"), QStringList{}));
}

void setVariables(TReport &r, const ReportRequest &request, int printDownloadDate)
{
    // With all dates, FromDate and ToDate hold 0 instead of a date.
    r.SetVariable(QStringLiteral("FromDate"), request.allDates ? QVariant(0) : QVariant(request.from));
    r.SetVariable(QStringLiteral("ToDate"), request.allDates ? QVariant(0) : QVariant(request.to));
    r.SetVariable(QStringLiteral("PrintDownloadDate"), printDownloadDate);
}

// Loads the template and finds the pages; false with a message when the file is missing or
// cannot be used.
bool loadTemplate(ReportJob &job, const ReportRequest &request, const QString &name)
{
    // Without a path in the request the named template is looked for beside the application, and
    // the warning names the template that was asked for.
    const QString path = request.templatePath.isEmpty() ? AppPath() + name : request.templatePath;
    // Only a missing file is "not found"; a folder or a pipe is named for what it is when loaded.
    if (!QFileInfo::exists(path)) {
        prompter().warning(TemplateMissingText(request.templatePath.isEmpty() ? name : request.templatePath));
        return false;
    }
    job.TemplateFile = path;
    try {
        job.Report().LoadFromFile(path);
        // Prepare binds the template, so an unknown variable, data set or field shows as an error
        // message here. Other exceptions reach the caller.
        job.Report().Prepare();
    } catch (const ETemplateError &e) {
        prompter().error(e.message());
        return false;
    }
    return true;
}

QString periodText(const ReportRequest &r)
{
    if (r.allDates)
        return QStringLiteral("All dates");
    const QString f = QStringLiteral("dd MMM yyyy");
    return r.from.toString(f) + QStringLiteral(" to ") + r.to.toString(f);
}

QVariant maxUtilisation(const FleetMonth &m)
{
    // A null double when the month has no utilisation, so it prints empty rather than 0.
    return m.MaxUtilisation ? QVariant(*m.MaxUtilisation) : QVariant(QMetaType(QMetaType::Double));
}

// The inspection layout's rows: each event also with its alarm class as the fleet summary
// counts it (so the marked lines are the counted ones) and its share of rated capacity.
ReportStatement inspectionEvents(const ReportStatement &events, DbEngine &engine)
{
    QVariantList params;
    // AlarmClassSql appends its bound values to params, which travel with the added columns.
    // Utilisation is LiftedLoad as a percentage of RatedCap: 4.5 of 6 gives 75. The CASE has no
    // ELSE, so a capacity of 0 or less gives NULL instead of a division by zero.
    const QString alarm = AlarmClassSql(params, engine.Dialect());
    return WithColumns(events,
                       alarm + QStringLiteral(R"( AS "AlarmClass", CASE WHEN "EventTable"."RatedCap" > 0 THEN )"
                                              R"("EventTable"."LiftedLoad" * 100.0 / "EventTable"."RatedCap" END AS "Utilisation")"),
                       params);
}

// What the inspection cover prints: the company, the period, the units with their counts (the
// fleet summary's, over the same days), the downloads and files read, and for all equipment the
// units whose events the report leaves out.
void addInspectionCover(ReportJob &job, const ReportRequest &request)
{
    TReport &r = job.Report();
    DbEngine &e = job.Engine();
    // The request's company block, or the stored one when the request has none.
    const TCompanyBlock company = request.company ? *request.company : ReadCompanyBlock(Info());
    r.SetVariable(QStringLiteral("CompanyName"), company.Name);
    r.SetVariable(QStringLiteral("CompanyAddress"), company.Address);
    r.SetVariable(QStringLiteral("CompanyLogo"), company.Logo);
    r.SetVariable(QStringLiteral("Period"), periodText(request));

    FleetFilter filter;
    filter.unit = request.allEquipment ? QString() : request.plantId;
    if (!request.allDates) {
        filter.from = request.from;
        filter.to = request.to;
    }
    // Fleet summary totals per unit over the same unit and dates as the report, keyed by unit.
    QHash<QString, FleetMonth> totals;
    for (const FleetMonth &m : FleetUnitTotals(e, filter))
        totals.insert(m.Unit, m);
    QHash<QString, qint64> events;
    {
        const ReportStatement st = EventCountsStatement(request.allDates, request.from, request.to,
                                                        request.allEquipment ? QString() : request.plantId);
        QSqlQuery q = e.Query(st.sql, st.params);
        while (q.next())
            events.insert(q.value(0).toString(), q.value(1).toLongLong());
    }

    // The units of the report: the one asked for, or every registered unit with events.
    QMap<QString, QString> units; // serial number -> description (the first registered)
    // For all equipment, the cover lists registered units with at least one event, each with the
    // description of the first row for its serial number. The QMap lists them in serial number
    // order.
    if (request.allEquipment) {
        QSqlQuery q = e.Query(QStringLiteral(R"(SELECT "SerialNumber", "Description" FROM "EquipmentTable")"));
        while (q.next()) {
            const QString serial = q.value(0).toString();
            if (!units.contains(serial) && events.value(serial) > 0)
                units.insert(serial, q.value(1).toString());
        }
    } else {
        const ReportStatement st = EquipmentLookupStatement(request.plantId);
        QSqlQuery q = e.Query(st.sql, st.params);
        const int description = q.record().indexOf(QStringLiteral("Description"));
        // A single unit is always listed, even with no events. Its description is empty when the
        // lookup finds no row.
        units.insert(request.plantId, q.next() && description >= 0 ? q.value(description).toString() : QString());
    }
    const QStringList unitFields{QStringLiteral("SerialNumber"), QStringLiteral("Description"), QStringLiteral("Events"),
                                 QStringLiteral("Overloads"),    QStringLiteral("Loading90"),   QStringLiteral("AntiTwoBlock"),
                                 QStringLiteral("KeySwitch"),    QStringLiteral("WindOverLimit"), QStringLiteral("MaxUtilisation")};
    QList<QVariantList> unitRows;
    FleetMonth all;
    qint64 allEvents = 0;
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        const FleetMonth m = totals.value(it.key());
        QVariantList row{it.key(), it.value(), events.value(it.key())};
        // The class counts follow the serial number, description and event count in the order of
        // m.Events, then MaxUtilisation closes the row.
        for (qint64 n : m.Events)
            row << n;
        row << maxUtilisation(m);
        unitRows << row;
        allEvents += events.value(it.key());
        for (int c = 0; c < kEventClassCount; ++c)
            all.Events[size_t(c)] += m.Events[size_t(c)];
        if (m.MaxUtilisation)
            all.MaxUtilisation = std::max(all.MaxUtilisation.value_or(-INFINITY), *m.MaxUtilisation);
    }
    r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("CoverUnitDataSet"), unitFields, unitRows));
    r.SetVariable(QStringLiteral("TotalEvents"), allEvents);
    for (int c = 0; c < kEventClassCount; ++c)
        r.SetVariable(QStringLiteral("Total") + unitFields[3 + c], all.Events[size_t(c)]);
    r.SetVariable(QStringLiteral("TotalMaxUtilisation"), maxUtilisation(all));
    // For example, "S/N " followed by the plant ID, with ", " and the description appended only
    // when the description is known.
    r.SetVariable(QStringLiteral("ReportUnit"),
                  request.allEquipment ? QStringLiteral("All registered equipment")
                                       : QStringLiteral("S/N ") + request.plantId
                                             + (units.value(request.plantId).isEmpty() ? QString()
                                                                                        : QStringLiteral(", ") + units.value(request.plantId)));

    const ReportStatement downloads = CoveredDownloadsStatement(request.allEquipment, request.plantId, request.allDates,
                                                                request.from, request.to, HasFingerprintTable(e));
    r.AddDataSet(coveredDownloads(e, downloads));

    QList<QVariantList> missing;
    qint64 missingEvents = 0;
    // Unregistered units are gathered only for all equipment. Otherwise the data set is empty and
    // both variables are 0, so templates still bind.
    if (request.allEquipment) {
        for (const UnregisteredUnit &u : UnregisteredUnits(e)) {
            missing << QVariantList{u.SerialNumber, u.Downloads, events.value(u.SerialNumber),
                                    totals.value(u.SerialNumber).events(tEventClass::ecOverload)};
            missingEvents += events.value(u.SerialNumber);
        }
    }
    r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("CoverUnregisteredDataSet"),
                                                 QStringList{QStringLiteral("SerialNumber"), QStringLiteral("Downloads"),
                                                             QStringLiteral("Events"), QStringLiteral("Overloads")},
                                                 missing));
    r.SetVariable(QStringLiteral("UnregisteredUnits"), qint64(missing.size()));
    r.SetVariable(QStringLiteral("UnregisteredEvents"), missingEvents);
}

std::unique_ptr<ReportJob> newJob(TdmDataBase &dm)
{
    // EDatabaseError when the data module has no connection. The job reuses only the connected
    // file path.
    if (!dm.Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return std::make_unique<ReportJob>(dm.Engine().FilePath());
}

} // namespace

std::unique_ptr<ReportJob> PrepareUnitReport(TdmDataBase &dm, const ReportRequest &request)
{
    auto job = newJob(dm);
    addCommonDataSets(*job, request);
    const bool inspection = request.layout == rlInspection;
    ReportStatement events = UnitEventsStatement(request.plantId, request.allDates, request.from, request.to);
    if (inspection) {
        events = inspectionEvents(events, job->Engine());
        addInspectionCover(*job, request);
    }
    job->Report().AddDataSet(std::make_shared<SqlDataSet>(QStringLiteral("EventQueryDataSet"), job->Engine(), events.sql,
                                                          events.params));
    setVariables(job->Report(), request, 1);
    job->SuggestedName = ReportFileName(request);
    // PrintDownloadDate is 1 for one unit and 0 for all equipment.
    if (!loadTemplate(*job, request, inspection ? kUnitInspectionTemplate : kUnitReportTemplate))
        return nullptr;
    return job;
}

std::unique_ptr<ReportJob> PrepareAllReport(TdmDataBase &dm, const ReportRequest &request)
{
    auto job = newJob(dm);
    const bool inspection = request.layout == rlInspection;
    // The inspection cover names these units with their counts; the original boxes stay.
    if (!inspection) {
        // One box per download of a unit that is not in the register: its events are left out.
        const ReportStatement st = UnregisteredDownloadsStatement();
        QSqlQuery q = job->Engine().Query(st.sql, st.params);
        QStringList missing;
        // The second column of each row is the crane ID named in the message box.
        while (q.next())
            missing << q.value(1).toString();
        q = QSqlQuery();
        for (const QString &craneId : missing)
            prompter().information(QStringLiteral("Unit Serial Number ") + craneId
                                   + QStringLiteral(" not Setup and Won't be printed!"));
    }
    addCommonDataSets(*job, request);
    ReportStatement events = AllEventsStatement(request.allDates, request.from, request.to);
    if (inspection)
        events = inspectionEvents(events, job->Engine());
    auto rows = std::make_shared<SqlDataSet>(QStringLiteral("EventQueryDataSet"), job->Engine(), events.sql, events.params);
    // The first row is probed to find an empty result, then the data set is rewound so the report
    // reads from the start.
    const bool empty = !rows->next();
    rows->seek(0);
    if (empty) {
        prompter().information(QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select Valid Date Range")
                               + QStringLiteral("\r- no data in the date range selected -"));
        return nullptr;
    }
    job->Report().AddDataSet(rows);
    // The cover is gathered only after the rows check, so an empty range costs no cover queries.
    if (inspection)
        addInspectionCover(*job, request);
    setVariables(job->Report(), request, 0);
    job->SuggestedName = ReportFileName(request);
    if (!loadTemplate(*job, request, inspection ? kAllInspectionTemplate : kAllReportTemplate))
        return nullptr;
    return job;
}
