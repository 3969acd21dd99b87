/*
 * Wraps the SQLite C API in three owning types: SqliteConnection holds an sqlite3 handle,
 * SqliteStatement a prepared statement, and SqliteTransaction a BEGIN that rolls back unless
 * commit ran. Each failing call becomes an EDatabaseError carrying SQLite's message. Statements
 * and transactions borrow the raw handle of a connection or engine and do not own it.
 */
#include "core/db/sqlite.h"

#include "core/app/errors.h"
#include "core/db/engine.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

// Reads sqlite3_errmsg, so it must be called before another call on db replaces the message.
void ThrowSqliteError(sqlite3 *db, const char *what)
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
{
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("No database file named."));
    // SQLite reads a name beginning with "file:" as a URI; an absolute path never does.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // NOMUTEX drops SQLite's own locking of this connection, so one connection must be used by one
    // thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle holding the error text. That text is read and
        // the handle closed before throwing.
        const QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseError(QStringLiteral("Cannot open database file %1: %2").arg(path, why));
    }
    // A lock held by another connection is waited on for up to kBusyTimeoutMs before a call fails
    // as busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    RequireQuotedNames(m_db);
}

void RequireQuotedNames(sqlite3 *db)
{
    // With double-quoted string literals turned off, a quoted name that matches no table or column
    // fails instead of being read as a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

SqliteConnection::~SqliteConnection()
{
    // close_v2 defers the close until any statements still open are finalized, so the destructor
    // does not fail on them.
    sqlite3_close_v2(m_db);
}

void RemoveDatabaseFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // The empty suffix removes the file itself; the others are SQLite's side files, which may not
    // exist.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void SetDownLoadCounter(SqliteConnection &db, qint64 n)
{
    // sqlite_sequence holds each AUTOINCREMENT table's highest value; with the row gone, numbering
    // restarts at 1.
    db.exec("DELETE FROM sqlite_sequence WHERE name = 'DownloadReqTable'");
    if (n <= 0)
        return;
    // With n = 500, the next download inserted gets DownLoad 501.
    SqliteStatement s(db.handle(), "INSERT INTO sqlite_sequence (name, seq) VALUES ('DownloadReqTable', ?)");
    s.bindInt64(1, n);
    s.run("Setting the next download number");
}

SqliteOpenFailure ClassifyOpenFailure(sqlite3 *db, const QString &message)
{
    // Masking drops the extended code, so SQLITE_IOERR_READ becomes SQLITE_IOERR.
    const int code = db ? sqlite3_errcode(db) & 0xff : 0;
    // The message is tested as well, for the case where no handle is left to ask.
    if (code == SQLITE_FULL || message.contains(QLatin1String("database or disk is full")))
        return SqliteOpenFailure::DiskFull;
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || message.contains(QLatin1String("disk I/O error"))
        || message.contains(QLatin1String("unable to open")))
        return SqliteOpenFailure::Io;
    return SqliteOpenFailure::Other;
}

QString SqliteLibraryVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

void SqliteConnection::interrupt()
{
    sqlite3_interrupt(m_db);
}

void SqliteConnection::close()
{
    // SQLite refuses to close while statements are unfinalized; m_db is then left set and the
    // error is thrown.
    if (sqlite3_close(m_db) != SQLITE_OK)
        ThrowSqliteError(m_db, "Closing the database");
    m_db = nullptr;
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

QString SqliteConnection::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

void SqliteConnection::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(m_db, sql);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QByteArray &sql, bool persistent)
{
    // The persistent flag tells SQLite the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
                           nullptr)
        != SQLITE_OK) {
        m_stmt = nullptr;
        ThrowSqliteError(db, sql.constData());
    }
}

SqliteStatement::~SqliteStatement()
{
    finalize();
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept : m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        finalize();
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

namespace {

// An empty view may have no data at all, which SQLite would bind as NULL.
const char *bytesOf(QByteArrayView v)
{
    return v.data() ? v.data() : "";
}

void checkBind(int rc, int parameter)
{
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Binding parameter %1 failed: %2").arg(parameter).arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace

void SqliteStatement::bindNull(int parameter)
{
    checkBind(sqlite3_bind_null(m_stmt, parameter), parameter);
}

void SqliteStatement::bindInt64(int parameter, qint64 value)
{
    checkBind(sqlite3_bind_int64(m_stmt, parameter, value), parameter);
}

void SqliteStatement::bindDouble(int parameter, double value)
{
    checkBind(sqlite3_bind_double(m_stmt, parameter, value), parameter);
}

void SqliteStatement::bindText(int parameter, QByteArrayView utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may go away after the call.
    checkBind(sqlite3_bind_text64(m_stmt, parameter, bytesOf(utf8), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8),
              parameter);
}

void SqliteStatement::bindTextInPlace(int parameter, QByteArrayView utf8)
{
    // SQLITE_STATIC binds without copying, so the bytes must stay valid until the statement is
    // rebound or finalized.
    checkBind(sqlite3_bind_text64(m_stmt, parameter, bytesOf(utf8), sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8), parameter);
}

void SqliteStatement::bindBlob(int parameter, QByteArrayView bytes)
{
    checkBind(sqlite3_bind_blob64(m_stmt, parameter, bytesOf(bytes), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT), parameter);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArrayView SqliteStatement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a view with no data. The length is asked after the text so it matches
    // the converted text.
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

int SqliteStatement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

void SqliteStatement::run(const char *what)
{
    const int rc = sqlite3_step(m_stmt);
    // Resetting right after the step lets the statement be bound and run again. A returned row
    // counts as success, and any further rows are dropped.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowSqliteError(sqlite3_db_handle(m_stmt), what);
}

bool SqliteStatement::next(const char *what)
{
    const int rc = sqlite3_step(m_stmt);
    // Unlike run, next leaves the statement positioned; the caller resets it before reuse.
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        ThrowSqliteError(sqlite3_db_handle(m_stmt), what);
    return false;
}

void SqliteStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void SqliteStatement::finalize()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

SqliteTransaction::SqliteTransaction(sqlite3 *db, Kind kind) : m_db(db)
{
    begin(kind);
}

SqliteTransaction::SqliteTransaction(DbEngine &engine, Kind kind)
    : m_db(engine.Handle()), m_engine(&engine), m_connection(engine.ConnectionId())
{
    begin(kind);
}

void SqliteTransaction::begin(Kind kind)
{
    if (sqlite3_exec(m_db, kind == Immediate ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(m_db, "BEGIN");
}

SqliteTransaction::~SqliteTransaction()
{
    // If the engine's connection changed since BEGIN, the handle may be gone, so nothing is rolled
    // back.
    if (m_engine && m_engine->ConnectionId() != m_connection)
        return; // closed (and perhaps opened again) meanwhile
    // A transaction that was not committed is rolled back and its error ignored, since a
    // destructor must not throw.
    if (m_db && !m_done)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    // A second commit does nothing.
    if (m_done)
        return;
    if (!m_db || (m_engine && m_engine->ConnectionId() != m_connection))
        throw EDatabaseError(QStringLiteral("The database was closed before the changes were stored."));
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqliteError(m_db, "COMMIT");
    m_done = true;
}
