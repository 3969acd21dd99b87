// jibtracer-cli settings: listing, reading and changing the store from a shell.
#include "tests/common/clirunner.h"
#include "tests/common/filesizelimit.h"
#include "tests/testhome.h"

#include <QtTest>

// Each test gets its own TestHome, so the settings file a run changes never carries over into the
// next test; runCli starts the command line program and hands back its exit code, stdout and
// stderr.
class TestCliSettings : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the arguments, the exit code expected, and a text that stdout and stderr must
    // each contain. An empty column makes no demand on that stream. The exit codes split three
    // ways: 0 for success, 1 for a value that cannot be stored, and 2 for a usage error such as an
    // unknown name, option or command.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("list") << QStringList{"settings"} << 0 << "Backup On Read: True" << "";
        // Listing masks the password, and so does "get" on the next rows, so no value or hash of
        // it reaches the shell.
        QTest::newRow("password masked") << QStringList{"settings"} << 0 << "Supervisor Password: ******" << "";
        QTest::newRow("get") << QStringList{"settings", "get", "DataBase Name"} << 0 << "JibTrcrDB.mdb" << "";
        // Names match whatever their case: "database name" finds "DataBase Name".
        QTest::newRow("get any case") << QStringList{"settings", "get", "database name"} << 0 << "JibTrcrDB.mdb" << "";
        QTest::newRow("get password") << QStringList{"settings", "get", "Supervisor Password"} << 0 << "******" << "";
        // A flag that is neither a truth word nor a number is refused with exit 1, and the error
        // text repeats the word it got.
        QTest::newRow("set bad flag") << QStringList{"settings", "set", "Log Errors", "maybe"} << 1 << "" << "maybe";
        QTest::newRow("unknown name") << QStringList{"settings", "get", "Colour"} << 2 << "" << "Unknown setting 'Colour'";
        QTest::newRow("unknown option") << QStringList{"settings", "--colour"} << 2 << "" << "Unknown option";
        QTest::newRow("help") << QStringList{"settings", "--help"} << 0 << "Usage: jibtracer-cli settings" << "";
        // With no command at all, usage goes to stderr with exit 2, unlike "--help" on the next
        // rows, which prints to stdout with exit 0.
        QTest::newRow("no command") << QStringList{} << 2 << "" << "Usage";
        QTest::newRow("unknown command") << QStringList{"fly"} << 2 << "" << "Unknown command 'fly'";
        QTest::newRow("main help") << QStringList{"--help"} << 0 << "settings" << "";
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        TestHome home;
        const CliResult r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.contains(stdoutHas), qPrintable(r.out));
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
    }

    // "get" prints the bare value and a newline. A path that holds a space passes as one argument
    // and comes back whole. A password that is set leaves no clear text in the file.
    void setThenGet()
    {
        TestHome home;
        QCOMPARE(runCli({"settings", "set", "Delete On Read", "true"}).exitCode, 0);
        // The flag written as "true" reads back capitalised as "True".
        QCOMPARE(runCli({"settings", "get", "Delete On Read"}).out, QStringLiteral("True\n"));
        QCOMPARE(runCli({"settings", "set", "DataBase Path", "/srv/cranes data"}).exitCode, 0);
        QCOMPARE(runCli({"settings", "get", "DataBase Path"}).out, QStringLiteral("/srv/cranes data\n"));
        QCOMPARE(runCli({"settings", "set", "Supervisor Password", "newpass"}).exitCode, 0);
        // The file is read raw, not through the program, so a clear password could not hide behind
        // masking.
        QFile f(home.configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("newpass"));
    }

    // "set" on a full disk: exit 1 with the reason, and the settings file as it was.
    void setOnAFullDiskFailsAndKeepsTheFile()
    {
        TestHome home;
        // Two values are set first, so the snapshot holds a path and a password hash that a torn
        // rewrite would lose.
        QCOMPARE(runCli({"settings", "set", "DataBase Path", "/srv/cranes"}).exitCode, 0);
        QCOMPARE(runCli({"settings", "set", "Supervisor Password", "s3cret"}).exitCode, 0);
        QFile f(home.configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        CliResult r;
        {
            FileSizeLimit full(0); // the program started inherits it
            r = runCli({"settings", "set", "DataBase Path", "/srv/other"});
        }
        // A failed write exits with 1, the code for a value that cannot be stored, not with the
        // usage code 2.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("DataBase Path")), qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The old value still reads back, so nothing was half written.
        QCOMPARE(runCli({"settings", "get", "DataBase Path"}).out, QStringLiteral("/srv/cranes\n"));
    }
};

JT_TEST_MAIN(QCoreApplication, TestCliSettings)
#include "tst_cli_settings.moc"
