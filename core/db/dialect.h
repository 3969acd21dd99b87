#pragma once
// What truly differs between the two kinds of database the program keeps its data in, held in
// one place: column types, the download number's identity and the row number standing for
// SQLite's rowid, an OFFSET without a limit, month buckets, finding a line feed in a text, and
// reading a stored date-time as its text. Every statement is otherwise written once, in SQL
// both run: names in double quotes as the tables were made ("EventTable"."DownLoad"), values
// bound with their type (core/db/engine.h). Bulk rows (insert or COPY) are the row writer's.
#include "core/db/location.h"

#include <QString>

class SqlDialect {
public:
    static const SqlDialect &Of(DbBackend backend);

    // This kind's type for a column that either kind declared as `declared`: the schema's own
    // declarations ("INTEGER", "BOOLEAN", "DATETIME", "REAL", "VARCHAR(30)") and whatever
    // another database's table says ("timestamp without time zone", "double precision"...).
    QString ColumnType(const QString &declared) const;
    // The declaration of a number the database assigns on insert and never gives twice, even
    // after the newest row is deleted (the download number).
    QString IdentityColumn() const;
    // A column a table needs beside its own so that "rowid" orders its rows as written, as
    // SQLite's own rowid does; empty where the database has one.
    QString RowNumberColumn() const;
    // Follows ORDER BY: every row from the one a bound number gives on (0 is the first).
    QString OffsetWithoutLimit() const;
    // The year and month "yyyy-MM" of a date-time column.
    QString MonthOf(const QString &column) const;
    // The place (from 1; 0 when none) of the first line feed in a text column.
    QString LineFeedIn(const QString &column) const;
    // A date-time column read as the stored text "yyyy-MM-dd HH:mm:ss.zzz", so that no time
    // zone ever shifts it on the way.
    QString StoredTimeTextOf(const QString &column) const;

    // A statement that makes this transaction the only one extending the journal until it
    // ends; empty where a writing transaction is alone anyway (SQLite's write lock).
    QString JournalLock() const;
    // A query for the name the database knows this login by; empty where there is none.
    QString LoginQuery() const;

private:
    explicit SqlDialect(DbBackend backend) : m_backend(backend) {}
    DbBackend m_backend;
};

// The dialect of a database file (the program's default).
const SqlDialect &FileDialect();

// A table or column name as an SQL identifier in double quotes (a quote inside doubled), so a
// name read from another database can never end the identifier early. Both kinds read it.
QString QuotedSqlName(const QString &name);
