// The same log files imported into a database file and into a server database: every command
// that reads gives the same bytes on both (the times of the imports aside), before and after
// the same clearing. And init-db makes a server database's tables as it makes a file.
#include "tests/common/clirunner.h"
#include "tests/common/pgtest.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QDir>
#include <QFile>

class TestCliSameOutput : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    QString m_server;

    // Demo log files of two units (ABCDE1234 twice, XYZAB0042 once) in a folder of their own:
    // an import moves them to the backup folder.
    QStringList logFiles(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QProcess p;
        p.start(qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/tools/make-demo-logs"), {folder, QStringLiteral("40")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QStringList files;
        for (const QString &f : QDir(folder).entryList({QStringLiteral("*.crs")}, QDir::Files, QDir::Name))
            files << QDir(folder).filePath(f);
        return files;
    }

    // A command's standard output, or the file it wrote; the test fails on a non-zero exit.
    static QString run(QStringList args, const QString &db, const QString &outFile = {})
    {
        args << QStringLiteral("--db") << db;
        const CliResult r = runCli(args);
        if (r.exitCode != 0)
            return QStringLiteral("<exit %1: %2>").arg(r.exitCode).arg(r.err);
        if (outFile.isEmpty())
            return r.out;
        if (outFile.endsWith(QLatin1String(".pdf"))) {
            // The page footer tells when it was printed.
            QStringList lines = PdfText(outFile).split(QLatin1Char('\n'));
            lines.removeIf([](const QString &l) { return l.contains(QLatin1String("Printed on:")); });
            return lines.join(QLatin1Char('\n'));
        }
        QFile f(outFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no %1>").arg(outFile);
    }

    // The download list without the times the records were made and the files read.
    static QString withoutImportTimes(const QString &csv)
    {
        QStringList out;
        QList<int> drop;
        const QStringList lines = csv.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QStringList fields = lines[i].split(QLatin1Char(','));
            if (i == 0)
                for (int c = fields.size() - 1; c >= 0; --c)
                    if (fields[c] == QLatin1String("DateTime") || fields[c].trimmed() == QLatin1String("ReadTime"))
                        drop << c;
            for (int c : drop)
                if (c < fields.size())
                    fields.removeAt(c);
            out << fields.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        m_server = uri;
        m_file = m_dir.filePath(QStringLiteral("cranes.mdb"));
        QCOMPARE(runCli({QStringLiteral("init-db"), m_file}).exitCode, 0);
        const CliResult made = runCli({QStringLiteral("init-db"), m_server});
        QCOMPARE(made.exitCode, 0);
        QVERIFY2(made.out.startsWith(QLatin1String("Created the tables of the event database in PostgreSQL server ")), qPrintable(made.out));
        for (const QString &db : {m_file, m_server}) {
            const QStringList files = logFiles(db == m_file ? QStringLiteral("file-logs") : QStringLiteral("server-logs"));
            QCOMPARE(files.size(), 3);
            const CliResult imported = runCli(QStringList{QStringLiteral("import"), QStringLiteral("--yes"), QStringLiteral("--db"), db} + files);
            QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
            QCOMPARE(run({QStringLiteral("units"), QStringLiteral("add"), QStringLiteral("1234"), QStringLiteral("Truck crane, 60 t")}, db),
                     QString());
        }
    }

    // On a server database that has the tables, init-db says so and leaves everything as it was.
    void initDbLeavesAServerDatabaseAlone()
    {
        const QString before = run({QStringLiteral("events")}, m_server);
        const CliResult again = runCli({QStringLiteral("init-db"), m_server});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QLatin1String("already holds the tables of an event database; nothing was changed")), qPrintable(again.err));
        QCOMPARE(run({QStringLiteral("events")}, m_server), before);
    }

    void sameOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out"); // the file the command writes; empty: its standard output
        const QString csv = QStringLiteral("OUT.csv");
        const QString pdf = QStringLiteral("OUT.pdf");
        QTest::newRow("events") << QStringList{"events"} << QString();
        QTest::newRow("events of a download") << QStringList{"events", "--download", "2"} << QString();
        QTest::newRow("units") << QStringList{"units"} << QString();
        QTest::newRow("summary") << QStringList{"summary", "--csv", csv} << csv;
        QTest::newRow("summary of days") << QStringList{"summary", "--from", "2016-03-01", "--to", "2016-03-31", "--csv", csv} << csv;
        for (const QString &out : {csv, pdf}) {
            const QString kind = out == csv ? QStringLiteral("csv") : QStringLiteral("pdf");
            const QString option = QStringLiteral("--") + kind;
            QTest::addRow("report %s, one unit", qPrintable(kind)) << QStringList{"report", "--unit", "1234", option, out} << out;
            QTest::addRow("report %s, one unit, days", qPrintable(kind))
                << QStringList{"report", "--unit", "1234", "--from", "2016-03-01", "--to", "2016-03-31", option, out} << out;
            QTest::addRow("report %s, all", qPrintable(kind)) << QStringList{"report", "--all", option, out} << out;
            QTest::addRow("report %s, all, days", qPrintable(kind))
                << QStringList{"report", "--all", "--from", "2016-03-12", "--to", "2016-04-01", option, out} << out;
        }
    }
    void sameOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QString results[2];
        for (int i = 0; i < 2; ++i) {
            const QString target = out.isEmpty() ? QString() : m_dir.filePath(QString::number(i) + out);
            QStringList a = args;
            if (!out.isEmpty())
                a.replace(a.indexOf(out), target);
            results[i] = run(a, i == 0 ? m_file : m_server, target);
        }
        QVERIFY2(!results[0].startsWith(QLatin1String("<")), qPrintable(results[0]));
        QVERIFY(results[0].count(QLatin1Char('\n')) > 1);
        QCOMPARE(results[1], results[0]);
    }

    void sameDownloads()
    {
        const QString file = withoutImportTimes(run({QStringLiteral("downloads")}, m_file));
        QCOMPARE(file.count(QLatin1Char('\n')), 4);
        QCOMPARE(withoutImportTimes(run({QStringLiteral("downloads")}, m_server)), file);
    }

    // Last: the same clearing leaves the same events and downloads.
    void sameAfterClearing()
    {
        const QStringList clear{QStringLiteral("clear"), QStringLiteral("--from"), QStringLiteral("2016-03-12"), QStringLiteral("--to"),
                                QStringLiteral("2016-03-31")};
        QString said[2];
        for (int i = 0; i < 2; ++i)
            said[i] = run(clear, i == 0 ? m_file : m_server);
        QVERIFY2(said[0].contains(QLatin1String("40 Event Records Deleted!")), qPrintable(said[0]));
        QCOMPARE(said[1], said[0]);
        QCOMPARE(run({QStringLiteral("events")}, m_server), run({QStringLiteral("events")}, m_file));
        QCOMPARE(withoutImportTimes(run({QStringLiteral("downloads")}, m_server)),
                 withoutImportTimes(run({QStringLiteral("downloads")}, m_file)));
    }
};

JT_TEST_MAIN(QCoreApplication, TestCliSameOutput)
#include "tst_cli_sameoutput.moc"
