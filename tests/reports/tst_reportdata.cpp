// Which events the two reports hold, the messages before them, and their variables.
#include "core/reports/reportsql.h"
#include "core/db/demodatabase.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QGuiApplication>

// Checks what PrepareUnitReport and PrepareAllReport put in the master data set for each date
// range and equipment choice, with the prompts they show and the report variables they set. Most
// rows run on both the SQLite and the PostgreSQL backend.
class TestReportData : public QObject {
    Q_OBJECT

    static QStringList eventNames(TReport &r)
    {
        QStringList out;
        ReportDataSet *d = r.MasterDataSet();
        const int name = d->fieldIndex(QStringLiteral("EventString"));
        // Rewinds first, so each call reads every row. As the test below shows, seek(n) followed
        // by next() lands on row n.
        d->seek(0);
        while (d->next())
            out << d->value(name).toString();
        return out;
    }

private slots:
    // Days are compared as days: both ends of a one-day range are in, whatever the time.
    void dayRange_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        // 2016 is a leap year, so the day before this day is 29 February.
        const QDate day(2016, 3, 1);
        // The four times in dayRange are Event-0001 to Event-0004, in order. 0002 and 0003 are the
        // first and last millisecond of the day, 0001 and 0004 the last millisecond before and the
        // first after.
        const QStringList inDay{QStringLiteral("Event-0002"), QStringLiteral("Event-0003")};
        const QStringList around{QStringLiteral("Event-0001"), QStringLiteral("Event-0002"), QStringLiteral("Event-0003"),
                                 QStringLiteral("Event-0004")};
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QLatin1String(backend);
            QTest::addRow("%s: unit, one day", backend) << b << false << day << day << inDay;
            QTest::addRow("%s: all, one day", backend) << b << true << day << day << inDay;
            QTest::addRow("%s: unit, day before to day after", backend) << b << false << day.addDays(-1) << day.addDays(1) << around;
            QTest::addRow("%s: all, day before to day after", backend) << b << true << day.addDays(-1) << day.addDays(1) << around;
            // With a reversed range the one-unit report still succeeds, with no rows. The
            // all-equipment report refuses the same range in noReportMessages.
            QTest::addRow("%s: unit, from after to", backend) << b << false << day.addDays(1) << day << QStringList{};
            QTest::addRow("%s: unit, the day after", backend) << b << false << day.addDays(1) << day.addDays(1)
                                                              << QStringList{QStringLiteral("Event-0004")};
        }
    }
    void dayRange()
    {
        QFETCH(bool, all);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), {QStringLiteral("2016-02-29 23:59:59.999"), QStringLiteral("2016-03-01 00:00:00.000"),
                                              QStringLiteral("2016-03-01 23:59:59.999"), QStringLiteral("2016-03-02 00:00:00.000")});
        // Another unit's events on the same day stay out of a one-unit report.
        f.addUnit(QStringLiteral("777"), QStringLiteral("Other"));
        // This unit's events are numbered from 100. Only the all-equipment rows take them in, and
        // dayRange removes them before comparing.
        f.importFull(QStringLiteral("777"), {QStringLiteral("2016-03-01 12:00:00.000")}, 100);
        ReportRequest r;
        r.allEquipment = all;
        r.plantId = QStringLiteral("1234");
        r.from = from;
        r.to = to;
        auto job = all ? PrepareAllReport(f.dm, r) : PrepareUnitReport(f.dm, r);
        QVERIFY2(job, qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        QStringList names = eventNames(job->Report());
        if (all)
            names.removeAll(QStringLiteral("Event-0100"));
        QCOMPARE(names, expected);
        QCOMPARE(job->Report().Variable(QStringLiteral("FromDate")).toDate(), from);
        QCOMPARE(job->Report().Variable(QStringLiteral("ToDate")).toDate(), to);
        // The one-unit report sets PrintDownloadDate to 1; the all-equipment report sets it to 0.
        QCOMPARE(job->Report().Variable(QStringLiteral("PrintDownloadDate")).toInt(), all ? 0 : 1);
    }

    // The statements with days are served by an index, not by reading every event.
    void dayRangeUsesIndex_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("one unit") << false;
        QTest::newRow("all equipment") << true;
    }
    void dayRangeUsesIndex()
    {
        QFETCH(bool, all);
        // Runs on a SQLite file only: the plan text checked below uses SQLite's SCAN and SEARCH
        // words.
        DbFixture f;
        DemoDatabaseSize size;
        // 20 downloads of 500 events each, 10000 rows, enough for a full scan to be the worse
        // plan.
        size.downloads = 20;
        size.eventsPerDownload = 500;
        // The file is filled while this fixture's connection is closed, then opened again.
        f.dm.CloseDBConnection();
        FillDemoDatabase(f.file, size);
        f.dm.OpenDBConnection(f.file);
        // ANALYZE collects table statistics, so the planner chooses from real row counts.
        f.dm.Engine().Execute(QStringLiteral("ANALYZE"));
        const QDate day(2026, 11, 5);
        const ReportStatement st = all ? AllEventsStatement(false, day, day) : UnitEventsStatement(DemoSerialNumber(1), false, day, day);
        // The statement is explained with its own parameters, so the plan is the one the report
        // would run.
        QSqlQuery q = f.dm.Engine().Query(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.params);
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        const QString text = plan.join(QLatin1Char('\n'));
        qInfo().noquote() << text;
        QVERIFY2(!text.contains(QStringLiteral("SCAN EventTable")), qPrintable(text));
        // Accepts a plain index search or a covering one; either avoids reading every event.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("SEARCH EventTable USING (COVERING )?INDEX"))), qPrintable(text));
    }

    // "No Date (All)": variables 0 and no date condition.
    void noDateGivesZeroVariables_data() { backendRows(); }
    void noDateGivesZeroVariables()
    {
        // Passing true asks for all dates. The resulting SQL must contain no FORMAT and no
        // BETWEEN, and the unit statement binds only the serial number.
        const ReportStatement unit = UnitEventsStatement(QStringLiteral("1234"), true);
        const ReportStatement all = AllEventsStatement(true);
        for (const ReportStatement &st : {unit, all}) {
            QVERIFY(!st.sql.contains(QStringLiteral("FORMAT")));
            QVERIFY(!st.sql.contains(QStringLiteral("BETWEEN")));
        }
        QCOMPARE(unit.params, QVariantList{QStringLiteral("1234")});
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        // Events 30 years apart both appear: without a date condition, both rows are counted.
        f.importFull(QStringLiteral("1234"), {QStringLiteral("2001-01-01 00:00:00.000"), QStringLiteral("2030-12-31 23:59:59.000")});
        ReportRequest r;
        r.allDates = true;
        r.plantId = QStringLiteral("1234");
        for (bool allEquipment : {false, true}) {
            r.allEquipment = allEquipment;
            auto job = allEquipment ? PrepareAllReport(f.dm, r) : PrepareUnitReport(f.dm, r);
            QVERIFY(job);
            QCOMPARE(job->Report().RowCount(), 2);
            const QVariant from = job->Report().Variable(QStringLiteral("FromDate"));
            // FromDate is the integer 0, not a null or invalid date.
            QCOMPARE(from.typeId(), int(QMetaType::Int));
            QCOMPARE(from.toInt(), 0);
            QCOMPARE(job->Report().Variable(QStringLiteral("ToDate")).toInt(), 0);
        }
    }

    // A plant ID is a value, never SQL: one that reads like a condition finds only the unit
    // of exactly that name.
    void plantIdIsBound_data() { backendRows(); }
    void plantIdIsBound()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        // Spliced between double quotes into a statement, this text would become a condition true
        // for every row.
        const QString sneaky = QStringLiteral("1\" OR \"1\"=\"1");
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), {QStringLiteral("2016-03-01 10:00:00.000")});
        // The events of this unit are numbered from 5, so finding only Event-0005 shows that
        // 1234's Event-0001 was not matched. The one-unit report does not need the unit to be
        // registered, since addUnit was never called for it.
        f.importFull(sneaky, {QStringLiteral("2016-03-01 11:00:00.000")}, 5);
        ReportRequest r;
        r.allDates = true;
        r.plantId = sneaky;
        auto job = PrepareUnitReport(f.dm, r);
        QVERIFY(job);
        QCOMPARE(eventNames(job->Report()), QStringList{QStringLiteral("Event-0005")});
    }

    // Three downloads of a unit nobody registered: three boxes, none of its events; a unit
    // listed twice in the register (older files) does not print its events twice.
    void allEquipmentLeavesOutUnregistered_data() { backendRows(); }
    void allEquipmentLeavesOutUnregistered()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), {QStringLiteral("2016-03-01 10:00:00.000")}, 1);
        // Unit 999 is never registered. Its three downloads have events 50, 51 and 52.
        for (int i = 0; i < 3; ++i)
            f.importFull(QStringLiteral("999"), {QStringLiteral("2016-03-01 11:00:00.000")}, 50 + i);
        // Written directly so the register holds two rows for 555.
        f.dm.Engine().Execute(QStringLiteral(R"(INSERT INTO "EquipmentTable" ("SerialNumber", "Description") VALUES ('555', 'First'), ('555', 'Again'))"));
        f.importFull(QStringLiteral("555"), {QStringLiteral("2016-03-01 12:00:00.000"), QStringLiteral("2016-03-01 12:30:00.000")}, 10);
        ReportRequest r;
        r.allEquipment = true;
        r.allDates = true;
        auto job = PrepareAllReport(f.dm, r);
        QVERIFY(job);
        const QString box = QStringLiteral("Unit Serial Number 999 not Setup and Won't be printed!");
        // One Information box for each download of 999, three in all, and none of its events in
        // the report.
        QCOMPARE(f.prompts.texts(), QStringList({box, box, box}));
        for (const PromptRecord &p : f.prompts.shown)
            QCOMPARE(p.kind, MsgKind::Information);
        QCOMPARE(eventNames(job->Report()),
                 QStringList({QStringLiteral("Event-0001"), QStringLiteral("Event-0010"), QStringLiteral("Event-0011")}));
        ReportDataSet *d = job->Report().MasterDataSet();
        // seek(1) then next() reads the second row, the first one of 555. Its description is the
        // first register row's.
        d->seek(1);
        QVERIFY(d->next());
        QCOMPARE(d->value(d->fieldIndex(QStringLiteral("CraneID"))).toString(), QStringLiteral("555"));
        QCOMPARE(d->value(d->fieldIndex(QStringLiteral("Description"))).toString(), QStringLiteral("First"));
    }

    // Messages that stop a report, and the one-unit report that is shown although empty.
    void noReportMessages_data() { backendRows(); }
    void noReportMessages()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), {QStringLiteral("2016-03-01 10:00:00.000")});
        ReportRequest r;
        r.allEquipment = true;
        r.from = QDate(2016, 3, 2);
        r.to = QDate(2016, 3, 1);
        // From 2 March to 1 March is a reversed range: the all-equipment report returns no job and
        // shows one Information prompt. Inside the message, \r separates its lines.
        QVERIFY(!PrepareAllReport(f.dm, r));
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select "
                                                               "Valid Date Range\r- no data in the date range selected -")});
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Information);

        f.prompts.shown.clear();
        r.allEquipment = false;
        r.plantId = QStringLiteral("1234");
        // The same reversed range for one unit gives a job with no rows and a single page, and
        // shows no prompt.
        auto empty = PrepareUnitReport(f.dm, r);
        QVERIFY(empty);
        QCOMPARE(empty->Report().RowCount(), 0);
        QCOMPARE(empty->Report().PageCount(), 1);
        QVERIFY(f.prompts.shown.isEmpty());

        QTemporaryDir elsewhere;
        // The application path is moved to an empty folder, which does not hold the default
        // template file.
        setAppPathForTesting(elsewhere.path() + QLatin1Char('/'));
        QVERIFY(!PrepareUnitReport(f.dm, r));
        // That failure is shown as a Warning. The message names the template file in quotes, with
        // \r between its lines.
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Report Framework\r\"DozorUVA Event Dwnl_Report.fr3\"\rfile Not found!")});
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Warning);
    }

    // The report reads one snapshot: events committed after it was made do not shift its pages.
    void reportSeesOneSnapshot_data() { backendRows(); }
    void reportSeesOneSnapshot()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        const QStringList times = minutes(30);
        // 30 events imported before the job is prepared.
        f.importFull(QStringLiteral("1234"), times);
        auto job = f.unitReport(QStringLiteral("1234"));
        QVERIFY(job);
        const int pages = job->Report().PageCount();
        // The same 30 times again, as events numbered from 200, committed after the job was made.
        f.importFull(QStringLiteral("1234"), times, 200);
        // The job still reads its 30 rows, and its page count has not changed.
        QCOMPARE(eventNames(job->Report()).size(), 30);
        QCOMPARE(job->Report().PageCount(), pages);
    }

    // The same events give the same report, byte for byte, from a file and from a server:
    // rows, order, values and their text, for one unit and for all, with days and without.
    void sameReportOnBothEngines_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("allDates");
        QTest::newRow("unit, days") << false << false;
        QTest::newRow("unit, all dates") << false << true;
        QTest::newRow("all, days") << true << false;
        QTest::newRow("all, all dates") << true << true;
    }
    void sameReportOnBothEngines()
    {
        QFETCH(bool, all);
        QFETCH(bool, allDates);
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        ReportFixture file;
        ReportFixture server;
        // The server fixture drops its file connection and opens the fresh PostgreSQL database, so
        // both fixtures get the same calls.
        server.dm.CloseDBConnection();
        server.dm.OpenDBConnection(uri);
        for (ReportFixture *f : {&file, &server}) {
            f->addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
            // A description with a comma and quotes, so CSV quoting must match on both engines.
            f->addUnit(QStringLiteral("777"), QStringLiteral("Other, \"quoted\""));
            // Days either side of the range and both ends of its days; two downloads of one
            // unit, and one of a unit nobody registered.
            f->importFull(QStringLiteral("1234"), {QStringLiteral("2016-02-29 23:59:59.999"), QStringLiteral("2016-03-01 00:00:00.000"),
                                                   QStringLiteral("2016-03-15 12:30:00.250")});
            f->importFull(QStringLiteral("777"), {QStringLiteral("2016-04-30 23:59:59.999"), QStringLiteral("2016-03-02 08:00:00.000"),
                                                  QStringLiteral("2016-05-01 00:00:00.000")}, 20);
            // Five more events of 1234, starting 10 April 09:00, as a second download.
            f->importFull(QStringLiteral("1234"), minutes(5, QDateTime(QDate(2016, 4, 10), QTime(9, 0))), 40);
            f->importFull(QStringLiteral("999"), {QStringLiteral("2016-03-10 10:00:00.000")}, 60);
        }
        ReportRequest r;
        r.allEquipment = all;
        r.allDates = allDates;
        r.plantId = QStringLiteral("1234");
        r.from = QDate(2016, 3, 1);
        r.to = QDate(2016, 4, 30);
        QByteArray csv[2];
        int rows[2] = {0, 0};
        QStringList messages[2];
        for (int i = 0; i < 2; ++i) {
            ReportFixture &f = i == 0 ? file : server;
            // Each run has its own prompter, so the messages of the file run and the server run
            // are collected apart and then compared.
            ScriptedPrompter prompts;
            PrompterScope scope(&prompts);
            auto job = all ? PrepareAllReport(f.dm, r) : PrepareUnitReport(f.dm, r);
            messages[i] = prompts.texts();
            QVERIFY2(job, qPrintable(messages[i].join(QLatin1Char('|'))));
            rows[i] = job->Report().RowCount();
            const QString out = f.dir.filePath(QStringLiteral("report.csv"));
            QVERIFY(WriteReportCsv(job->Report(), out));
            QFile in(out);
            QVERIFY(in.open(QIODevice::ReadOnly));
            csv[i] = in.readAll();
        }
        // For the range 1 March to 30 April, 1234 has 3 + 5 = 8 events, 7 once 29 February is left
        // out. 777 adds its 3, or the 2 from 2 March and 30 April with dates. 999 is never
        // printed. Totals: 11 and 9 for all equipment, 8 and 7 for one unit.
        QCOMPARE(rows[0], all ? (allDates ? 11 : 9) : (allDates ? 8 : 7));
        QCOMPARE(rows[1], rows[0]);
        QCOMPARE(QString::fromUtf8(csv[1]), QString::fromUtf8(csv[0]));
        QCOMPARE(messages[1], messages[0]);
        // Only the all-equipment report shows a message, for 999's single download.
        QCOMPARE(messages[0].size(), all ? 1 : 0); // the unregistered unit's download
    }
};

JT_TEST_MAIN(QGuiApplication, TestReportData)
#include "tst_reportdata.moc"
