#pragma once
// The statements behind the reports, written once for both kinds of database: the plant ID and
// the days travel as bound values, the days as date-time bounds of whole days.
#include <QDate>
#include <QString>
#include <QVariantList>

// The select list all four event statements share.
const QString &ReportColumns();

struct ReportStatement {
    QString sql;
    QVariantList params;
};

// One unit (statement 1 without days, 2 with days): the events of every download whose
// CraneID is plantId, by download and time. Days are inclusive whatever the time of day.
ReportStatement UnitEventsStatement(const QString &plantId, bool allDates, const QDate &from = {}, const QDate &to = {});
// All registered units (statement 3 / 4): only downloads whose CraneID is a registered serial
// number; each row also carries CraneID and Description.
ReportStatement AllEventsStatement(bool allDates, const QDate &from = {}, const QDate &to = {});
// The unit lookup of the dialog: the register rows of one serial number.
ReportStatement EquipmentLookupStatement(const QString &serialNumber);
// Downloads whose CraneID is not a registered serial number, in download order.
ReportStatement UnregisteredDownloadsStatement();
// A statement of the events with more columns after the shared select list, their
// parameters coming first (the select list precedes the WHERE).
ReportStatement WithColumns(const ReportStatement &events, const QString &columns, const QVariantList &params);
// Event rows per CraneID (the downloads' serial numbers, registered or not) in the days; of
// one serial number only when plantId is given. Columns: CraneID, Events.
ReportStatement EventCountsStatement(bool allDates, const QDate &from = {}, const QDate &to = {}, const QString &plantId = {});
// The downloads with events in the days, of one unit (plantId) or of every registered unit,
// with the log file each was read from when its fingerprint was kept (withFiles: the
// fingerprint table exists). Columns: DownLoad, CraneID, DownloadTime, FileName, Sha256,
// ReadTime; by download.
ReportStatement CoveredDownloadsStatement(bool allEquipment, const QString &plantId, bool allDates, const QDate &from,
                                          const QDate &to, bool withFiles);
// The bound values of a range of whole days: the first day's midnight and the midnight after
// the last day, as wall-clock date-times. Clearing deletes by the same bounds.
QVariantList DayRangeBounds(const QDate &from, const QDate &to);
