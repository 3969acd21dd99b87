#include "core/migrate/migration.h"

#include "core/db/bulkrows.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/migrate/jetreader.h"
#include "core/migrate/newfile.h"
#include "core/migrate/pendingfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>
#include <mdbtools.h>

namespace {

constexpr qint64 kProgressEvery = 4096;

// The column kind a value of the old file keeps in ours.
QString declaredTypeFor(const JetColumn &c)
{
    switch (c.type) {
    case MDB_BOOL:
        return QStringLiteral("BOOLEAN");
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return QStringLiteral("REAL");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_TEXT:
        return QStringLiteral("VARCHAR(%1)").arg(qMax(1, c.size));
    case MDB_MEMO:
        return QStringLiteral("TEXT");
    case MDB_MONEY:
    case MDB_NUMERIC:
        // Exact decimals stay the text libmdb writes; no binary float rounds them.
        return QStringLiteral("DECIMAL TEXT");
    case MDB_REPID:
        return QStringLiteral("VARCHAR(38)");
    default:
        return QStringLiteral("BLOB");
    }
}

// Deletes the temporary file (and SQLite's journal beside it) unless the work completed.
// A crash skips this; the file's record (pendingfiles.h) then lets the next start remove it.
struct TempFile {
    QString path;
    std::optional<TPendingFile> record;
    std::optional<SqliteConnection> db;
    bool keep = false;
    ~TempFile()
    {
        db.reset();
        if (!keep)
            RemoveDatabaseFile(path);
    }
};

void exec(SqliteConnection &db, const QString &sql)
{
    try {
        db.exec(sql.toUtf8().constData());
    } catch (const EDatabaseError &) {
        throw EDatabaseError(QStringLiteral("Writing the new database failed: %1 (%2)").arg(db.errorMessage(), sql.left(200)));
    }
}

const QList<SchemaColumn> &ourSchema(const QString &table)
{
    if (table == kDownloadReqTable)
        return DownloadReqColumns();
    if (table == kEquipmentTable)
        return EquipmentColumns();
    return CraneEventColumns();
}

// Whether a column of the old file holds the kind of value the program's column of that name
// keeps. The earlier program made these columns itself, so another kind there (a float read
// as an integer, text as an OLE object) means a damaged definition, whose values would be
// stored as nonsense.
bool sameKind(const char *declaredType, int jetType)
{
    const QByteArray ours(declaredType);
    if (ours.startsWith("INTEGER"))
        return jetType == MDB_BYTE || jetType == MDB_INT || jetType == MDB_LONGINT;
    if (ours.startsWith("BOOLEAN"))
        return jetType == MDB_BOOL;
    if (ours.startsWith("DATETIME"))
        return jetType == MDB_DATETIME;
    if (ours.startsWith("REAL"))
        return jetType == MDB_FLOAT || jetType == MDB_DOUBLE;
    if (ours.startsWith("VARCHAR"))
        return jetType == MDB_TEXT || jetType == MDB_MEMO;
    return false;
}

QString ourKindName(const char *declaredType)
{
    const QByteArray ours(declaredType);
    if (ours.startsWith("INTEGER"))
        return QStringLiteral("whole numbers");
    if (ours.startsWith("BOOLEAN"))
        return QStringLiteral("yes/no values");
    if (ours.startsWith("DATETIME"))
        return QStringLiteral("date-times");
    if (ours.startsWith("REAL"))
        return QStringLiteral("floating-point numbers");
    return QStringLiteral("text");
}

QString jetKindName(int jetType)
{
    switch (jetType) {
    case MDB_BOOL: return QStringLiteral("yes/no values");
    case MDB_BYTE: case MDB_INT: case MDB_LONGINT: return QStringLiteral("whole numbers");
    case MDB_FLOAT: case MDB_DOUBLE: return QStringLiteral("floating-point numbers");
    case MDB_DATETIME: return QStringLiteral("date-times");
    case MDB_TEXT: case MDB_MEMO: return QStringLiteral("text");
    case MDB_OLE: return QStringLiteral("OLE objects");
    case MDB_BINARY: return QStringLiteral("binary values");
    default: return QStringLiteral("values of kind %1").arg(jetType);
    }
}

// Every column of the program's tables was made by the earlier program, which could not open
// a table lacking one. A column that is not there (a damaged name) or holds another kind of
// value is refused before anything is written, so no value lands in a wrong column or as
// nonsense.
void checkOurColumns(const QString &table, const QList<JetColumn> &cols)
{
    auto refuse = [&](const QString &why) {
        throw EInOutError(QStringLiteral("Table %1 of the old file %2; the file may be damaged.").arg(table, why));
    };
    for (const SchemaColumn &o : ourSchema(table)) {
        const JetColumn *found = nullptr;
        for (const JetColumn &c : cols)
            if (c.name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
                found = &c;
        if (!found)
            refuse(QStringLiteral("lacks column %1").arg(QLatin1String(o.name)));
        if (!sameKind(o.declaredType, found->type))
            refuse(QStringLiteral("holds %1 in column %2, where the program keeps %3")
                       .arg(jetKindName(found->type), found->name, ourKindName(o.declaredType)));
    }
}

struct SourceTable {
    std::unique_ptr<JetTable> jet;
    QString targetName;
    bool ours = false;
};

class Converter {
public:
    Converter(SqliteConnection &db, MigrationProgress *progress, qint64 total) : m_db(db), m_progress(progress), m_total(total) {}

    MigratedTable copy(SourceTable &src);

private:
    void report(const QString &table)
    {
        if (m_progress && !m_progress->progress(table, m_done, m_total))
            throw EMigrationCancelled(QStringLiteral("The conversion was cancelled; no new database was made."));
    }

    SqliteConnection &m_db;
    MigrationProgress *m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

MigratedTable Converter::copy(SourceTable &src)
{
    MigratedTable out;
    out.name = src.targetName;
    out.extraTable = !src.ours;

    JetTable &jet = *src.jet;
    const QList<JetColumn> &cols = jet.columns();
    const QList<SchemaColumn> schema = src.ours ? ourSchema(src.targetName) : QList<SchemaColumn>();
    if (src.ours)
        exec(m_db, CreateTableSql(src.targetName));

    // Columns of the old table land in ours by name (any letter case); the others are added.
    QStringList targetCols;
    QStringList createCols;
    int downLoadCol = -1;
    for (int i = 0; i < cols.size(); ++i) {
        const JetColumn &c = cols[i];
        QString name = c.name;
        bool known = false;
        for (const SchemaColumn &o : schema)
            if (c.name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0) {
                name = QLatin1String(o.name);
                known = true;
            }
        if (src.ours && !known) {
            exec(m_db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(QuotedSqlName(src.targetName), QuotedSqlName(name), declaredTypeFor(c)));
            out.extraColumns << name;
        }
        if (!src.ours)
            createCols << QuotedSqlName(name) + QLatin1Char(' ') + declaredTypeFor(c);
        if (name.compare(QLatin1String("DownLoad"), Qt::CaseInsensitive) == 0)
            downLoadCol = i;
        targetCols << name;
    }
    if (!src.ours)
        exec(m_db, QStringLiteral("CREATE TABLE %1 (%2)").arg(QuotedSqlName(src.targetName), createCols.join(QStringLiteral(", "))));

    const std::unique_ptr<TBulkRows> insert = TBulkRows::OnFile(m_db, src.targetName, targetCols);

    QList<qint64> nonEmpty(cols.size(), 0);
    qint64 downLoadSum = 0;
    qint64 rows = 0;
    char dateText[kStoredTimeSize];
    report(src.targetName);
    while (jet.next()) {
        for (int i = 0; i < cols.size(); ++i) {
            const JetValue &v = jet.value(i);
            if (v.kind != JetValue::Null)
                ++nonEmpty[i];
            switch (v.kind) {
            case JetValue::Null:
                insert->Null();
                break;
            case JetValue::Integer:
            case JetValue::Boolean:
                insert->Int(v.integer);
                if (i == downLoadCol)
                    downLoadSum += v.integer;
                break;
            case JetValue::Real:
                insert->Real(v.real);
                break;
            case JetValue::DateTime:
                if (!JetDateTimeText(v.real, dateText))
                    throw EDatabaseError(QStringLiteral("Row %1 of table %2 holds a date-time in %3 that is out of range (%4).")
                                             .arg(rows + 1)
                                             .arg(src.targetName, cols[i].name)
                                             .arg(v.real, 0, 'g', 17));
                insert->Utf8(QByteArrayView(dateText, kStoredTimeSize));
                break;
            case JetValue::Text:
                insert->Utf8(v.bytes);
                break;
            case JetValue::Blob:
                insert->Bytes(v.bytes);
                break;
            }
        }
        try {
            insert->EndRow();
        } catch (const EDatabaseError &) {
            throw EDatabaseError(QStringLiteral("Row %1 of table %2 could not be written: %3")
                                     .arg(rows + 1)
                                     .arg(src.targetName, m_db.errorMessage()));
        }
        ++rows;
        ++m_done;
        if (m_done % kProgressEvery == 0)
            report(src.targetName);
    }
    report(src.targetName);

    if (rows != jet.statedRows())
        throw EDatabaseError(QStringLiteral("Table %1 of the old file states %2 rows, but %3 could be read; the file may be damaged.")
                                 .arg(jet.name())
                                 .arg(jet.statedRows())
                                 .arg(rows));

    // The checks read the new table back: one pass counts rows, the non-empty values of every
    // column and the sum of the download numbers.
    QStringList counts{QStringLiteral("count(*)")};
    for (const QString &c : targetCols)
        counts << QStringLiteral("count(%1)").arg(QuotedSqlName(c));
    counts << (downLoadCol >= 0 ? QStringLiteral("sum(%1)").arg(QuotedSqlName(targetCols[downLoadCol])) : QStringLiteral("0"));
    SqliteStatement check(m_db.handle(), QStringLiteral("SELECT %1 FROM %2").arg(counts.join(QStringLiteral(", ")), QuotedSqlName(src.targetName)).toUtf8());
    if (!check.next("Checking the new database"))
        throw EDatabaseError(QStringLiteral("Checking the new database: no figures were read."));
    auto mismatch = [&](const QString &what, qint64 old, qint64 now) {
        throw EDatabaseError(QStringLiteral("Check failed for table %1: %2 is %3 in the old file but %4 in the new one.")
                                 .arg(src.targetName, what)
                                 .arg(old)
                                 .arg(now));
    };
    if (const qint64 n = check.int64(0); n != rows)
        mismatch(QStringLiteral("the number of rows"), rows, n);
    for (int i = 0; i < cols.size(); ++i)
        if (const qint64 n = check.int64(i + 1); n != nonEmpty[i])
            mismatch(QStringLiteral("the number of values in %1").arg(targetCols[i]), nonEmpty[i], n);
    if (const qint64 n = check.int64(int(cols.size()) + 1); downLoadCol >= 0 && n != downLoadSum)
        mismatch(QStringLiteral("the sum of DownLoad"), downLoadSum, n);

    out.rows = rows;
    return out;
}

qint64 scalar(SqliteConnection &db, const QString &sql)
{
    SqliteStatement s(db.handle(), sql.toUtf8());
    if (!s.next("Reading the new database"))
        throw EDatabaseError(QStringLiteral("Reading the new database: no row was read."));
    return s.int64(0);
}

} // namespace

qint64 MigrationReport::totalRows() const
{
    qint64 n = 0;
    for (const MigratedTable &t : tables)
        n += t.rows;
    return n;
}

QStringList MigrationReport::summaryLines() const
{
    QStringList lines;
    for (const MigratedTable &t : tables) {
        QString line = QStringLiteral("%1: %2 rows").arg(t.name).arg(t.rows);
        if (t.extraTable)
            line += QStringLiteral(" (a table of its own, kept)");
        if (!t.extraColumns.isEmpty())
            line += QStringLiteral(", extra column%1 kept: %2").arg(t.extraColumns.size() > 1 ? "s" : "", t.extraColumns.join(QStringLiteral(", ")));
        lines << line;
    }
    if (orphanEvents > 0)
        lines << QStringLiteral("%1 events whose download record had been deleted are kept with their download numbers.").arg(orphanEvents);
    return lines;
}

bool JetDateTimeText(double days, char out[kStoredTimeSize])
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return false;
    double whole = 0;
    const double fraction = std::modf(days, &whole);
    qint64 day = qint64(whole);
    qint64 ms = std::llround(std::fabs(fraction) * 86400000.0);
    // A time that rounds up to midnight is the next day's start, for negative days too.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    WriteStoredTime(WallClock(date, QTime::fromMSecsSinceStartOfDay(int(ms))), out);
    return true;
}

QString SuggestedMigrationTarget(const QString &jetPath)
{
    const QFileInfo info(jetPath);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    QString candidate = base + QStringLiteral(" (from Access).mdb");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral(" (from Access %1).mdb").arg(n);
    return candidate;
}

MigrationReport MigrateJetDatabase(const QString &source, const QString &target, MigrationProgress *progress)
{
    CheckNewDatabaseFile(target);
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        throw EInOutError(QStringLiteral("The new database needs a name of its own."));

    JetDatabase jet(source);
    MigrationReport report;
    report.source = source;
    report.target = target;

    // The program's three tables first, under their own names; other tables of the old file
    // follow under theirs.
    std::vector<SourceTable> tables;
    const QStringList names = jet.userTables();
    QStringList used;
    for (const QString &ours : RequiredTables()) {
        SourceTable t;
        t.targetName = ours;
        t.ours = true;
        for (const QString &n : names)
            if (!t.jet && n.compare(ours, Qt::CaseInsensitive) == 0) {
                t.jet = jet.table(n);
                used << n;
            }
        // The earlier program made its three tables at every start, so a file without one
        // has lost it (a damaged catalogue entry): an empty table in its place would pass
        // for a database that simply had no such rows.
        if (!t.jet)
            throw EInOutError(QStringLiteral("Table %1 is missing from the old file %2; the file may be damaged.")
                                  .arg(ours, source));
        checkOurColumns(ours, t.jet->columns());
        tables.push_back(std::move(t));
    }
    for (const QString &n : names) {
        if (used.contains(n) || n.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        SourceTable t;
        t.targetName = n;
        t.jet = jet.table(n);
        tables.push_back(std::move(t));
    }
    qint64 total = 0;
    for (const SourceTable &t : tables)
        total += t.jet->statedRows();

    // What earlier conversions that crashed left behind goes first.
    RemoveConversionLeftovers();
    TempFile temp;
    temp.path = MakeTempFileBeside(target);
    temp.record.emplace(temp.path);
    temp.db.emplace(temp.path, SqliteConnection::ReadWrite);
    // The file is flushed once, before it is renamed into place; until then it is nobody's.
    exec(*temp.db, QStringLiteral("PRAGMA synchronous=OFF"));
    exec(*temp.db, QStringLiteral("PRAGMA cache_size=-65536"));
    std::optional<SqliteTransaction> transaction(std::in_place, temp.db->handle(), SqliteTransaction::Deferred);

    Converter converter(*temp.db, progress, total);
    for (SourceTable &t : tables)
        report.tables << converter.copy(t);
    for (const QString &table : RequiredTables())
        for (const QString &sql : CreateIndexSql(table))
            exec(*temp.db, sql);

    // The next download number follows the largest in use, also among events whose download
    // record is gone, so a new import never joins old events.
    const qint64 largest = scalar(*temp.db, QStringLiteral("SELECT max(coalesce((SELECT max(DownLoad) FROM DownloadReqTable), 0), "
                                                          "coalesce((SELECT max(DownLoad) FROM EventTable), 0))"));
    exec(*temp.db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'DownloadReqTable'"));
    if (largest > 0)
        exec(*temp.db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('DownloadReqTable', %1)").arg(largest));
    report.orphanEvents = scalar(*temp.db, QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad IS NOT NULL "
                                                         "AND DownLoad NOT IN (SELECT DownLoad FROM DownloadReqTable WHERE DownLoad IS NOT NULL)"));

    transaction->commit();
    transaction.reset();
    try {
        temp.db->close();
    } catch (const EDatabaseError &) {
        throw EDatabaseError(QStringLiteral("The new database could not be closed."));
    }
    temp.db.reset();
    SyncToDisk(temp.path);
    if (!QFile::rename(temp.path, target))
        throw EInOutError(QStringLiteral("The new database could not be named %1 (is there a file of that name now?).").arg(target));
    temp.keep = true;
    // The new name itself must reach the disk too.
    SyncToDisk(QFileInfo(target).absolutePath());
    return report;
}
