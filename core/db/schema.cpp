/*
 * Holds the column lists of the program's five tables as function-local static lists built on
 * first use. From them it derives the INSERT, CREATE TABLE and CREATE INDEX text, in a dialect's
 * types when one is given. EnsureIndexes, EnsureFingerprintTable and InitDatabase apply that text
 * through an open engine. CreateEmptyDatabase makes a new SQLite file directly through
 * SqliteConnection, inside one transaction. Table names are matched ignoring case throughout.
 */
#include "core/db/schema.h"

#include "core/app/errors.h"
#include "core/db/engine.h"
#include "core/db/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

const QString kDownloadReqTable = QStringLiteral("DownloadReqTable");
const QString kEquipmentTable = QStringLiteral("EquipmentTable");
const QString kEventTable = QStringLiteral("EventTable");
const QString kFingerprintTable = QStringLiteral("LogFileFingerprintTable");
const QString kJournalTable = QStringLiteral("JournalTable");

// Holds only the three tables; callers that also need the fingerprint or journal table add them
// where they use this list.
const QStringList &RequiredTables()
{
    static const QStringList t{kDownloadReqTable, kEquipmentTable, kEventTable};
    return t;
}

// This order is both the order EventInsertSql binds and the order the row digest hashes. Moving a
// column changes the digest computed for the same rows.
const QList<SchemaColumn> &CraneEventColumns()
{
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER"},     {"LogEvent", "INTEGER"},     {"EventString", "VARCHAR(30)"},
        {"EventState", "BOOLEAN"},   {"DateTime", "DATETIME"},    {"Program", "INTEGER"},
        {"ProgName", "VARCHAR(50)"}, {"FlyFitted", "BOOLEAN"},    {"Reeving", "INTEGER"},
        {"LiftedLoad", "REAL"},      {"RatedCap", "REAL"},        {"Radius", "REAL"},
        {"MainAngle", "REAL"},       {"AuxAngle", "REAL"},        {"TotalLength", "REAL"},
        {"JibLength", "REAL"},       {"NonFlyDeduction", "REAL"}, {"FlyDeduction", "REAL"},
        {"TipHeight", "REAL"},       {"RollerSw", "BOOLEAN"},     {"KeySw", "BOOLEAN"},
        {"Tele1Length", "REAL"},     {"Tele2Length", "REAL"},     {"Tele3Length", "REAL"},
        {"Tele4Length", "REAL"},     {"Tele5Length", "REAL"},     {"Tele6Length", "REAL"},
        {"Tele1Perc", "INTEGER"},    {"Tele2Perc", "INTEGER"},    {"Tele3Perc", "INTEGER"},
        {"Tele4Perc", "INTEGER"},    {"Tele5Perc", "INTEGER"},    {"Tele6Perc", "INTEGER"},
        {"WindUnits", "VARCHAR(10)"}, {"WindLimit", "REAL"},      {"WindSpeed", "REAL"},
        {"OutRigger1", "BOOLEAN"},   {"OutRigger2", "BOOLEAN"},   {"OutRigger3", "BOOLEAN"},
        {"OutRigger4", "BOOLEAN"},
    };
    return c;
}

const QList<SchemaColumn> &DownloadReqColumns()
{
    // CreateTableSql turns this primary-key declaration into the dialect's identity column.
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER PRIMARY KEY AUTOINCREMENT"},
        {"CraneID", "VARCHAR(30)"},
        {"DateTime", "DATETIME"},
        {"FromDate", "DATETIME"},
        {"ToDate", "DATETIME"},
    };
    return c;
}

const QList<SchemaColumn> &EquipmentColumns()
{
    static const QList<SchemaColumn> c{
        {"SerialNumber", "VARCHAR(15)"},
        {"Description", "VARCHAR(50)"},
    };
    return c;
}

const QList<SchemaColumn> &FingerprintColumns()
{
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER"},   // the download record its events were stored under
        {"FileName", "VARCHAR(255)"},
        {"FileSize", "INTEGER"},   // bytes
        {"Sha256", "CHAR(64)"},    // lower-case hexadecimal
        {"ReadTime", "DATETIME"},  // wall-clock time of the import
    };
    return c;
}

const QList<SchemaColumn> &JournalColumns()
{
    static const QList<SchemaColumn> c{
        {"Entry", "INTEGER"},        // 1, 2, ...: a gap is an entry removed
        {"DateTime", "DATETIME"},    // wall clock
        {"UserName", "VARCHAR(100)"}, // the operating-system user; on a server the login
        {"Host", "VARCHAR(100)"},
        {"Action", "VARCHAR(30)"},
        {"DownLoad", "INTEGER"},     // null for a change of no one download
        {"RowCount", "INTEGER"},
        {"Detail", "VARCHAR(255)"},
        {"Digest", "CHAR(64)"},      // the download's rows after the change (core/db/rowdigest.h)
        {"Hash", "CHAR(64)"},        // chains the entry to the one before (core/db/journal.h)
    };
    return c;
}

// Names are returned unquoted, as declared.
QStringList ColumnNames(const QList<SchemaColumn> &columns)
{
    QStringList names;
    for (const SchemaColumn &c : columns)
        names << QString::fromLatin1(c.name);
    return names;
}

QByteArray EventInsertSql()
{
    QStringList names;
    for (const SchemaColumn &c : CraneEventColumns())
        names << QuotedSqlName(QLatin1String(c.name));
    // One "?" per column: with the 40 crane columns, the VALUES list holds 40 placeholders.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuotedSqlName(kEventTable), names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")))
        .toUtf8();
}

// Returns the address of a static list, which stays valid for the program's run. Null means the
// name is not one of the five tables.
const QList<SchemaColumn> *SchemaColumnsOf(const QString &table)
{
    if (table.compare(kDownloadReqTable, Qt::CaseInsensitive) == 0)
        return &DownloadReqColumns();
    if (table.compare(kEquipmentTable, Qt::CaseInsensitive) == 0)
        return &EquipmentColumns();
    if (table.compare(kEventTable, Qt::CaseInsensitive) == 0)
        return &CraneEventColumns();
    if (table.compare(kFingerprintTable, Qt::CaseInsensitive) == 0)
        return &FingerprintColumns();
    if (table.compare(kJournalTable, Qt::CaseInsensitive) == 0)
        return &JournalColumns();
    return nullptr;
}

QString SchemaTableName(const QString &table)
{
    // Covers the three required tables plus the fingerprint and journal tables. For example,
    // "eventtable" gives "EventTable".
    for (const QString &t : RequiredTables() + QStringList{kFingerprintTable, kJournalTable})
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

QString CreateTableSql(const QString &table, const SqlDialect &dialect)
{
    const QList<SchemaColumn> *cols = SchemaColumnsOf(table);
    if (!cols)
        return {};
    const QString name = table; // as the caller spells it (a fixture may want another case)
    QStringList parts;
    for (const SchemaColumn &c : *cols) {
        const QString declared = QLatin1String(c.declaredType);
        parts << QuotedSqlName(QLatin1String(c.name)) + QLatin1Char(' ')
                     + (declared.startsWith(QLatin1String("INTEGER PRIMARY KEY")) ? dialect.IdentityColumn() : dialect.ColumnType(declared));
    }
    const QString rowNumber = dialect.RowNumberColumn();
    // SchemaTableName normalises the caller's spelling before the comparison. DownloadReqTable
    // never gets the row-number column, and an empty RowNumberColumn adds nothing to any table.
    if (!rowNumber.isEmpty() && SchemaTableName(table) != kDownloadReqTable)
        parts << rowNumber;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QuotedSqlName(name), parts.join(QStringLiteral(", ")));
}

QStringList CreateIndexSql(const QString &table)
{
    // Every statement uses IF NOT EXISTS, so running them again on a database that has the indexes
    // does nothing.
    if (table.compare(kEventTable, Qt::CaseInsensitive) == 0)
        return {
            // Events of one download in time order (viewer, reports) and the download
            // lookup of clearing; the day ranges of clearing and reports.
            QStringLiteral(R"(CREATE INDEX IF NOT EXISTS EventTable_DownLoad_DateTime ON "EventTable" ("DownLoad", "DateTime"))"),
            QStringLiteral(R"(CREATE INDEX IF NOT EXISTS EventTable_DateTime ON "EventTable" ("DateTime"))"),
        };
    if (table.compare(kDownloadReqTable, Qt::CaseInsensitive) == 0)
        return {QStringLiteral(R"(CREATE INDEX IF NOT EXISTS DownloadReqTable_CraneID ON "DownloadReqTable" ("CraneID"))")};
    if (table.compare(kEquipmentTable, Qt::CaseInsensitive) == 0)
        // Not unique: the register itself refuses duplicates, and older files may hold some.
        return {QStringLiteral(R"(CREATE INDEX IF NOT EXISTS EquipmentTable_SerialNumber ON "EquipmentTable" ("SerialNumber"))")};
    if (table.compare(kFingerprintTable, Qt::CaseInsensitive) == 0)
        return {QStringLiteral(R"(CREATE INDEX IF NOT EXISTS LogFileFingerprintTable_Sha256 ON "LogFileFingerprintTable" ("Sha256"))"),
                QStringLiteral(R"(CREATE INDEX IF NOT EXISTS LogFileFingerprintTable_DownLoad ON "LogFileFingerprintTable" ("DownLoad"))")};
    if (table.compare(kJournalTable, Qt::CaseInsensitive) == 0)
        // Unique: two writers that both took the same place would fail rather than fork.
        return {QStringLiteral(R"(CREATE UNIQUE INDEX IF NOT EXISTS JournalTable_Entry ON "JournalTable" ("Entry"))"),
                QStringLiteral(R"(CREATE INDEX IF NOT EXISTS JournalTable_DownLoad ON "JournalTable" ("DownLoad"))")};
    return {};
}

namespace {

// The index name of a CREATE INDEX statement.
QString indexName(const QString &sql)
{
    // For example, "CREATE INDEX IF NOT EXISTS EventTable_DateTime ON ..." splits with "ON" at
    // position 6, so word 5, the index name, is returned. UNIQUE only shifts both positions by
    // one.
    const QStringList words = sql.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype on = words.indexOf(QStringLiteral("ON"));
    // Empty when no word is exactly "ON", or when "ON" is the first word.
    return on > 0 ? words[on - 1] : QString();
}

} // namespace

void EnsureIndexes(DbEngine &engine)
{
    // On a server even an index that is there waits for the table's writers (another PC's
    // import): only missing ones are made.
    QStringList present;
    // Only a server database is listed. On SQLite, present stays empty and IF NOT EXISTS turns an
    // existing index into a no-op.
    if (engine.Backend() == DbBackend::Postgres) {
        try {
            QSqlQuery q = engine.Query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
            while (q.next())
                present << q.value(0).toString();
        } catch (const EDatabaseError &) {
            // When the index list cannot be read, no index is attempted at all.
            return;
        }
    }
    // Only the three required tables get indexes here. EnsureFingerprintTable and
    // CreateEmptyDatabase make the others.
    for (const QString &table : RequiredTables()) {
        for (const QString &sql : CreateIndexSql(table)) {
            // Compared ignoring case because the server stores unquoted index names in lower case.
            if (present.contains(indexName(sql), Qt::CaseInsensitive))
                continue;
            // Each statement fails on its own, so a table lacking one indexed column still gets
            // its other index.
            try {
                engine.Execute(sql);
            } catch (const EDatabaseError &) {
                // A missing table or column, or a read-only file: the data still reads.
            }
        }
    }
}

bool HasFingerprintTable(DbEngine &engine)
{
    return engine.TableNames().contains(kFingerprintTable, Qt::CaseInsensitive);
}

void EnsureFingerprintTable(DbEngine &engine)
{
    // On a server, an existing fingerprint table returns at once. On SQLite, its index statements
    // run every time and do nothing when the indexes exist.
    if (HasFingerprintTable(engine) && engine.Backend() == DbBackend::Postgres)
        return; // made with its indexes along with the other tables
    if (!HasFingerprintTable(engine))
        engine.Execute(CreateTableSql(kFingerprintTable, engine.Dialect()));
    for (const QString &sql : CreateIndexSql(kFingerprintTable))
        engine.Execute(sql);
}

tDatabaseInit InitDatabase(const QString &location)
{
    // Anything that is not a server URI is taken as a file path that must not exist yet.
    if (!IsServerUri(location)) {
        CreateEmptyDatabase(location);
        return tDatabaseInit::diFileCreated;
    }
    DbEngine engine;
    engine.OpenFile(location); // makes the tables when the database is empty
    if (engine.MadeTables())
        return tDatabaseInit::diTablesMade;
    const QStringList present = engine.TableNames();
    QStringList missing;
    // The journal table is not required: a server database with the three tables and the
    // fingerprint table counts as present.
    for (const QString &t : RequiredTables() + QStringList{kFingerprintTable})
        if (!present.contains(t, Qt::CaseInsensitive))
            missing << t;
    if (missing.isEmpty())
        return tDatabaseInit::diTablesPresent;
    // A server database missing any of these four tables is refused rather than completed, and the
    // message lists the missing names.
    throw EDatabaseError(QStringLiteral("%1 is not empty and lacks the table(s) %2; nothing was changed. "
                                        "Tables are made only in an empty database.")
                             .arg(DescribeDbLocation(location), missing.join(QStringLiteral(", "))));
}

void CheckNewDatabaseFile(const QString &path)
{
    if (path.isEmpty())
        throw EInOutError(QStringLiteral("No file name given for the new database."));
    // QFileInfo::exists follows links, so it reports false for a link whose target is missing;
    // isSymLink catches that case.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw EInOutError(QStringLiteral("%1 already exists; a new database is never written over a file.").arg(path));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw EInOutError(QStringLiteral("The folder of %1 does not exist.").arg(path));
}

void CreateEmptyDatabase(const QString &path)
{
    // The check runs outside the try, so a file it refuses is never removed by the cleanup below.
    CheckNewDatabaseFile(path);

    try {
        SqliteConnection db(path, SqliteConnection::Create);
        // Set before BEGIN, because SQLite cannot switch into WAL mode inside a transaction.
        db.exec("PRAGMA journal_mode=WAL");
        SqliteTransaction transaction(db.handle());
        // The journal table is made along with the required ones; the fingerprint table is left
        // for the first import.
        for (const QString &table : RequiredTables() + QStringList{kJournalTable})
            for (const QString &sql : QStringList{CreateTableSql(table)} + CreateIndexSql(table))
                db.exec(sql.toUtf8().constData());
        // Tables and indexes appear together or not at all.
        transaction.commit();
    } catch (const EDatabaseError &e) {
        // Removes the file and its -journal, -wal and -shm companions, then rethrows the error
        // with the path added.
        RemoveDatabaseFile(path);
        throw EDatabaseError(QStringLiteral("Cannot create database file %1: %2").arg(path, e.message()));
    }
}
