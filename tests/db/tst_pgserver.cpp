// The run's PostgreSQL test server as the other server tests rely on it: a fresh database per test,
// reached through Qt's QPSQL driver with the password only in ~/.pgpass, and a server that
// refuses whoever does not have it.
#include "tests/common/pgtest.h"
#include "tests/testhome.h"

#include <QSqlQuery>

class TestPgServer : public QObject {
    Q_OBJECT

private slots:
    void freshDatabaseIsEmptyAndOwn()
    {
        QString first, second;
        JT_PG_FRESH_DATABASE(first);
        JT_PG_FRESH_DATABASE(second);
        QVERIFY(first != second);
        QVERIFY2(!first.contains(QLatin1Char(':') + QStringLiteral("@")), "no password in the URI");
        QVERIFY(QFileInfo(QDir::homePath() + QStringLiteral("/.pgpass")).permissions()
                == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));

        QString why;
        {
            QSqlDatabase a = PgTestServer::connect(first, QStringLiteral("a"), &why);
            QVERIFY2(a.isOpen(), qPrintable(why));
            QSqlQuery q(a);
            QVERIFY(q.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema = 'public'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("create table Probe (n integer)")));
            QVERIFY(q.exec(QStringLiteral("insert into Probe values (7)")));

            // what one test makes, the next one's database does not see
            QSqlDatabase b = PgTestServer::connect(second, QStringLiteral("b"), &why);
            QVERIFY2(b.isOpen(), qPrintable(why));
            QSqlQuery qb(b);
            QVERIFY(!qb.exec(QStringLiteral("select n from Probe")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("a"));
        QSqlDatabase::removeDatabase(QStringLiteral("b"));
    }

    void passwordIsRequired_data()
    {
        QTest::addColumn<QByteArray>("pgpass");
        QTest::newRow("no password file") << QByteArray();
        QTest::newRow("wrong password") << QByteArray("*:*:*:jt_admin:not-the-password\n");
    }
    void passwordIsRequired()
    {
        QFETCH(QByteArray, pgpass);
        QString uri;
        JT_PG_FRESH_DATABASE(uri);

        const QString file = QDir::homePath() + QStringLiteral("/.pgpass");
        QFile::remove(file);
        if (!pgpass.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pgpass);
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        QString why;
        {
            QSqlDatabase db = PgTestServer::connect(uri, QStringLiteral("nopass"), &why);
            QVERIFY(!db.isOpen());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("nopass"));
        QVERIFY2(why.contains(QStringLiteral("password")), qPrintable(why));
        QFile::remove(file); // the next test's helper writes it again
    }
};

JT_TEST_MAIN(QCoreApplication, TestPgServer)
#include "tst_pgserver.moc"
