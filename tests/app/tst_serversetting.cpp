// A shared database on a server as the desktop program sees it: chosen on the Settings page,
// named on the page, and connected to at the next start.
#include "gui/app/mainfrm.h"
#include "gui/app/settingspage.h"
#include "tests/common/pgtest.h"
#include "tests/views/programfixture.h"

#include <QLabel>
#include <QtTest>

class TestServerSetting : public QObject {
    Q_OBJECT

private slots:
    void chooseServerThenRestart()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QString uri;
        JT_PG_FRESH_DATABASE(uri); // after the fixture: its home gets the password file
        TSettingsPage *s = w->SettingsSHT;
        s->PageEntered();
        QVERIFY2(s->DatabaseKindLBL->text().startsWith(QLatin1String("Database in use: SQLite file ")),
                 qPrintable(s->DatabaseKindLBL->text()));

        // Refused: no server address, and one with a password in it; the file stays in use.
        QUrl withPassword(uri);
        withPassword.setPassword(QStringLiteral("s3cret"));
        QVERIFY(!s->UseServer(QStringLiteral("/data/JibTrcrDB.mdb")));
        QVERIFY(!s->UseServer(withPassword.toString()));
        const QString told = f.prompts.texts().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QLatin1String("must not contain a password")) && !told.contains(QLatin1String("s3cret")),
                 qPrintable(told));
        QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Sqlite);
        QVERIFY(f.dm()->Connected());

        QVERIFY(s->UseServer(uri));
        QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Postgres);
        QCOMPARE(s->cellText(ivDATABASENAME + 1), uri);
        QVERIFY2(s->DatabaseKindLBL->text().startsWith(QLatin1String("Database in use: PostgreSQL server 127.0.0.1:")),
                 qPrintable(s->DatabaseKindLBL->text()));

        // With the address in the settings, the next start connects to the server.
        Info().SetVariable(ivDATABASENAME, uri);
        f.prompts.shown.clear();
        f.program.reset();
        f.start();
        QVERIFY(f.dm()->Connected());
        QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Postgres);
        QVERIFY2(f.prompts.texts().isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('\n'))));
        f.w()->SettingsSHT->PageEntered();
        QVERIFY(f.w()->SettingsSHT->DatabaseKindLBL->text().contains(QLatin1String("PostgreSQL server")));
    }
};

JT_TEST_MAIN(QApplication, TestServerSetting)
#include "tst_serversetting.moc"
