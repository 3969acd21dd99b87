#include "core/migrate/copydb.h"

#include "core/db/bulkrows.h"
#include "core/db/engine.h"
#include "core/db/location.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/db/transaction.h"
#include "core/migrate/newfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kProgressEvery = 4096;

// A row as read, each value kept in the storage class it had in the source.
void writeRow(TBulkRows &out, const QSqlQuery &source, int columns)
{
    for (int i = 0; i < columns; ++i)
        out.Value(source.value(i));
    out.EndRow();
}

// One table to copy: its name on both sides and its columns (source names, target names).
struct TablePlan {
    QString source;     // as the source spells it; empty when the source lacks the table
    QString target;     // the program's spelling for its own tables
    bool ours = false;
    QStringList sourceColumns;
    QStringList targetColumns;
    QStringList selectList; // what the source query reads, column by column
    QList<int> extraColumns;  // columns beyond the program's table (indexes into the lists)
    QStringList sourceTypes;  // declared types, as the source names them
    int downLoadColumn = -1;
    // Source's check figures: rows, then the non-empty values of every column, then the sum
    // of DownLoad.
    QList<qint64> figures;
};

QList<qint64> readFigures(DbEngine &db, const QString &sql)
{
    QSqlQuery q = db.Query(sql);
    QList<qint64> out;
    if (!q.next())
        return out;
    for (int i = 0; i < q.record().count(); ++i)
        out << q.value(i).toLongLong();
    return out;
}

// Where the copy goes: a new SQLite file, or an empty server database.
class CopyTarget {
public:
    virtual ~CopyTarget() = default;
    virtual void createTable(const TablePlan &t) = 0;
    virtual void beginRows(const TablePlan &t) = 0;
    virtual void row(const QSqlQuery &source, int columns) = 0;
    virtual void endRows() = 0;
    // The first row of a check query, as numbers.
    virtual QList<qint64> figures(const QString &sql) = 0;
    // Indexes, the next download number, commit; the copy is in place after it.
    virtual void finish(qint64 largestDownLoad) = 0;
};

// A new SQLite file, written under a temporary name and renamed into place at the end.
class SqliteTarget : public CopyTarget {
public:
    explicit SqliteTarget(const QString &target) : m_target(target)
    {
        CheckNewDatabaseFile(target);
        m_temp = MakeTempFileBeside(target);
        m_db = std::make_unique<SqliteConnection>(m_temp, SqliteConnection::ReadWrite);
        // The file is flushed once, before it is renamed into place; until then it is nobody's.
        m_db->exec("PRAGMA synchronous=OFF");
        m_db->exec("PRAGMA cache_size=-65536");
        m_transaction.emplace(m_db->handle(), SqliteTransaction::Immediate);
    }
    ~SqliteTarget() override
    {
        m_rows.reset();
        m_transaction.reset();
        m_db.reset();
        if (!m_done)
            RemoveDatabaseFile(m_temp);
    }

    void createTable(const TablePlan &t) override
    {
        m_tables << t.target;
        if (t.ours) {
            m_db->exec(CreateTableSql(t.target, FileDialect()).toUtf8().constData());
            for (int i : t.extraColumns)
                m_db->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(QuotedSqlName(t.target), QuotedSqlName(t.targetColumns[i]), FileDialect().ColumnType(t.sourceTypes[i]))
                               .toUtf8()
                               .constData());
            return;
        }
        QStringList defs;
        for (int i = 0; i < t.targetColumns.size(); ++i)
            defs << (QuotedSqlName(t.targetColumns[i]) + QLatin1Char(' ') + FileDialect().ColumnType(t.sourceTypes[i])).trimmed();
        m_db->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuotedSqlName(t.target), defs.join(QStringLiteral(", "))).toUtf8().constData());
    }

    void beginRows(const TablePlan &t) override { m_rows = TBulkRows::OnFile(*m_db, t.target, t.targetColumns); }
    void row(const QSqlQuery &source, int columns) override { writeRow(*m_rows, source, columns); }
    void endRows() override
    {
        m_rows->Finish();
        m_rows.reset();
    }

    QList<qint64> figures(const QString &sql) override
    {
        SqliteStatement s(m_db->handle(), sql.toUtf8());
        if (!s.next("Checking the copy"))
            return {};
        QList<qint64> out;
        for (int i = 0; i < s.columnCount(); ++i)
            out << s.int64(i);
        return out;
    }

    void finish(qint64 largestDownLoad) override
    {
        for (const QString &table : RequiredTables() + QStringList{kFingerprintTable, kJournalTable})
            if (m_tables.contains(table))
                for (const QString &sql : CreateIndexSql(table))
                    m_db->exec(sql.toUtf8().constData());
        // The next download number follows the largest ever given, so a new import never
        // joins copied events.
        SetDownLoadCounter(*m_db, largestDownLoad);
        m_transaction->commit();
        m_transaction.reset();
        // A new file of this program reads and writes side by side (as one it makes itself).
        m_db->exec("PRAGMA journal_mode=WAL");
        m_db.reset();
        SyncToDisk(m_temp);
        if (!QFile::rename(m_temp, m_target))
            throw EInOutError(QStringLiteral("The copy could not be named %1 (is there a file of that name now?).").arg(m_target));
        m_done = true;
        SyncToDisk(QFileInfo(m_target).absolutePath());
    }
private:
    QString m_target;
    QString m_temp;
    std::unique_ptr<SqliteConnection> m_db;
    std::optional<SqliteTransaction> m_transaction;
    std::unique_ptr<TBulkRows> m_rows;
    QStringList m_tables;
    bool m_done = false;
};

// An empty database on a server, filled in one transaction; nobody else writes to the
// program's tables until it commits.
class ServerTarget : public CopyTarget {
public:
    explicit ServerTarget(const QString &uri)
    {
        m_db.OpenFile(uri); // an empty database gets the program's tables here
        m_transaction.emplace(m_db, DbTransaction::Write);
        m_db.Execute(QStringLiteral("LOCK TABLE %1, %2, %3 IN EXCLUSIVE MODE").arg(QuotedSqlName(kDownloadReqTable), QuotedSqlName(kEquipmentTable), QuotedSqlName(kEventTable)));
        for (const QString &t : m_db.TableNames()) {
            if (SchemaTableName(t).isEmpty())
                throw EDatabaseError(QStringLiteral("%1 is not empty: it holds the table %2. A copy goes into a new, empty database only.").arg(uri, t));
            if (m_db.Scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QuotedSqlName(t))).isValid())
                throw EDatabaseError(QStringLiteral("%1 is not empty: table %2 holds rows. A copy goes into a new, empty database only.").arg(uri, t));
        }
        m_present = m_db.TableNames();
    }

    void createTable(const TablePlan &t) override
    {
        if (t.ours && m_present.contains(t.target)) {
            for (int i : t.extraColumns)
                m_db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(QuotedSqlName(t.target), QuotedSqlName(t.targetColumns[i]), m_db.Dialect().ColumnType(t.sourceTypes[i])));
            return;
        }
        if (t.ours) {
            m_db.Execute(CreateTableSql(t.target, m_db.Dialect()));
            for (const QString &sql : CreateIndexSql(t.target))
                m_db.Execute(sql);
            for (int i : t.extraColumns)
                m_db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(QuotedSqlName(t.target), QuotedSqlName(t.targetColumns[i]), m_db.Dialect().ColumnType(t.sourceTypes[i])));
            return;
        }
        QStringList defs;
        for (int i = 0; i < t.targetColumns.size(); ++i)
            defs << QuotedSqlName(t.targetColumns[i]) + QLatin1Char(' ') + m_db.Dialect().ColumnType(t.sourceTypes[i]);
        m_db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuotedSqlName(t.target), defs.join(QStringLiteral(", "))));
    }

    void beginRows(const TablePlan &t) override
    {
        m_bytes.clear();
        for (int i = 0; i < t.targetColumns.size(); ++i)
            m_bytes << (m_db.Dialect().ColumnType(t.sourceTypes[i]) == m_db.Dialect().ColumnType(QStringLiteral("BLOB")));
        m_rows = TBulkRows::OnEngine(m_db, t.target, t.targetColumns, m_bytes);
    }
    void row(const QSqlQuery &source, int columns) override { writeRow(*m_rows, source, columns); }
    void endRows() override
    {
        m_rows->Finish();
        m_rows.reset();
    }

    QList<qint64> figures(const QString &sql) override { return readFigures(m_db, sql); }

    void finish(qint64 largestDownLoad) override
    {
        // The next download number follows the largest ever given.
        m_db.SetDownLoadCounter(largestDownLoad);
        m_transaction->commit();
    }

private:
    DbEngine m_db;
    std::optional<DbTransaction> m_transaction;
    QStringList m_present;
    QList<bool> m_bytes;
    std::unique_ptr<TBulkRows> m_rows;
};

// The check query of one table: rows, the non-empty values of each column, sum of DownLoad.
QString figuresSql(const QString &table, const QStringList &columns, int downLoadColumn)
{
    QStringList parts{QStringLiteral("count(*)")};
    for (const QString &c : columns)
        parts << QStringLiteral("count(%1)").arg(QuotedSqlName(c));
    parts << (downLoadColumn >= 0 ? QStringLiteral("coalesce(sum(%1), 0)").arg(QuotedSqlName(columns[downLoadColumn])) : QStringLiteral("0"));
    return QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QStringLiteral(", ")), QuotedSqlName(table));
}

bool sameLocation(const QString &a, const QString &b)
{
    if (IsServerUri(a) || IsServerUri(b))
        return a.trimmed() == b.trimmed();
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

qint64 CopyDbReport::totalRows() const
{
    qint64 n = 0;
    for (const CopiedTable &t : tables)
        n += t.rows;
    return n;
}

QStringList CopyDbReport::summaryLines() const
{
    QStringList lines;
    for (const CopiedTable &t : tables)
        lines << QStringLiteral("%1: %2 rows").arg(t.name).arg(t.rows);
    return lines;
}

CopyDbReport CopyDatabase(const QString &source, const QString &target, MigrationProgress *progress)
{
    if (source.isEmpty())
        throw EInOutError(QStringLiteral("No database named to copy from."));
    if (sameLocation(source, target))
        throw EInOutError(QStringLiteral("The copy needs a database of its own, not the one it is copied from."));

    DbEngine from;
    from.OpenFile(source);
    const SqlDialect &sourceDialect = from.Dialect();
    // One snapshot: what another program imports meanwhile is either all in the copy or not at all.
    DbTransaction snapshot(from, DbTransaction::Snapshot);

    // The program's tables first, in the start-up check's order, then any others.
    QList<TablePlan> plans;
    const QStringList names = from.TableNames();
    for (const QString &ours : RequiredTables() + QStringList{kFingerprintTable, kJournalTable}) {
        TablePlan t;
        t.target = ours;
        t.ours = true;
        for (const QString &n : names)
            if (n.compare(ours, Qt::CaseInsensitive) == 0)
                t.source = n;
        // Made by the first import, or begun by the first start on an older database: a copy
        // without one stays without. The journal is copied as it is, its chain and the
        // digests unbroken, since the rows keep their order.
        if (t.source.isEmpty() && (ours == kFingerprintTable || ours == kJournalTable))
            continue;
        plans << t;
    }
    for (const QString &n : names)
        if (SchemaTableName(n).isEmpty()) {
            TablePlan t;
            t.source = n;
            t.target = n;
            plans << t;
        }

    std::unique_ptr<CopyTarget> to;
    if (IsServerUri(target))
        to = std::make_unique<ServerTarget>(target);
    else
        to = std::make_unique<SqliteTarget>(target);
    CopyDbReport report;
    report.source = source;
    report.target = target;

    qint64 total = 0;
    for (TablePlan &t : plans) {
        if (t.source.isEmpty())
            continue;
        const QStringList known = t.ours ? ColumnNames(*SchemaColumnsOf(t.target)) : QStringList();
        for (const DbEngine::ColumnDef &c : from.Columns(t.source)) {
            if (c.hidden)
                continue; // SQLite's virtual-table columns, the server's row numbers
            QString name = c.name;
            bool isOurs = false;
            for (const QString &k : known)
                if (k.compare(c.name, Qt::CaseInsensitive) == 0) {
                    name = k;
                    isOurs = true;
                }
            if (t.ours && !isOurs)
                t.extraColumns << int(t.sourceColumns.size());
            if (name.compare(QLatin1String("DownLoad"), Qt::CaseInsensitive) == 0)
                t.downLoadColumn = int(t.sourceColumns.size());
            // A date-time read as the stored text itself: no time zone ever shifts it.
            if (sourceDialect.ColumnType(c.type) == sourceDialect.ColumnType(QStringLiteral("DATETIME")))
                t.selectList << sourceDialect.StoredTimeTextOf(QuotedSqlName(c.name));
            else
                t.selectList << QuotedSqlName(c.name);
            t.sourceColumns << c.name;
            t.targetColumns << name;
            t.sourceTypes << c.type;
        }
        if (!t.sourceColumns.isEmpty()) {
            t.figures = readFigures(from, figuresSql(t.source, t.sourceColumns, t.downLoadColumn));
            total += t.figures.value(0);
        }
    }

    qint64 done = 0;
    auto tell = [&](const QString &table) {
        if (progress && !progress->progress(table, done, total))
            throw EMigrationCancelled(QStringLiteral("The copy was cancelled; nothing was written to %1.").arg(target));
    };

    for (const TablePlan &t : plans) {
        to->createTable(t);
        CopiedTable copied{t.target, 0};
        if (!t.sourceColumns.isEmpty()) {
            tell(t.target);
            to->beginRows(t);
            // In the order the rows were written, so that equal times keep their order.
            QString order;
            if (t.ours && t.target == kDownloadReqTable && t.downLoadColumn >= 0)
                order = QStringLiteral(" ORDER BY %1").arg(QuotedSqlName(t.sourceColumns.value(t.downLoadColumn)));
            else if (t.ours)
                order = QStringLiteral(" ORDER BY rowid");
            QSqlQuery q = from.Query(QStringLiteral("SELECT %1 FROM %2%3").arg(t.selectList.join(QStringLiteral(", ")), QuotedSqlName(t.source), order));
            const int columns = int(t.sourceColumns.size());
            while (q.next()) {
                to->row(q, columns);
                ++copied.rows;
                if (++done % kProgressEvery == 0)
                    tell(t.target);
            }
            to->endRows();
            tell(t.target);

            // Both sides, counted the same way, must agree.
            const QList<qint64> now = to->figures(figuresSql(t.target, t.targetColumns, t.downLoadColumn));
            auto mismatch = [&](const QString &what, qint64 old, qint64 copy) {
                throw EDatabaseError(QStringLiteral("Check failed for table %1: %2 is %3 in the source but %4 in the copy; nothing was written to %5.")
                                         .arg(t.target, what)
                                         .arg(old)
                                         .arg(copy)
                                         .arg(target));
            };
            if (copied.rows != t.figures.value(0))
                mismatch(QStringLiteral("the number of rows read"), t.figures.value(0), copied.rows);
            if (now.value(0) != t.figures.value(0))
                mismatch(QStringLiteral("the number of rows"), t.figures.value(0), now.value(0));
            for (int c = 0; c < columns; ++c)
                if (now.value(c + 1) != t.figures.value(c + 1))
                    mismatch(QStringLiteral("the number of values in %1").arg(t.targetColumns[c]), t.figures.value(c + 1), now.value(c + 1));
            if (now.value(columns + 1) != t.figures.value(columns + 1))
                mismatch(QStringLiteral("the sum of DownLoad"), t.figures.value(columns + 1), now.value(columns + 1));
        }
        report.tables << copied;
    }

    // The largest download number ever given: the source's counter, or the largest in use
    // (also among events whose download record is gone).
    qint64 largest = 0;
    for (const QString &table : {kDownloadReqTable, kEventTable})
        for (const TablePlan &t : plans)
            if (t.target == table && t.downLoadColumn >= 0)
                largest = qMax(largest, from.Scalar(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                                                        .arg(QuotedSqlName(t.sourceColumns[t.downLoadColumn]), QuotedSqlName(t.source)))
                                            .toLongLong());
    largest = qMax(largest, from.DownLoadCounter());
    to->finish(largest);
    snapshot.commit();
    return report;
}
