// A shared database whose password libpq does not find (no ~/.pgpass line): the program asks
// for it, keeps what was typed in memory for the run only and never writes it anywhere.
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/db/datamodule.h"
#include "core/db/serverpassword.h"
#include "gui/app/mainfrm.h"
#include "gui/app/settingspage.h"
#include "tests/common/pgtest.h"
#include "tests/views/programfixture.h"

#include <QDirIterator>
#include <QtTest>

namespace {

// The test server's password: the last field of its pgpass line.
QString serverPassword()
{
    QFile f(qEnvironmentVariable("JT_TEST_PG_DIR") + QStringLiteral("/pgpass"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed().section(QLatin1Char(':'), 4);
}

// Every file under root that holds needle.
QStringList filesHolding(const QString &root, const QByteArray &needle)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            out << f.fileName();
    }
    return out;
}

} // namespace

class TestServerPassword : public QObject {
    Q_OBJECT

private slots:
    void askedWhenTheServerRefuses_data()
    {
        QTest::addColumn<QStringList>("typed"); // "#" stands for the right password
        QTest::addColumn<bool>("connects");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message"); // of a refused connection


        QTest::newRow("right") << QStringList{QStringLiteral("#")} << true << 1 << QString();
        QTest::newRow("wrong, then right") << QStringList{QStringLiteral("wrong-1"), QStringLiteral("#")} << true << 2 << QString();
        QTest::newRow("empty, then right") << QStringList{QString(), QStringLiteral("#")} << true << 2 << QString();
        QTest::newRow("cancelled") << QStringList{} << false << 1 << QStringLiteral("asks for a password and none was found");
        QTest::newRow("wrong, then cancelled") << QStringList{QStringLiteral("wrong-1")} << false << 2 << QStringLiteral("did not accept the password");
        // Three refusals end the asking: the right answer queued after them is never taken.
        QTest::newRow("wrong three times")
            << QStringList{QStringLiteral("wrong-1"), QStringLiteral("wrong-2"), QStringLiteral("wrong-3"), QStringLiteral("#")}
            << false << 3 << QStringLiteral("did not accept the password");
    }

    void askedWhenTheServerRefuses()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, connects);
        QFETCH(int, questions);
        QFETCH(QString, message);

        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        const QString password = serverPassword();
        QVERIFY(password.size() >= 8);
        // The user has no password file: only the server can tell a password is needed.
        QVERIFY(QFile::remove(QDir::homePath() + QStringLiteral("/.pgpass")));
        for (QString &t : typed)
            if (t == QLatin1String("#"))
                t = password;
        f.prompts.typed = typed;
        f.prompts.shown.clear();

        TSettingsPage *s = w->SettingsSHT;
        s->PageEntered();
        QCOMPARE(s->UseServer(uri), connects);

        const QString account = ServerAccountText(uri);
        QVERIFY(account.startsWith(QLatin1String("jt_admin@127.0.0.1:")));
        int asked = 0;
        for (const PromptRecord &p : f.prompts.shown) {
            if (!p.text.contains(QLatin1String("Password for ")))
                continue;
            ++asked;
            QCOMPARE(p.caption, QStringLiteral("qvJibTraceUSB"));
            QVERIFY2(p.text.contains(account), qPrintable(p.text));
            // A second question says why it comes again.
            QCOMPARE(p.text.contains(QLatin1String("refused")), asked > 1);
        }
        QCOMPARE(asked, questions);
        QVERIFY2(f.prompts.typed.size() == typed.size() - qMin<qsizetype>(questions, typed.size()),
                 "an answer queued after the last question was taken");
        const QString told = f.prompts.texts().join(QLatin1Char('\n'));

        if (connects) {
            QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Postgres);
            QVERIFY2(!told.contains(QLatin1String("~/.pgpass")), qPrintable(told));
            // Other connections of the run (reports, the event counter) and a reconnect after
            // the server dropped this one reach it without asking again.
            f.prompts.shown.clear();
            DbEngine other;
            other.OpenFile(uri);
            QCOMPARE(other.Scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 0);
            const int pid = f.dm()->Engine().Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            QVERIFY(other.Scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
            try {
                f.dm()->Engine().Scalar(QStringLiteral("SELECT 1"));
            } catch (const EDatabaseError &) {
                // the statement that finds the connection gone fails; the next one reconnects
            }
            QCOMPARE(f.dm()->Engine().Scalar(QStringLiteral("SELECT 1")).toInt(), 1);
            QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('\n'))));

            // Only the address is kept: the next start asks again.
            Info().SetVariable(ivDATABASENAME, uri);
            f.program.reset();
            f.prompts.typed = QStringList{password};
            f.start();
            QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Postgres);
            QVERIFY(f.prompts.typed.isEmpty());
        } else {
            // The message of a connection refused for its password (naming ~/.pgpass), and the
            // file in use stays open.
            QVERIFY2(told.contains(message) && told.contains(QLatin1String("~/.pgpass")), qPrintable(told));
            QCOMPARE(f.dm()->Engine().Backend(), DbBackend::Sqlite);
            QVERIFY(f.dm()->Connected());
            QVERIFY(!s->cellText(ivDATABASENAME + 1).startsWith(QLatin1String("postgres")));
        }
        f.program.reset(); // settings and logs written out
        QVERIFY2(!told.contains(password) && !f.prompts.texts().join(QLatin1Char('\n')).contains(password),
                 "a message shows the password");
        const QStringList holding = filesHolding(f.home.path(), password.toUtf8());
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1String(", "))));
    }
};

JT_TEST_MAIN(QApplication, TestServerPassword)
#include "tst_serverpassword.moc"
