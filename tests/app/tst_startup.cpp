// Program start: the database search with its questions, the offer of a new database, the
// single-instance guard, and errors escaping handlers ending in the central handler.
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "gui/app/jibapplication.h"
#include "gui/app/qtprompter.h"
#include "core/app/singleinstance.h"
#include "gui/app/settingspage.h"
#include "tests/db/dbfixture.h"
#include "tests/views/programfixture.h"

#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Throws EDatabaseError from inside event dispatch, so an error escaping a handler can be produced
// without any widget.
class Thrower : public QObject {
public:
    // Only QEvent::User throws; every other event goes to QObject::event, so the object otherwise
    // behaves like a plain QObject.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw EDatabaseError(QStringLiteral("disk image is malformed"));
        return QObject::event(e);
    }
};

// Gives an empty array when the file cannot be opened, so a missing log compares as empty content
// instead of failing the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Each row places one database, scripts the answers, and states the expected first question,
    // stored path and connection; DATA and APP are replaced by the real folders in the test, so
    // "DATA" becomes the data folder path.
    void databaseSearch_data()
    {
        QTest::addColumn<QString>("where");  // stored, data, program, nowhere
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("question"); // empty: none asked; DATA / APP stand for the folders
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<bool>("connected");

        const QString name = QStringLiteral("JibTrcrDB.mdb");
        QTest::newRow("stored location: no question") << "stored" << QList<int>{} << QString() << "DATA" << true;
        QTest::newRow("data folder, OK stores it") << "data" << QList<int>{mbOK}
                                                   << "Database Found in :- DATA" + name + " Update Registry?" << "DATA" << true;
        QTest::newRow("data folder, Cancel stores nothing") << "data" << QList<int>{mbCancel}
                                                            << "Database Found in :- DATA" + name + " Update Registry?" << "" << false;
        QTest::newRow("program folder, OK stores it") << "program" << QList<int>{mbOK}
                                                      << "Database Found in :- APP" + name + " Update Registry?" << "APP" << true;
        QTest::newRow("program folder, Cancel stores nothing") << "program" << QList<int>{mbCancel}
                                                               << "Database Found in :- APP" + name + " Update Registry?" << "" << false;
    }
    // Checks the question text, its kind and buttons, then what was stored in the settings and
    // whether the data module connected.
    void databaseSearch()
    {
        QFETCH(QString, where);
        QFETCH(QList<int>, answers);
        QFETCH(QString, question);
        QFETCH(QString, storedPath);
        QFETCH(bool, connected);

        ProgramFixture f;
        // With the separator added, "APP" + name forms a full path, e.g. "/tmp/x/" gives
        // "/tmp/x/JibTrcrDB.mdb".
        const QString app = WithSeparator(f.appDir.path());
        // Every value other than "stored" and "data" puts the file in the program folder.
        if (where == QLatin1String("stored"))
            f.makeStoredDatabase();
        else if (where == QLatin1String("data"))
            MakeDatabase(f.dataFolder());
        else
            MakeDatabase(app);
        f.prompts.answers = answers;
        f.start();

        // The text is taken by value, so each expansion leaves the row's own string unchanged; an
        // empty path stays empty.
        auto expand = [&](QString s) { return s.replace(QLatin1String("DATA"), f.dataFolder()).replace(QLatin1String("APP"), app); };
        // An empty expected question means no prompt of any kind may be shown.
        if (question.isEmpty()) {
            QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        } else {
            QVERIFY(!f.prompts.shown.isEmpty());
            // Only the first prompt is the location question; a declined row shows a failure
            // message after it.
            const PromptRecord &p = f.prompts.shown.first();
            QCOMPARE(p.text, expand(question));
            QCOMPARE(p.kind, MsgKind::Confirmation);
            QCOMPARE(p.buttons, mbOK | mbCancel);
            // Cancel as the default means Enter declines storing the location.
            QCOMPARE(p.defaultButton, int(mbCancel));
        }
        // Cancel rows expect "" here: nothing is written to the settings.
        QCOMPARE(Info().Text(ivDATABASEPATH), expand(storedPath));
        QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
        QCOMPARE(f.dm()->Connected(), connected);
        // A declined location does not count as a failed search; the failure shows only as the
        // connection message.
        QVERIFY(!f.w()->databaseSearchFailed());
        // A declined location leaves the data module on the stored one, which is missing.
        if (!connected)
            QVERIFY(f.prompts.texts().contains(QStringLiteral("Connection to DataBase Failed")));
        QVERIFY(f.w()->isVisible());
    }

    // The mbNone row scripts no answer for the offer, so it takes the prompt's default button.
    void nothingFoundOffersANewDatabase_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: made and used") << int(mbYes);
        QTest::newRow("no: the window opens without one") << int(mbNo);
        QTest::newRow("Enter takes the default, no") << int(mbNone);
    }
    // With no database anywhere, the first prompt is an error naming the missing file in the
    // program folder, answered OK; the second offers a new database in the data folder.
    void nothingFoundOffersANewDatabase()
    {
        QFETCH(int, answer);
        ProgramFixture f;
        f.prompts.answers = {mbOK};
        // The first answer always acknowledges the error; only the offer's answer varies.
        if (answer != mbNone)
            f.prompts.answers << answer;
        f.start();

        const QString app = WithSeparator(f.appDir.path());
        const QStringList texts = f.prompts.texts();
        QVERIFY(texts.size() >= 2);
        QCOMPARE(texts[0], QStringLiteral("Database Filename doesn't exist :- ") + app + QStringLiteral("JibTrcrDB.mdb"));
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Error);
        QVERIFY(texts[1].contains(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")));
        // No as the default means Enter declines making a database.
        QCOMPARE(f.prompts.shown[1].defaultButton, int(mbNo));
        QVERIFY(f.w()->isVisible());
        if (answer == mbYes) {
            QVERIFY(QFileInfo(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")).isFile());
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
            QVERIFY(f.dm()->Connected());
            // Exactly two prompts on Yes: no failure message follows.
            QCOMPARE(texts.size(), 2);
            QVERIFY(!f.w()->databaseSearchFailed());
        } else {
            QVERIFY(!QFileInfo::exists(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")));
            QCOMPARE(Info().Text(ivDATABASEPATH), QString());
            QVERIFY(!f.dm()->Connected());
            QVERIFY(f.w()->databaseSearchFailed());
            QCOMPARE(texts.last(), QStringLiteral("Connection to DataBase Failed"));
            QCOMPARE(f.prompts.shown.last().kind, MsgKind::Warning);
            // No "Version Check" stamp after a failed search.
            QCOMPARE(Info().Text(ivLASTVERSIONCHECK), QString());
        }
    }

    // An installed program's folder (PREFIX/lib/jibtracer) holds no database: its first start
    // offers a new one straight away and names the missing file only when the offer is declined.
    void installedProgramOffersANewDatabaseFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: made and used, nothing else asked") << int(mbYes);
        QTest::newRow("no: then the missing file is named") << int(mbNo);
    }
    // A folder named like an install path stands in as the program folder; answers are the offer
    // first, then OK for the error that follows only when it is declined.
    void installedProgramOffersANewDatabaseFirst()
    {
        QFETCH(int, answer);
        ProgramFixture f;
        const QString installed = f.appDir.path() + QStringLiteral("/usr/lib/jibtracer");
        QVERIFY(QDir().mkpath(installed));
        setAppPathForTesting(installed);
        // On Yes the second answer is never used.
        f.prompts.answers = {answer, mbOK};
        f.start();

        const QStringList texts = f.prompts.texts();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Confirmation);
        QVERIFY2(texts[0].contains(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")), qPrintable(texts[0]));
        // Nothing is ever written into the program's folder.
        QCOMPARE(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (answer == mbYes) {
            // Yes leaves exactly one prompt: the missing-file error is never shown.
            QCOMPARE(texts.size(), 1);
            QVERIFY(f.dm()->Connected());
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
        } else {
            QVERIFY(texts.size() >= 2);
            // When declined, the error names the file in the installed folder, with a separator
            // added.
            QCOMPARE(texts[1], QStringLiteral("Database Filename doesn't exist :- ") + WithSeparator(installed)
                                   + QStringLiteral("JibTrcrDB.mdb"));
            QCOMPARE(f.prompts.shown[1].kind, MsgKind::Error);
            QVERIFY(!f.dm()->Connected());
            QVERIFY(f.w()->databaseSearchFailed());
        }
    }

    // A database file missing a table (or with a download table the program cannot use) still
    // starts: the table check repairs it before anything reads the tables, and an import then
    // works on the repaired file.
    void startRepairsMissingTables_data()
    {
        // sql builds the damaged file; created lists the notices expected at start, in that order.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("created");

        // The trailing semicolon lets several statements join into one script.
        auto make = [](const QString &t) { return CreateTableSql(t) + QLatin1Char(';'); };
        QTest::newRow("no EventTable") << make(kDownloadReqTable) + make(kEquipmentTable)
                                       << QStringList{"Created table :-  EventTable"};
        QTest::newRow("no EquipmentTable") << make(kDownloadReqTable) + make(kEventTable)
                                           << QStringList{"Created table :-  EquipmentTable"};
        QTest::newRow("no DownloadReqTable") << make(kEquipmentTable) + make(kEventTable)
                                             << QStringList{"Created table :-  DownloadReqTable"};
        // The table exists but lacks the DownLoad column; the expected notice shows it is made
        // again.
        QTest::newRow("DownloadReqTable without DownLoad")
            << QStringLiteral("CREATE TABLE DownloadReqTable (CraneID TEXT, DateTime TEXT);") + make(kEquipmentTable) + make(kEventTable)
            << QStringList{"Created table :-  DownloadReqTable"};
        // With none of the required tables, all three are created, DownloadReqTable first.
        QTest::newRow("only an unrelated table")
            << QStringLiteral("CREATE TABLE Other (a);")
            << QStringList{"Created table :-  DownloadReqTable", "Created table :-  EquipmentTable", "Created table :-  EventTable"};
    }
    void startRepairsMissingTables()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, created);

        ProgramFixture f;
        QDir().mkpath(f.dataFolder());
        // Storing the data folder as the database path makes the start find the file there, as the
        // stored row of the search test does, without a question.
        Info().SetVariable(ivDATABASEPATH, f.dataFolder());
        rawSql(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb"), sql);
        f.start();

        QVERIFY(f.w()->isVisible());
        QVERIFY(f.dm()->Connected());
        // The whole prompt list is compared, so any other message fails the row.
        QCOMPARE(f.prompts.texts(), created);
        // Creation notices are plain messages, not warnings or errors.
        for (const PromptRecord &p : f.prompts.shown)
            QCOMPARE(p.kind, MsgKind::Plain);
        for (const QString &t : RequiredTables())
            QVERIFY2(f.dm()->Engine().TableNames().contains(t), qPrintable(t));
        QCOMPARE(f.w()->statusPanelText(0), QString());
        QCOMPARE(f.countText(), QStringLiteral("0"));

        // The repaired file takes an import: one download record with its events.
        {
            // The writer lives in this block, so it is destroyed after commit and before the
            // sources are reloaded.
            auto writer = f.dm()->BeginDownload(QStringLiteral("1234"));
            CraneEventRow row;
            row.EventString = QStringLiteral("Overload");
            row.DateTime = QDateTime(QDate(2016, 3, 1), QTime(10, 0));
            QVERIFY(writer->append(row));
            writer->commit();
        }
        // Reloading makes the counts below read the committed rows.
        f.w()->ReloadDataSources();
        QCOMPARE(f.dm()->Downloads().size(), 1);
        QCOMPARE(f.dm()->EventCount(), 1);
    }

    // A damaged settings file: said once, with the file and the line; the program runs on
    // defaults (it finds the database in the program data folder) and leaves the file alone
    // until the user saves the settings, which keeps the damaged file beside the new one.
    void damagedSettingsAreReportedOnceAndKeptUntilSaved()
    {
        ProgramFixture f;
        MakeDatabase(f.dataFolder());
        const QByteArray damaged = "\"DataBase Path\"=\"/srv/cranes/\"\n\"Log Errors\"=dword:zz\n";
        QDir().mkpath(QFileInfo(f.home.configFile()).absolutePath());
        {
            QFile cfg(f.home.configFile());
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write(damaged);
        }
        // The first OK answers the damage report, the second stores the location found in the data
        // folder.
        f.prompts.answers = {mbOK, mbOK}; // the report, then "Update Registry?"
        TMainFrm *w = f.start();

        const QStringList texts = f.prompts.texts();
        QVERIFY(texts.size() >= 2);
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Warning);
        QVERIFY2(texts[0].contains(f.home.configFile()) && texts[0].contains(QLatin1String("line 2")), qPrintable(texts[0]));
        QVERIFY(texts[1].startsWith(QLatin1String("Database Found in :- ") + f.dataFolder()));
        // Only one prompt mentions the damage.
        QCOMPARE(texts.filter(QStringLiteral("damaged")).size(), 1);
        QVERIFY(!texts.contains(QStringLiteral("Connection to DataBase Failed")));
        QVERIFY(f.dm()->Connected());
        QVERIFY(w->isVisible());
        // Starting must leave the damaged file byte for byte as it was.
        QCOMPARE(readFile(f.home.configFile()), damaged);

        // "&Save" on the Settings page writes a sound file and keeps the damaged one.
        w->SettingsOptions1->trigger();
        // Saving needs a login on the Settings page first.
        w->SettingsSHT->PasswordEDT->setText(QStringLiteral("bravo7"));
        w->SettingsSHT->LoginBTN->click();
        w->SettingsSHT->SaveBTN->click();
        // The damaged content survives under the same name with ".damaged" appended.
        QCOMPARE(readFile(f.home.configFile() + QStringLiteral(".damaged")), damaged);
        // Settings start over at the standard key path, so the checks below read what Save wrote
        // rather than what was held in memory.
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
        // The rewritten file reports no damage.
        QVERIFY(Info().Damage().isEmpty());
        QCOMPARE(texts.filter(QStringLiteral("damaged")).size(), 1);
    }

    // Message boxes carry the application's title unless a caption of their own is given.
    void messageBoxCaptions()
    {
        // A real QtPrompter shows real message boxes; the timer below answers them.
        QtPrompter prompts;
        QStringList titles;
        QTimer answer;
        answer.setInterval(10);
        // Every 10 ms each visible message box has its title recorded and its default button
        // clicked, so every modal call returns.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    titles << box->windowTitle();
                    box->defaultButton()->click();
                }
            }
        });
        answer.start();
        prompts.information(QStringLiteral("12 Event Records Deleted!"));
        // The default button is clicked, so the call returns No.
        QCOMPARE(prompts.show(MsgKind::Confirmation, QStringLiteral("Read it again?"), mbYes | mbNo, mbNo), int(mbNo));
        prompts.show(MsgKind::Warning, QStringLiteral("Program already running"), mbOK, mbOK, QStringLiteral("Jib Data Tracer"));
        // The first two boxes gave no caption and carry the application's title; the third keeps
        // its own.
        QCOMPARE(titles, (QStringList{"qvJibTraceUSB", "qvJibTraceUSB", "Jib Data Tracer"}));
    }

    // The first guard takes the name silently; a second with the same name is refused with a
    // warning and asks the first to come forward.
    void secondStartIsRefusedAndWakesTheFirst()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        ScriptedPrompter prompts;
        // The scripted prompter records every message while the scope lives.
        PrompterScope scope(&prompts);
        SingleInstance first(QString::fromLatin1(kSingleInstanceName));
        QVERIFY(AcquireSingleInstance(first));
        QVERIFY(prompts.shown.isEmpty());
        QSignalSpy woken(&first, &SingleInstance::activationRequested);

        SingleInstance second(QString::fromLatin1(kSingleInstanceName));
        QVERIFY(!AcquireSingleInstance(second));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].text, QStringLiteral("Program already running"));
        QCOMPARE(prompts.shown[0].caption, QStringLiteral("Jib Data Tracer"));
        QCOMPARE(prompts.shown[0].kind, MsgKind::Warning);
        QCOMPARE(prompts.shown[0].buttons, int(mbOK));
        // QTRY_COMPARE keeps the event loop running until the count is reached, since the request
        // need not arrive at once.
        QTRY_COMPARE(woken.count(), 1);
    }

    // A lock file left by an ended process must not refuse the start.
    void lockOfACrashedCopyDoesNotBlock()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        // A lock file naming a process that has ended, as a crash leaves it.
        QProcess gone;
        gone.start(QStringLiteral("/bin/true"));
        QVERIFY(gone.waitForFinished());
        // processId() gives 0 once no process runs, in which case a large number is used instead.
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QDir dir(runtime);
        QVERIFY(dir.exists());
        // The lock lives in the runtime folder as "<name>-<uid>.lock".
        const QString lock = dir.filePath(QStringLiteral("%1-%2.lock").arg(QString::fromLatin1(kSingleInstanceName)).arg(getuid()));
        {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Process id, a program name and this machine's host name, so the owner looks local
            // and its process has gone.
            f.write(QByteArray::number(deadPid) + "\njibtracer\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        SingleInstance guard(QString::fromLatin1(kSingleInstanceName));
        // Acquired with no message shown.
        QVERIFY(AcquireSingleInstance(guard));
        QVERIFY(prompts.shown.isEmpty());
    }

    // Exceptions thrown from an event handler and from a slot behind a real click are both written
    // to the error log, and the program keeps running.
    void errorsEscapingHandlersAreLoggedAndTheProgramGoesOn()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        // Logging must be on for anything to be written.
        Info().SetVariable(ivLOGFILE, true);
        // Creates the program data folder before any error is thrown.
        QDir().mkpath(ProgramDataFolder());

        Thrower thrower;
        QEvent ev(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &ev); // must not end the test program

        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [] { throw EConvertError(QStringLiteral("'maybe' is not a valid boolean")); });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton); // a real click: it travels as an event

        const QByteArray log = readFile(ErrorLogFile());
        // Each entry holds the class, the message and a "-->>" line, each ended by CRLF.
        QVERIFY(log.contains("Error Class: EDatabaseError\r\nError Message: disk image is malformed\r\n-->>\r\n"));
        QVERIFY(log.contains("Error Class: EConvertError\r\nError Message: 'maybe' is not a valid boolean\r\n-->>\r\n"));

        // With logging off the error vanishes.
        Info().SetVariable(ivLOGFILE, false);
        // The old log is removed first, so any new file could only come from the error thrown
        // below.
        QFile::remove(ErrorLogFile());
        QCoreApplication::sendEvent(&thrower, &ev);
        QVERIFY(!QFile::exists(ErrorLogFile()));
    }
};

// Runs under TJibApplication rather than plain QApplication; the error-log test relies on how it
// dispatches events.
JT_TEST_MAIN(TJibApplication, TestStartup)
#include "tst_startup.moc"
