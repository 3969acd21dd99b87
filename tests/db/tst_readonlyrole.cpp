// A server login that may only read (the grants the README gives): the data and the reports
// work through it, every change is refused with a clear "Not allowed" message and nothing
// changes; the tool never crashes on it.
#include "core/db/engine.h"
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/testhome.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Builds a log file in memory. Record i has load firstLoad + i and is logged at minute i, and
// every other event flag alternates with i.
QByteArray logFile(int records, int firstLoad)
{
    QList<LogRecord> rs;
    for (int i = 0; i < records; ++i) {
        LogRecord r;
        r.LogEvent = LogRecord::event(1, 5, i % 2 == 0);
        r.LiftedLoad = qint16(firstLoad + i);
        r.LogDate = LogRecord::date(16, 3, 12);
        r.LogTime = LogRecord::time(10, i, 0);
        rs << r;
    }
    return LogFileBuilder::plain({"PROG"}, rs);
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestReadOnlyRole : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_admin;  // the database, as its owner
    QString m_viewer; // the same database, as the read-only login
    QString m_crane;  // a second log file, not yet read

    // What the owner sees: downloads, events and units, as one text.
    QString contents()
    {
        // Opens the owner's URI through its own DbEngine and joins four scalars with spaces:
        // downloads, events, units and the sum of loads. The sum catches an edit that changes
        // values without changing any count.
        DbEngine e;
        e.OpenFile(m_admin);
        QStringList out;
        for (const char *sql : {R"(SELECT count(*) FROM "DownloadReqTable")", R"(SELECT count(*) FROM "EventTable")",
                                R"(SELECT count(*) FROM "EquipmentTable")", R"(SELECT coalesce(sum("LiftedLoad"), 0) FROM "EventTable")"})
            out << e.Scalar(QString::fromLatin1(sql)).toString();
        return out.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase()
    {
        // m_admin receives the URI of a fresh database; the owner does all the setup through it.
        JT_PG_FRESH_DATABASE(m_admin);
        // The owner imports a file and registers its unit.
        const QString first = m_dir.filePath(QStringLiteral("ABCDE1234_160312.crs"));
        QVERIFY(writeFile(first, logFile(4, 100)));
        CliResult r = runCli({QStringLiteral("import"), QStringLiteral("--db"), m_admin, first});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = runCli({QStringLiteral("units"), QStringLiteral("add"), QStringLiteral("1234"), QStringLiteral("Tower crane"),
                    QStringLiteral("--db"), m_admin});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        m_crane = m_dir.filePath(QStringLiteral("FGHIJ5678_160313.crs"));
        QVERIFY(writeFile(m_crane, logFile(3, 500)));

        // The read-only login, made as the README says.
        const QUrl admin(m_admin);
        // The URL path minus its leading '/' is the database name. The role is that name plus
        // "_viewer", and its password is random for each run.
        const QString db = admin.path().mid(1);
        const QString role = db + QStringLiteral("_viewer");
        const QString password = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate());
        QString why;
        {
            QSqlDatabase c = PgTestServer::connect(m_admin, QStringLiteral("grants"), &why);
            QVERIFY2(c.isOpen(), qPrintable(why));
            QSqlQuery q(c);
            // SELECT is granted on the tables that exist now. The default privileges also cover
            // tables the owner creates later, so the viewer can read them too.
            for (const QString &sql : {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password),
                                       QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(db, role),
                                       QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role),
                                       QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role),
                                       QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA public GRANT SELECT ON TABLES TO %2")
                                           .arg(admin.userName(), role)})
                QVERIFY2(q.exec(sql), qPrintable(sql));
        }
        // The handle went out of scope in the block above, so the named connection can be removed
        // here.
        QSqlDatabase::removeDatabase(QStringLiteral("grants"));
        QFile pgpass(QDir::homePath() + QStringLiteral("/.pgpass"));
        QVERIFY(pgpass.open(QIODevice::Append));
        // This line uses the host:port:database:user:password form. It lets the CLI log in as the
        // viewer while the URI itself carries no password.
        pgpass.write(QStringLiteral("127.0.0.1:%1:%2:%3:%4\n").arg(admin.port()).arg(db, role, password).toUtf8());
        pgpass.close();
        // The viewer URI is the admin URI with only the user name changed.
        QUrl viewer(admin);
        viewer.setUserName(role);
        m_viewer = viewer.toString();
    }

    void reads_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out"); // a text the output holds
        QTest::newRow("downloads") << QStringList{"downloads"} << "ABCDE1234_160312.crs";
        QTest::newRow("events") << QStringList{"events", "--download", "1"} << "10.3";
        QTest::newRow("units") << QStringList{"units"} << "Tower crane";
        QTest::newRow("fleet summary") << QStringList{"summary"} << "1234";
    }
    void reads()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const CliResult r = runCli(args + QStringList{QStringLiteral("--db"), m_viewer});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
    }

    void report()
    {
        const QString csv = m_dir.filePath(QStringLiteral("report.csv"));
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("--unit"), QStringLiteral("1234"), QStringLiteral("--csv"), csv,
                                    QStringLiteral("--db"), m_viewer});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.count("\n") >= 5, text.constData()); // a heading and the four events
    }

    void changesRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("import") << QStringList{"import", "CRANE"};
        QTest::newRow("clear") << QStringList{"clear", "--from", "2016-03-01", "--to", "2016-03-31"};
        QTest::newRow("unit added") << QStringList{"units", "add", "FGHIJ5678", "Mobile crane"};
        QTest::newRow("unit removed") << QStringList{"units", "remove", "1234"};
    }
    // Refused with the message, exit 1 (not a crash), and nothing changed.
    void changesRefused()
    {
        QFETCH(QStringList, args);
        // The "CRANE" placeholder is replaced with the real log file path at run time.
        args.replaceInStrings(QStringLiteral("CRANE"), m_crane);
        // The snapshot is taken through the owner login before the refused command runs, so any
        // change it made would show in the comparison below.
        const QString before = contents();
        const CliResult r = runCli(args + QStringList{QStringLiteral("--db"), m_viewer});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2((r.err + r.out).contains(QStringLiteral("Not allowed")), qPrintable(r.err + r.out));
        QCOMPARE(contents(), before);
        QVERIFY(QFileInfo::exists(m_crane)); // the log file stays for a login that may import
    }
};

JT_TEST_MAIN(QCoreApplication, TestReadOnlyRole)
#include "tst_readonlyrole.moc"
