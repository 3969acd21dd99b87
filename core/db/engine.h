#pragma once
// The one door to the database: an SQLite file, or a PostgreSQL database on a server (see
// core/db/location.h), reached through Qt SQL. Statements are written once, in SQL both kinds
// run, and run as written: the tables and columns are named in double quotes as they were made
// ("EventTable"."DownLoad"), since a server keeps a name's capitals only when it is quoted.
// Values always travel as bound parameters, never inside the SQL text: a date-time as the
// stored wall clock, a day (QDate) as its midnight. What truly differs between the two kinds
// is the dialect's (core/db/dialect.h).
#include "core/db/dialect.h"
#include "core/db/location.h"
#include "core/db/sqlite.h"
#include "core/db/storedtime.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct pg_conn;

// Stops the statement a connection is running, from any thread, while that connection is
// open; the statement then fails (EDatabaseError). Made by DbEngine::MakeInterrupter.
class DbInterrupter {
public:
    virtual ~DbInterrupter() = default;
    virtual void interrupt() noexcept = 0;
};

class DbEngine {
public:
    DbEngine();
    ~DbEngine();
    DbEngine(const DbEngine &) = delete;
    DbEngine &operator=(const DbEngine &) = delete;

    // Opens the file (or server URI) named by "Data Source=" in the connection string,
    // read-write and shared with other processes. Never creates a file; an empty server
    // database gets the program's tables. Raises EDatabaseError.
    void Open(const QString &connectionString);
    // A file path or a server URI (IsServerUri).
    void OpenFile(const QString &location);
    // Closes the connection; queries made on it must be gone by then.
    void Close();
    bool Connected() const;
    // The file path or server URI this connection was opened with: another connection to
    // the same database opens it again (reports, the event counter).
    QString FilePath() const { return m_path; }
    // True when opening made the program's tables (an empty server database).
    bool MadeTables() const { return m_madeTables; }
    DbBackend Backend() const { return m_backend; }

    // The text after "Data Source=" up to the next ';' (empty when there is none).
    static QString DataSourceOf(const QString &connectionString);
    // Raises EDatabaseError when the file at path is not one this engine can open, with a
    // message that says what it is instead (missing, empty, an Access file, something else).
    static void CheckDatabaseFile(const QString &path);
    // The SQL pieces that differ between the two kinds, for this connection's.
    const SqlDialect &Dialect() const { return SqlDialect::Of(m_backend); }

    struct ColumnDef {
        QString name;
        QString type; // declared type, as stored
        bool hidden = false; // hidden column of a virtual table (generated columns are not)
    };
    QStringList TableNames();                         // user tables, in name order
    QList<ColumnDef> Columns(const QString &table);  // stored order; empty when no such table
    bool HasColumn(const QString &table, const QString &column);

    // Runs one statement; returns the number of rows it changed.
    int Execute(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns it positioned before its first row (forward only).
    QSqlQuery Query(const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString &sql, const QVariantList &params = {});
    qint64 LastInsertId(); // SQLite only: use InsertReturningId
    // Runs an INSERT and returns the number the database gave the new row's idColumn (on
    // this connection, whatever other programs insert meanwhile).
    qint64 InsertReturningId(const QString &sql, const QVariantList &params, const QString &idColumn);
    // Rows changed by this connection since it opened, and the file's data version (moves
    // when another connection commits): together they tell whether what was read is stale.
    // A server has no data version: -1, read again every time.
    qint64 TotalChanges();
    qint64 DataVersion();
    // The largest download number the database has given so far (0 when none), whether or not
    // its record still exists; and the same set, so that the next one given follows n.
    qint64 DownLoadCounter();
    void SetDownLoadCounter(qint64 n);

    QString Version() const;          // "SQLite 3.40.1", "PostgreSQL 15.18"
    // For a thread that must be able to stop a long statement of this connection. Drop it
    // before the connection closes.
    std::unique_ptr<DbInterrupter> MakeInterrupter() const;
    QSqlDatabase Database() const;    // for Qt models over this connection
    sqlite3 *Handle() const;          // for bulk writers using the C API on this connection
    pg_conn *PgHandle() const;        // the same on PostgreSQL (libpq)

    // PostgreSQL bulk rows: COPY table (columns) FROM STDIN in text format. Rows go in as
    // text lines (CopyField escapes a value); CopyEnd finishes the COPY, and so does any other
    // statement on this connection. Raises EDatabaseError.
    void CopyBegin(const QString &table, const QStringList &columns);
    void CopyPut(const QByteArray &lines);
    void CopyEnd();
    bool Copying() const { return m_copying; }
    // Appends v to line as one COPY text field: backslash, tab, newline and CR escaped.
    static void CopyField(QByteArray &line, QByteArrayView v);

    // Transactions (DbTransaction) tell the engine they are open: a lost server connection
    // is opened again on the next statement only outside one.
    void TransactionBegun() { ++m_transactions; }
    // After the rollback or commit: the statements that failed inside are let go of now.
    void TransactionEnded()
    {
        if (m_transactions > 0)
            --m_transactions;
        if (m_transactions == 0)
            m_failedInTransaction.clear();
    }
    // PostgreSQL: one command without parameters or rows (transaction control); raises
    // EDatabaseError. ServerRollback never raises: it ends an open COPY and rolls back.
    void ServerCommand(const char *sql);
    void ServerRollback() noexcept;

    // Names this connection among every one the process opens (empty while closed): a
    // transaction tells by it whether its connection is still the open one.
    // A server connection opened again counts as another one.
    QString ConnectionId() const
    {
        return m_connectionName.isEmpty() ? QString() : m_connectionName + QLatin1Char('#') + QString::number(m_epoch);
    }
    // PostgreSQL: raises EDatabaseError with a clear message for a lost connection or a
    // refused permission after a failed call; returns for other failures.
    void CheckServerFailure(const QString &engineMessage, const QString &sqlState) const;

private:
    static QString engineText(const QSqlError &e);           // the engine's own words when it has some
    void configureFile();                                   // enginesqlite.cpp
    std::unique_ptr<DbInterrupter> serverInterrupter() const; // engineserver.cpp
    QString serverVersion() const;                          // engineserver.cpp
    void leaveCopy() noexcept;                              // engineserver.cpp
    QSqlQuery run(const QString &sql, const QVariantList &params, bool forwardOnly);
    void openServer(const QString &uri);
    void createServerSchema();
    void beforeStatement();
    [[noreturn]] void throwFailure(const QSqlError &e) const;
    [[noreturn]] void throwFailure(QSqlQuery &q);

    QString m_connectionName;
    QString m_path;
    DbBackend m_backend = DbBackend::Sqlite;
    int m_epoch = 0;
    bool m_madeTables = false;
    int m_transactions = 0;
    bool m_copying = false;
    qint64 m_serverChanges = 0;
    // PostgreSQL: a failed statement keeps its server-side prepared statement until the
    // transaction it failed in has ended. Let go of at once, the driver would deallocate it
    // inside the aborted transaction, which the server refuses (and the driver reports on
    // stderr); after the rollback the deallocation succeeds.
    std::vector<QSqlQuery> m_failedInTransaction;
};
