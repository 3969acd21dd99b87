#include "core/db/engine.h"

#include "core/app/errors.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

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

void DbEngine::Open(const QString &connectionString)
{
    const QString path = DataSourceOf(connectionString);
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no database file."));
    OpenFile(path);
}

void DbEngine::OpenFile(const QString &path)
{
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
        Close();
        throw EDatabaseError(QStringLiteral("%1 is not a database file of this program (%2).").arg(path, e.message()));
    }
    // Shared use by the program and the command-line tool (readers never wait for a writer);
    // a read-only folder keeps the file's own journal mode. Every commit reaches the disk
    // before it returns: an import may delete its log file right after.
    sqlite3_exec(Handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(Handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

void DbEngine::Close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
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

QString DbEngine::Version() const
{
    return QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
}

QString DbEngine::TranslateSql(const QString &sql)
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

    QString s = sql;
    s.replace(deleteStar, QStringLiteral("delete from"));
    s.replace(formatBetween, QStringLiteral("(\\1 >= replace(\\2,'/','-') AND \\1 < (replace(\\3,'/','-') || '~'))"));
    s.replace(format, QStringLiteral("replace(substr(\\1,1,10),'-','/')"));
    s.replace(trailing, QString());
    return s;
}

QSqlQuery DbEngine::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    QSqlQuery q(Database());
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(TranslateSql(sql)))
        throw EDatabaseError(engineText(q.lastError()));
    for (const QVariant &p : params)
        q.addBindValue(boundValue(p));
    if (!q.exec())
        throw EDatabaseError(engineText(q.lastError()));
    return q;
}

int DbEngine::Execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = run(sql, params, true);
    return q.numRowsAffected();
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

qint64 DbEngine::TotalChanges()
{
    return sqlite3_total_changes64(Handle());
}

qint64 DbEngine::DataVersion()
{
    SqliteStatement s(Handle(), "PRAGMA data_version");
    return s.next("PRAGMA data_version") ? sqlite3_column_int64(s.get(), 0) : -1;
}

QStringList DbEngine::TableNames()
{
    QSqlQuery q = Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QList<DbEngine::ColumnDef> DbEngine::Columns(const QString &table)
{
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
