#pragma once
// Many rows of one table, written inside the caller's transaction: a prepared INSERT on a
// database file, COPY on a server. Every path that writes rows by the thousand (import, the
// USB download, the Access conversion, copy-db, the demo database) writes through this, and
// event rows through WriteEventRow, so an event is laid out for storage in one place.
//
// Fields are given in the column order the rows were begun with, then EndRow(). A row with
// fewer or more fields than columns is refused before it is written.
#include "core/db/eventrow.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>

class DbEngine;
class SqliteConnection;

class TBulkRows {
public:
    // On the engine's connection, whichever kind it reaches; the engine's transaction must be
    // open. `bytesColumns` marks the columns that hold bytes (BLOB/bytea), by index.
    static std::unique_ptr<TBulkRows> OnEngine(DbEngine &engine, const QString &table, const QStringList &columns,
                                               const QList<bool> &bytesColumns = {});
    // On a database file of the program's own making (empty, converted, copied, demo).
    static std::unique_ptr<TBulkRows> OnFile(SqliteConnection &db, const QString &table, const QStringList &columns);

    virtual ~TBulkRows() = default;
    TBulkRows(const TBulkRows &) = delete;
    TBulkRows &operator=(const TBulkRows &) = delete;

    virtual void Null() = 0;
    virtual void Int(qint64 v) = 0;
    virtual void Real(double v) = 0;
    // A text; the writer keeps the last encoding of each column, so names repeated row after
    // row are encoded once.
    virtual void Text(const QString &v) = 0;
    virtual void Utf8(QByteArrayView v) = 0;
    virtual void Bytes(QByteArrayView v) = 0;
    // A stored date-time: the zone-less wall-clock text (core/db/storedtime.h); invalid: null.
    virtual void Time(const QDateTime &v) = 0;
    // Any value as read from another database, by its type.
    void Value(const QVariant &v);
    void Flag(bool v) { Int(v ? 1 : 0); }

    // Writes the row; raises EDatabaseError when it is refused.
    virtual void EndRow() = 0;
    // Sends what is gathered; the rows are then part of the transaction. Raises EDatabaseError.
    virtual void Finish() = 0;

    qint64 Rows() const { return m_rows; }
    // Fields given for the row last ended.
    int LastRowFields() const { return m_lastFields; }
    int Columns() const { return m_columns; }

protected:
    explicit TBulkRows(int columns) : m_columns(columns) {}
    // Counts the row's fields; raises EDatabaseError unless they match the columns.
    void checkRow(const QString &table);
    int m_columns;
    int m_fields = 0;
    int m_lastFields = 0;
    qint64 m_rows = 0;
};

// The schema's event columns of one row, in their order, under download number downLoad.
void WriteEventRow(TBulkRows &out, qint64 downLoad, const CraneEventRow &r);
