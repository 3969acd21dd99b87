// The fleet summary: alarm counts by the vocabulary's names, the utilisation classes at their
// edges, months and units, the period and unit filters, the thinned load-over-time series; and
// jibtracer-cli summary.
#include "tests/common/clirunner.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

#include "core/fleet/fleetsummary.h"
#include "core/vocab/vocab.h"

namespace {

// One event for addDownload: when is in the form f.event takes, name is the event's name, on says
// whether it came on (true) or went off, and then the lifted and rated loads. A bare {when, name}
// therefore makes an "on" event with both loads 0.
struct Row {
    QString when;
    QString name;
    bool on = true;
    double lifted = 0;
    double rated = 0;
};

// One download of serial holding the rows.
qint32 addDownload(DbFixture &f, const QString &serial, const QList<Row> &rows)
{
    // The download number returned here is the one the rows are written under. It is also what the
    // function hands back, so a test can ask LoadOverTime for this download alone.
    const qint32 n = f.dm.DownloadTableUpdateFileSerialNum(serial);
    // Rows go through one writer and are stored by commit. Each starts as the fixture's event for
    // its time and name, then takes the Row's state and loads.
    auto w = f.dm.BeginEventRows(n);
    for (const Row &r : rows) {
        CraneEventRow e = f.event(r.when, r.name);
        e.EventState = r.on;
        e.LiftedLoad = r.lifted;
        e.RatedCap = r.rated;
        w->append(e);
    }
    w->commit();
    return n;
}

} // namespace

class TestFleetSummary : public QObject {
    Q_OBJECT

private slots:
    // The class edges these rows fix, as lifted/rated: 24.9/50 = 49.8 % is below 50, and 25/50 =
    // 50 % is already 50–90. 45/50 = 90 % is already 90–100, and 50/50 = 100 % is still there.
    // 50.1/50 = 100.2 % is 100–110, 55/50 = 110 % is still 100–110, and 55.1/50 = 110.2 % is over
    // 110. So the 50 % and 90 % edges go up a class, while the 100 % and 110 % edges stay in the
    // class below.
    void utilisationClasses_data()
    {
        QTest::addColumn<double>("lifted");
        QTest::addColumn<double>("rated");
        QTest::addColumn<int>("cls"); // -1: counts in no class
        QTest::newRow("light") << 10.0 << 50.0 << int(ucBelow50);
        QTest::newRow("just below half") << 24.9 << 50.0 << int(ucBelow50);
        QTest::newRow("exactly half") << 25.0 << 50.0 << int(uc50to90);
        QTest::newRow("just below 90 %") << 44.9 << 50.0 << int(uc50to90);
        QTest::newRow("exactly 90 %") << 45.0 << 50.0 << int(uc90to100);
        QTest::newRow("exactly rated: not yet over") << 50.0 << 50.0 << int(uc90to100);
        QTest::newRow("just over rated") << 50.1 << 50.0 << int(uc100to110);
        QTest::newRow("exactly 110 %") << 55.0 << 50.0 << int(uc100to110);
        QTest::newRow("over 110 %") << 55.1 << 50.0 << int(ucOver110);
        // As a log file gives them: 90 % and 110 % on the display, a hair off in binary.
        QTest::newRow("single-precision 90 % of 12.3") << double(11.07f) << double(12.3f) << int(uc90to100);
        QTest::newRow("single-precision 110 % of 12.3") << double(13.53f) << double(12.3f) << int(uc100to110);
        QTest::newRow("single-precision 50 % of 0.3") << double(0.15f) << double(0.3f) << int(uc50to90);
        // 12.31f over 12.3f is about 100.08 %. Any real excess over rated, however small, must
        // leave the 90–100 class.
        QTest::newRow("single-precision just over rated") << double(12.31f) << double(12.3f) << int(uc100to110);
        // A rated capacity of zero or below still makes its month's row, but it counts in no class
        // and leaves MaxUtilisation empty.
        QTest::newRow("no rated capacity") << 10.0 << 0.0 << -1;
        QTest::newRow("negative rated capacity") << 10.0 << -5.0 << -1;
    }
    // A single "Slew Error" event with the row's loads gives exactly one row. Its class holds 1
    // and every other class 0. MaxUtilisation must equal lifted*100/rated within 1e-9, e.g.
    // 55.1/50 gives 110.2.
    void utilisationClasses()
    {
        QFETCH(double, lifted);
        QFETCH(double, rated);
        QFETCH(int, cls);
        DbFixture f;
        addDownload(f, QStringLiteral("1041"), {{QStringLiteral("2026-11-02 07:30:00.000"), QStringLiteral("Slew Error"), true, lifted, rated}});
        const QList<FleetMonth> rows = FleetSummary(f.dm.Engine());
        QCOMPARE(rows.size(), 1);
        for (int c = 0; c < kUtilisationClassCount; ++c)
            QCOMPARE(rows[0].Utilisation[size_t(c)], qint64(c == cls ? 1 : 0));
        QCOMPARE(rows[0].MaxUtilisation.has_value(), cls >= 0);
        if (cls >= 0)
            QVERIFY(qAbs(*rows[0].MaxUtilisation - lifted * 100.0 / rated) < 1e-9);
    }

    // Alarms are counted when they come on, by every name the vocabulary gives their kind.
    void alarmClasses()
    {
        // All rows share time t and serial 1041, so every count lands in one row. The indices into
        // the vocabulary lists pick the names the trailing comments describe.
        DbFixture f;
        const QString t = QStringLiteral("2026-11-02 07:30:00.000");
        const QStringList &hyd = HydraulicEventNames();
        const QStringList &lat = LatticeEventNames();
        addDownload(f, QStringLiteral("1041"),
                    {{t, hyd[6]}, {t, hyd[6], false}, {t, lat[5]},          // Overload twice on, once off
                     {t, hyd[5]}, {t, lat[4]}, {t, hyd[5], false},          // >=90%: hydraulic and lattice names
                     {t, hyd[3]}, {t, hyd[4]}, {t, lat[3]}, {t, hyd[39]},   // anti-two-block x3; "Short" is a wiring fault
                     {t, hyd[55]}, {t, hyd[58]},                            // Key Switch Override; not the dump-supply one
                     {t, hyd[59]}, {t, lat[58]}, {t, lat[58], false},       // wind above its limit, both spellings
                     {t, hyd[11]}, {t, OperatorActionNames()[0]}, {t, QString()}}); // others count nowhere
        const QList<FleetMonth> rows = FleetSummary(f.dm.Engine());
        QCOMPARE(rows.size(), 1);
        // Only "on" rows count. Overload: hyd[6] and lat[5] = 2. >=90%: hyd[5] and lat[4] = 2,
        // without the off hyd[5]. Anti-two-block: hyd[3], hyd[4] and lat[3] = 3, without hyd[39].
        // Key switch: hyd[55] = 1. Wind: hyd[59] and the on lat[58] = 2.
        QCOMPARE(rows[0].events(tEventClass::ecOverload), 2);
        QCOMPARE(rows[0].events(tEventClass::ecLoading90), 2);
        QCOMPARE(rows[0].events(tEventClass::ecAntiTwoBlock), 3);
        QCOMPARE(rows[0].events(tEventClass::ecKeySwitch), 1);
        QCOMPARE(rows[0].events(tEventClass::ecWindOverLimit), 2);
    }

    // A name from a file's own list is stored as the unit wrote it, with a line feed after it
    // and maybe a second part: it is counted (and marked on the load chart) by its first line,
    // whatever the case.
    void alarmNamesFromTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("cls"); // tEventClass; -1: counts nowhere
        QTest::newRow("capitals") << QStringLiteral("OVERLOAD\n") << true << int(tEventClass::ecOverload);
        QTest::newRow("vocabulary spelling") << QStringLiteral("Overload\n") << true << int(tEventClass::ecOverload);
        QTest::newRow("off") << QStringLiteral("OVERLOAD\n") << false << -1;
        QTest::newRow("second part") << QStringLiteral("ANTI-2-BLOCK FLY\nMAIN HOIST") << true << int(tEventClass::ecAntiTwoBlock);
        QTest::newRow("spaces around") << QStringLiteral(" Key Switch Override \n") << true << int(tEventClass::ecKeySwitch);
        QTest::newRow("wind") << QStringLiteral("MAXIMUM WINDSPEED\n") << true << int(tEventClass::ecWindOverLimit);
        // "OVERLOAD CUT" shows the first line must equal a name, not merely begin with one. The
        // next row shows a name found only after the line feed is not counted.
        QTest::newRow("longer name") << QStringLiteral("OVERLOAD CUT\n") << true << -1;
        QTest::newRow("alarm name only in the second part") << QStringLiteral("SENSOR\nOVERLOAD") << true << -1;
    }
    // Each row stores one event at 60 over 50, i.e. 120 % of rated, then checks every alarm class
    // counter: only cls holds 1.
    void alarmNamesFromTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, on);
        QFETCH(int, cls);
        DbFixture f;
        const qint32 n = addDownload(f, QStringLiteral("1041"), {{QStringLiteral("2026-11-02 07:30:00.000"), name, on, 60, 50}});
        const QList<FleetMonth> rows = FleetSummary(f.dm.Engine());
        QCOMPARE(rows.size(), 1);
        for (int c = 0; c < kEventClassCount; ++c)
            QCOMPARE(rows[0].Events[size_t(c)], qint64(c == cls ? 1 : 0));
        // The load chart marks an event only when it counts as an overload, so the "off" row and
        // "OVERLOAD CUT" leave it unmarked.
        QCOMPARE(LoadOverTime(f.dm.Engine(), n).overloads.size(), cls == int(tEventClass::ecOverload) ? 1 : 0);
    }

    // Downloads of one unit add up per month; units and months stay apart; the period counts
    // whole days; the unit filter is exact.
    void unitsMonthsAndFilters()
    {
        // 1041 October has one overload at 60/50 = 120 %, giving MaxUtilisation 120.0 and one
        // over-110 count. 1041 November gets midnight on the 1st from the first download plus two
        // events from the second, making 3 overloads; only the 40/50 = 80 % event carries loads.
        // 1058 has no loads, so its MaxUtilisation field is empty. 1075 September merges 66/50 =
        // 132 % and 30/50 = 60 % from two downloads.
        DbFixture f;
        const QString ov = QStringLiteral("Overload");
        addDownload(f, QStringLiteral("1041"), {{"2026-10-31 23:59:59.999", ov, true, 60, 50}, {"2026-11-01 00:00:00.000", ov}});
        addDownload(f, QStringLiteral("1041"), {{"2026-11-15 12:00:00.000", ov, true, 40, 50}, {"2026-11-30 23:59:59.999", ov}});
        addDownload(f, QStringLiteral("1058"), {{"2026-11-03 08:00:00.000", ov}, {"2026-12-01 00:00:00.000", ov}});
        // A month whose peak came in its first download: a later, lighter one must not lower it.
        addDownload(f, QStringLiteral("1075"), {{"2026-09-05 09:00:00.000", ov, true, 66, 50}});
        addDownload(f, QStringLiteral("1075"), {{"2026-09-20 09:00:00.000", ov, true, 30, 50}});

        // Turns each FleetMonth into its CSV fields joined by commas, so whole rows can be
        // compared at once.
        auto table = [&](const FleetFilter &filter) {
            QStringList lines;
            for (const FleetMonth &r : FleetSummary(f.dm.Engine(), filter))
                lines << FleetSummaryCsvFields(r).join(QLatin1Char(','));
            return lines;
        };
        // With no filter, rows are ordered by unit, then month. That puts 1075's September after
        // 1058's December.
        QCOMPARE(table({}), (QStringList{"1041,2026-10,1,0,0,0,0,120.0,0,0,0,0,1",
                                         "1041,2026-11,3,0,0,0,0,80.0,0,1,0,0,0",
                                         "1058,2026-11,1,0,0,0,0,,0,0,0,0,0",
                                         "1058,2026-12,1,0,0,0,0,,0,0,0,0,0",
                                         "1075,2026-09,2,0,0,0,0,132.0,0,1,0,0,1"}));
        // Both bounds count whole days. 23:59:59.999 on 30 November is in, keeping 1041 at 3,
        // while 23:59:59.999 on 31 October and midnight on 1 December are out.
        QCOMPARE(table({QString(), QDate(2026, 11, 1), QDate(2026, 11, 30)}),
                 (QStringList{"1041,2026-11,3,0,0,0,0,80.0,0,1,0,0,0", "1058,2026-11,1,0,0,0,0,,0,0,0,0,0"}));
        // A one-day period still holds an event in its last millisecond.
        QCOMPARE(table({QString(), QDate(2026, 10, 31), QDate(2026, 10, 31)}), (QStringList{"1041,2026-10,1,0,0,0,0,120.0,0,0,0,0,1"}));
        QCOMPARE(table({QStringLiteral("1058"), {}, {}}),
                 (QStringList{"1058,2026-11,1,0,0,0,0,,0,0,0,0,0", "1058,2026-12,1,0,0,0,0,,0,0,0,0,0"}));
        // "105" begins 1058 yet matches nothing: the unit filter compares the whole serial.
        QCOMPARE(table({QStringLiteral("105"), {}, {}}), QStringList());
    }

    // The thinned series keeps the peak and every overload, and stays within its budget.
    void loadOverTimeThinned()
    {
        // Ten thousand events 30 s apart, with loads cycling from 10 to 16. There is an overload
        // at i = 100, and a 99 spike at i = 6543 that is also an overload. Unit 1058's 500-over-50
        // event must not reach download n's series.
        DbFixture f;
        QList<Row> rows;
        QDateTime t(QDate(2026, 11, 2), QTime(7, 0));
        for (int i = 0; i < 10000; ++i) {
            const bool spike = i == 6543;
            rows.append({t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), spike || i == 100 ? QStringLiteral("Overload") : QStringLiteral("Slew Error"),
                         true, spike ? 99.0 : 10.0 + (i % 7), 50.0});
            t = t.addSecs(30);
        }
        const qint32 n = addDownload(f, QStringLiteral("1041"), rows);
        addDownload(f, QStringLiteral("1058"), {{"2026-11-02 07:00:00.000", QStringLiteral("Overload"), true, 500, 50}});

        // 500 is the point budget. s.rows still counts every source row, while the lifted series
        // must keep between half and all of the budget.
        const LoadSeries s = LoadOverTime(f.dm.Engine(), n, 500);
        QCOMPARE(s.rows, 10000);
        QVERIFY2(s.lifted.size() <= 500 && s.lifted.size() >= 250, qPrintable(QString::number(s.lifted.size())));
        QVERIFY(s.rated.size() <= 500);
        double top = 0;
        for (const QPointF &p : s.lifted)
            top = std::max(top, p.y());
        QCOMPARE(top, 99.0);
        // Both overloads are kept and carry the lifted load as y; the second is the spike at 99.
        QCOMPARE(s.overloads.size(), 2);
        QCOMPARE(s.overloads[1].y(), 99.0);
        // x is the event's time.
        const QDateTime first(QDate(2026, 11, 2), QTime(7, 0));
        // The first event survives thinning, and points stay in time order.
        QCOMPARE(qint64(s.lifted.first().x()), first.toMSecsSinceEpoch());
        for (qsizetype i = 1; i < s.lifted.size(); ++i)
            QVERIFY(s.lifted[i].x() >= s.lifted[i - 1].x());
    }

    // Exit codes: 0 on success; 2 for an unreadable date (month 13) or a start after the end; 1
    // when the CSV cannot be written into a folder the test never made. The serial "9,9" is quoted
    // because of its comma, and 20/50 = 40 % lands in the first class column.
    void cli()
    {
        DbFixture f;
        addDownload(f, QStringLiteral("1041"), {{"2026-10-31 10:00:00.000", QStringLiteral("Overload"), true, 60, 50}});
        addDownload(f, QStringLiteral("9,9"), {{"2026-11-01 10:00:00.000", QStringLiteral("Overload"), true, 20, 50}});
        const QString header = QStringLiteral(
            "Unit,Month,Overloads,Loading90,AntiTwoBlock,KeySwitch,WindOverLimit,MaxUtilisation,U50,U90,U100,U110,UOver110\n");

        CliResult r = runCli({QStringLiteral("summary"), QStringLiteral("--db"), f.file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, header + QStringLiteral("1041,2026-10,1,0,0,0,0,120.0,0,0,0,0,1\n\"9,9\",2026-11,1,0,0,0,0,40.0,1,0,0,0,0\n"));

        const QString out = f.dir.filePath(QStringLiteral("summary.csv"));
        r = runCli({QStringLiteral("summary"), QStringLiteral("--unit"), QStringLiteral("1041"), QStringLiteral("--from"), QStringLiteral("2026-10-01"),
                    QStringLiteral("--to"), QStringLiteral("2026-10-31"), QStringLiteral("--csv"), out, QStringLiteral("--db"), f.file});
        QCOMPARE(r.exitCode, 0);
        QFile csv(out);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(csv.readAll()), header + QStringLiteral("1041,2026-10,1,0,0,0,0,120.0,0,0,0,0,1\n"));

        QCOMPARE(runCli({QStringLiteral("summary"), QStringLiteral("--from"), QStringLiteral("2026-13-01"), QStringLiteral("--db"), f.file}).exitCode, 2);
        QCOMPARE(runCli({QStringLiteral("summary"), QStringLiteral("--from"), QStringLiteral("2026-11-02"), QStringLiteral("--to"),
                         QStringLiteral("2026-11-01"), QStringLiteral("--db"), f.file})
                     .exitCode,
                 2);
        r = runCli({QStringLiteral("summary"), QStringLiteral("--csv"), f.dir.filePath(QStringLiteral("none/x.csv")), QStringLiteral("--db"), f.file});
        QCOMPARE(r.exitCode, 1);
    }
};

JT_TEST_MAIN(QCoreApplication, TestFleetSummary)
#include "tst_fleetsummary.moc"
