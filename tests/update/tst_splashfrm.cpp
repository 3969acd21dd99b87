// The splash screen and the update commands of the main window, in the program's real start
// order, against an FTP server on loopback.
#include "core/app/clock.h"
#include "core/update/splashcheck.h"
#include "core/app/version.h"
#include "core/update/updatesettings.h"
#include "core/update/webupdate.h"
#include "gui/app/splashfrm.h"
#include "tests/update/updatefixture.h"
#include "tests/views/programfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

class TestSplashFrm : public QObject {
    Q_OBJECT
private:
    // One key pair per test object: publish signs with its secret key and trustTestKey hands the
    // public key to the updater, so signatures verify against this pair only.
    TestKeys m_keys;

    // The server's folder with a signed control file offering version 1.10.
    void publish(const QString &root, const QByteArray &package, bool tampered)
    {
        // Emptying the folder first means the server offers only what this call writes.
        QDir(root).removeRecursively();
        QVERIFY(writeFile(root + QStringLiteral("/systemfw/jibtracer-1.10.tar.gz"), package));
        UpdateControl c;
        c.version = QStringLiteral("1.10");
        c.package = QStringLiteral("jibtracer-1.10.tar.gz");
        c.size = package.size();
        // With tampered set, the digest is taken over other bytes than the served package while
        // the control file stays properly signed, so any refusal can come only from the digest
        // comparison.
        c.sha256 = sha256(tampered ? package + "tampered" : package);
        QVERIFY(writeFile(root + QStringLiteral("/systemfw/JibTracerUSB.INF"), SignControlFile(c, m_keys.secretKey)));
    }

    void pointSettingsAt(int port)
    {
        // Host and port go into one setting, which the program splits when it builds the server
        // address, as serverSettingsFromTheStore shows.
        Info().SetEntry(UpdateSettingEntry(usHost), QStringLiteral("127.0.0.1:%1").arg(port));
        Info().SetEntry(UpdateSettingEntry(usUser), QStringLiteral("jt"));
        // The built-in password: the test server speaks plain FTP, which a password of the
        // user's own would never be sent over.
    }

    static QStringList serverArgs(const QString &root)
    {
        // The server accepts the built-in default password, which is what the program logs in with
        // here.
        return {QStringLiteral("--root"), root, QStringLiteral("--password"), VarToStr(UpdateSettingEntry(usPassword).defaultValue)};
    }

    void trustTestKey(TMainFrm *w)
    {
        w->WebUpdate1->PublicKey = m_keys.publicKey;
        // Lower than the published 1.10, so the control file offers a newer version.
        w->WebUpdate1->CurrentVersion = QStringLiteral("1.0.0.0");
        w->WebUpdate1->Timeouts = TransportTimeouts{3000, 3, 3};
    }

private slots:
    void layoutAtCreation()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        f.start(false);
        TSplashFrm *s = f.program->Splash();
        QVERIFY(s);
        QCOMPARE(s->size(), QSize(357 + 8, 302 + 8));
        QVERIFY(s->windowFlags() & Qt::FramelessWindowHint);
        QStringList lines;
        for (QLabel *l : s->ProductLBL)
            lines << l->text();
        QCOMPARE(lines, (QStringList{"Jib Tracer", "Data", "Viewing", "Package"}));
        QCOMPARE(s->DateLBL->text(), QStringLiteral(JT_VERSION_COMMENTS));
        QCOMPARE(s->VersionLBL->text(), QStringLiteral("Version : ") + QStringLiteral(JT_FILE_VERSION));
        QCOMPARE(s->StatusLBL->text(), QString());
        // A freshly created splash is idle, with a countdown of 3 and its timer already running.
        QCOMPARE(s->Check().UpdateCheckState, usIdle);
        QCOMPARE(s->Check().CloseCountdown, 3);
        QVERIFY(s->Timer().isActive());
    }

    // First start: creating the main window stored the start as "Version Check", so the same
    // day's splash reports a recent check and closes on the fourth tick.
    void firstStartClosesAfterFourTicks()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        f.start(false);
        TSplashFrm *s = f.program->Splash();
        // The real timer is stopped and the ticks are driven by hand, so only the calls below move
        // the countdown; the screen is shown so that its hiding on close can be seen.
        s->Timer().stop();
        s->show();
        for (int i = 0; i < 3; ++i) {
            s->Check().TimerTick();
            QCOMPARE(s->StatusLBL->text(), QStringLiteral("Updates Checked Recently"));
            QVERIFY(s->isVisible());
        }
        s->Check().TimerTick();
        QVERIFY(!s->isVisible());
    }

    void statusBarMenu()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QCOMPARE(w->statusBar()->contextMenuPolicy(), Qt::CustomContextMenu);
        QStringList entries;
        for (QAction *a : w->StatusBarPopup->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{"Check for Updates", "Debug Update"}));

        // "Debug Update" once: logging under the control file's name; twice: off and unchecked.
        w->DebugUpdate1->trigger();
        QVERIFY(w->DebugLog);
        QVERIFY(w->DebugUpdate1->isChecked());
        QVERIFY(w->WebUpdate1->Logging);
        QCOMPARE(w->WebUpdate1->LogFileName, QStringLiteral("JibTracerUSB.Log"));
        w->DebugUpdate1->trigger();
        QVERIFY(!w->DebugLog);
        QVERIFY(!w->DebugUpdate1->isChecked());
        QVERIFY(!w->WebUpdate1->Logging);
    }

    void serverSettingsFromTheStore()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        Info().SetEntry(UpdateSettingEntry(usHost), QStringLiteral("updates.example.net:2121"));
        TMainFrm *w = f.start(false);
        // "host:port" from the store is split in two; the control path is the fixed folder and
        // file name that publish writes to.
        QCOMPARE(w->WebUpdate1->Server().host, QStringLiteral("updates.example.net"));
        QCOMPARE(w->WebUpdate1->Server().port, 2121);
        QCOMPARE(w->WebUpdate1->Server().controlPath(), QStringLiteral("/systemfw/JibTracerUSB.INF"));
        // A password is filled in even though the store was given only a host.
        QCOMPARE(w->WebUpdate1->Server().password.size(), 12);
        // The built-in password is not copied into the settings file.
        QVERIFY(!readFile(f.home.configFile()).contains(w->WebUpdate1->Server().password.toUtf8()));
    }

    // A start with yesterday's "Version Check": the messages in order, the update on its
    // worker thread, and the screen closed by its completion.
    void yesterdaysCheckInstallsTheNewVersion()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        QTemporaryDir root;
        // An executable entry, while the app folder's copy holds the old content, so the
        // replacement shows in the file's bytes afterwards.
        publish(root.path(), makeTarGz({{QStringLiteral("jibtracer"), "program 1.10", PackageEntry::File, 0755}}), false);
        FtpServer server(serverArgs(root.path()));
        // A port of 0 means the server script reported none, and nothing below could connect.
        QVERIFY(server.port > 0);
        pointSettingsAt(server.port);
        QVERIFY(writeFile(f.appDir.path() + QStringLiteral("/jibtracer"), "program 1.0"));
        const QDateTime now = QDateTime::currentDateTime();
        // Built from the current time, so the stored check is a day old on whatever day the test
        // runs.
        Info().SetVariable(ivLASTVERSIONCHECK, VersionCheckText(now.addDays(-1)));

        f.start(false);
        TMainFrm *w = f.w();
        trustTestKey(w);
        TSplashFrm *s = f.program->Splash();
        s->Timer().stop();
        s->show();
        // Taken by the restart question that follows the installed update; No keeps the program
        // running.
        f.prompts.answers << mbNo; // no restart now
        QSignalSpy done(w->WebUpdate1, &TWebUpdate::ThreadUpdateDone);
        QStringList seen;
        // Ticks one and two check and find the new version; tick three starts the update on its
        // worker thread, after which the message stays and the screen waits.
        for (int i = 0; i < 3; ++i) {
            s->Check().TimerTick();
            seen << s->StatusLBL->text();
        }
        QCOMPARE(seen, (QStringList{"Checking for Updates - Please Wait", "New Version Found - Download",
                                    "New Version Found - Download"}));
        QCOMPARE(s->Check().UpdateCheckState, usWaitDownloadUpdate);
        QVERIFY(s->isVisible());
        // Waiting on the completion signal runs the event loop, which lets the worker's result
        // arrive and close the splash.
        QVERIFY(done.wait(30000));
        QVERIFY(!s->isVisible());
        QCOMPARE(readFile(f.appDir.path() + QStringLiteral("/jibtracer")), QByteArray("program 1.10"));
        // Only the first four characters are compared, so the exact moment written at completion
        // need not match.
        QCOMPARE(Info().Text(ivLASTVERSIONCHECK).left(4), VersionCheckText(QDateTime::currentDateTime()).left(4));
        QVERIFY(f.prompts.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Restart the program now?")));
    }

    void checkForUpdatesRefusesATamperedPackage()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        QTemporaryDir root;
        publish(root.path(), makeTarGz({{QStringLiteral("jibtracer"), "program 1.10"}}), true);
        FtpServer server(serverArgs(root.path()));
        pointSettingsAt(server.port);
        QVERIFY(writeFile(f.appDir.path() + QStringLiteral("/jibtracer"), "program 1.0"));
        TMainFrm *w = f.start();
        trustTestKey(w);
        QSignalSpy done(w->WebUpdate1, &TWebUpdate::ThreadUpdateDone);
        // The manual command skips the splash: panel 1 of the status bar shows progress until the
        // update finishes, then is cleared.
        w->CheckVersion->trigger();
        QCOMPARE(w->statusPanelText(1), QStringLiteral("Checking for Updates"));
        QVERIFY(done.wait(30000));
        QCOMPARE(w->statusPanelText(1), QString());
        // The refused package leaves the old program file as it was, and the last prompt is an
        // error naming the SHA-256 digest.
        QCOMPARE(readFile(f.appDir.path() + QStringLiteral("/jibtracer")), QByteArray("program 1.0"));
        QVERIFY(!f.prompts.shown.isEmpty());
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Error);
        QVERIFY2(f.prompts.shown.last().text.contains(QStringLiteral("SHA-256")), qPrintable(f.prompts.shown.last().text));
        QVERIFY(f.prompts.shown.last().text.contains(QStringLiteral("Nothing was changed")));
    }
};

JT_TEST_MAIN(QApplication, TestSplashFrm)
#include "tst_splashfrm.moc"
