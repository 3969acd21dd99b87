/*
 * Fills an existing database file with generated units, download records and events through the
 * SQLite C API, all inside one transaction that is committed only at the very end. Units are
 * written first, then each download record is followed by its events, which go through one bulk
 * row writer on the event table. Every value is computed from the loop counters and the given
 * size, so the same size yields the same rows every time.
 */
#include "core/db/demodatabase.h"

#include "core/app/errors.h"
#include "core/db/bulkrows.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/vocab/vocab.h"


QString DemoSerialNumber(int i)
{
    // Demo unit 0 is "1041", unit 1 is "1058" and unit 2 is "1075".
    return QString::number(1041 + i * 17);
}

void FillDemoDatabase(const QString &path, const DemoDatabaseSize &size)
{
    SqliteConnection db(path, SqliteConnection::ReadWrite);
    // A demo file is made in one go and thrown away on failure: no need to reach the disk
    // before the end.
    db.exec("PRAGMA synchronous=OFF");
    SqliteTransaction transaction(db.handle());

    // Units take these descriptions in turn (u % 6), so unit 6 gets the first one again.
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
    // One bulk writer serves every download; Finish below must run before the commit.
    const std::unique_ptr<TBulkRows> eventRows = TBulkRows::OnFile(db, kEventTable, ColumnNames(CraneEventColumns()));

    const QStringList &alarms = HydraulicEventNames();
    const QStringList &actions = OperatorActionNames();
    QStringList alarmNames, actionNames;
    // Blank names, "Spare..." and "-..." entries are left out of the alarm names.
    for (const QString &n : alarms)
        if (!n.trimmed().isEmpty() && !n.startsWith(QLatin1String("Spare")) && !n.startsWith(QLatin1Char('-')))
            alarmNames << n;
    for (const QString &n : actions)
        if (!n.trimmed().isEmpty())
            actionNames << n;
    // The fallback names keep the modulo indexing below from ever running on an empty list.
    if (alarmNames.isEmpty())
        alarmNames << "Overload";
    if (actionNames.isEmpty())
        actionNames << "Operator Log On";
    static const QString programs[] = {QStringLiteral("Main Boom"), QStringLiteral("Main Boom + Fly"),
                                       QStringLiteral("Fixed Jib 9 m"), QStringLiteral("Luffing Jib")};
    static const QString winds[] = {QStringLiteral("Km/h"), QStringLiteral("m/s"), QStringLiteral("Knots"), QStringLiteral("Mph")};
    static const QString overload = QStringLiteral("Overload");

    char stamp[kStoredTimeSize];
    QDateTime when = size.firstEvent;
    // With 4 units, serials is 5: download 4 carries DemoSerialNumber(4), which has no row in
    // EquipmentTable.
    const int serials = size.units + 1; // one unit that is not registered
    for (int d = 0; d < size.downloads; ++d) {
        const qint64 events = d == size.downloads - 1 && size.lastDownloadEvents >= 0 ? size.lastDownloadEvents
                                                                                      : size.eventsPerDownload;
        // Each event step is at most 89 s, so events * 90 s puts the record's time past its last
        // event, plus one hour more.
        const QDateTime madeAt = when.addSecs(events * 90 + 3600);
        WriteStoredTime(madeAt, stamp);
        download.bindText(1, DemoSerialNumber(d % serials).toUtf8());
        download.bindText(2, QByteArrayView(stamp, kStoredTimeSize));
        download.run("download");
        // The event rows carry the number this insert produced, which ties them to the record.
        const qint64 downLoad = db.lastInsertRowId();
        // Downloads cycle through 2 to 6 telescopic sections.
        const int teleSections = 2 + d % 5; // sections beyond this are absent (-1)
        for (qint64 e = 0; e < events; ++e) {
            const double radius = 4.0 + double(e % 23);
            const double rated = 60.0 / (1.0 + radius / 6.0);
            // Heavier lifting the further down the serial numbers, when asked for.
            const double unitFactor = size.loadsByUnit ? 0.8 + 0.1 * double(d % serials) : 1.0;
            const double load = rated * (0.55 + double(e % 9) * 0.06) * unitFactor;
            const bool over = size.loadsByUnit && load > rated;
            // Without an overload, every event except e % 5 == 4 is an alarm; the rest are
            // operator actions.
            const bool alarm = over || e % 5 != 4;
            const QString &name = over ? overload
                : alarm                 ? alarmNames[int(e / 2 % alarmNames.size())]
                                        : actionNames[int(e % actionNames.size())];
            const int code = int(e % 60);
            const bool on = over || e % 2 == 0;
            const int prog = int(e / 7 % 4);
            CraneEventRow r;
            // The code (0..59) sits in the low bits, 1 or 2 is shifted to bit 11, and 0x8000 marks
            // "on"; code 7, alarm and on give 0x8807.
            r.LogEvent = code | (alarm ? 1 : 2) << 11 | (on ? 0x8000 : 0);
            r.EventString = name;
            r.EventState = on;
            r.DateTime = when;
            r.Program = qint16(prog + 1);
            r.ProgName = programs[prog];
            r.FlyFitted = prog == 1;
            r.Reeving = qint16(2 + int(e % 3) * 2);
            r.LiftedLoad = load;
            r.RatedCap = rated;
            r.Radius = radius;
            r.MainAngle = 20.0 + double(e % 55);
            r.AuxAngle = prog == 1 ? 10.0 + double(e % 20) : 0.0;
            r.TotalLength = 12.5 + double(e % 30);
            r.JibLength = prog >= 2 ? 9.0 : 0.0;
            r.TipHeight = 14.0 + double(e % 40) * 0.8;
            r.RollerSw = e % 11 == 0;
            r.KeySw = e % 13 == 0;
            for (int t = 0; t < 6; ++t) {
                r.TeleLength[t] = t < teleSections ? 6.5 + double((e + t) % 8) : -1.0;
                r.TelePerc[t] = qint16(t < teleSections ? int((e * 7 + t * 13) % 101) : -1);
            }
            r.WindUnits = winds[d % 4];
            r.WindLimit = 45.0;
            r.WindSpeed = double(e % 50) * 0.9;
            WriteEventRow(*eventRows, downLoad, r);
            // Events are 61 to 89 seconds apart.
            when = when.addSecs(61 + e % 29);
        }
        // The next download starts the given number of days after this one's last event, or two
        // hours after this record's time.
        when = size.daysBetweenDownloads > 0 ? when.addDays(size.daysBetweenDownloads) : madeAt.addSecs(7200);
    }
    eventRows->Finish();
    transaction.commit();
}
