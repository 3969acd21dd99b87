// The engine's PostgreSQL side: the connection through libpq's handle, transaction control
// and bulk COPY, lost connections and refused permissions. The one file of the program that
// calls libpq.
#include "core/db/engine.h"
#include "core/db/serverpassword.h"

#include "core/app/errors.h"

#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

namespace {

// The message for a lost server connection; CheckServerFailure puts the server's own words after
// it in brackets.
const QString kLostText = QStringLiteral(
    "The connection to the database server was lost; nothing of the unfinished change was stored. "
    "The program connects again on the next action.");

} // namespace

pg_conn *DbEngine::PgHandle() const
{
    const QVariant v = Database().driver()->handle();
    // The PostgreSQL driver names its handle's type either way; any other handle, or none, raises
    // rather than being cast.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw EDatabaseError(QStringLiteral("The database driver gives no PostgreSQL handle (%1).").arg(QLatin1String(v.typeName())));
    // The variant holds the connection pointer itself, so its data is read as a PGconn pointer.
    return *static_cast<PGconn *const *>(v.constData());
}

void DbEngine::CheckServerFailure(const QString &engineMessage, const QString &sqlState) const
{
    // On SQLite, or while closed (no connection name), there is no libpq connection to ask.
    if (m_backend != DbBackend::Postgres || m_connectionName.isEmpty())
        return;
    // SQLSTATE class 08 (connection exceptions) and 57P01 (server shutting down) count as a lost
    // connection, as does a handle that libpq already reports bad.
    if (PQstatus(PgHandle()) == CONNECTION_BAD || sqlState.startsWith(QLatin1String("08"))
        || sqlState == QLatin1String("57P01"))
        throw EDatabaseError(kLostText + QStringLiteral(" (%1)").arg(engineMessage));
    if (sqlState == QLatin1String("42501"))
        throw EDatabaseError(QStringLiteral("Not allowed: the database account in use may not make this change (%1)").arg(engineMessage));
}

// Runs before each statement on a server connection. An open COPY is finished first, because the
// connection takes no other command until it is.
void DbEngine::beforeStatement()
{
    if (m_backend != DbBackend::Postgres)
        return;
    if (m_copying)
        CopyEnd();
    // A connection the server dropped is opened again, but never inside a transaction: its
    // statements would run outside it.
    if (m_transactions == 0 && PQstatus(PgHandle()) == CONNECTION_BAD) {
        QSqlDatabase db = Database();
        db.close();
        // The epoch moves before reopening, so ConnectionId changes and a transaction begun on the
        // dropped connection can tell it is no longer the open one.
        ++m_epoch;
        if (!db.open())
            throw EDatabaseError(QStringLiteral("Cannot connect to %1 again: %2").arg(DescribeDbLocation(m_path), engineText(db.lastError())));
    }
}

// Goes straight through libpq, past Qt SQL, so transaction control runs as plain text without a
// prepared statement.
void DbEngine::ServerCommand(const char *sql)
{
    beforeStatement();
    PGresult *r = PQexec(PgHandle(), sql);
    const ExecStatusType status = PQresultStatus(r);
    // The message and SQLSTATE are copied out before PQclear frees the result they live in.
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // A lost connection or refused permission raises its own message here; any other failure
        // falls through to one naming the command.
        CheckServerFailure(why, state);
        throw EDatabaseError(QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), why));
    }
}

void DbEngine::ServerRollback() noexcept
{
    if (m_connectionName.isEmpty() || m_backend != DbBackend::Postgres)
        return;
    // PgHandle can raise; anything raised is swallowed to keep the noexcept promise.
    try {
        PGconn *conn = PgHandle();
        if (m_copying) {
            // A non-null message to PQputCopyEnd makes the server fail the COPY; its results are
            // then drained so the ROLLBACK can run.
            m_copying = false;
            PQputCopyEnd(conn, "rolled back");
            while (PGresult *r = PQgetResult(conn))
                PQclear(r);
        }
        if (PQstatus(conn) == CONNECTION_OK)
            PQclear(PQexec(conn, "ROLLBACK"));
    } catch (...) {
    }
}

void DbEngine::CopyBegin(const QString &table, const QStringList &columns)
{
    beforeStatement();
    PGconn *conn = PgHandle();
    QStringList quoted;
    for (const QString &c : columns)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    // Names are quoted as they were made, e.g. table EventTable with DownLoad and EventState gives
    // COPY "EventTable" ("DownLoad", "EventState") FROM STDIN.
    const QByteArray sql = QStringLiteral("COPY \"%1\" (%2) FROM STDIN").arg(table, quoted.join(QStringLiteral(", "))).toUtf8();
    PGresult *r = PQexec(conn, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    PQclear(r);
    if (!ok) {
        CheckServerFailure(why, state);
        throw EDatabaseError(why);
    }
    // Set only once the server answered COPY_IN, so a failed start leaves no COPY open.
    m_copying = true;
}

void DbEngine::CopyPut(const QByteArray &lines)
{
    if (!m_copying)
        throw EDatabaseError(QStringLiteral("No bulk copy is open."));
    PGconn *conn = PgHandle();
    // Anything but 1 means the data was not queued; the COPY is treated as over.
    if (PQputCopyData(conn, lines.constData(), int(lines.size())) != 1) {
        m_copying = false;
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // No result exists here, so only the CONNECTION_BAD test can apply.
        CheckServerFailure(why, {});
        throw EDatabaseError(why);
    }
}

void DbEngine::CopyEnd()
{
    if (!m_copying)
        return;
    // Cleared before anything can raise, so a failure never leaves m_copying set.
    m_copying = false;
    PGconn *conn = PgHandle();
    QString why;
    QString state;
    bool ok = PQputCopyEnd(conn, nullptr) == 1;
    if (!ok)
        why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // Every result of the COPY is read, or the connection stays busy.
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            // Only the first failure's message and SQLSTATE are kept.
            if (ok) {
                why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            }
            ok = false;
        } else {
            // PQcmdTuples gives the row count as text, e.g. "500" for COPY 500, which TotalChanges
            // then reports.
            m_serverChanges += QByteArray(PQcmdTuples(r)).toLongLong();
        }
        PQclear(r);
        // A dead connection is not read further.
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    if (!ok) {
        CheckServerFailure(why, state);
        throw EDatabaseError(why);
    }
}

// Example: the bytes a, tab, b become a, backslash, t, b, so a field never splits the line.
void DbEngine::CopyField(QByteArray &line, QByteArrayView v)
{
    for (const char c : v) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}


namespace {

// Owns the cancel object made from the connection and frees it when dropped.
class ServerInterrupter : public DbInterrupter {
public:
    explicit ServerInterrupter(PGcancel *cancel) : m_cancel(cancel) {}
    ~ServerInterrupter() override { PQfreeCancel(m_cancel); }
    void interrupt() noexcept override
    {
        char why[256];
        // The outcome and message are not used; the buffer only satisfies PQcancel.
        PQcancel(m_cancel, why, int(sizeof why));
    }

private:
    PGcancel *m_cancel;
};

} // namespace

std::unique_ptr<DbInterrupter> DbEngine::serverInterrupter() const
{
    PGcancel *cancel = PQgetCancel(PgHandle());
    if (!cancel)
        throw EDatabaseError(QStringLiteral("The database server connection cannot be interrupted."));
    return std::make_unique<ServerInterrupter>(cancel);
}

QString DbEngine::serverVersion() const
{
    const int v = PQserverVersion(PgHandle());
    // PQserverVersion packs major and minor as major*10000+minor: 150018 gives "PostgreSQL 15.18".
    return QStringLiteral("PostgreSQL %1.%2").arg(v / 10000).arg(v % 10000);
}

void DbEngine::leaveCopy() noexcept
{
    // Leave the connection's COPY state; the transaction it was in rolls back on close.
    try {
        // The non-null message makes the COPY fail on the server.
        PQputCopyEnd(PgHandle(), "closed");
    } catch (...) {
    }
}
