#include "core/fleet/fleetsummary.h"

#include "core/db/engine.h"
#include "core/db/storedtime.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

constexpr tEventClass kClasses[kEventClassCount] = {tEventClass::ecOverload, tEventClass::ecLoading90,
                                                    tEventClass::ecAntiTwoBlock, tEventClass::ecKeySwitch,
                                                    tEventClass::ecWindOverLimit};

} // namespace

// Names from the vocabulary are stored as they are; a name from the file's own list is stored
// as the unit wrote it (often in capitals) followed by a line feed and maybe a second part, so
// such a name is matched by its first line, ignoring case and surrounding spaces.
QString AlarmClassSql(QVariantList &params, const SqlDialect &dialect)
{
    QStringList whens;
    QVariantList lowered;
    for (tEventClass c : kClasses) {
        for (const QString &n : EventClassNames(c)) {
            whens << QStringLiteral("WHEN ? THEN %1").arg(int(c) + 1);
            params << n;
            lowered << n.trimmed().toLower();
        }
    }
    params += lowered;
    const QString lineFeed = dialect.LineFeedIn(QStringLiteral(R"("EventString")"));
    return QStringLiteral(R"(CASE WHEN "EventState" = 1 THEN CASE "EventString" %1 ELSE )"
                          "CASE WHEN %2 > 0 THEN "
                          R"(CASE lower(trim(substr("EventString", 1, %2 - 1))) %1 ELSE 0 END )"
                          "ELSE 0 END END ELSE 0 END")
        .arg(whens.join(QLatin1Char(' ')), lineFeed);
}

namespace {

// Stored times are "YYYY-MM-DD HH:MM:SS.zzz": the milliseconds of that wall-clock time counted
// as if it were UTC (fast; the caller corrects by the day's offset).
std::optional<qint64> wallClockMsecs(QStringView t)
{
    if (t.size() < 19)
        return std::nullopt;
    auto num = [&t](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    const int ms = t.size() >= 23 ? num(20, 3) : 0;
    const QDate date(y, mo, d);
    if (!date.isValid() || h < 0 || mi < 0 || s < 0 || ms < 0)
        return std::nullopt;
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    return (date.toJulianDay() - epochDay) * 86400000LL + ((h * 60LL + mi) * 60 + s) * 1000 + ms;
}

} // namespace

QString UtilisationClassName(int c)
{
    static const char *const names[kUtilisationClassCount] = {"under 50 %", "50-90 %", "90-100 %", "100-110 %", "over 110 %"};
    return c >= 0 && c < kUtilisationClassCount ? QString::fromLatin1(names[c]) : QString();
}

QList<FleetMonth> FleetSummary(DbEngine &engine, const FleetFilter &filter)
{
    // Each event row is given its alarm class and its utilisation class once, and SQL counts
    // the rows per download, month and pair of classes (the rows read through the time index
    // when a period is given); the few result rows are added up per unit here. One count per
    // group instead of a sum per column per row: on a year of a large fleet that halves the work.
    QVariantList params;
    const QString alarm = AlarmClassSql(params, engine.Dialect());
    // Compared as products, not quotients. Loads are single-precision values of a few digits
    // (11.07 of 12.3 is 90 % on the unit's display but a hair under in binary): a share within
    // a millionth of a boundary counts as on it.
    auto atLeast = [](int percent) {
        return QStringLiteral(R"("LiftedLoad" * 100 >= "RatedCap" * %1)").arg(double(percent) * (1 - 1e-6), 0, 'g', 12);
    };
    auto above = [](int percent) {
        return QStringLiteral(R"("LiftedLoad" * 100 > "RatedCap" * %1)").arg(double(percent) * (1 + 1e-6), 0, 'g', 12);
    };
    // 1 + tUtilisationClass, lightest first (most lifts are light); 0 without a rated capacity
    // or without a load (a NULL load passes no test, not even the last).
    const QString utilisation = QStringLiteral(R"(CASE WHEN "RatedCap" > 0 THEN)" "  CASE WHEN NOT %1 THEN 1 WHEN NOT %2 THEN 2 "
                                               "WHEN NOT %3 THEN 3 WHEN NOT %4 THEN 4 WHEN %4 THEN 5 ELSE 0 END ELSE 0 END")
                                    .arg(atLeast(50), atLeast(90), above(100), above(110));

    QStringList where;
    if (filter.from.isValid()) {
        where << QStringLiteral(R"("DateTime" >= ?)");
        params << WallClock(filter.from, QTime(0, 0));
    }
    if (filter.to.isValid()) {
        where << QStringLiteral(R"("DateTime" < ?)");
        params << WallClock(filter.to.addDays(1), QTime(0, 0));
    }
    if (!filter.unit.isEmpty()) {
        where << QStringLiteral(R"("DownLoad" IN (SELECT "DownLoad" FROM "DownloadReqTable" WHERE "CraneID" = ?))");
        params << filter.unit;
    }
    const QString sql = QStringLiteral(R"(SELECT "DownLoad", )") + engine.Dialect().MonthOf(QStringLiteral(R"("DateTime")"))
                        + QStringLiteral(" AS Month, "
                                       "%1 AS Alarm, "
                                       R"(%2 AS Utilisation, count(*), max(CASE WHEN "RatedCap" > 0 THEN "LiftedLoad" * 100.0 / "RatedCap" END) )"
                                       R"(FROM "EventTable"%3 GROUP BY "DownLoad", Month, Alarm, Utilisation)")
                            .arg(alarm, utilisation,
                                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));

    QHash<qint32, QString> unitOf;
    {
        QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT "DownLoad", "CraneID" FROM "DownloadReqTable")"));
        while (q.next())
            unitOf.insert(q.value(0).toInt(), q.value(1).toString());
    }
    QMap<std::pair<QString, QString>, FleetMonth> rows;
    QSqlQuery q = engine.Query(sql, params);
    while (q.next()) {
        const qint32 downLoad = q.value(0).toInt();
        const QString month = q.value(1).toString();
        if (month.size() != 7)
            continue; // a row without a time belongs to no month
        // Rows whose download record is gone count under no unit (empty), not silently nowhere.
        const QString unit = unitOf.value(downLoad);
        FleetMonth &r = rows[{unit, month}];
        r.Unit = unit;
        r.Month = month;
        const int alarmClass = q.value(2).toInt() - 1;
        const int utilisationClass = q.value(3).toInt() - 1;
        const qint64 count = q.value(4).toLongLong();
        if (alarmClass >= 0 && alarmClass < kEventClassCount)
            r.Events[size_t(alarmClass)] += count;
        if (utilisationClass >= 0 && utilisationClass < kUtilisationClassCount)
            r.Utilisation[size_t(utilisationClass)] += count;
        const QVariant top = q.value(5);
        if (!top.isNull())
            r.MaxUtilisation = std::max(r.MaxUtilisation.value_or(-INFINITY), top.toDouble());
    }
    return rows.values();
}

QList<FleetMonth> FleetUnitTotals(DbEngine &engine, const FleetFilter &filter)
{
    QMap<QString, FleetMonth> units;
    for (const FleetMonth &m : FleetSummary(engine, filter)) {
        FleetMonth &u = units[m.Unit];
        u.Unit = m.Unit;
        for (int c = 0; c < kEventClassCount; ++c)
            u.Events[size_t(c)] += m.Events[size_t(c)];
        for (int c = 0; c < kUtilisationClassCount; ++c)
            u.Utilisation[size_t(c)] += m.Utilisation[size_t(c)];
        if (m.MaxUtilisation)
            u.MaxUtilisation = std::max(u.MaxUtilisation.value_or(-INFINITY), *m.MaxUtilisation);
    }
    return units.values();
}

QString FleetSummaryCsvHeader()
{
    return QStringLiteral("Unit,Month,Overloads,Loading90,AntiTwoBlock,KeySwitch,WindOverLimit,MaxUtilisation,U50,U90,U100,U110,"
                          "UOver110");
}

QStringList FleetSummaryCsvFields(const FleetMonth &r)
{
    QStringList f{r.Unit, r.Month};
    for (qint64 n : r.Events)
        f << QString::number(n);
    f << (r.MaxUtilisation ? QString::number(*r.MaxUtilisation, 'f', 1) : QString());
    for (qint64 n : r.Utilisation)
        f << QString::number(n);
    return f;
}

LoadSeries LoadOverTime(DbEngine &engine, qint32 downLoad, int maxPoints)
{
    LoadSeries s;
    QVariantList params;
    const QString alarm = AlarmClassSql(params, engine.Dialect());
    params << downLoad;
    QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT "DateTime", "LiftedLoad", "RatedCap", %1 = %2 FROM "EventTable" WHERE "DownLoad" = ? )"
                                              R"(ORDER BY "DateTime", rowid)")
                                   .arg(alarm)
                                   .arg(int(tEventClass::ecOverload) + 1),
                               params);
    struct Row {
        double x, lifted, rated;
    };
    QList<Row> all;
    qint64 lastDay = std::numeric_limits<qint64>::min();
    qint64 offset = 0;
    while (q.next()) {
        ++s.rows;
        // A server gives a date-time value, a file the stored text.
        const QVariant when = q.value(0);
        const std::optional<qint64> wall = wallClockMsecs(
            when.typeId() == QMetaType::QDateTime ? StoredTimeText(ParseStoredTime(when)) : when.toString());
        if (!wall)
            continue;
        // The local offset of the day, looked up once a day.
        const qint64 day = *wall / 86400000;
        if (day != lastDay) {
            lastDay = day;
            const QDateTime noon(QDate(1970, 1, 1).addDays(day), QTime(12, 0));
            offset = qint64(noon.offsetFromUtc()) * 1000;
        }
        const double x = double(*wall - offset);
        const double lifted = q.value(1).toDouble();
        const double rated = q.value(2).toDouble();
        all.append({x, lifted, rated});
        if (q.value(3).toBool())
            s.overloads.append(QPointF(x, lifted));
    }

    // Lowest and highest of each stretch, in the order they happened.
    const qsizetype buckets = std::max(1, maxPoints / 2);
    const qsizetype per = std::max<qsizetype>(1, (all.size() + buckets - 1) / buckets);
    auto thin = [&](QList<QPointF> &out, double Row::*v) {
        out.reserve(std::min<qsizetype>(all.size(), buckets * 2));
        for (qsizetype i = 0; i < all.size(); i += per) {
            const qsizetype end = std::min(all.size(), i + per);
            qsizetype lo = i, hi = i;
            for (qsizetype j = i + 1; j < end; ++j) {
                if (all[j].*v < all[lo].*v)
                    lo = j;
                if (all[j].*v > all[hi].*v)
                    hi = j;
            }
            const qsizetype first = std::min(lo, hi), second = std::max(lo, hi);
            out.append(QPointF(all[first].x, all[first].*v));
            if (second != first)
                out.append(QPointF(all[second].x, all[second].*v));
        }
    };
    thin(s.lifted, &Row::lifted);
    thin(s.rated, &Row::rated);
    return s;
}
