#include "core/db/unregisteredunits.h"

#include "core/db/engine.h"

#include <QSqlQuery>
#include <algorithm>

QList<UnregisteredUnit> UnregisteredUnits(DbEngine &engine)
{
    // The match is the one the reports use: exact, letter case included.
    QSqlQuery q = engine.Query(QStringLiteral("SELECT \"CraneID\", count(*) FROM \"DownloadReqTable\" "
                                              "WHERE \"CraneID\" IS NOT NULL AND \"CraneID\" <> ? AND NOT EXISTS "
                                              "(SELECT 1 FROM \"EquipmentTable\" WHERE \"EquipmentTable\".\"SerialNumber\" = \"DownloadReqTable\".\"CraneID\") "
                                              "GROUP BY \"CraneID\""),
                               {QString(QLatin1String(""))});
    QList<UnregisteredUnit> units;
    while (q.next())
        units.append({q.value(0).toString(), q.value(1).toLongLong()});
    // Sorted here: the server's collation would order them by its locale, SQLite by bytes.
    std::sort(units.begin(), units.end(),
              [](const UnregisteredUnit &a, const UnregisteredUnit &b) { return a.SerialNumber < b.SerialNumber; });
    return units;
}
