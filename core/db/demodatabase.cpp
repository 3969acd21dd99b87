#include "core/db/demodatabase.h"

#include "core/app/errors.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/vocab/vocab.h"


QString DemoSerialNumber(int i)
{
    return QString::number(1041 + i * 17);
}

void FillDemoDatabase(const QString &path, const DemoDatabaseSize &size)
{
    SqliteConnection db(path, SqliteConnection::ReadWrite);
    // A demo file is made in one go and thrown away on failure: no need to reach the disk
    // before the end.
    db.exec("PRAGMA synchronous=OFF");
    SqliteTransaction transaction(db.handle());

    static const char *const descriptions[] = {"Tower crane, yard 2", "Mobile crane 60 t, fleet no. 7",
                                               "Crawler crane, quay 4", "Truck-mounted crane 35 t",
                                               "Knuckle boom, workshop", "Tower crane, site B"};
    SqliteStatement unit(db.handle(), R"(INSERT INTO "EquipmentTable" ("SerialNumber", "Description") VALUES (?, ?))");
    for (int u = 0; u < size.units; ++u) {
        unit.bindText(1, DemoSerialNumber(u).toUtf8());
        unit.bindText(2, QByteArrayView(descriptions[u % 6]));
        unit.run("unit");
    }

    SqliteStatement download(db.handle(), R"(INSERT INTO "DownloadReqTable" ("CraneID", "DateTime") VALUES (?, ?))");
    SqliteStatement event(db.handle(), EventInsertSql());

    const QStringList &alarms = HydraulicEventNames();
    const QStringList &actions = OperatorActionNames();
    QList<QByteArray> alarmNames, actionNames;
    for (const QString &n : alarms)
        if (!n.trimmed().isEmpty() && !n.startsWith(QLatin1String("Spare")) && !n.startsWith(QLatin1Char('-')))
            alarmNames << n.toUtf8();
    for (const QString &n : actions)
        if (!n.trimmed().isEmpty())
            actionNames << n.toUtf8();
    if (alarmNames.isEmpty())
        alarmNames << "Overload";
    if (actionNames.isEmpty())
        actionNames << "Operator Log On";
    static const char *const programs[] = {"Main Boom", "Main Boom + Fly", "Fixed Jib 9 m", "Luffing Jib"};
    static const char *const winds[] = {"Km/h", "m/s", "Knots", "Mph"};

    char stamp[kStoredTimeSize];
    QDateTime when = size.firstEvent;
    const int serials = size.units + 1; // one unit that is not registered
    for (int d = 0; d < size.downloads; ++d) {
        const qint64 events = d == size.downloads - 1 && size.lastDownloadEvents >= 0 ? size.lastDownloadEvents
                                                                                      : size.eventsPerDownload;
        const QDateTime madeAt = when.addSecs(events * 90 + 3600);
        WriteStoredTime(madeAt, stamp);
        download.bindText(1, DemoSerialNumber(d % serials).toUtf8());
        download.bindText(2, QByteArrayView(stamp, kStoredTimeSize));
        download.run("download");
        const qint64 downLoad = db.lastInsertRowId();
        const int teleSections = 2 + d % 5; // sections beyond this are absent (-1)
        for (qint64 e = 0; e < events; ++e) {
            const double radius = 4.0 + double(e % 23);
            const double rated = 60.0 / (1.0 + radius / 6.0);
            // Heavier lifting the further down the serial numbers, when asked for.
            const double unitFactor = size.loadsByUnit ? 0.8 + 0.1 * double(d % serials) : 1.0;
            const double load = rated * (0.55 + double(e % 9) * 0.06) * unitFactor;
            const bool over = size.loadsByUnit && load > rated;
            const bool alarm = over || e % 5 != 4;
            static const QByteArray overload("Overload");
            const QByteArray &name = over ? overload
                : alarm                   ? alarmNames[int(e / 2 % alarmNames.size())]
                                          : actionNames[int(e % actionNames.size())];
            const int code = int(e % 60);
            const bool on = over || e % 2 == 0;
            int c = 1;
            event.bindInt64(c++, downLoad);
            event.bindInt64(c++, code | (alarm ? 1 : 2) << 11 | (on ? 0x8000 : 0));
            event.bindText(c++, name);
            event.bindInt64(c++, on ? 1 : 0);
            WriteStoredTime(when, stamp);
            event.bindText(c++, QByteArrayView(stamp, kStoredTimeSize));
            const int prog = int(e / 7 % 4);
            event.bindInt64(c++, prog + 1);
            event.bindText(c++, QByteArrayView(programs[prog]));
            event.bindInt64(c++, prog == 1 ? 1 : 0);
            event.bindInt64(c++, 2 + int(e % 3) * 2);
            event.bindDouble(c++, load);
            event.bindDouble(c++, rated);
            event.bindDouble(c++, radius);
            event.bindDouble(c++, 20.0 + double(e % 55));
            event.bindDouble(c++, prog == 1 ? 10.0 + double(e % 20) : 0.0);
            event.bindDouble(c++, 12.5 + double(e % 30));
            event.bindDouble(c++, prog >= 2 ? 9.0 : 0.0);
            event.bindNull(c++);
            event.bindNull(c++);
            event.bindDouble(c++, 14.0 + double(e % 40) * 0.8);
            event.bindInt64(c++, int(e % 11 == 0));
            event.bindInt64(c++, int(e % 13 == 0));
            for (int t = 0; t < 6; ++t)
                event.bindDouble(c++, t < teleSections ? 6.5 + double((e + t) % 8) : -1.0);
            for (int t = 0; t < 6; ++t)
                event.bindInt64(c++, t < teleSections ? int((e * 7 + t * 13) % 101) : -1);
            event.bindText(c++, QByteArrayView(winds[d % 4]));
            event.bindDouble(c++, 45.0);
            event.bindDouble(c++, double(e % 50) * 0.9);
            for (int o = 0; o < 4; ++o)
                event.bindNull(c++);
            if (c - 1 != event.parameterCount())
                throw EDatabaseError(QStringLiteral("The demo event row binds %1 values; the statement has %2.")
                                         .arg(c - 1)
                                         .arg(event.parameterCount()));
            event.run("event");
            when = when.addSecs(61 + e % 29);
        }
        when = size.daysBetweenDownloads > 0 ? when.addDays(size.daysBetweenDownloads) : madeAt.addSecs(7200);
    }
    transaction.commit();
}
