// Program start: the database search with its questions, the offer of a new database, the
// single-instance guard, and errors escaping handlers ending in the central handler.
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "gui/app/jibapplication.h"
#include "core/app/singleinstance.h"
#include "tests/views/programfixture.h"

#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

class Thrower : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw EDatabaseError(QStringLiteral("disk image is malformed"));
        return QObject::event(e);
    }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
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
    void databaseSearch()
    {
        QFETCH(QString, where);
        QFETCH(QList<int>, answers);
        QFETCH(QString, question);
        QFETCH(QString, storedPath);
        QFETCH(bool, connected);

        ProgramFixture f;
        const QString app = WithSeparator(f.appDir.path());
        if (where == QLatin1String("stored"))
            f.makeStoredDatabase();
        else if (where == QLatin1String("data"))
            MakeDatabase(f.dataFolder());
        else
            MakeDatabase(app);
        f.prompts.answers = answers;
        f.start();

        auto expand = [&](QString s) { return s.replace(QLatin1String("DATA"), f.dataFolder()).replace(QLatin1String("APP"), app); };
        if (question.isEmpty()) {
            QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        } else {
            QVERIFY(!f.prompts.shown.isEmpty());
            const PromptRecord &p = f.prompts.shown.first();
            QCOMPARE(p.text, expand(question));
            QCOMPARE(p.kind, MsgKind::Confirmation);
            QCOMPARE(p.buttons, mbOK | mbCancel);
            QCOMPARE(p.defaultButton, int(mbCancel));
        }
        QCOMPARE(Info().Text(ivDATABASEPATH), expand(storedPath));
        QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
        QCOMPARE(f.dm()->Connected(), connected);
        QVERIFY(!f.w()->databaseSearchFailed());
        // A declined location leaves the data module on the stored one, which is missing.
        if (!connected)
            QVERIFY(f.prompts.texts().contains(QStringLiteral("Connection to DataBase Failed")));
        QVERIFY(f.w()->isVisible());
    }

    void nothingFoundOffersANewDatabase_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: made and used") << int(mbYes);
        QTest::newRow("no: the window opens without one") << int(mbNo);
    }
    void nothingFoundOffersANewDatabase()
    {
        QFETCH(int, answer);
        ProgramFixture f;
        f.prompts.answers = {mbOK, answer};
        f.start();

        const QString app = WithSeparator(f.appDir.path());
        const QStringList texts = f.prompts.texts();
        QVERIFY(texts.size() >= 2);
        QCOMPARE(texts[0], QStringLiteral("Database Filename doesn't exist :- ") + app + QStringLiteral("JibTrcrDB.mdb"));
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Error);
        QVERIFY(texts[1].contains(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")));
        QVERIFY(f.w()->isVisible());
        if (answer == mbYes) {
            QVERIFY(QFileInfo(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")).isFile());
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
            QVERIFY(f.dm()->Connected());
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
    void installedProgramOffersANewDatabaseFirst()
    {
        QFETCH(int, answer);
        ProgramFixture f;
        const QString installed = f.appDir.path() + QStringLiteral("/usr/lib/jibtracer");
        QVERIFY(QDir().mkpath(installed));
        setAppPathForTesting(installed);
        f.prompts.answers = {answer, mbOK};
        f.start();

        const QStringList texts = f.prompts.texts();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Confirmation);
        QVERIFY2(texts[0].contains(f.dataFolder() + QStringLiteral("JibTrcrDB.mdb")), qPrintable(texts[0]));
        // Nothing is ever written into the program's folder.
        QCOMPARE(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (answer == mbYes) {
            QCOMPARE(texts.size(), 1);
            QVERIFY(f.dm()->Connected());
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
        } else {
            QVERIFY(texts.size() >= 2);
            QCOMPARE(texts[1], QStringLiteral("Database Filename doesn't exist :- ") + WithSeparator(installed)
                                   + QStringLiteral("JibTrcrDB.mdb"));
            QCOMPARE(f.prompts.shown[1].kind, MsgKind::Error);
            QVERIFY(!f.dm()->Connected());
            QVERIFY(f.w()->databaseSearchFailed());
        }
    }

    void secondStartIsRefusedAndWakesTheFirst()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        ScriptedPrompter prompts;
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
        QTRY_COMPARE(woken.count(), 1);
    }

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
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QDir dir(runtime);
        QVERIFY(dir.exists());
        const QString lock = dir.filePath(QStringLiteral("%1-%2.lock").arg(QString::fromLatin1(kSingleInstanceName)).arg(getuid()));
        {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(deadPid) + "\njibtracer\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        SingleInstance guard(QString::fromLatin1(kSingleInstanceName));
        QVERIFY(AcquireSingleInstance(guard));
        QVERIFY(prompts.shown.isEmpty());
    }

    void errorsEscapingHandlersAreLoggedAndTheProgramGoesOn()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        Info().SetVariable(ivLOGFILE, true);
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
        QVERIFY(log.contains("Error Class: EDatabaseError\r\nError Message: disk image is malformed\r\n-->>\r\n"));
        QVERIFY(log.contains("Error Class: EConvertError\r\nError Message: 'maybe' is not a valid boolean\r\n-->>\r\n"));

        // With logging off the error vanishes.
        Info().SetVariable(ivLOGFILE, false);
        QFile::remove(ErrorLogFile());
        QCoreApplication::sendEvent(&thrower, &ev);
        QVERIFY(!QFile::exists(ErrorLogFile()));
    }
};

JT_TEST_MAIN(TJibApplication, TestStartup)
#include "tst_startup.moc"
