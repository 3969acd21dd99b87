#pragma once
// The fleet summary: per unit and month, how often each unit raised the alarms that matter
// after an incident (overloads, >=90 % loading, anti-two-block, key switch, wind above its
// limit), the highest load as a share of rated capacity and how its lifts spread over the
// utilisation classes. Aggregated in SQL over the event rows; the load-over-time series of one
// download thinned for drawing.
#include "core/vocab/eventclasses.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

class DbEngine;
class SqlDialect;

struct FleetFilter {
    QString unit; // CraneID; empty: every unit
    QDate from;   // first day included; invalid: from the first event
    QDate to;     // last day included; invalid: to the last event
};

// Utilisation = lifted load / rated capacity of an event row whose rated capacity is above 0.
// The classes: below 50 %, 50 % up to below 90 %, 90 % up to 100 % (rated capacity reached is
// not yet an overload), above 100 % up to 110 %, above 110 %.
enum tUtilisationClass { ucBelow50, uc50to90, uc90to100, uc100to110, ucOver110 };
constexpr int kUtilisationClassCount = 5;
QString UtilisationClassName(int c); // "under 50 %", "50-90 %", ..., "over 110 %"

struct FleetMonth {
    QString Unit;  // CraneID of the downloads
    QString Month; // "YYYY-MM"
    std::array<qint64, kEventClassCount> Events{}; // coming on, by tEventClass
    std::optional<double> MaxUtilisation;           // percent; none without a rated capacity
    std::array<qint64, kUtilisationClassCount> Utilisation{};

    qint64 events(tEventClass c) const { return Events[size_t(c)]; }
};

// Rows by unit, then month. Raises EDatabaseError when the database cannot be read.
QList<FleetMonth> FleetSummary(DbEngine &engine, const FleetFilter &filter = {});

// The same rows added up per unit over the months (Month empty), by unit.
QList<FleetMonth> FleetUnitTotals(DbEngine &engine, const FleetFilter &filter = {});

// The alarm class of an event row as SQL over its unqualified "EventState" and "EventString":
// 1 + tEventClass for an alarm coming on, 0 for every other row; its parameters are appended
// to params. The summary counts by it, and a report marks its lines by it, so both agree.
QString AlarmClassSql(QVariantList &params, const SqlDialect &dialect);

// "Unit,Month,Overloads,Loading90,AntiTwoBlock,KeySwitch,WindOverLimit,MaxUtilisation,U50,U90,U100,U110,UOver110"
QString FleetSummaryCsvHeader();
// One line (without line feed); MaxUtilisation in percent with one decimal, empty when none.
QStringList FleetSummaryCsvFields(const FleetMonth &row);

// Lifted load and rated capacity over time of one download, at most about maxPoints points
// per line: each stretch of rows gives its lowest and highest point, so peaks survive the
// thinning. Overloads coming on are all kept. x is milliseconds since the epoch (local time).
struct LoadSeries {
    QList<QPointF> lifted;
    QList<QPointF> rated;
    QList<QPointF> overloads; // at the lifted load of the overload row
    qint64 rows = 0;          // event rows read
};
LoadSeries LoadOverTime(DbEngine &engine, qint32 downLoad, int maxPoints = 2000);
