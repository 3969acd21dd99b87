#pragma once
// The SQLite C API for the few places that use it directly (the event-row writer and the
// download list on a file, and the new files of their own: empty, converted, copied, demo):
// a connection, a prepared statement and a transaction, each closed, finalized or rolled
// back by its destructor. On the engine's connection, whichever kind it reaches, a change
// takes a DbTransaction (core/db/transaction.h).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;
class DbEngine;

// How long any connection of the program waits for another one's lock before it gives up.
// The longest lock is one log file's import, so a second importer, the viewer and the
// command-line tool all wait out a large file rather than fail beside it.
constexpr int kBusyTimeoutMs = 30000;

// Raises EDatabaseError for a failed C API call on db.
[[noreturn]] void ThrowSqliteError(sqlite3 *db, const char *what);

// A name in double quotes is a name on this connection, as on a server: SQLite would
// otherwise read one that names no column as a text literal and compare with that, silently.
void RequireQuotedNames(sqlite3 *db);

// Removes a database file that did not come to be, with the journal, WAL and shared-memory
// files SQLite may have left beside it. Never throws.
void RemoveDatabaseFile(const QString &path);

// Sets the download number a new file last gave (DbEngine::SetDownLoadCounter for a file the
// engine has not opened). The file holds DownloadReqTable.
void SetDownLoadCounter(class SqliteConnection &db, qint64 n);

// Why opening or first reading a file failed, from the connection's error code and message.
enum class SqliteOpenFailure { DiskFull, Io, Other };
SqliteOpenFailure ClassifyOpenFailure(sqlite3 *db, const QString &message);

// The version of the SQLite library the program runs with ("3.40.1").
QString SqliteLibraryVersion();

// One connection to a database file named by a plain path: a name such as "file:x.db" is a
// file of that name, never an SQLite URI.
class SqliteConnection {
public:
    enum Mode { ReadOnly, ReadWrite, Create };
    // Raises EDatabaseError when the file cannot be opened (Create: made).
    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    sqlite3 *handle() const { return m_db; }
    // Runs statements that return no rows; raises EDatabaseError.
    void exec(const char *sql);
    // Stops the statement running on this connection; callable from any thread. The
    // statement then fails (EDatabaseError) as interrupted.
    void interrupt();
    // Closes now, for a caller that must know the file was let go of; raises EDatabaseError
    // (the connection stays open) while a statement of it is still prepared.
    void close();
    // The rowid of the row this connection inserted last.
    qint64 lastInsertRowId() const;
    // SQLite's message for the last failed call on this connection.
    QString errorMessage() const;

private:
    sqlite3 *m_db = nullptr;
};

// A statement prepared once and reused: bind, step, reset.
class SqliteStatement {
public:
    SqliteStatement() = default;
    // Raises EDatabaseError when the SQL does not prepare.
    SqliteStatement(sqlite3 *db, const QByteArray &sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    int parameterCount() const;
    // Parameters count from 1 and keep their value until bound again. Text is UTF-8 and
    // blobs are bytes, both copied; an empty one stays empty, never NULL. Raises
    // EDatabaseError when the value cannot be bound (no such parameter, too large).
    void bindNull(int parameter);
    void bindInt64(int parameter, qint64 value);
    void bindDouble(int parameter, double value);
    void bindText(int parameter, QByteArrayView utf8);
    // Without a copy: the bytes must stay as they are until the statement has run (bulk rows).
    void bindTextInPlace(int parameter, QByteArrayView utf8);
    void bindBlob(int parameter, QByteArrayView bytes);
    // Runs a statement that returns no rows and resets it for the next use.
    void run(const char *what);
    // Next row: true while there is one; raises EDatabaseError on failure.
    bool next(const char *what);
    // Of the row next() stopped on.
    int columnCount() const;
    qint64 int64(int column) const;
    // UTF-8 as stored, valid until the next step; no data at all for NULL.
    QByteArrayView text(int column) const;
    void reset();
    void finalize();

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Rolls back unless committed. Not nestable. Immediate: takes the write lock at once, so
// what is read inside is still true when the transaction writes.
class SqliteTransaction {
public:
    enum Kind { Deferred, Immediate };
    explicit SqliteTransaction(sqlite3 *db, Kind kind = Immediate);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    void commit();
    // The connection closed under the transaction (which ended with it): nothing to undo.
    void abandon() { m_db = nullptr; }
    bool open() const { return m_db != nullptr && !m_done; }

private:
    // On the engine's connection, for DbTransaction only (an engine may reach a server).
    // Should that connection close first, it took the transaction with it, and the
    // destructor leaves whatever connection comes next alone.
    friend class DbTransaction;
    SqliteTransaction(DbEngine &engine, Kind kind);
    void begin(Kind kind);
    sqlite3 *m_db;
    const DbEngine *m_engine = nullptr;
    QString m_connection; // the engine's connection the transaction began on
    bool m_done = false;
};
