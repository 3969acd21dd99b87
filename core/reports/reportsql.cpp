#include "core/reports/reportsql.h"

const QString &ReportColumns()
{
    static const QString columns = QStringLiteral(
        "SELECT EventTable.DownLoad, EventTable.Program, EventTable.EventState, EventTable.EventString,  "
        "EventTable.Reeving, EventTable.DateTime, EventTable.LiftedLoad,  EventTable.RatedCap, EventTable.FlyFitted, "
        "EventTable.MainAngle, EventTable.AuxAngle,  EventTable.ProgName, EventTable.Radius, EventTable.TotalLength, "
        "EventTable.JibLength, EventTable.NonFlyDeduction,  EventTable.FlyDeduction, EventTable.RollerSw, "
        "EventTable.KeySw, EventTable.Tele1Perc, EventTable.Tele2Perc, EventTable.Tele3Perc, EventTable.Tele4Perc, "
        "EventTable.Tele1Length, EventTable.Tele2Length, EventTable.Tele3Length, EventTable.Tele4Length,  "
        "EventTable.Tele5Length, EventTable.Tele6Length, EventTable.Tele5Perc, EventTable.Tele6Perc, "
        "EventTable.OutRigger1, EventTable.OutRigger2, EventTable.OutRigger3, EventTable.OutRigger4,  "
        "EventTable.WindUnits, EventTable.WindSpeed, EventTable.WindLimit,  DownLoadReqTable.DownLoad");
    return columns;
}

QString ReportDayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

ReportStatement UnitEventsStatement(const QString &plantId, bool allDates, const QDate &from, const QDate &to)
{
    if (allDates)
        return {ReportColumns()
                    + QStringLiteral(" FROM DownLoadReqTable INNER JOIN EventTable ON DownLoadReqTable.DownLoad = "
                                     "EventTable.DownLoad where  DownLoadReqTable.CraneID =  ?"
                                     " ORDER BY DownLoadReqTable.DownLoad, EventTable.DateTime"),
                {plantId}};
    return {ReportColumns()
                + QStringLiteral(" FROM DownLoadReqTable INNER JOIN EventTable ON DownLoadReqTable.DownLoad = "
                                 "EventTable.DownLoad WHERE  FORMAT (EventTable.DateTime , 'yyyy/MM/dd') BETWEEN ?"
                                 " AND ? and  DownLoadReqTable.CraneID =  ?"
                                 " ORDER BY DownLoadReqTable.DownLoad, EventTable.DateTime"),
            {ReportDayText(from), ReportDayText(to), plantId}};
}

namespace {

// The register joined as one row per serial number (the first registered): a file from an
// older program may list a unit twice, and a join with both rows would print its events twice.
// Written without SQLite's bare columns beside an aggregate, so a server runs it too.
const QString kRegisteredUnits = QStringLiteral(
    "(SELECT u.SerialNumber, u.Description FROM EquipmentTable u WHERE u.rowid = "
    "(SELECT MIN(f.rowid) FROM EquipmentTable f WHERE f.SerialNumber = u.SerialNumber)) AS EquipmentTable");

} // namespace

ReportStatement AllEventsStatement(bool allDates, const QDate &from, const QDate &to)
{
    const QString head = ReportColumns() + QStringLiteral(", DownLoadReqTable.CraneID, EquipmentTable.Description FROM ")
                         + kRegisteredUnits
                         + QStringLiteral(" INNER JOIN (EventTable INNER JOIN DownloadReqTable ON EventTable.DownLoad = "
                                          "DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = DownloadReqTable.CraneID");
    if (allDates)
        return {head + QStringLiteral(" ORDER BY DownloadReqTable.CraneID, DownLoadReqTable.DownLoad, "
                                      "EquipmentTable.Description, EventTable.DateTime;"),
                {}};
    return {head + QStringLiteral(" WHERE  FORMAT (EventTable.DateTime , 'yyyy/MM/dd') BETWEEN ? AND ?"
                                  " ORDER BY DownloadReqTable.CraneID, DownLoadReqTable.DownLoad, "
                                  "EquipmentTable.Description, EventTable.DateTime;"),
            {ReportDayText(from), ReportDayText(to)}};
}

ReportStatement EquipmentLookupStatement(const QString &serialNumber)
{
    return {QStringLiteral("select * from EquipmentTable where  SerialNumber =  ?"), {serialNumber}};
}

ReportStatement UnregisteredDownloadsStatement()
{
    return {QStringLiteral("select DownLoad, CraneID from DownLoadReqTable WHERE NOT EXISTS (SELECT 1 FROM EquipmentTable "
                           "WHERE EquipmentTable.SerialNumber = DownLoadReqTable.CraneID) ORDER BY DownLoad"),
            {}};
}
