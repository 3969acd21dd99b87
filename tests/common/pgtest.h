#pragma once
// The throw-away PostgreSQL server of a test run (scripts/pg-test-server, started by the ctest
// fixture "pg_server" into JT_TEST_PG_DIR) and a fresh, empty database on it for one test.
//
// In a test function:
//     QString uri;
//     JT_PG_FRESH_DATABASE(uri);   // skips when no server binaries are installed, fails when
//                                  // they are but the server does not answer
// The password reaches the program the way a user's does: the helper writes the server's pgpass
// line into the test's private home (~/.pgpass, 0600), never into a URI or a setting.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>
#include <QtTest>

class PgTestServer {
public:
    enum class State { Ready, Absent, Down };

    // Whether the run's server is there; `why` says what is wrong when it is not.
    static State state(QString *why)
    {
        const QString dir = qEnvironmentVariable("JT_TEST_PG_DIR");
        if (dir.isEmpty()) {
            *why = QStringLiteral("JT_TEST_PG_DIR is not set: run this test through ctest, whose fixture "
                                  "pg_server starts the test server (scripts/pg-test-server)");
            return State::Down;
        }
        QFile absent(dir + QStringLiteral("/unavailable"));
        if (absent.open(QIODevice::ReadOnly)) {
            *why = QString::fromUtf8(absent.readAll()).trimmed();
            return State::Absent;
        }
        if (adminUri().isEmpty()) {
            *why = QStringLiteral("the PostgreSQL test server is not running (no %1/uri): its start failed, "
                                  "see the test pg_server_start")
                       .arg(dir);
            return State::Down;
        }
        return State::Ready;
    }

    // postgresql://jt_admin@127.0.0.1:PORT/postgres, or empty when no server was started.
    static QString adminUri()
    {
        QFile f(qEnvironmentVariable("JT_TEST_PG_DIR") + QStringLiteral("/uri"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // Puts the server's pgpass line into $HOME/.pgpass (mode 0600), as a user would.
    static bool installPgpass(QString *why)
    {
        QFile src(qEnvironmentVariable("JT_TEST_PG_DIR") + QStringLiteral("/pgpass"));
        if (!src.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1").arg(src.fileName());
            return false;
        }
        const QByteArray line = src.readAll();
        QFile dst(QDir::homePath() + QStringLiteral("/.pgpass"));
        if (dst.open(QIODevice::ReadOnly) && dst.readAll() == line)
            return true;
        dst.close();
        if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate) || dst.write(line) != line.size()) {
            *why = QStringLiteral("cannot write %1").arg(dst.fileName());
            return false;
        }
        dst.close();
        // libpq ignores a password file that others can read
        dst.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }

    // Opens a QPSQL connection named `name` to the database of `uri` (no password: libpq finds it
    // in ~/.pgpass). The caller removes the connection.
    static QSqlDatabase connect(const QString &uri, const QString &name, QString *why)
    {
        const QUrl url(uri);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open())
            *why = QStringLiteral("cannot connect to %1: %2").arg(uri, db.lastError().text());
        return db;
    }

    // A new empty database for one test; returns its URI, or empty with `why` set.
    static QString freshDatabase(QString *why)
    {
        if (!installPgpass(why))
            return {};
        const QString admin = adminUri();
        const QString name = QStringLiteral("jt_t_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QString connection = QStringLiteral("pgtest_admin_%1").arg(name);
        QString result;
        {
            QSqlDatabase db = connect(admin, connection, why);
            if (db.isOpen()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) {
                    QUrl url(admin);
                    url.setPath(QLatin1Char('/') + name);
                    result = url.toString();
                } else {
                    *why = QStringLiteral("CREATE DATABASE failed: %1").arg(q.lastError().text());
                }
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return result;
    }
};

// Sets `uriVar` (a QString) to a fresh database's URI, or skips/fails the test function.
#define JT_PG_FRESH_DATABASE(uriVar)                                              \
    do {                                                                          \
        QString jtPgWhy_;                                                         \
        switch (PgTestServer::state(&jtPgWhy_)) {                                 \
        case PgTestServer::State::Absent:                                         \
            QSKIP(qPrintable(jtPgWhy_));                                          \
        case PgTestServer::State::Down:                                           \
            QFAIL(qPrintable(jtPgWhy_));                                          \
        case PgTestServer::State::Ready:                                          \
            break;                                                                \
        }                                                                         \
        uriVar = PgTestServer::freshDatabase(&jtPgWhy_);                          \
        if (uriVar.isEmpty())                                                     \
            QFAIL(qPrintable(jtPgWhy_));                                          \
    } while (false)
