// A database address with a password in it is refused by every way it can be set, with the
// same message, and never stored, printed or logged.
#include "core/app/addresspassword.h"
#include "core/startup/databasesearch.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "gui/app/settingspage.h"
#include "tests/common/clirunner.h"
#include "tests/testhome.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

const QString kSecret = QStringLiteral("Pw9secretX");

// Every file below the test home that holds the secret (settings, error log, ...).
QStringList filesHoldingSecret()
{
    QStringList out;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(kSecret.toUtf8()))
            out << f.fileName();
    }
    return out;
}

void addressRows()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("user and password") << QStringLiteral("postgresql://cranes:%1@db.example:5432/cranes").arg(kSecret);
    QTest::newRow("postgres scheme") << QStringLiteral("postgres://cranes:%1@db.example/cranes").arg(kSecret);
    QTest::newRow("password parameter") << QStringLiteral("postgresql://cranes@db.example/cranes?sslmode=require&password=%1").arg(kSecret);
    QTest::newRow("unparsable rest") << QStringLiteral("postgresql://cranes:%1@db example:x/cranes").arg(kSecret);
}

} // namespace

class TestAddressPassword : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh settings file and error log for every case, "Log Errors" on.
        QFile::remove(QDir::homePath() + QStringLiteral("/.config/software/Voltaran/JibTracerUSB.reg"));
        QDir(QDir::homePath() + QStringLiteral("/Documents/JibTracer")).removeRecursively();
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        Info().SetVariable(ivLOGFILE, true);
    }

    void recognised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file name") << "JibTrcrDB.mdb" << false << "JibTrcrDB.mdb";
        QTest::newRow("folder with colon and at") << "/srv/a:b@c/" << false << "/srv/a:b@c/";
        QTest::newRow("user only") << "postgresql://cranes@host/db" << false << "postgresql://cranes@host/db";
        QTest::newRow("port only") << "postgresql://host:5432/db" << false << "postgresql://host:5432/db";
        QTest::newRow("user and password") << "postgresql://u:pw@host:5432/db" << true << "postgresql://u:******@host:5432/db";
        QTest::newRow("empty password") << "postgresql://u:@host/db" << false << "postgresql://u:@host/db";
        QTest::newRow("parameter") << "postgresql://u@host/db?password=pw&sslmode=require" << true
                                   << "postgresql://u@host/db?password=******&sslmode=require";
        QTest::newRow("parameter in capitals") << "postgresql://u@host/db?PASSWORD=pw" << true
                                               << "postgresql://u@host/db?PASSWORD=******";
    }
    void recognised()
    {
        QFETCH(QString, text);
        QTEST(AddressHasPassword(text), "hasPassword");
        QTEST(AddressWithoutPassword(text), "shown");
        QVERIFY(!AddressHasPassword(AddressWithoutPassword(text, {})));
    }

    void cliSettingsSet_data() { addressRows(); }
    void cliSettingsSet()
    {
        QFETCH(QString, address);
        for (const QString &name : {QStringLiteral("DataBase Name"), QStringLiteral("DataBase Path")}) {
            const CliResult r = runCli({"settings", "set", name, address});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(AddressPasswordRefusal()), qPrintable(r.err));
            QVERIFY(!r.err.contains(kSecret));
        }
        const CliResult list = runCli({"settings"});
        QCOMPARE(list.exitCode, 0);
        QVERIFY(list.out.contains(QStringLiteral("DataBase Name: JibTrcrDB.mdb")));
        QVERIFY(!list.out.contains(kSecret));
        QCOMPARE(filesHoldingSecret(), QStringList());
    }

    void cliDbOption_data() { addressRows(); }
    void cliDbOption()
    {
        QFETCH(QString, address);
        const CliResult r = runCli({"downloads", "--db", address});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(AddressPasswordRefusal()), qPrintable(r.err));
        QVERIFY(!r.err.contains(kSecret));
        QCOMPARE(filesHoldingSecret(), QStringList());
    }

    // A settings file edited by hand: the start-up search refuses the password and takes it
    // out of the file; the command-line tool shows it masked and does not connect.
    void handEditedSettings_data() { addressRows(); }
    void handEditedSettings()
    {
        QFETCH(QString, address);
        Info().SetVariable(ivDATABASENAME, QStringLiteral("postgresql://placeholder@db.example/cranes"));
        const QString file = QDir::homePath() + QStringLiteral("/.config/software/Voltaran/JibTracerUSB.reg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        QVERIFY(text.contains("postgresql://placeholder@db.example/cranes"));
        // Escape what the file format escapes, as an editor would type it.
        text.replace("postgresql://placeholder@db.example/cranes", address.toUtf8().replace("\\", "\\\\").replace("\"", "\\\""));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), text.size());
        f.close();
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;

        const CliResult list = runCli({"settings"});
        QCOMPARE(list.exitCode, 0);
        QVERIFY2(!list.out.contains(kSecret), qPrintable(list.out));
        QVERIFY(!runCli({"settings", "get", "DataBase Name"}).out.contains(kSecret));
        const CliResult use = runCli({"downloads"});
        QCOMPARE(use.exitCode, 1);
        QVERIFY2(use.err.contains(AddressPasswordRefusal()), qPrintable(use.err));
        QVERIFY(!use.err.contains(kSecret));

        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        QVERIFY(DatabaseSearch(QDir::homePath() + QLatin1Char('/')));
        QCOMPARE(prompts.texts(), QStringList{AddressPasswordRefusal()});
        const QString kept = Info().Text(ivDATABASENAME);
        QVERIFY2(!AddressHasPassword(kept) && kept.startsWith(QLatin1String("postgres")), qPrintable(kept));
        QCOMPARE(filesHoldingSecret(), QStringList());
    }

    void settingsPage_data() { addressRows(); }
    void settingsPage()
    {
        QFETCH(QString, address);
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        TSettingsPage page;
        QVERIFY(!page.UseServer(address));
        QCOMPARE(prompts.texts(), QStringList{AddressPasswordRefusal()});
        // Nothing reached the store, and saving the page stores nothing of it either.
        QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, Info().SetVariable(ivDATABASENAME, address));
        QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
        QCOMPARE(filesHoldingSecret(), QStringList());
    }
};

JT_TEST_MAIN(QApplication, TestAddressPassword)
#include "tst_addresspassword.moc"
