// The update component against a real FTP server on loopback (pyftpdlib, started and stopped
// here) serving a control file and packages signed with a test key.
#include "core/app/info.h"
#include "core/update/splashcheck.h"
#include "core/update/updateerror.h"
#include "core/update/webupdate.h"
#include "tests/testhome.h"
#include "tests/update/updatefixture.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Hidden files count and folders do not, so an empty subfolder leaves no entry. A folder that does
// not exist gives an empty map. The keys are relative paths such as "reports/all.fr3", so one
// QCOMPARE checks a whole program folder.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(QDir(folder).relativeFilePath(f), readFile(f));
    }
    return out;
}

// Each byte is drawn separately in 0..255 from the global generator. Random bytes hardly compress,
// so a 50000-byte entry stays about that large inside a tar.gz.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Which part of the control file publish() makes disagree with the package. None keeps everything
// matching. Signature signs with a key other than m_keys'. Size announces one byte more. Hash
// hashes the package with "x" appended.
enum class Tamper { None, Signature, Size, Hash };

} // namespace

// Registers Tamper as a meta type, so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Tamper)

class TestFtpUpdate : public QObject {
    Q_OBJECT
private:
    // publish() signs with this secret key and configure() gives the updater its public key, so
    // both sides must use this one member.
    TestKeys m_keys;
    // Holds the server root, program, download and log folders. They go when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // m_root is the folder the FTP server serves and m_program is the folder the updater replaces.
    // Both are set in initTestCase.
    QString m_root, m_program;
    // resetProgram() writes this content before each run. Rows that do not install compare the
    // program folder against it exactly.
    const QMap<QString, QByteArray> m_oldProgram{{"jibtracer", "program 1.0"}, {"JibTrcrDB.mdb", "user data"}};

    // Publishes a package and its control file on the server's folder.
    void publish(const QString &version, const QString &name, const QByteArray &package, Tamper tamper = Tamper::None)
    {
        // Clearing the root first makes the server offer only this package and control file, never
        // those of an earlier row.
        QDir(m_root).removeRecursively();
        QVERIFY(writeFile(m_root + QStringLiteral("/systemfw/") + name, package));
        UpdateControl c;
        c.version = version;
        c.package = name;
        // For example, a 1000-byte package with Tamper::Size announces 1001 bytes.
        c.size = package.size() + (tamper == Tamper::Size ? 1 : 0);
        c.sha256 = sha256(tamper == Tamper::Hash ? package + "x" : package);
        // For Signature, the secret key comes from a separately constructed TestKeys instead of
        // m_keys, whose public key is the one the updater checks against.
        const QByteArray key = tamper == Tamper::Signature ? TestKeys().secretKey : m_keys.secretKey;
        // The control file's base name matches the controlName that configure() sets, and it sits
        // in the same systemfw folder as the package.
        QVERIFY(writeFile(m_root + QStringLiteral("/systemfw/JibTracerUSB.INF"), SignControlFile(c, key)));
    }

    void resetProgram()
    {
        // Resets the program folder to m_oldProgram and drops the download folder, so no row
        // starts with a kept or partial download.
        QDir(m_program).removeRecursively();
        for (auto it = m_oldProgram.begin(); it != m_oldProgram.end(); ++it)
            QVERIFY(writeFile(m_program + QLatin1Char('/') + it.key(), it.value()));
        QDir(m_dir.filePath(QStringLiteral("dl"))).removeRecursively();
    }

    // Points the updater at the loopback server with the test account and the public half of
    // m_keys. All of its folders sit inside m_dir.
    void configure(TWebUpdate &u, int port)
    {
        UpdateServer s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.user = QStringLiteral("jt");
        s.password = QStringLiteral("secret");
        s.controlName = QStringLiteral("JibTracerUSB");
        u.SetServer(s);
        u.PublicKey = m_keys.publicKey;
        u.CurrentVersion = QStringLiteral("1.0.0.0");
        u.ProgramFolder = m_program;
        u.DownloadFolder = m_dir.filePath(QStringLiteral("dl"));
        u.LogFolder = m_dir.filePath(QStringLiteral("log"));
        u.Timeouts = TransportTimeouts{3000, 3, 2};
        u.ShowOutcome = false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("ftproot"));
        m_program = m_dir.filePath(QStringLiteral("app/bin"));
        Info().RegPath = tInfo::kKeyPath;
    }

    void update_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<Tamper>("tamper");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The usual package holds an executable program and a 50000-byte random report in a
        // subfolder.
        const QByteArray good = makeTarGz({{QStringLiteral("jibtracer"), "program 1.10", PackageEntry::File, 0755},
                                           {QStringLiteral("reports/all.fr3"), randomBytes(50000)}});
        QTest::newRow("same version") << "1.0" << good << Tamper::None << true << int(UpdateResult::urNoUpdate) << "No New Version Found";
        QTest::newRow("older version") << "0.9.9" << good << Tamper::None << true << int(UpdateResult::urNoUpdate) << "No New Version Found";
        QTest::newRow("newer version") << "1.10" << good << Tamper::None << true << int(UpdateResult::urInstalled) << "Version 1.10";
        // The package is fetched and checked, but it is only kept in the download folder, because
        // the program folder cannot be replaced.
        QTest::newRow("newer, folder not writable")
            << "1.10" << good << Tamper::None << false << int(UpdateResult::urDownloaded) << "cannot change the program folder";
        QTest::newRow("wrong signature")
            << "1.10" << good << Tamper::Signature << true << int(UpdateResult::urFailed)
            << "the update is not signed by this program's release key (the control file's signature does not match";
        QTest::newRow("wrong size") << "1.10" << good << Tamper::Size << true << int(UpdateResult::urFailed) << "bytes long";
        QTest::newRow("wrong hash") << "1.10" << good << Tamper::Hash << true << int(UpdateResult::urFailed) << "SHA-256";
        // These rows name paths outside the program folder and must fail before anything is
        // written. update() later checks that app/x and /tmp/jt-update-evil do not exist.
        QTest::newRow("entry with ../")
            << "1.10" << makeTarGz({{QStringLiteral("jibtracer"), "program 1.10"}, {QStringLiteral("../x"), "evil"}})
            << Tamper::None << true << int(UpdateResult::urFailed) << "outside the program folder";
        QTest::newRow("entry with absolute path")
            << "1.10" << makeTarGz({{QStringLiteral("/tmp/jt-update-evil"), "evil"}}) << Tamper::None << true
            << int(UpdateResult::urFailed) << "absolute path";
        // The cabinet names its report with a backslash, yet the install check expects it at
        // reports/all.fr3.
        QTest::newRow("cabinet")
            << "1.10" << makeCab({{QStringLiteral("jibtracer"), "program 1.10"}, {QStringLiteral("reports\\all.fr3"), "r"}})
            << Tamper::None << true << int(UpdateResult::urInstalled) << "Version 1.10";
    }
    void update()
    {
        QFETCH(QString, offered);
        QFETCH(QByteArray, package);
        QFETCH(Tamper, tamper);
        QFETCH(bool, writable);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // Cabinet files begin with the signature "MSCF", so the extension of the published name
        // follows the package's real format.
        const bool cab = package.startsWith("MSCF");
        const QString name = cab ? QStringLiteral("jibtracer-%1.cab").arg(offered) : QStringLiteral("jibtracer-%1.tar.gz").arg(offered);
        publish(offered, name, package, tamper);
        resetProgram();
        // The server starts after publish(), so it serves this row's files.
        FtpServer server({QStringLiteral("--root"), m_root});
        QVERIFY(server.port > 0);

        TWebUpdate u;
        configure(u, server.port);
        // Replaces the writability check, so the not-writable row needs no change to real file
        // permissions.
        u.FolderReplaceable = [writable](const QString &) { return writable; };
        QVERIFY(u.Connected());
        // A wrong signature makes NewVersionAvailable throw and the splash check report NotSigned.
        // Otherwise it returns true whenever a newer version is offered, even for the size and
        // hash rows, whose package fails only later.
        if (tamper == Tamper::Signature) {
            QVERIFY_THROWS_EXCEPTION(EUpdateNotSigned, u.NewVersionAvailable(false));
            QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::NotSigned);
        }
        else
            QCOMPARE(u.NewVersionAvailable(false), kind != int(UpdateResult::urNoUpdate));
        // RunUpdate does the whole update again on its own, whatever the check above returned.
        const UpdateResult r = u.RunUpdate();
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QCOMPARE(int(r.kind), kind);

        const QString dl = m_dir.filePath(QStringLiteral("dl"));
        // After an install the program is replaced, the user data file keeps its content, and the
        // new report has been added.
        if (kind == UpdateResult::urInstalled) {
            const QMap<QString, QByteArray> now = tree(m_program);
            QCOMPARE(now.value(QStringLiteral("jibtracer")), QByteArray("program 1.10"));
            QCOMPARE(now.value(QStringLiteral("JibTrcrDB.mdb")), QByteArray("user data"));
            QVERIFY(now.contains(QStringLiteral("reports/all.fr3")));
        } else {
            QCOMPARE(tree(m_program), m_oldProgram);
        }
        // Only a checked package that could not be installed is kept; no partial download stays.
        const QStringList kept = QDir(dl).entryList(QDir::Files | QDir::Hidden);
        // A kept package is exactly the published bytes under its published name, and the message
        // gives its native path.
        if (kind == UpdateResult::urDownloaded) {
            QCOMPARE(kept, QStringList{name});
            QCOMPARE(readFile(dl + QLatin1Char('/') + name), package);
            QVERIFY(r.message.contains(QDir::toNativeSeparators(dl + QLatin1Char('/') + name)));
        } else {
            QCOMPARE(kept, QStringList());
        }
        // "../x" taken relative to app/bin would land at app/x, so this file must not exist.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("app/x"))));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/jt-update-evil")));
    }

    // The splash screen's version check against the real server, and its worker-thread update.
    void checkAndThreadedUpdate()
    {
        publish(QStringLiteral("1.10"), QStringLiteral("jibtracer-1.10.tar.gz"),
                makeTarGz({{QStringLiteral("jibtracer"), "program 1.10", PackageEntry::File, 0755}}));
        resetProgram();
        FtpServer server({QStringLiteral("--root"), m_root});
        TWebUpdate u;
        configure(u, server.port);
        // The splash check must see the published 1.10 as new before the threaded update starts.
        QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::NewVersion);

        QSignalSpy done(&u, &TWebUpdate::ThreadUpdateDone);
        QSignalSpy progress(&u, &TWebUpdate::DownloadProgress);
        QThread *doneOn = nullptr;
        // Records the thread on which ThreadUpdateDone reaches a slot whose context is this test
        // object. The later compare requires that it be the test's own thread.
        connect(&u, &TWebUpdate::ThreadUpdateDone, this, [&doneOn] { doneOn = QThread::currentThread(); });
        u.DoThreadUpdate();
        // Busy() is already true when DoThreadUpdate returns, so the call does not wait for the
        // update to finish.
        QVERIFY(u.Busy());
        // wait() runs the event loop for up to 30 s, which lets a queued ThreadUpdateDone be
        // delivered.
        QVERIFY(done.wait(30000));
        QCOMPARE(doneOn, QThread::currentThread());
        QVERIFY(!u.Busy());
        // The signal's first argument carries the UpdateResult.
        QCOMPARE(done.first().first().value<UpdateResult>().kind, UpdateResult::urInstalled);
        QVERIFY(progress.count() > 0);
        QCOMPARE(readFile(m_program + QStringLiteral("/jibtracer")), QByteArray("program 1.10"));
    }

    void serverDownIsOffline()
    {
        // The server stops when this block ends, leaving a loopback port that nothing listens on.
        int port = 0;
        {
            FtpServer server({QStringLiteral("--root"), m_root});
            port = server.port;
        }
        TWebUpdate u;
        configure(u, port);
        QVERIFY(!u.Connected());
        QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::Offline);
        const UpdateResult r = u.RunUpdate();
        QCOMPARE(r.kind, UpdateResult::urFailed);
        QVERIFY2(r.message.contains(QStringLiteral("could not be fetched")), qPrintable(r.message));
    }

    // A login that must be encrypted is not sent to a server that refuses AUTH TLS.
    void tlsRefusedSendsNoLogin()
    {
        publish(QStringLiteral("1.10"), QStringLiteral("jibtracer-1.10.tar.gz"), makeTarGz({{QStringLiteral("a"), "a"}}));
        resetProgram();
        FtpServer server({QStringLiteral("--root"), m_root});
        QVERIFY(server.port > 0);
        TWebUpdate u;
        configure(u, server.port);
        // Takes the configured server, sets requireTls, and sets the server back.
        UpdateServer s = u.Server();
        s.requireTls = true;
        u.SetServer(s);
        // The server does answer, so Connected() is true. The refusal only shows once TLS is asked
        // for.
        QVERIFY(u.Connected());
        QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::TlsRefused);
        const UpdateResult r = u.RunUpdate();
        QCOMPARE(r.kind, UpdateResult::urFailed);
        QVERIFY2(r.message.contains(QStringLiteral("refused TLS (AUTH TLS)")), qPrintable(r.message));
        QCOMPARE(tree(m_program), m_oldProgram);
        // The server is stopped before its log is read. The absence of USER and PASS commands
        // shows the login was never sent.
        server.stop();
        const QString log = server.log();
        QVERIFY2(!log.contains(QStringLiteral("COMMAND USER")) && !log.contains(QStringLiteral("COMMAND PASS")), qPrintable(log));
    }

    // Which logins may go over plain FTP: only the built-in account's.
    void tlsRequiredForOwnPassword()
    {
        // With the password setting at its default value, plain FTP is allowed. Any other value
        // makes requireTls true.
        const tInfoEntry &password = UpdateSettingEntry(usPassword);
        Info().SetEntry(password, VarToStr(password.defaultValue));
        QVERIFY(!UpdateServerFromSettings().requireTls);
        Info().SetEntry(password, QStringLiteral("mine"));
        QVERIFY(UpdateServerFromSettings().requireTls);
        UpdateServer s = UpdateServerFromSettings();
        QVERIFY(ApplyServerAddress(s, QStringLiteral("ftp://127.0.0.1")));
        QVERIFY(s.requireTls); // a plain address does not lift it
        Info().SetEntry(password, VarToStr(password.defaultValue));
        s = UpdateServerFromSettings();
        QVERIFY(ApplyServerAddress(s, QStringLiteral("ftps://127.0.0.1")));
        QVERIFY(s.requireTls);
    }

    // An update killed half-way leaves a staged program folder and a partial download behind;
    // the next update removes them, but nothing of a process that still runs, and no other name.
    void leftoversOfKilledUpdatesGo()
    {
        // The offered 1.0 equals the current version, so the cleanup below must happen even when
        // there is nothing to install.
        publish(QStringLiteral("1.0"), QStringLiteral("jibtracer-1.0.tar.gz"), makeTarGz({{QStringLiteral("a"), "a"}}));
        resetProgram();
        // The shell prints its own process number and exits, so that number was in use and no
        // longer is.
        QProcess sh; // a process number that was in use and is no longer
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(sh.waitForFinished(30000));
        const QString dead = QString::fromLatin1(sh.readAllStandardOutput()).trimmed();
        QVERIFY(dead.toLongLong() > 0);
        const QString mine = QString::number(QCoreApplication::applicationPid());
        const QString app = m_dir.filePath(QStringLiteral("app"));
        const QString dl = m_dir.filePath(QStringLiteral("dl"));
        // To go: the staged and ".old" folders of bin for the dead process, and its partial
        // download of the package. To stay: the same names for this process, another folder's
        // staging, a partial download of another file, and a finished download.
        const QStringList gone{app + QStringLiteral("/.bin.update-") + dead, app + QStringLiteral("/.bin.update-") + dead + QStringLiteral(".old"),
                               dl + QStringLiteral("/.jibtracer-1.10.tar.gz.part-") + dead + QStringLiteral("-AbC123")};
        const QStringList kept{app + QStringLiteral("/.bin.update-") + mine, app + QStringLiteral("/.other.update-") + dead,
                               dl + QStringLiteral("/.jibtracer-1.10.tar.gz.part-") + mine + QStringLiteral("-XyZ789"),
                               dl + QStringLiteral("/.holiday.txt.part-") + dead + QStringLiteral("-AbC123"),
                               dl + QStringLiteral("/jibtracer-1.10.tar.gz")};
        // Names containing ".update-" are folders, so a file is written inside them. Every other
        // name is written as a file.
        for (const QString &path : gone + kept)
            QVERIFY(writeFile(path.contains(QLatin1String(".update-")) ? path + QStringLiteral("/jibtracer") : path, "left"));
        FtpServer server({QStringLiteral("--root"), m_root});
        QVERIFY(server.port > 0);
        TWebUpdate u;
        configure(u, server.port);
        QCOMPARE(u.RunUpdate().kind, UpdateResult::urNoUpdate);
        for (const QString &path : gone)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(tree(m_program), m_oldProgram);
        // resetProgram() clears only bin and dl, so the kept entries are removed here to keep the
        // next tests clean.
        for (const QString &path : kept)
            QVERIFY(path.contains(QLatin1String(".update-")) ? QDir(path).removeRecursively() : QFile::remove(path));
    }

    // A server that sends more than the signed size is stopped there; progress never passes
    // the signed size.
    void downloadStopsAtTheSignedSize()
    {
        // The server file holds 400000 random bytes, but the control file announces 10000 and
        // hashes only the first 10000, so all the data up to the signed size matches.
        const QByteArray big = randomBytes(400000);
        QDir(m_root).removeRecursively();
        QVERIFY(writeFile(m_root + QStringLiteral("/systemfw/jibtracer-1.10.tar.gz"), big));
        UpdateControl c;
        c.version = QStringLiteral("1.10");
        c.package = QStringLiteral("jibtracer-1.10.tar.gz");
        c.size = 10000;
        c.sha256 = sha256(big.left(10000));
        QVERIFY(writeFile(m_root + QStringLiteral("/systemfw/JibTracerUSB.INF"), SignControlFile(c, m_keys.secretKey)));
        resetProgram();
        FtpServer server({QStringLiteral("--root"), m_root});
        QVERIFY(server.port > 0);
        TWebUpdate u;
        configure(u, server.port);
        qint64 most = 0;
        QList<qint64> totals;
        // The callback gets the bytes received so far and the total. most keeps the highest count,
        // and every total must be the signed 10000.
        const UpdateResult r = u.RunUpdate([&](qint64 done, qint64 total) {
            most = qMax(most, done);
            totals << total;
        });
        QCOMPARE(r.kind, UpdateResult::urFailed);
        QVERIFY2(r.message.contains(QStringLiteral("larger than announced")), qPrintable(r.message));
        QVERIFY2(most <= 10000, qPrintable(QString::number(most)));
        for (qint64 t : totals)
            QCOMPARE(t, qint64(10000));
        QCOMPARE(tree(m_program), m_oldProgram);
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("dl"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void noServerSetIsOffline()
    {
        TWebUpdate u;
        // A default TWebUpdate has no host, so the check reports Offline without connecting
        // anywhere.
        QVERIFY(u.Server().host.isEmpty());
        QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::Offline);
    }

    // A server that stops answering ends in a time-out, never a hang; ctest's limit bounds the run.
    void stallingServerTimesOut_data()
    {
        QTest::addColumn<QString>("mode");
        // Each mode is passed to the server as an extra argument. The row name says what the
        // server then does.
        QTest::newRow("never greets") << "--silent";
        QTest::newRow("stops sending data") << "--stall-data";
    }
    void stallingServerTimesOut()
    {
        QFETCH(QString, mode);
        publish(QStringLiteral("1.10"), QStringLiteral("jibtracer-1.10.tar.gz"),
                makeTarGz({{QStringLiteral("big"), randomBytes(400000)}}));
        resetProgram();
        FtpServer server({QStringLiteral("--root"), m_root, mode});
        QVERIFY(server.port > 0);
        TWebUpdate u;
        configure(u, server.port);
        // Only the silent server fails Connected(), since the other one greets.
        if (mode == QLatin1String("--silent")) {
            QVERIFY(!u.Connected());
            QCOMPARE(RunVersionCheck(u), VersionCheckOutcome::Offline);
        }
        const UpdateResult r = u.RunUpdate();
        QCOMPARE(r.kind, UpdateResult::urFailed);
        // Both modes must end within the Timeouts set by configure() with a message that the
        // server stopped answering.
        QVERIFY2(r.message.contains(QStringLiteral("stopped answering")), qPrintable(r.message));
        QCOMPARE(tree(m_program), m_oldProgram);
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("dl"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The debug log shows the FTP dialogue, TLS when the server offers it, never the password.
    void debugLogOverTls()
    {
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        publish(QStringLiteral("1.0"), QStringLiteral("jibtracer-1.0.tar.gz"), makeTarGz({{QStringLiteral("a"), "a"}}));
        FtpServer server({QStringLiteral("--root"), m_root, QStringLiteral("--tls"), cert, key});
        QVERIFY(server.port > 0);

        TWebUpdate u;
        configure(u, server.port);
        UpdateServer s = u.Server();
        // The updater is given the server's own certificate as caFile, and TLS is required.
        s.caFile = cert;
        s.requireTls = true;
        u.SetServer(s);
        // The log is written to LogFolder under LogFileName.
        u.LogFileName = QStringLiteral("JibTracerUSB.Log");
        u.Logging = true;
        QCOMPARE(u.RunUpdate().kind, UpdateResult::urNoUpdate);
        const QByteArray log = readFile(m_dir.filePath(QStringLiteral("log/JibTracerUSB.Log")));
        // The log shows AUTH TLS and a masked PASS. The password "secret" from configure() never
        // appears.
        QVERIFY2(log.contains("AUTH TLS"), log.constData());
        QVERIFY(log.contains("PASS ******"));
        QVERIFY(!log.contains("secret"));

        // Logging off: nothing more is written.
        u.Logging = false;
        // With logging off, the file must stay byte for byte the same and no other log file may
        // appear.
        u.RunUpdate();
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("log/JibTracerUSB.Log"))), log);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("log/WUPDATE.LOG"))));
    }
};

JT_TEST_MAIN(QCoreApplication, TestFtpUpdate)
#include "tst_ftpupdate.moc"
