#pragma once
// The three tables of the event database, their columns and the indexes that keep the
// viewer, the reports, the unit lookup and clearing fast on millions of events.
//
// The columns are declared once, as an SQLite file declares them: auto-number -> INTEGER
// PRIMARY KEY AUTOINCREMENT; long, short, byte -> INTEGER; yes/no -> BOOLEAN holding 0/1;
// date-time -> DATETIME holding zone-less wall-clock text "yyyy-MM-dd HH:mm:ss.zzz"
// (core/db/storedtime.h); float -> REAL; text(n) -> VARCHAR(n). The dialect's type map
// (core/db/dialect.h) turns them into a server's types; there the tables and columns carry
// their exact names (quoted), and every table but DownloadReqTable also gets a column "rowid"
// standing for SQLite's (row order and ties). Neither kind limits a text's length; the data
// module checks the sizes of what users type (unit register).
#include "core/db/dialect.h"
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
// Every change the program made to the records, chained (core/db/journal.h). New databases
// have it; the first start on an older one makes it.
extern const QString kJournalTable; // "JournalTable"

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
const QList<SchemaColumn> &JournalColumns();
QStringList ColumnNames(const QList<SchemaColumn> &columns);
// INSERT INTO EventTable naming every crane column in CraneEventColumns() order, one "?"
// each: writers bind CraneEventColumns().size() values, in that order.
QByteArray EventInsertSql();

// The columns of one of the three tables, the fingerprint or the journal table (case
// ignored); null for another name.
const QList<SchemaColumn> *SchemaColumnsOf(const QString &table);
// The program's spelling of one of its tables (case ignored); empty for another name.
QString SchemaTableName(const QString &table);

// The CREATE TABLE statement of one of the three tables or the fingerprint table (empty for
// another name), in the dialect given (an SQLite file's when none).
QString CreateTableSql(const QString &table, const SqlDialect &dialect = FileDialect());
// CREATE INDEX IF NOT EXISTS statements for one of the three tables.
QStringList CreateIndexSql(const QString &table);

// Makes the indexes of every required table that exists; a table lacking an indexed
// column keeps its other indexes. Never throws.
void EnsureIndexes(DbEngine &engine);

bool HasFingerprintTable(DbEngine &engine);
// Makes the fingerprint table and its indexes when missing. Raises EDatabaseError.
void EnsureFingerprintTable(DbEngine &engine);

// What InitDatabase did.
enum class tDatabaseInit {
    diFileCreated,   // a new database file
    diTablesMade,    // the tables, in an empty server database
    diTablesPresent, // nothing: the server database has the program's tables already
};
// Makes a new event database at location: a new file (CreateEmptyDatabase), or the program's
// tables in an empty server database, as its first connection does. Changes nothing in a
// server database that has them. Raises EDatabaseError for a server database that holds other
// tables or only some of the program's (it is not this program's, or needs the start-up check).
tDatabaseInit InitDatabase(const QString &location);

// Raises EInOutError unless path names no file yet (nor a link) in a folder that exists: a new
// database (made empty, converted or copied) is never written over a file.
void CheckNewDatabaseFile(const QString &path);

// Creates a new database file with the three tables and their indexes, in WAL mode (a
// reader never holds up an import). The name is a plain path, never an SQLite URI. Refuses (EInOutError)
// when a file is already there; raises EDatabaseError when the engine fails (the partial
// file is removed then).
void CreateEmptyDatabase(const QString &path);
