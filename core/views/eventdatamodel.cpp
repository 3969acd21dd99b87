/*
 * Serves one download's events to a view in pages of kPageSize rows, read by key instead of by
 * offset. m_after holds, for every page fetched so far, the (DateTime, rowid) key of the row just
 * before it, so any page can be read again with a WHERE on that key. fetchMore appends pages as
 * the view grows and records the next key. data and rawValue go through page(), which takes a page
 * from the bounded QCache or reads it again. setDownload, reload and setFilter each reset the
 * model and read the first page at once; filterSql turns the filter into SQL and bound values that
 * readPage adds before the key condition.
 */
#include "core/views/eventdatamodel.h"

#include "core/db/datamodule.h"
#include "core/db/dialect.h"
#include "core/views/eventformat.h"
#include "core/vocab/vocab.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

EventDataModel::EventDataModel(TdmDataBase *dm, QObject *parent) : QAbstractTableModel(parent), m_dm(dm)
{
    // Every insert costs 1, so the maximum cost counts pages: 64 pages of 256 rows keep at most
    // 16384 rows in memory.
    m_cache.setMaxCost(kCachedPages);
    // The fields follow EventColumns() in order, so query value i+1 is display column i and value
    // 0 is the rowid.
    QStringList fields;
    for (const EventColumn &c : EventColumns())
        fields << QuotedSqlName(c.field);
    // Keyset paging: the index on (DownLoad, DateTime) gives the order and the start of
    // every page; rowid breaks ties between events of the same instant.
    m_select = QStringLiteral("SELECT rowid, ") + fields.join(QStringLiteral(", "))
               + QStringLiteral(R"( FROM "EventTable" WHERE "DownLoad" = ?)");
    // LIMIT ends the statement, so readPage must append m_order after the filter and key
    // conditions.
    m_order = QStringLiteral(R"( ORDER BY "DateTime", rowid LIMIT )") + QString::number(kPageSize);
    // This is -1 when the schema has no WindUnits column; rawValue then returns an empty value and
    // wind cells show no unit.
    m_windUnitsColumn = EventColumnIndex(QStringLiteral("WindUnits"));
}

void EventDataModel::clear()
{
    m_after.clear();
    m_cache.clear();
    m_rows = 0;
    // With m_atEnd true and no page keys, canFetchMore is false and the model stays empty.
    m_atEnd = true;
}

void EventDataModel::setDownload(std::optional<qint32> downLoad)
{
    beginResetModel();
    clear();
    m_downLoad = downLoad;
    if (m_downLoad) {
        // Page 0 has no row before it; the nullopt key makes readPage start from the first event,
        // and m_after.size() now counts the pages that can be read.
        m_after.push_back(std::nullopt);
        m_atEnd = false;
    }
    endResetModel();
    // The first fetch runs after endResetModel, so views see it as inserted rows.
    if (canFetchMore())
        fetchMore();
}

void EventDataModel::reload()
{
    setDownload(m_downLoad);
}

void EventDataModel::setFilter(const EventFilter &filter)
{
    // An equal filter returns before the reset, so rows and cached pages are kept without reading
    // them again.
    if (filter == m_filter)
        return;
    m_filter = filter;
    reload();
}

// The AND clauses follow the DownLoad condition, and params gets one value per "?" in the same
// order; readPage appends the key values after these.
QString EventDataModel::filterSql(QVariantList &params) const
{
    QString sql;
    switch (m_filter.kind) {
    case EventFilter::fkAll: break;
    case EventFilter::fkAlarms: {
        // Units name operator actions from one fixed list and log nothing else but alarms
        // (a kind they do not log reads "Not Supported").
        QStringList marks;
        // Each name is bound instead of written into the SQL; with the 8 operator action names and
        // "Not Supported" the list has 9 marks.
        for (const QString &n : OperatorActionNames()) {
            marks << QStringLiteral("?");
            params << n;
        }
        marks << QStringLiteral("?");
        params << QStringLiteral("Not Supported");
        sql += QStringLiteral(" AND \"EventString\" IS NOT NULL AND \"EventString\" NOT IN (%1)").arg(marks.join(QStringLiteral(", ")));
        break;
    }
    case EventFilter::fkName:
        sql += QStringLiteral(" AND \"EventString\" = ?");
        params << m_filter.name;
        break;
    }
    if (m_filter.state) {
        sql += QStringLiteral(" AND \"EventState\" = ?");
        params << *m_filter.state; // a bool: the server's column is boolean
    }
    return sql;
}

QStringList EventDataModel::eventNames() const
{
    QStringList names;
    if (!m_dm || !m_dm->Connected() || !m_downLoad)
        return names;
    QSqlQuery q = m_dm->Engine().Query(QStringLiteral("SELECT DISTINCT \"EventString\" FROM \"EventTable\" WHERE \"DownLoad\" = ? "
                                                      "AND \"EventString\" IS NOT NULL"),
                                       {*m_downLoad});
    while (q.next())
        names << q.value(0).toString();
    // Names are ordered by the text they show as (line ends stripped) in locale order; names that
    // show alike, such as "Overload" and "Overload" with a stored "\r\n", fall back to comparing
    // the stored strings, so the order is total.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::localeAwareCompare(FormatEventValue(EventColumnKind::Text, a), FormatEventValue(EventColumnKind::Text, b));
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QVector<EventDataModel::Row> EventDataModel::readPage(const std::optional<Key> &after) const
{
    QVector<Row> rows;
    if (!m_dm || !m_dm->Connected() || !m_downLoad)
        return rows;
    QVariantList params{*m_downLoad};
    QString sql = m_select + filterSql(params);
    // Trace: after a timeless row with rowid 50, the next page holds the timeless rows with a
    // rowid above 50, and then all rows that have a time.
    if (after && after->dateTime.isNull()) {
        // Events without a time sort first; after one of them come the rest of them, then all others.
        sql += QStringLiteral(R"( AND ("DateTime" IS NOT NULL OR rowid > ?))");
        params << after->rowid;
    } else if (after) {
        // For key (t, r) this passes rows at t with a rowid above r and all rows after t. The
        // "DateTime >= ?" term also drops rows without a time, which all sort before the key.
        sql += QStringLiteral(R"( AND "DateTime" >= ? AND ("DateTime" > ? OR rowid > ?))");
        params << after->dateTime << after->dateTime << after->rowid;
    }
    sql += m_order;
    QSqlQuery q = m_dm->Engine().Query(sql, params);
    // The rowid plus every shown column.
    const int n = int(EventColumns().size()) + 1;
    rows.reserve(kPageSize);
    while (q.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i)
            r[i] = q.value(i);
        rows.append(std::move(r));
    }
    return rows;
}

const EventDataModel::Page *EventDataModel::page(int index) const
{
    if (index < 0 || size_t(index) >= m_after.size())
        return nullptr;
    // The pointer belongs to the cache; a later insert can evict and delete it, so callers use it
    // before the next page() or fetchMore.
    if (const Page *p = m_cache.object(index))
        return p;
    auto *p = new Page{readPage(m_after[size_t(index)])};
    m_cache.insert(index, p, 1);
    // The page is looked up again instead of returning p, because QCache::insert may delete an
    // object it cannot hold.
    return m_cache.object(index);
}

bool EventDataModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void EventDataModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Every page but the last is full, so this is the index of the next page: 512 rows give k = 2,
    // read after the key in m_after[2].
    const int k = m_rows / kPageSize;
    QVector<Row> rows = readPage(m_after[size_t(k)]);
    // A short page ends the download. When the total is a multiple of 256, the next read returns
    // no rows and nothing is inserted.
    if (rows.size() < kPageSize)
        m_atEnd = true;
    if (rows.isEmpty())
        return;
    const Row &last = rows.constLast();
    // Column 1 is the first shown column, DateTime.
    m_after.push_back(Key{last.at(1), last.at(0).toLongLong()});
    const int count = int(rows.size());
    // beginInsertRows runs while m_rows still holds the old count. Caching the page means the rows
    // just read are not read again to display them.
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_cache.insert(k, new Page{std::move(rows)}, 1);
    m_rows += count;
    endInsertRows();
}

int EventDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int EventDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(EventColumns().size());
}

QVariant EventDataModel::rawValue(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    // Row 600 lies in page 2 at offset 88; its value sits at column + 1 because value 0 is the
    // rowid.
    const Page *p = page(row / kPageSize);
    // A page read again can come back shorter than when it was fetched (rows deleted since); past
    // its end the cell is empty.
    if (!p || row % kPageSize >= p->rows.size())
        return {};
    return p->rows.at(row % kPageSize).at(column + 1);
}

QVariant EventDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const EventColumn &c = EventColumns().at(index.column());
    if (role == Qt::TextAlignmentRole) {
        switch (c.kind) {
        case EventColumnKind::Text:
        case EventColumnKind::DateTime: return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case EventColumnKind::OnOff:
        case EventColumnKind::YesNo:
        case EventColumnKind::OpenClosed:
        case EventColumnKind::InOut: return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
        default: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QVariant v = rawValue(index.row(), index.column());
    // A section the equipment lacks shows nothing, its percentage included.
    if (const int length = TeleLengthColumnOf(index.column()); length >= 0) {
        const QVariant l = rawValue(index.row(), length);
        if (!l.isNull() && l.toDouble() < 0)
            return QString();
    }
    QString units;
    if (c.kind == EventColumnKind::Wind)
        units = rawValue(index.row(), m_windUnitsColumn).toString();
    return FormatEventValue(c.kind, v, units);
}

QVariant EventDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return EventColumns().at(section).header;
        if (role == Qt::ToolTipRole)
            return EventColumns().at(section).field;
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}
