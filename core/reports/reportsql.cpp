/*
 * Builds the SQL text and bound parameters for the report queries: the event rows for one unit or
 * for all registered units, a unit lookup, downloads of unregistered units, event counts per unit,
 * and the downloads a report covers. Every event query begins with the column list from
 * ReportColumns, which WithColumns relies on to splice extra columns in after it. Date filters use
 * whole-day half-open bounds from DayRangeBounds. Those two values are bound before any unit id,
 * matching the order of the placeholders in the text.
 */
#include "core/reports/reportsql.h"

#include "core/db/storedtime.h"

#include <QStringList>

// Names are quoted as the tables were made: a server keeps them in this case only when asked.
const QString &ReportColumns()
{
    // Built once, on first call. The list ends with DownloadReqTable's DownLoad in addition to
    // EventTable's.
    static const QString columns = QStringLiteral(
        R"(SELECT "EventTable"."DownLoad", "EventTable"."Program", "EventTable"."EventState", "EventTable"."EventString", )"
        R"("EventTable"."Reeving", "EventTable"."DateTime", "EventTable"."LiftedLoad", "EventTable"."RatedCap", "EventTable"."FlyFitted", )"
        R"("EventTable"."MainAngle", "EventTable"."AuxAngle", "EventTable"."ProgName", "EventTable"."Radius", "EventTable"."TotalLength", )"
        R"("EventTable"."JibLength", "EventTable"."NonFlyDeduction", "EventTable"."FlyDeduction", "EventTable"."RollerSw", )"
        R"("EventTable"."KeySw", "EventTable"."Tele1Perc", "EventTable"."Tele2Perc", "EventTable"."Tele3Perc", "EventTable"."Tele4Perc", )"
        R"("EventTable"."Tele1Length", "EventTable"."Tele2Length", "EventTable"."Tele3Length", "EventTable"."Tele4Length", )"
        R"("EventTable"."Tele5Length", "EventTable"."Tele6Length", "EventTable"."Tele5Perc", "EventTable"."Tele6Perc", )"
        R"("EventTable"."OutRigger1", "EventTable"."OutRigger2", "EventTable"."OutRigger3", "EventTable"."OutRigger4", )"
        R"("EventTable"."WindUnits", "EventTable"."WindSpeed", "EventTable"."WindLimit", "DownloadReqTable"."DownLoad")");
    return columns;
}

QVariantList DayRangeBounds(const QDate &from, const QDate &to)
{
    // 2016-03-01 to 2016-03-31 gives midnight on 2016-03-01 and midnight on 2016-04-01. The same
    // day for both covers that one day; a to before from matches no row.
    return {WallClock(from, QTime(0, 0)), WallClock(to.addDays(1), QTime(0, 0))};
}

namespace {

// Whole days, whatever the time of day: from the first day's midnight up to, not including,
// the midnight after the last. A plain range on the stored value, so the index on DateTime
// serves it on both kinds of database.
const QString kDayRange = QStringLiteral(R"("EventTable"."DateTime" >= ? AND "EventTable"."DateTime" < ?)");

} // namespace

// Rows are ordered by download, then event time. With allDates the only parameter is plantId;
// otherwise the two bounds come first, then plantId.
ReportStatement UnitEventsStatement(const QString &plantId, bool allDates, const QDate &from, const QDate &to)
{
    const QString head = ReportColumns()
                         + QStringLiteral(R"( FROM "DownloadReqTable" INNER JOIN "EventTable")"
                                          R"( ON "DownloadReqTable"."DownLoad" = "EventTable"."DownLoad")");
    const QString order = QStringLiteral(R"( ORDER BY "DownloadReqTable"."DownLoad", "EventTable"."DateTime")");
    if (allDates)
        return {head + QStringLiteral(R"( WHERE "DownloadReqTable"."CraneID" = ?)") + order, {plantId}};
    return {head + QStringLiteral(" WHERE ") + kDayRange + QStringLiteral(R"( AND "DownloadReqTable"."CraneID" = ?)") + order,
            DayRangeBounds(from, to) << plantId};
}

namespace {

// The register joined as one row per serial number (the first registered): a file from an
// older program may list a unit twice, and a join with both rows would print its events twice.
const QString kRegisteredUnits = QStringLiteral(
    R"((SELECT u."SerialNumber", u."Description" FROM "EquipmentTable" u WHERE u.rowid = )"
    R"((SELECT MIN(f.rowid) FROM "EquipmentTable" f WHERE f."SerialNumber" = u."SerialNumber")) AS "EquipmentTable")");

} // namespace

// Only units found in the register are joined, so downloads of unregistered units are absent here;
// UnregisteredDownloadsStatement lists those. CraneID and Description are added after the shared
// columns.
ReportStatement AllEventsStatement(bool allDates, const QDate &from, const QDate &to)
{
    const QString head = ReportColumns()
                         + QStringLiteral(R"(, "DownloadReqTable"."CraneID", "EquipmentTable"."Description" FROM )")
                         + kRegisteredUnits
                         + QStringLiteral(R"( INNER JOIN ("EventTable" INNER JOIN "DownloadReqTable")"
                                          R"( ON "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad"))"
                                          R"( ON "EquipmentTable"."SerialNumber" = "DownloadReqTable"."CraneID")");
    const QString order = QStringLiteral(R"( ORDER BY "DownloadReqTable"."CraneID", "DownloadReqTable"."DownLoad", )"
                                         R"("EquipmentTable"."Description", "EventTable"."DateTime")");
    if (allDates)
        return {head + order, {}};
    return {head + QStringLiteral(" WHERE ") + kDayRange + order, DayRangeBounds(from, to)};
}

ReportStatement EquipmentLookupStatement(const QString &serialNumber)
{
    return {QStringLiteral(R"(SELECT * FROM "EquipmentTable" WHERE "SerialNumber" = ?)"), {serialNumber}};
}

ReportStatement UnregisteredDownloadsStatement()
{
    // Downloads whose CraneID matches no SerialNumber in the register, in download order.
    return {QStringLiteral(R"(SELECT "DownLoad", "CraneID" FROM "DownloadReqTable" WHERE NOT EXISTS (SELECT 1 FROM "EquipmentTable")"
                           R"( WHERE "EquipmentTable"."SerialNumber" = "DownloadReqTable"."CraneID") ORDER BY "DownLoad")"),
            {}};
}

// Inserts the columns right after the shared head, before FROM. Their parameters go before the
// events' own because they come first in the text. The assertion holds only for statements whose
// text begins with ReportColumns.
ReportStatement WithColumns(const ReportStatement &events, const QString &columns, const QVariantList &params)
{
    const QString &head = ReportColumns();
    Q_ASSERT(events.sql.startsWith(head));
    return {head + QStringLiteral(", ") + columns + events.sql.mid(head.size()), params + events.params};
}

// One count per unit. A null plantId means all units, while an empty non-null string filters on an
// empty CraneID. For plantId "1041" with dates, the bound values are from, to, "1041".
ReportStatement EventCountsStatement(bool allDates, const QDate &from, const QDate &to, const QString &plantId)
{
    QString sql = QStringLiteral(R"(SELECT "DownloadReqTable"."CraneID", COUNT(*) AS "Events" FROM "EventTable" INNER JOIN )"
                                 R"("DownloadReqTable" ON "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad")");
    QStringList where;
    QVariantList params;
    if (!allDates) {
        where << kDayRange;
        params += DayRangeBounds(from, to);
    }
    if (!plantId.isNull()) {
        where << QStringLiteral(R"("DownloadReqTable"."CraneID" = ?)");
        params << plantId;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return {sql + QStringLiteral(R"( GROUP BY "DownloadReqTable"."CraneID")"), params};
}

// Lists downloads with at least one event, in range when dates are given; the date test sits
// inside EXISTS, so one matching event is enough. allEquipment limits the list to registered
// units, otherwise to plantId. With withFiles, the left join gives NULL file columns for a
// download without a fingerprint and one row per fingerprint when there are several.
ReportStatement CoveredDownloadsStatement(bool allEquipment, const QString &plantId, bool allDates, const QDate &from,
                                          const QDate &to, bool withFiles)
{
    QString sql = QStringLiteral(R"(SELECT "DownloadReqTable"."DownLoad", "DownloadReqTable"."CraneID", )"
                                 R"("DownloadReqTable"."DateTime" AS "DownloadTime", )");
    if (withFiles)
        sql += QStringLiteral(R"("LogFileFingerprintTable"."FileName", "LogFileFingerprintTable"."Sha256", )"
                              R"("LogFileFingerprintTable"."ReadTime" FROM "DownloadReqTable" LEFT JOIN "LogFileFingerprintTable")"
                              R"( ON "LogFileFingerprintTable"."DownLoad" = "DownloadReqTable"."DownLoad")");
    else
        // Files read before fingerprints were kept: the downloads are still listed.
        sql += QStringLiteral(R"('' AS "FileName", '' AS "Sha256", '' AS "ReadTime" FROM "DownloadReqTable")");
    QVariantList params;
    sql += QStringLiteral(R"( WHERE EXISTS (SELECT 1 FROM "EventTable" WHERE "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad")");
    if (!allDates) {
        sql += QStringLiteral(" AND ") + kDayRange;
        params += DayRangeBounds(from, to);
    }
    // Closes the EXISTS subquery after the optional date range, so the unit filter applies to the
    // download row.
    sql += QLatin1Char(')');
    if (allEquipment) {
        sql += QStringLiteral(R"( AND "DownloadReqTable"."CraneID" IN (SELECT "SerialNumber" FROM "EquipmentTable"))");
    } else {
        sql += QStringLiteral(R"( AND "DownloadReqTable"."CraneID" = ?)");
        params << plantId;
    }
    sql += QStringLiteral(R"( ORDER BY "DownloadReqTable"."DownLoad")");
    return {sql, params};
}
