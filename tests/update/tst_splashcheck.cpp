// The splash screen's daily check, stepped tick by tick with a manual timer and the test
// clock: which messages show, when the screen closes, what "Version Check" holds afterwards.
#include "core/app/clock.h"
#include "core/app/errorlog.h"
#include "core/app/info.h"
#include "core/update/splashcheck.h"
#include "core/update/updateerror.h"
#include "core/update/webupdate.h"
#include "tests/testhome.h"

#include <QtTest>

namespace {

// Stands in for the server. It counts every call, and Answer decides whether the connection test
// fails, whether the version question says no or yes, or whether it throws an update error.
// NewVersionAvailable also throws whenever it is asked to change the working folder, so a check
// that passed true would end in the logged-error path.
class FakeChecker : public UpdateChecker {
public:
    enum Answer { Offline, NoNewer, Newer, Throws };
    Answer answer = NoNewer;
    int connectedCalls = 0, newVersionCalls = 0, updates = 0;
    bool Connected() override
    {
        ++connectedCalls;
        return answer != Offline;
    }
    bool NewVersionAvailable(bool changeDir) override
    {
        ++newVersionCalls;
        if (changeDir)
            throw EUpdateError(QStringLiteral("asked to change the working folder"));
        if (answer == Throws)
            throw EUpdateError(QStringLiteral("The update control file is not signed."));
        return answer == Newer;
    }
    void DoThreadUpdate() override { ++updates; }
};

// The fixed moment the test clock returns from init on; every stored "Version Check" text in the
// rows is built relative to it.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30, 0));

} // namespace

// Lets the Answer enum serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeChecker::Answer)

class TestSplashCheck : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row: it resets the shared Info object, points its store at the test key
    // path and pins the clock, so no row sees another's stored values.
    void init()
    {
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        setClockForTesting([] { return kNow; });
    }
    // Gives the real clock back to whatever runs after this test.
    void cleanup() { setClockForTesting(nullptr); }

    // Each row: what "Version Check" holds, how the server answers, and the status line after
    // every tick until the screen asks to close (the last entry is the tick that closes).
    void ticks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<FakeChecker::Answer>("answer");
        QTest::addColumn<QStringList>("statusPerTick");
        QTest::addColumn<bool>("asksServer");
        QTest::addColumn<bool>("storesNow");
        // One hour before kNow is the same day, so it counts as checked; a date thirty days ahead
        // is not treated as due either, and neither row asks the server, even though it would
        // offer a newer version.
        const QString today = VersionCheckText(kNow.addSecs(-3600));
        const QString yesterday = VersionCheckText(kNow.addDays(-1));
        const QString future = VersionCheckText(kNow.addDays(30));
        const QString recently = SplashText::CheckedRecently;
        const QString checking = SplashText::Checking;
        // Due rows start with "Checking" and then the server's result, and take four more ticks to
        // close, six entries in all; the offline and error rows keep the offline message until the
        // close.
        const QStringList closesAfterFourRecently{recently, recently, recently, recently};
        QTest::newRow("checked today") << today << FakeChecker::Newer << closesAfterFourRecently << false << false;
        QTest::newRow("date in the future") << future << FakeChecker::Newer << closesAfterFourRecently << false << false;
        QTest::newRow("yesterday, offline")
            << yesterday << FakeChecker::Offline
            << QStringList{checking, SplashText::Offline, SplashText::Offline, SplashText::Offline, SplashText::Offline,
                           SplashText::Offline}
            << true << false;
        QTest::newRow("yesterday, no newer version")
            << yesterday << FakeChecker::NoNewer
            << QStringList{checking, SplashText::NoNewVersion, recently, recently, recently, recently} << true << true;
        QTest::newRow("never checked") << QString() << FakeChecker::NoNewer
                                       << QStringList{checking, SplashText::NoNewVersion, recently, recently, recently, recently}
                                       << true << true;
        QTest::newRow("unreadable text counts as due")
            << QStringLiteral("last Tuesday") << FakeChecker::NoNewer
            << QStringList{checking, SplashText::NoNewVersion, recently, recently, recently, recently} << true << true;
        QTest::newRow("error in the check ends offline")
            << yesterday << FakeChecker::Throws
            << QStringList{checking, SplashText::Offline, SplashText::Offline, SplashText::Offline, SplashText::Offline,
                           SplashText::Offline}
            << true << false;
    }
    void ticks()
    {
        QFETCH(QString, stored);
        QFETCH(FakeChecker::Answer, answer);
        QFETCH(QStringList, statusPerTick);
        QFETCH(bool, asksServer);
        QFETCH(bool, storesNow);
        // Turning on the log file makes an escaped error leave a file behind, and removing any old
        // file first means that a file found afterwards comes from this row alone.
        Info().SetVariable(ivLASTVERSIONCHECK, stored);
        Info().SetVariable(ivLOGFILE, true);
        QFile::remove(ErrorLogFile());

        FakeChecker checker;
        checker.answer = answer;
        ManualStepTimer timer;
        TSplashCheck check(checker, timer);
        QSignalSpy closed(&check, &TSplashCheck::closeRequested);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 500);
        QCOMPARE(check.CloseCountdown, 3);
        QCOMPARE(check.UpdateCheckState, usIdle);

        QStringList seen;
        // At most 20 ticks, so a screen that never asks to close fails the comparison instead of
        // hanging the test; otherwise the loop stops on the tick that stops the timer.
        for (int tick = 0; tick < 20 && timer.isActive(); ++tick) {
            timer.fire();
            seen << check.StatusText;
        }
        QCOMPARE(seen, statusPerTick);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!timer.isActive());
        QCOMPARE(check.UpdateCheckState, usIdle);
        // Only rows whose check was due reach the server, and no row downloads, since the one
        // newer version sits behind a date that is not due.
        QCOMPARE(checker.connectedCalls > 0, asksServer);
        QCOMPARE(checker.updates, 0);
        // Only rows where the server answered with no newer version write kNow; offline and error
        // rows keep the text they started with, even an unreadable one.
        QCOMPARE(Info().Text(ivLASTVERSIONCHECK), storesNow ? VersionCheckText(kNow) : stored);
        // An error escaping the check went to the central handler (logged, as "Log Errors" is on).
        const bool logged = QFile::exists(ErrorLogFile());
        QCOMPARE(logged, answer == FakeChecker::Throws);
    }

    void newerVersionWaitsForTheUpdate()
    {
        Info().SetVariable(ivLASTVERSIONCHECK, VersionCheckText(kNow.addDays(-1)));
        FakeChecker checker;
        checker.answer = FakeChecker::Newer;
        ManualStepTimer timer;
        TSplashCheck check(checker, timer);
        QSignalSpy closed(&check, &TSplashCheck::closeRequested);
        timer.fire();
        QCOMPARE(check.UpdateCheckState, usCheckVersion);
        timer.fire();
        QCOMPARE(check.StatusText, SplashText::NewVersion);
        QCOMPARE(check.UpdateCheckState, usDownloadUpdate);
        QCOMPARE(checker.updates, 0);
        // The third tick starts the update exactly once and moves to waiting; later ticks neither
        // start it again nor count the screen down.
        timer.fire();
        QCOMPARE(check.UpdateCheckState, usWaitDownloadUpdate);
        QCOMPARE(checker.updates, 1);
        // However long the download takes, the screen stays, showing the same message.
        for (int i = 0; i < 50; ++i)
            timer.fire();
        QCOMPARE(check.StatusText, SplashText::NewVersion);
        QCOMPARE(checker.updates, 1);
        QCOMPARE(closed.count(), 0);
        // The update's completion, not the timer, closes the screen, stops the timer and returns
        // the state to idle.
        check.UpdateDone();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!timer.isActive());
        QCOMPARE(check.UpdateCheckState, usIdle);
    }

    void unknownStateReturnsToIdle()
    {
        Info().SetVariable(ivLASTVERSIONCHECK, QString());
        FakeChecker checker;
        ManualStepTimer timer;
        TSplashCheck check(checker, timer);
        // The cast forces a state value that the check does not handle; a single tick must bring
        // it back to idle.
        check.UpdateCheckState = tUpdateCheckState(42);
        timer.fire();
        QCOMPARE(check.UpdateCheckState, usIdle);
    }

    void twoDigitYearsReadInThisCentury()
    {
        // A short date format with a two-digit year must not make every start a due check.
        const QDate today(2026, 12, 13);
        // Built with the system locale's short date and long time formats, so the test covers
        // whatever short date format the machine uses, two-digit years included.
        const QLocale loc = QLocale::system();
        const QString text = loc.toString(today, QLocale::ShortFormat) + QLatin1Char(' ')
            + loc.toString(QTime(8, 0), QLocale::LongFormat);
        // today is passed as the reference date; a text read back in another century would fail
        // the date comparison below.
        const auto read = ReadVersionCheckText(text, today);
        QVERIFY2(read, qPrintable(text));
        QCOMPARE(read->date(), today);
        // Text that is not a date gives an empty result rather than a guessed date.
        QVERIFY(!ReadVersionCheckText(QStringLiteral("13th of never"), today));
    }
};

JT_TEST_MAIN(QCoreApplication, TestSplashCheck)
#include "tst_splashcheck.moc"
