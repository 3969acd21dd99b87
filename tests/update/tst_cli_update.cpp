// jibtracer-cli update: usage, the offline answer, and a server whose control file is not
// signed with the program's release key.
#include "tests/common/clirunner.h"
#include "tests/testhome.h"
#include "tests/update/updatefixture.h"

#include <QTcpServer>
#include <QtTest>

class TestCliUpdate : public QObject {
    Q_OBJECT
private:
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

    // A control file signed with any key but the release key is not believed.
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
        FtpServer server({QStringLiteral("--root"), root.path()});
        QVERIFY(server.port > 0);
        QCOMPARE(runCli({"settings", "set", "Update Password", "secret"}).exitCode, 0);
        const QString address = QStringLiteral("ftp://jt@127.0.0.1:%1").arg(server.port);

        const CliResult check = runCli({"update", "--check", "--server", address});
        QCOMPARE(check.out, QStringLiteral("No WebConnection - No Version Checked\n"));
        QCOMPARE(check.exitCode, 1);
        const CliResult install = runCli({"update", "--install", "--server", address});
        QCOMPARE(install.exitCode, 1);
        QVERIFY2(install.err.contains(QStringLiteral("signature does not match")), qPrintable(install.err));
        QVERIFY(install.err.contains(QStringLiteral("Nothing was changed.")));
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
