/*
 * Keeps one Qt SQL connection, under a name unique to each open, to either a SQLite file or a
 * PostgreSQL server. Open takes the file out of a connection string, and OpenFile either hands a
 * server URI to openServer or checks the file's header, opens it read-write without creating it
 * and probes its schema. openServer retries passwords and turns an empty database into the
 * program's. Every statement goes through run, which binds values converted by boundValue and
 * reports failures through throwFailure. On a server, throwFailure holds failing queries inside a
 * transaction until Close rolls them back; Close is also where the connection state is reset.
 */
#include "core/db/engine.h"
#include "core/db/serverpassword.h"

#include "core/app/errors.h"
#include "core/db/schema.h"
#include "core/db/transaction.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QStorageInfo>
#include <QUrl>


namespace {

// Atomic, so engines on different threads never get the same connection name; the first name ends
// in 1.
QAtomicInt g_connectionSerial;

} // namespace

// The database's own message is preferred, and Qt's composed text is used only when the driver
// gave none.
QString DbEngine::engineText(const QSqlError &e)
{
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

namespace {

// Date-times travel as the stored wall-clock text: a file compares it with the stored text, a
// server reads it as a timestamp without zone. A day is its midnight.
QVariant boundValue(const QVariant &v)
{
    // A QDate of 2026-11-02 is sent as the text of its midnight; an invalid date or time is sent
    // as NULL, and a bool as 1 or 0.
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(StoredTimeText(dt)) : QVariant();
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(StoredTimeText(WallClock(d, QTime(0, 0)))) : QVariant();
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

} // namespace

DbEngine::DbEngine() = default;

DbEngine::~DbEngine()
{
    Close();
}

// From "Provider=X;Data Source=/d/a.db;Mode=Y" this returns "/d/a.db". The key is matched
// case-insensitively, with no ';' after it the rest of the string is taken, and with no key the
// result is empty.
QString DbEngine::DataSourceOf(const QString &connectionString)
{
    static const QLatin1String key("Data Source=");
    const qsizetype start = connectionString.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    const qsizetype end = connectionString.indexOf(QLatin1Char(';'), from);
    return connectionString.mid(from, end < 0 ? -1 : end - from);
}

// The checks run in order (exists, not a folder, readable, then the first 32 bytes), so each
// failure gets its own message; only the SQLite header returns normally.
void DbEngine::CheckDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw EDatabaseError(QStringLiteral("Database file %1 does not exist.").arg(path));
    if (info.isDir())
        throw EDatabaseError(QStringLiteral("%1 is a folder, not a database file.").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Database file %1 cannot be read: %2").arg(path, f.errorString()));
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return;
    // The size test makes sure the 15 bytes compared after offset 4 are actually there.
    if (head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
        && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
        throw EDatabaseError(QStringLiteral("%1 is a Microsoft Access database file, which this program cannot open. "
                                            "Choose it through DataBase > Load Database File to convert it into a new database.")
                                 .arg(path));
    if (head.isEmpty())
        throw EDatabaseError(QStringLiteral("%1 is empty: it is not a database file of this program.").arg(path));
    throw EDatabaseError(QStringLiteral("%1 is not a database file of this program.").arg(path));
}

namespace {

// Less free space than this in a database's folder counts as a full disk when opening it fails.
constexpr qint64 kFullDiskBytes = 1024 * 1024;

} // namespace

void DbEngine::Open(const QString &connectionString)
{
    const QString path = DataSourceOf(connectionString);
    // An empty source becomes an error here instead of an attempt to open the current folder.
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no database file."));
    OpenFile(path);
}

void DbEngine::OpenFile(const QString &path)
{
    if (IsServerUri(path)) {
        openServer(path.trimmed());
        return;
    }
    // The old connection is closed before the new file is checked, so any failure from here on
    // leaves the engine closed.
    Close();
    CheckDatabaseFile(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();

    m_connectionName = QStringLiteral("jt_db_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: read-write, and never create a file that is not there.
        db.setDatabaseName(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        // QSQLITE_OPEN_URI is what makes the "?mode=rw" query part take effect.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            const QString why = engineText(db.lastError());
            // The handle is released before removeDatabase, which Qt expects of a connection that
            // is still referenced. Clearing the name keeps Connected() false.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            throw EDatabaseError(QStringLiteral("Cannot open database file %1: %2").arg(path, why));
        }
    }
    m_path = path;
    RequireQuotedNames(Handle());
    try {
        // The header can look right while the rest is damaged: read the schema once.
        Scalar(QStringLiteral("PRAGMA schema_version"));
    } catch (const EDatabaseError &e) {
        // The failure is classified while the handle still exists, because Close releases it.
        const SqliteOpenFailure kind = ClassifyOpenFailure(Handle(), e.message());
        Close();
        // Opening a file in WAL mode makes its journal files beside it: on a full disk that is
        // what fails, and the file itself is fine.
        const QStorageInfo disk(QFileInfo(absolute).absolutePath());
        const bool full = kind == SqliteOpenFailure::DiskFull;
        const bool ioFailed = kind == SqliteOpenFailure::Io;
        // An I/O failure with 512 kB free (under 1024 kB) reports a full disk showing "512 kB
        // free", while one with ample room reports that the file cannot be read. Any other kind is
        // called not a database file.
        if (full || (ioFailed && disk.isValid() && disk.bytesAvailable() < kFullDiskBytes))
            throw EDatabaseError(QStringLiteral("%1 cannot be opened: the disk is full (%2 kB free in %3). The database "
                                                "needs room beside the file for its journal; free some space there and try again.")
                                     .arg(path)
                                     .arg(qMax<qint64>(0, disk.bytesAvailable()) / 1024)
                                     .arg(QFileInfo(absolute).absolutePath()));
        if (ioFailed)
            throw EDatabaseError(QStringLiteral("%1 cannot be read (%2).").arg(path, e.message()));
        throw EDatabaseError(QStringLiteral("%1 is not a database file of this program (%2).").arg(path, e.message()));
    }
    configureFile();
}

void DbEngine::openServer(const QString &uri)
{
    // The URI is parsed before Close, so the current connection is dropped only once an address is
    // in hand.
    const ServerAddress a = ParseServerUri(uri);
    Close();
    m_connectionName = QStringLiteral("jt_db_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        // The handle is invalid when Qt has no QPSQL driver to load.
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            throw EDatabaseError(QStringLiteral("This installation cannot reach PostgreSQL servers: Qt's PostgreSQL driver "
                                                "(package libqt6sql6-psql) is missing."));
        }
        db.setHostName(a.host);
        if (a.port > 0)
            db.setPort(a.port);
        db.setUserName(a.user);
        db.setDatabaseName(a.dbname);
        // Never wait minutes for a server that does not answer.
        QString options = QStringLiteral("connect_timeout=10;application_name=jibtracer");
        if (!a.options.isEmpty())
            options += QLatin1Char(';') + a.options;
        db.setConnectOptions(options);
        // No password found by libpq (~/.pgpass): one typed earlier in this run, or ask the
        // user (at most three times). It stays in memory only.
        const QString account = ServerAccountText(uri);
        QString password = RememberedServerPassword(account);
        // typed is true only for a password from this run's memory or from the prompt, so a
        // password libpq found on its own is never remembered.
        bool typed = !password.isEmpty();
        bool opened = false;
        QString why;
        // Open is tried at most four times with at most three prompts: asked 0 to 2 may prompt,
        // and asked 3 stops. Any failure other than a refused or missing password stops at once.
        for (int asked = 0;; ++asked) {
            db.setPassword(password);
            if ((opened = db.open()))
                break;
            why = engineText(db.lastError());
            const bool refused = why.contains(QLatin1String("no password supplied"))
                || why.contains(QLatin1String("password authentication failed"));
            if (!refused)
                break;
            if (typed)
                ForgetServerPassword(account);
            if (asked == 3 || !AskServerPassword(account, typed, &password))
                break;
            typed = true;
        }
        // Only a typed password that actually opened the connection is kept.
        if (opened) {
            if (typed)
                RememberServerPassword(account, password);
        } else {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            if (why.contains(QLatin1String("no password supplied")))
                why = QStringLiteral("the server asks for a password and none was found. Put it in ~/.pgpass "
                                     "(a line host:port:database:user:password, file mode 0600) or name another "
                                     "file in PGPASSFILE. (%1)")
                          .arg(why);
            else if (why.contains(QLatin1String("password authentication failed")))
                why = QStringLiteral("the server did not accept the password (from ~/.pgpass, PGPASSFILE or typed). (%1)").arg(why);
            throw EDatabaseError(QStringLiteral("Cannot connect to %1: %2").arg(DescribeDbLocation(uri), why));
        }
    }
    m_path = uri;
    m_backend = DbBackend::Postgres;
    // A new server connection starts its change count at 0; Execute and InsertReturningId add to
    // it.
    m_serverChanges = 0;
    try {
        createServerSchema();
    } catch (const EDatabaseError &) {
        // A failed schema setup closes the connection, so no half-set-up server is left open.
        Close();
        throw;
    }
}

void DbEngine::createServerSchema()
{
    // An empty database becomes the program's. Two programs connecting at once: the lock
    // makes the second wait, and it then finds the tables made.
    const QStringList present = TableNames();
    bool missing = false;
    for (const QString &t : RequiredTables() + QStringList{kFingerprintTable})
        missing = missing || !present.contains(t, Qt::CaseInsensitive);
    // Only a database with no tables at all is filled; one that has some of them is left to the
    // start-up check.
    if (!missing || !present.isEmpty())
        return; // a database in use: the start-up check repairs missing tables with its messages
    DbTransaction tx(*this);
    // The transaction-level advisory lock is held until tx ends. A second program blocks here and
    // then sees the tables made by the first one, so it returns.
    Scalar(QStringLiteral("SELECT pg_advisory_xact_lock(7381)"));
    if (!TableNames().isEmpty())
        return;
    for (const QString &t : RequiredTables() + QStringList{kFingerprintTable, kJournalTable})
        for (const QString &sql : QStringList{CreateTableSql(t, Dialect())} + CreateIndexSql(t))
            Execute(sql);
    tx.commit();
    // Set only when this engine created the tables; Close clears it.
    m_madeTables = true;
}

void DbEngine::Close()
{
    if (m_connectionName.isEmpty())
        return;
    // A server left in COPY mode is taken out of it before anything else is sent.
    if (m_copying && m_backend == DbBackend::Postgres) {
        leaveCopy();
        m_copying = false;
    }
    m_copying = false;
    if (!m_failedInTransaction.empty()) {
        ServerRollback(); // closing would roll back anyway; first, so the driver can free them
        m_failedInTransaction.clear();
    }
    {
        // The handle is scoped so it is released before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
    m_madeTables = false;
    // After closing, the backend falls back to SQLite and the transaction depth to 0, ready for
    // the next open.
    m_backend = DbBackend::Sqlite;
    m_transactions = 0;
}

bool DbEngine::Connected() const
{
    // Requires both a registered name and an open handle.
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase DbEngine::Database() const
{
    if (m_connectionName.isEmpty())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return QSqlDatabase::database(m_connectionName, false);
}

void DbEngine::throwFailure(const QSqlError &e) const
{
    // The native code goes to CheckServerFailure first; the EDatabaseError afterwards carries the
    // engine's text.
    CheckServerFailure(engineText(e), e.nativeErrorCode());
    throw EDatabaseError(engineText(e));
}

QSqlQuery DbEngine::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    beforeStatement();
    QSqlQuery q(Database());
    // Forward-only keeps Qt from buffering rows that callers read only once.
    q.setForwardOnly(forwardOnly);
    // The server prepares only data statements (not CREATE, DROP...): one without values
    // runs as it is.
    if (m_backend == DbBackend::Postgres && params.isEmpty()) {
        if (!q.exec(sql))
            throwFailure(q);
        return q;
    }
    if (!q.prepare(sql))
        throwFailure(q);
    // Values are bound by position, in the order given, after boundValue has converted them.
    for (const QVariant &p : params)
        q.addBindValue(boundValue(p));
    if (!q.exec())
        throwFailure(q);
    return q;
}

void DbEngine::throwFailure(QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    // Inside a server transaction the failing query is kept alive until Close rolls back.
    if (m_backend == DbBackend::Postgres && m_transactions > 0)
        m_failedInTransaction.push_back(std::move(q));
    throwFailure(e);
}

int DbEngine::Execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = run(sql, params, true);
    const int n = q.numRowsAffected();
    // numRowsAffected can be -1 when the driver does not know the count, so only positive counts
    // are added; the caller still gets n as it is.
    if (n > 0)
        m_serverChanges += n;
    return n;
}

QSqlQuery DbEngine::Query(const QString &sql, const QVariantList &params)
{
    return run(sql, params, true);
}

QVariant DbEngine::Scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = run(sql, params, true);
    // A statement that returns no row gives an invalid QVariant, which DownLoadCounter uses as its
    // "absent" test.
    return q.next() ? q.value(0) : QVariant();
}

qint64 DbEngine::InsertReturningId(const QString &sql, const QVariantList &params, const QString &idColumn)
{
    if (m_backend == DbBackend::Postgres) {
        // The server returns the new number through RETURNING with the quoted column name, and the
        // insert counts as one change.
        QSqlQuery q = run(sql + QStringLiteral(" RETURNING ") + QuotedSqlName(idColumn), params, true);
        ++m_serverChanges;
        if (!q.next())
            throw EDatabaseError(QStringLiteral("The database gave the new row no number."));
        return q.value(0).toLongLong();
    }
    Execute(sql, params);
    return LastInsertId();
}

qint64 DbEngine::DownLoadCounter()
{
    // coalesce gives 0 for a sequence that has not handed out a number yet.
    if (m_backend == DbBackend::Postgres)
        return Scalar(QStringLiteral(R"(SELECT coalesce(pg_sequence_last_value(pg_get_serial_sequence('"DownloadReqTable"', 'DownLoad')), 0))"))
            .toLongLong();
    // sqlite_sequence exists only once some AUTOINCREMENT table exists; without it, or without a
    // row for the table, the answer is 0.
    if (!Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")).isValid())
        return 0;
    return Scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'DownloadReqTable'")).toLongLong();
}

void DbEngine::SetDownLoadCounter(qint64 n)
{
    if (m_backend == DbBackend::Postgres) {
        // The server sequence is set only for n > 0; 0 or less leaves it as it is.
        if (n > 0)
            Scalar(QStringLiteral(R"(SELECT setval(pg_get_serial_sequence('"DownloadReqTable"', 'DownLoad'), ?))"), {n});
        return;
    }
    // The row is deleted first, so n <= 0 leaves no stored counter for DownloadReqTable.
    Execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'DownloadReqTable'"));
    if (n > 0)
        Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('DownloadReqTable', ?)"), {n});
}

QStringList DbEngine::TableNames()
{
    // The ESCAPE makes "_" literal, so only SQLite's own sqlite_ tables are left out. Both lists
    // are sorted ignoring case.
    QSqlQuery q = Query(m_backend == DbBackend::Postgres
                            ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                                             "AND table_type = 'BASE TABLE' ORDER BY lower(table_name)")
                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QList<DbEngine::ColumnDef> DbEngine::Columns(const QString &table)
{
    if (m_backend == DbBackend::Postgres) {
        // The row number column the program adds on a server stands for SQLite's rowid: hidden.
        QSqlQuery q = Query(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) "
                                           "ORDER BY ordinal_position"),
                            {table});
        QList<ColumnDef> cols;
        while (q.next())
            cols << ColumnDef{q.value(0).toString(), q.value(1).toString(), q.value(0).toString() == QLatin1String("rowid")};
        return cols;
    }
    QSqlQuery q = Query(QStringLiteral("SELECT name, type, hidden FROM pragma_table_xinfo(?)"), {table});
    QList<ColumnDef> cols;
    while (q.next())
        cols << ColumnDef{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1};
    return cols;
}

bool DbEngine::HasColumn(const QString &table, const QString &column)
{
    // Compares ignoring case, so "download" finds "DownLoad"; each call reads the column list
    // again.
    for (const ColumnDef &c : Columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
