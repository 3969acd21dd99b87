#include "core/db/engine.h"
#include "core/db/serverpassword.h"

#include "core/app/errors.h"
#include "core/db/schema.h"
#include "core/db/transaction.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStorageInfo>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

QAtomicInt g_connectionSerial;

QString engineText(const QSqlError &e)
{
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

// Date-times travel as the stored text so that comparisons in SQL stay text comparisons.
QVariant boundValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(StoredTimeText(dt)) : QVariant();
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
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

const QString kLostText = QStringLiteral(
    "The connection to the database server was lost; nothing of the unfinished change was stored. "
    "The program connects again on the next action.");

// Every table and column name of the program's schema, by its lower-case spelling.
const QHash<QString, QString> &schemaNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const QString &t : RequiredTables() + QStringList{kFingerprintTable})
            h.insert(t.toLower(), t);
        for (const QList<SchemaColumn> *cols :
             {&CraneEventColumns(), &DownloadReqColumns(), &EquipmentColumns(), &FingerprintColumns()})
            for (const SchemaColumn &c : *cols)
                h.insert(QString::fromLatin1(c.name).toLower(), QString::fromLatin1(c.name));
        return h;
    }();
    return names;
}

// Quotes every schema name outside string literals and quoted names, so PostgreSQL keeps its
// case; other words (keywords, functions, aliases) stay as written.
QString quoteSchemaNames(const QString &sql)
{
    const QHash<QString, QString> &names = schemaNames();
    QString out;
    out.reserve(sql.size() + 32);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            const auto it = names.constFind(word.toString().toLower());
            if (it != names.constEnd())
                out += QLatin1Char('"') + *it + QLatin1Char('"');
            else
                out += word;
            i = j;
        } else if (c.isDigit()) {
            // a number such as 1e5 is no name
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('.')))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

void DbEngine::Open(const QString &connectionString)
{
    const QString path = DataSourceOf(connectionString);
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
    Close();
    CheckDatabaseFile(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();

    m_connectionName = QStringLiteral("jt_db_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: read-write, and never create a file that is not there.
        db.setDatabaseName(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            const QString why = engineText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            throw EDatabaseError(QStringLiteral("Cannot open database file %1: %2").arg(path, why));
        }
    }
    m_path = path;
    try {
        // The header can look right while the rest is damaged: read the schema once.
        Scalar(QStringLiteral("PRAGMA schema_version"));
    } catch (const EDatabaseError &e) {
        const int code = Handle() ? sqlite3_errcode(Handle()) & 0xff : 0;
        Close();
        // Opening a file in WAL mode makes its journal files beside it: on a full disk that is
        // what fails, and the file itself is fine.
        const QStorageInfo disk(QFileInfo(absolute).absolutePath());
        const QString why = e.message();
        const bool full = code == SQLITE_FULL || why.contains(QLatin1String("database or disk is full"));
        const bool ioFailed = code == SQLITE_IOERR || code == SQLITE_CANTOPEN || why.contains(QLatin1String("disk I/O error"))
            || why.contains(QLatin1String("unable to open"));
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
    // Shared use by the program and the command-line tool (readers never wait for a writer);
    // a read-only folder keeps the file's own journal mode. Every commit reaches the disk
    // before it returns: an import may delete its log file right after.
    sqlite3_exec(Handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(Handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

void DbEngine::openServer(const QString &uri)
{
    const ServerAddress a = ParseServerUri(uri);
    Close();
    m_connectionName = QStringLiteral("jt_db_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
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
        bool typed = !password.isEmpty();
        bool opened = false;
        QString why;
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
    m_serverChanges = 0;
    try {
        createServerSchema();
    } catch (const EDatabaseError &) {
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
    if (!missing || !present.isEmpty())
        return; // a database in use: the start-up check repairs missing tables with its messages
    DbTransaction tx(*this);
    Scalar(QStringLiteral("SELECT pg_advisory_xact_lock(7381)"));
    if (!TableNames().isEmpty())
        return;
    for (const QString &t : RequiredTables() + QStringList{kFingerprintTable})
        for (const QString &sql : QStringList{CreateTableSql(t, DbBackend::Postgres)} + CreateIndexSql(t))
            Execute(sql);
    tx.commit();
}

void DbEngine::Close()
{
    if (m_connectionName.isEmpty())
        return;
    if (m_copying && m_backend == DbBackend::Postgres) {
        // Leave the connection's COPY state; the transaction it was in rolls back on close.
        PQputCopyEnd(PgHandle(), "closed");
        m_copying = false;
    }
    m_copying = false;
    if (!m_failedInTransaction.empty()) {
        ServerRollback(); // closing would roll back anyway; first, so the driver can free them
        m_failedInTransaction.clear();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
    m_backend = DbBackend::Sqlite;
    m_transactions = 0;
}

bool DbEngine::Connected() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase DbEngine::Database() const
{
    if (m_connectionName.isEmpty())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return QSqlDatabase::database(m_connectionName, false);
}

sqlite3 *DbEngine::Handle() const
{
    const QVariant v = Database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("The database driver gives no SQLite handle."));
    return *static_cast<sqlite3 *const *>(v.constData());
}

pg_conn *DbEngine::PgHandle() const
{
    const QVariant v = Database().driver()->handle();
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw EDatabaseError(QStringLiteral("The database driver gives no PostgreSQL handle (%1).").arg(QLatin1String(v.typeName())));
    return *static_cast<PGconn *const *>(v.constData());
}

QString DbEngine::Version() const
{
    if (m_backend == DbBackend::Postgres && Connected()) {
        const int v = PQserverVersion(PgHandle());
        return QStringLiteral("PostgreSQL %1.%2").arg(v / 10000).arg(v % 10000);
    }
    return QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
}

QString DbEngine::MonthSql(const QString &column) const
{
    if (m_backend == DbBackend::Postgres)
        return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
    return QStringLiteral("substr(%1, 1, 7)").arg(column);
}

QString DbEngine::TranslateSql(const QString &sql, DbBackend backend)
{
    static const QRegularExpression deleteStar(QStringLiteral("\\bdelete\\s+\\*\\s+from\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // FORMAT(col, 'yyyy/MM/dd') BETWEEN a AND b, with a and b "yyyy/MM/dd" texts: a range
    // on the stored ISO text, so an index on col serves it. '~' sorts after every character
    // of a time of day, which makes the to-day inclusive.
    static const QString operand = QStringLiteral("(\\?|[:@$][A-Za-z_]\\w*|'(?:[^']|'')*')");
    static const QRegularExpression formatBetween(
        QStringLiteral("\\bFORMAT\\s*\\(\\s*([A-Za-z_][\\w.]*)\\s*,\\s*'yyyy/MM/dd'\\s*\\)\\s*BETWEEN\\s+") + operand
            + QStringLiteral("\\s+AND\\s+") + operand,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression format(
        QStringLiteral("\\bFORMAT\\s*\\(\\s*([A-Za-z_][\\w.]*)\\s*,\\s*'yyyy/MM/dd'\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("\\s*;\\s*$"));

    static const QRegularExpression limitAll(QStringLiteral("\\bLIMIT\\s+-1\\b"), QRegularExpression::CaseInsensitiveOption);

    QString s = sql;
    s.replace(deleteStar, QStringLiteral("delete from"));
    if (backend == DbBackend::Postgres) {
        // A timestamp range from the from-day's midnight to the midnight after the to-day.
        s.replace(formatBetween, QStringLiteral("(\\1 >= CAST(replace(\\2,'/','-') AS timestamp) AND \\1 < CAST(replace(\\3,'/','-') AS "
                                                "timestamp) + interval '1 day')"));
        s.replace(format, QStringLiteral("to_char(\\1, 'YYYY/MM/DD')"));
        s.replace(limitAll, QStringLiteral("LIMIT ALL"));
        s.replace(trailing, QString());
        return quoteSchemaNames(s);
    }
    s.replace(formatBetween, QStringLiteral("(\\1 >= replace(\\2,'/','-') AND \\1 < (replace(\\3,'/','-') || '~'))"));
    s.replace(format, QStringLiteral("replace(substr(\\1,1,10),'-','/')"));
    s.replace(trailing, QString());
    return s;
}

void DbEngine::CheckServerFailure(const QString &engineMessage, const QString &sqlState) const
{
    if (m_backend != DbBackend::Postgres || m_connectionName.isEmpty())
        return;
    if (PQstatus(PgHandle()) == CONNECTION_BAD || sqlState.startsWith(QLatin1String("08"))
        || sqlState == QLatin1String("57P01"))
        throw EDatabaseError(kLostText + QStringLiteral(" (%1)").arg(engineMessage));
    if (sqlState == QLatin1String("42501"))
        throw EDatabaseError(QStringLiteral("Not allowed: the database account in use may not make this change (%1)").arg(engineMessage));
}

void DbEngine::throwFailure(const QSqlError &e) const
{
    CheckServerFailure(engineText(e), e.nativeErrorCode());
    throw EDatabaseError(engineText(e));
}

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
        ++m_epoch;
        if (!db.open())
            throw EDatabaseError(QStringLiteral("Cannot connect to %1 again: %2").arg(DescribeDbLocation(m_path), engineText(db.lastError())));
    }
}

QSqlQuery DbEngine::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    beforeStatement();
    QSqlQuery q(Database());
    q.setForwardOnly(forwardOnly);
    // The server prepares only data statements (not CREATE, DROP...): one without values
    // runs as it is.
    if (m_backend == DbBackend::Postgres && params.isEmpty()) {
        if (!q.exec(TranslateSql(sql, m_backend)))
            throwFailure(q);
        return q;
    }
    if (!q.prepare(TranslateSql(sql, m_backend)))
        throwFailure(q);
    for (const QVariant &p : params)
        q.addBindValue(boundValue(p));
    if (!q.exec())
        throwFailure(q);
    return q;
}

void DbEngine::throwFailure(QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    if (m_backend == DbBackend::Postgres && m_transactions > 0)
        m_failedInTransaction.push_back(std::move(q));
    throwFailure(e);
}

int DbEngine::Execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = run(sql, params, true);
    const int n = q.numRowsAffected();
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
    return q.next() ? q.value(0) : QVariant();
}

qint64 DbEngine::LastInsertId()
{
    return sqlite3_last_insert_rowid(Handle());
}

qint64 DbEngine::InsertReturningId(const QString &sql, const QVariantList &params, const QString &idColumn)
{
    if (m_backend == DbBackend::Postgres) {
        QSqlQuery q = run(sql + QStringLiteral(" RETURNING ") + idColumn, params, true);
        ++m_serverChanges;
        if (!q.next())
            throw EDatabaseError(QStringLiteral("The database gave the new row no number."));
        return q.value(0).toLongLong();
    }
    Execute(sql, params);
    return LastInsertId();
}

qint64 DbEngine::TotalChanges()
{
    if (m_backend == DbBackend::Postgres)
        return m_serverChanges;
    return sqlite3_total_changes64(Handle());
}

qint64 DbEngine::DataVersion()
{
    if (m_backend == DbBackend::Postgres)
        return -1;
    SqliteStatement s(Handle(), "PRAGMA data_version");
    return s.next("PRAGMA data_version") ? sqlite3_column_int64(s.get(), 0) : -1;
}

void DbEngine::ServerCommand(const char *sql)
{
    beforeStatement();
    PGresult *r = PQexec(PgHandle(), sql);
    const ExecStatusType status = PQresultStatus(r);
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        CheckServerFailure(why, state);
        throw EDatabaseError(QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), why));
    }
}

void DbEngine::ServerRollback() noexcept
{
    if (m_connectionName.isEmpty() || m_backend != DbBackend::Postgres)
        return;
    try {
        PGconn *conn = PgHandle();
        if (m_copying) {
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
    m_copying = true;
}

void DbEngine::CopyPut(const QByteArray &lines)
{
    if (!m_copying)
        throw EDatabaseError(QStringLiteral("No bulk copy is open."));
    PGconn *conn = PgHandle();
    if (PQputCopyData(conn, lines.constData(), int(lines.size())) != 1) {
        m_copying = false;
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        CheckServerFailure(why, {});
        throw EDatabaseError(why);
    }
}

void DbEngine::CopyEnd()
{
    if (!m_copying)
        return;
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
            if (ok) {
                why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            }
            ok = false;
        } else {
            m_serverChanges += QByteArray(PQcmdTuples(r)).toLongLong();
        }
        PQclear(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    if (!ok) {
        CheckServerFailure(why, state);
        throw EDatabaseError(why);
    }
}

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

QStringList DbEngine::TableNames()
{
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
    for (const ColumnDef &c : Columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
