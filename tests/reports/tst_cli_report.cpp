// jibtracer-cli report: the same report as the dialog, its messages on standard error.
#include "core/views/demodatabase.h"
#include "tests/common/clirunner.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QGuiApplication>

class TestCliReport : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments after "report", the exit code expected, a piece of text that
    // standard error must contain, and how many events the written file must hold.
    void report_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("events"); // rows of the file written; -1: no file
        // The demo database: 6 downloads of 40 events, cycling over 4 registered units and 1109,
        // which is not registered (its sixth download).
        const QString unit = DemoSerialNumber(1);
        QTest::newRow("one unit, all dates") << QStringList{QStringLiteral("--unit"), unit} << 0
                                             << QStringLiteral("40 events, ") << 40;
        // Six downloads of 40 make 240 events; the 40 of unregistered 1109 are left out with a
        // message, which leaves 200.
        QTest::newRow("all equipment") << QStringList{QStringLiteral("--all")} << 0
                                       << QStringLiteral("Unit Serial Number 1109 not Setup and Won't be printed!\n200 events, ")
                                       << 200;
        // The start day lies after the end day, so there is no data and no file is written.
        QTest::newRow("all, from after to")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--from"), QStringLiteral("2026-11-03"), QStringLiteral("--to"),
                           QStringLiteral("2026-11-02")}
            << 1
            << QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select Valid Date Range - no data in the "
                              "date range selected -")
            << -1;
        // Exit code 1, but the file is still written with no event rows, so the expected count is
        // 0 and not -1.
        QTest::newRow("unit without events") << QStringList{QStringLiteral("--unit"), QStringLiteral("4711")} << 1
                                             << QStringLiteral("No events in the report") << 0;
        QTest::newRow("template missing") << QStringList{QStringLiteral("--unit"), unit, QStringLiteral("--template"),
                                                         QStringLiteral("/nonexistent/x.fr3")}
                                          << 1 << QStringLiteral("Report Framework \"/nonexistent/x.fr3\" file Not found!") << -1;
        // In these rows exit code 2 goes with arguments that cannot be used, while 1 goes with a
        // report that could not be made.
        QTest::newRow("neither unit nor all") << QStringList{} << 2 << QStringLiteral("Give either --unit SERIAL or --all.") << -1;
        QTest::newRow("bad day") << QStringList{QStringLiteral("--all"), QStringLiteral("--from"), QStringLiteral("1.3.2016"),
                                                QStringLiteral("--to"), QStringLiteral("2016-03-01")}
                                 << 2 << QStringLiteral("--from needs a date") << -1;
    }
    // Every row builds its own demo database and runs the command twice, once writing CSV and once
    // writing PDF, checking both against the same expectations.
    void report()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(int, events);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("demo.mdb"));
        CreateEmptyDatabase(db);
        FillDemoDatabase(db, DemoDatabaseSize{});
        for (const QString &kind : {QStringLiteral("csv"), QStringLiteral("pdf")}) {
            const QString out = dir.filePath(QStringLiteral("out.") + kind);
            // Removing the file first means the existence check that follows reflects only this
            // run.
            QFile::remove(out);
            const CliResult r = runCli(QStringList{QStringLiteral("report")} + args
                                       + QStringList{QStringLiteral("--") + kind, out, QStringLiteral("--db"), db});
            QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
            QVERIFY2(r.err.contains(err), qPrintable(r.err));
            // All messages belong on standard error; standard output must stay empty.
            QVERIFY(r.out.isEmpty());
            QCOMPARE(QFileInfo::exists(out), events >= 0);
            if (events < 0)
                continue;
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (kind == QLatin1String("csv")) {
                // One CRLF-ended line per event plus the header line, so 40 events give 41.
                QCOMPARE(f.readAll().count("\r\n"), events + 1);
            } else {
                const QString text = PdfText(out);
                // Each event row prints "Event: O" once, so counting it gives the event count; the
                // title checks that the report template was used.
                QCOMPARE(text.count(QStringLiteral("Event: O")), events);
                QVERIFY(text.contains(QStringLiteral("Crane Event Report")));
            }
        }
    }
};

JT_TEST_MAIN(QGuiApplication, TestCliReport)
#include "tst_cli_report.moc"
