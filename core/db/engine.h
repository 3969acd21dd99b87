#pragma once
// The one door to the database file: an SQLite file reached through Qt SQL. It takes the
// connection string and the SQL shapes the rest of the program is written in (Jet dialect:
// `delete * from`, FORMAT(col,'yyyy/MM/dd') day ranges, trailing ";") and runs them on
// SQLite. Values always travel as bound parameters, never inside the SQL text.
#include "core/db/sqlite.h"
#include "core/db/storedtime.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;

class DbEngine {
public:
    DbEngine();
    ~DbEngine();
    DbEngine(const DbEngine &) = delete;
    DbEngine &operator=(const DbEngine &) = delete;

    // Opens the file named by "Data Source=" in the connection string, read-write and
    // shared with other processes. Never creates the file. Raises EDatabaseError.
    void Open(const QString &connectionString);
    void OpenFile(const QString &path);
    // Closes the connection; queries made on it must be gone by then.
    void Close();
    bool Connected() const;
    QString FilePath() const { return m_path; }

    // The text after "Data Source=" up to the next ';' (empty when there is none).
    static QString DataSourceOf(const QString &connectionString);
    // Raises EDatabaseError when the file at path is not one this engine can open, with a
    // message that says what it is instead (missing, empty, an Access file, something else).
    static void CheckDatabaseFile(const QString &path);
    // The Jet SQL shapes rewritten for SQLite. Pure text work; placeholders keep their order.
    static QString TranslateSql(const QString &sql);

    struct ColumnDef {
        QString name;
        QString type; // declared type, as stored
        bool hidden = false; // hidden column of a virtual table (generated columns are not)
    };
    QStringList TableNames();                         // user tables, in name order
    QList<ColumnDef> Columns(const QString &table);  // stored order; empty when no such table
    bool HasColumn(const QString &table, const QString &column);

    // Runs one statement; returns the number of rows it changed.
    int Execute(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns it positioned before its first row (forward only).
    QSqlQuery Query(const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString &sql, const QVariantList &params = {});
    qint64 LastInsertId();
    // Rows changed by this connection since it opened, and the file's data version (moves
    // when another connection commits): together they tell whether what was read is stale.
    qint64 TotalChanges();
    qint64 DataVersion();

    QString Version() const;          // "SQLite 3.40.1"
    QSqlDatabase Database() const;    // for Qt models over this connection
    sqlite3 *Handle() const;          // for bulk writers using the C API on this connection

    // Names this connection among every one the process opens (empty while closed): a
    // transaction tells by it whether its connection is still the open one.
    QString ConnectionId() const { return m_connectionName; }

private:
    QSqlQuery run(const QString &sql, const QVariantList &params, bool forwardOnly);

    QString m_connectionName;
    QString m_path;
};
