// jibtracer-cli update: usage, the offline answer, a server whose control file is not signed
// with the program's release key, and a server that refuses TLS for a login that needs it.
#include "core/update/splashcheck.h"
#include "core/update/updatesettings.h"
#include "tests/common/clirunner.h"
#include "tests/testhome.h"
#include "tests/update/updatefixture.h"

#include <QTcpServer>
#include <QtTest>

class TestCliUpdate : public QObject {
    Q_OBJECT
private:
    static QString builtInPassword() { return VarToStr(UpdateSettingEntry(usPassword).defaultValue); }

    // A loopback port on which nothing listens.
    static int closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return s.serverPort();
    }

private slots:
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("neither") << QStringList{"update"} << "Give either --check or --install";
        QTest::newRow("both") << QStringList{"update", "--check", "--install"} << "Give either --check or --install";
        QTest::newRow("not ftp") << QStringList{"update", "--check", "--server", "http://example.com"} << "ftp://host";
        QTest::newRow("password in address")
            << QStringList{"update", "--check", "--server", "ftp://jt:secret@127.0.0.1"} << "\"Update Password\" setting";
        QTest::newRow("path in address") << QStringList{"update", "--check", "--server", "ftp://h/systemfw"} << "no path";
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stderrHas);
        TestHome home;
        const CliResult r = runCli(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
    }

    void offline_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("nothing listens") << "";
        QTest::newRow("server never greets") << "--silent";
    }
    void offline()
    {
        QFETCH(QString, mode);
        TestHome home;
        std::unique_ptr<FtpServer> server;
        int port = closedPort();
        if (!mode.isEmpty()) {
            server = std::make_unique<FtpServer>(QStringList{mode});
            port = server->port;
            QVERIFY(port > 0);
        }
        const CliResult r = runCli({"update", "--check", "--server", QStringLiteral("ftp://127.0.0.1:%1").arg(port)});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QStringLiteral("No WebConnection - No Version Checked\n"));
    }

    // A control file signed with any key but the release key is not believed, and the check
    // says so instead of claiming the server was not reached. The built-in account may log
    // in over plain FTP.
    void foreignSignatureIsRefused()
    {
        TestHome home;
        QTemporaryDir root;
        const QByteArray package = makeTarGz({{QStringLiteral("jibtracer"), "not ours"}});
        QVERIFY(writeFile(root.filePath(QStringLiteral("systemfw/jibtracer-99.0.tar.gz")), package));
        UpdateControl c;
        c.version = QStringLiteral("99.0");
        c.package = QStringLiteral("jibtracer-99.0.tar.gz");
        c.size = package.size();
        c.sha256 = sha256(package);
        QVERIFY(writeFile(root.filePath(QStringLiteral("systemfw/JibTracerUSB.INF")), SignControlFile(c, TestKeys().secretKey)));
        FtpServer server({QStringLiteral("--root"), root.path(), QStringLiteral("--password"), builtInPassword()});
        QVERIFY(server.port > 0);
        const QString address = QStringLiteral("ftp://jt@127.0.0.1:%1").arg(server.port);

        const CliResult check = runCli({"update", "--check", "--server", address});
        QCOMPARE(check.out, SplashText::NotSigned + QLatin1Char('\n'));
        QCOMPARE(check.exitCode, 1);
        const CliResult install = runCli({"update", "--install", "--server", address});
        QCOMPARE(install.exitCode, 1);
        QVERIFY2(install.err.contains(QStringLiteral("the update is not signed by this program's release key")), qPrintable(install.err));
        QVERIFY(install.err.contains(QStringLiteral("signature does not match")));
        QVERIFY(install.err.contains(QStringLiteral("Nothing was changed.")));
        server.stop();
        QVERIFY(server.log().contains(QStringLiteral("COMMAND PASS")));
    }

    // A password the user set, or an ftps:// address, is never sent in clear: a server that
    // refuses AUTH TLS (as a man in the middle would) gets no USER and no PASS.
    void ownPasswordNeedsTls_data()
    {
        QTest::addColumn<QString>("password"); // empty: the built-in one
        QTest::addColumn<QString>("scheme");
        QTest::newRow("password changed") << "secret" << "ftp";
        QTest::newRow("ftps address") << "" << "ftps";
        QTest::newRow("both") << "secret" << "ftps";
    }
    void ownPasswordNeedsTls()
    {
        QFETCH(QString, password);
        QFETCH(QString, scheme);
        TestHome home;
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("systemfw/JibTracerUSB.INF")), "JibTracer-Update 1\n"));
        FtpServer server({QStringLiteral("--root"), root.path(), QStringLiteral("--password"),
                          password.isEmpty() ? builtInPassword() : password});
        QVERIFY(server.port > 0);
        if (!password.isEmpty())
            QCOMPARE(runCli({"settings", "set", "Update Password", password}).exitCode, 0);
        const QString address = QStringLiteral("%1://jt@127.0.0.1:%2").arg(scheme).arg(server.port);

        const CliResult check = runCli({"update", "--check", "--server", address});
        QCOMPARE(check.out, SplashText::TlsRefused + QLatin1Char('\n'));
        QCOMPARE(check.exitCode, 1);
        const CliResult install = runCli({"update", "--install", "--server", address});
        QCOMPARE(install.exitCode, 1);
        QVERIFY2(install.err.contains(QStringLiteral("refused TLS (AUTH TLS)")), qPrintable(install.err));
        server.stop();
        const QString log = server.log();
        QVERIFY2(log.contains(QStringLiteral("COMMAND AUTH")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("COMMAND USER")) && !log.contains(QStringLiteral("COMMAND PASS")), qPrintable(log));
    }

    void settingsListTheServer()
    {
        TestHome home;
        const CliResult r = runCli({"settings"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Update Host: ftp.voltaran.com\n")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("Update Password: ******\n")));
        QCOMPARE(runCli({"settings", "set", "update host", "127.0.0.1:2121"}).exitCode, 0);
        QCOMPARE(runCli({"settings", "get", "Update Host"}).out, QStringLiteral("127.0.0.1:2121\n"));
        QCOMPARE(runCli({"settings", "get", "Update Password"}).out, QStringLiteral("******\n"));
    }
};

JT_TEST_MAIN(QCoreApplication, TestCliUpdate)
#include "tst_cli_update.moc"
