#pragma once
// The three tables of the event database, their columns and the indexes that keep the
// viewer, the reports, the unit lookup and clearing fast on millions of events.
//
// Kinds map to SQLite as: auto-number -> INTEGER PRIMARY KEY AUTOINCREMENT (numbers are
// never reused, not even after the newest row is deleted); long, short, byte -> INTEGER;
// yes/no -> BOOLEAN holding 0/1; date-time -> DATETIME holding zone-less wall-clock text
// "yyyy-MM-dd HH:mm:ss.zzz" (core/db/storedtime.h); float -> REAL; text(n) -> VARCHAR(n). SQLite does not limit a
// VARCHAR's length; the data module checks the sizes of what users type (unit register).
//
// On PostgreSQL the same tables and columns carry their exact names (quoted); auto-number ->
// integer identity (by default: a copy may keep its numbers); long, short, byte -> integer;
// yes/no -> smallint holding 0/1 (the SQL compares it with numbers on both); date-time ->
// timestamp(3) without zone (the same wall clock, to the millisecond); float -> double
// precision; text -> varchar without a limit (as on SQLite). Every table but DownloadReqTable
// also gets a hidden identity column "rowid", standing for SQLite's: row order and ties.
#include "core/db/location.h"

#include <QString>
#include <QStringList>

class DbEngine;

extern const QString kDownloadReqTable; // "DownloadReqTable"
extern const QString kEquipmentTable;   // "EquipmentTable"
extern const QString kEventTable;       // "EventTable"
// The program's own record of every log file read: which download its events went to, its
// name, size and SHA-256, and when it was read. Not one of the three tables the start-up
// check looks for: the first import into a file makes it.
extern const QString kFingerprintTable; // "LogFileFingerprintTable"

// The three tables in the order the start-up check tests them.
const QStringList &RequiredTables();

struct SchemaColumn {
    const char *name;
    const char *declaredType;
};

// The crane column set of EventTable, in the data set's order (40 columns).
const QList<SchemaColumn> &CraneEventColumns();
const QList<SchemaColumn> &DownloadReqColumns();
const QList<SchemaColumn> &EquipmentColumns();
const QList<SchemaColumn> &FingerprintColumns();
QStringList ColumnNames(const QList<SchemaColumn> &columns);
// INSERT INTO EventTable naming every crane column in CraneEventColumns() order, one "?"
// each: writers bind CraneEventColumns().size() values, in that order.
QByteArray EventInsertSql();

// The CREATE TABLE statement of one of the three tables or the fingerprint table (empty for
// another name).
QString CreateTableSql(const QString &table, DbBackend backend = DbBackend::Sqlite);
// CREATE INDEX IF NOT EXISTS statements for one of the three tables.
QStringList CreateIndexSql(const QString &table);

// A table or column name as an SQL identifier in double quotes (a quote inside doubled), so a
// name read from another database can never end the identifier early.
QString QuotedSqlName(const QString &name);

// Makes the indexes of every required table that exists; a table lacking an indexed
// column keeps its other indexes. Never throws.
void EnsureIndexes(DbEngine &engine);

bool HasFingerprintTable(DbEngine &engine);
// Makes the fingerprint table and its indexes when missing. Raises EDatabaseError.
void EnsureFingerprintTable(DbEngine &engine);

// Creates a new database file with the three tables and their indexes, in WAL mode (a
// reader never holds up an import). The name is a plain path, never an SQLite URI. Refuses (EInOutError)
// when a file is already there; raises EDatabaseError when the engine fails (the partial
// file is removed then).
void CreateEmptyDatabase(const QString &path);
