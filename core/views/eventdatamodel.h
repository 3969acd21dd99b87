#pragma once
// The events of one download in time order, for a grid. Rows are fetched a page at a time
// as the grid scrolls (canFetchMore/fetchMore) and each page is read by key, never by
// offset, so a download of a million events opens at once and memory stays bounded: only
// the newest pages are kept, older ones are read again when scrolled back to.
#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

class TdmDataBase;

// Which events of the download the grid shows.
struct EventFilter {
    enum Kind { fkAll, fkAlarms, fkName };
    Kind kind = fkAll;
    QString name;              // fkName: the event name as stored
    std::optional<bool> state; // only On (true) or only Off (false); none: both
    bool operator==(const EventFilter &o) const { return kind == o.kind && name == o.name && state == o.state; }
};

class EventDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 256;
    static constexpr int kCachedPages = 64;

    explicit EventDataModel(TdmDataBase *dm, QObject *parent = nullptr);

    // Shows the events of that download (none for nullopt); the first page is read at once.
    void setDownload(std::optional<qint32> downLoad);
    std::optional<qint32> download() const { return m_downLoad; }
    // Forgets every row and reads the first page again (after imports or deletions).
    void reload();
    // Shows only the events the filter lets through (kept when the download changes).
    void setFilter(const EventFilter &filter);
    const EventFilter &filter() const { return m_filter; }
    // The event names of the download, each once, as stored, sorted as shown.
    QStringList eventNames() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // The stored value of a cell (for tests and copies); reads its page when needed.
    QVariant rawValue(int row, int column) const;
    int cachedPageCount() const { return m_cache.count(); }
    // How many pages stay in memory (at least one).
    void setCacheLimit(int pages) { m_cache.setMaxCost(qMax(1, pages)); }

private:
    struct Key {
        QVariant dateTime;
        qint64 rowid = 0;
    };
    using Row = QVector<QVariant>; // rowid, then the shown columns
    struct Page {
        QVector<Row> rows;
    };

    QVector<Row> readPage(const std::optional<Key> &after) const;
    const Page *page(int index) const;
    void clear();

    TdmDataBase *m_dm;
    std::optional<qint32> m_downLoad;
    QString m_select;
    QString m_order;
    // m_after[k]: the key of the last row before page k (none for page 0).
    std::vector<std::optional<Key>> m_after;
    int m_rows = 0;
    bool m_atEnd = true;
    mutable QCache<int, Page> m_cache;
    int m_windUnitsColumn = -1;
    EventFilter m_filter;
    QString filterSql(QVariantList &params) const;
};
