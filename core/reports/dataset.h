#pragma once
// The rows a report reads, by the names templates know them under (EventQueryDataSet, ...).
// A data set is read forward; a report goes over it more than once (page count, then pages)
// and the preview jumps to the rows of a page, so it can also be put back at any row.
#include "core/db/engine.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class ReportDataSet {
public:
    explicit ReportDataSet(QString name) : m_name(std::move(name)) {}
    virtual ~ReportDataSet() = default;
    const QString &name() const { return m_name; }
    virtual QStringList fields() const = 0;
    int fieldIndex(const QString &field) const; // case ignored, first match; -1 when absent
    // Puts the data set before row `row` (0-based): next() then reads that row.
    virtual void seek(qint64 row) = 0;
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    // A value of the current row; null before the first and after the last row.
    virtual QVariant value(int field) const = 0;
    // The current row (-1 before the first).
    virtual qint64 position() const = 0;

private:
    QString m_name;
};

// Rows held in memory: the one unit of a report header, and tests.
class MemoryDataSet : public ReportDataSet {
public:
    MemoryDataSet(QString name, QStringList fields, QList<QVariantList> rows = {});
    QStringList fields() const override { return m_fields; }
    void seek(qint64 row) override { m_pos = row - 1; }
    bool next() override;
    QVariant value(int field) const override;
    qint64 position() const override { return m_pos; }
    qint64 rowCount() const { return m_rows.size(); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    qint64 m_pos = -1;
};

// The rows of one SQL statement with bound parameters. It reads forward; seeking back runs the statement again from that row on. The
// first rows are kept, so the first page is painted without asking the database again.
class SqlDataSet : public ReportDataSet {
public:
    SqlDataSet(QString name, DbEngine &engine, QString sql, QVariantList params, int keepRows = 512);
    QStringList fields() const override { return m_fields; }
    void seek(qint64 row) override;
    bool next() override;
    QVariant value(int field) const override;
    qint64 position() const override { return m_pos; }
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }

private:
    void run(qint64 from);
    DbEngine &m_engine;
    QString m_sql;
    QVariantList m_params;
    QStringList m_fields;
    int m_keep;
    QList<QVariantList> m_kept; // rows 0 .. m_kept.size()-1
    bool m_keptAll = false;     // m_kept holds every row
    QSqlQuery m_query;
    qint64 m_queryNext = 0; // the row the query reads next
    bool m_queryDone = true;
    qint64 m_pos = -1;
    QVariantList m_row;
    bool m_have = false;
};
