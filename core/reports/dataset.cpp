/*
 * Implements the report data sets: rows held in a list, and the rows of one SQL query read
 * forward. SqlDataSet keeps up to keepRows of the first rows, so reading from the start again is
 * served from memory. Any other step back reruns the statement from that row.
 */
#include "core/reports/dataset.h"

#include <QSqlRecord>

int ReportDataSet::fieldIndex(const QString &field) const
{
    const QStringList f = fields();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MemoryDataSet::MemoryDataSet(QString name, QStringList fields, QList<QVariantList> rows)
    : ReportDataSet(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

bool MemoryDataSet::next()
{
    // m_pos stops one past the last row, so calls after the end keep returning false.
    if (m_pos < m_rows.size())
        ++m_pos;
    return m_pos < m_rows.size();
}

QVariant MemoryDataSet::value(int field) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows[m_pos].value(field);
}

SqlDataSet::SqlDataSet(QString name, DbEngine &engine, QString sql, QVariantList params, int keepRows)
    : ReportDataSet(std::move(name)), m_engine(engine), m_sql(std::move(sql)), m_params(std::move(params)), m_keep(keepRows)
{
    // The statement runs once here so that the column names can be read from its record.
    run(0);
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
}

void SqlDataSet::run(qint64 from)
{
    m_query = QSqlQuery();
    if (from == 0) {
        m_query = m_engine.Query(m_sql, m_params);
    } else {
        // The statement's own order, picked up at a row: the same rows in the same order as
        // long as the data does not change (a report reads inside one read transaction).
        QVariantList params = m_params;
        params << from;
        // The starting row is bound as one more parameter, after the caller's own.
        m_query = m_engine.Query(m_sql + m_engine.Dialect().OffsetWithoutLimit(), params);
    }
    m_queryNext = from;
    m_queryDone = false;
}

void SqlDataSet::seek(qint64 row)
{
    m_pos = row - 1;
    m_have = false;
}

bool SqlDataSet::next()
{
    const qint64 want = m_pos + 1;
    m_have = false;
    if (want < m_kept.size()) {
        m_pos = want;
        m_row = m_kept[want];
        m_have = true;
        return true;
    }
    if (m_keptAll) {
        m_pos = m_kept.size();
        return false;
    }
    // E.g. with keepRows 512 and rows 0..999 already read, seek(600) makes want 600 while
    // m_queryNext is 1000, so the statement runs again from row 600.
    if (m_queryDone || m_queryNext > want)
        run(want);
    while (m_queryNext < want) {
        if (!m_query.next()) {
            m_queryDone = true;
            m_pos = m_queryNext;
            return false;
        }
        ++m_queryNext;
    }
    if (!m_query.next()) {
        m_queryDone = true;
        // The cache counts as complete only when the end comes right after the last kept row. This
        // includes a statement with exactly keepRows rows.
        if (want == m_kept.size() && want <= m_keep)
            m_keptAll = true;
        m_pos = want;
        return false;
    }
    ++m_queryNext;
    const int n = int(m_fields.size());
    m_row.resize(n);
    for (int i = 0; i < n; ++i)
        m_row[i] = m_query.value(i);
    // Rows are added only in order, so m_kept stays an unbroken run from row 0 and stops at
    // keepRows.
    if (want == m_kept.size() && want < m_keep)
        m_kept.append(m_row);
    m_pos = want;
    m_have = true;
    return true;
}

QVariant SqlDataSet::value(int field) const
{
    if (!m_have || field < 0 || field >= m_row.size())
        return {};
    return m_row[field];
}
