#pragma once
// The download grid of the viewer: every row of the download list, with the current
// download marked in the first column, and what each download holds: the period of its
// events and their number (read for the rows shown, when first shown).
#include "core/views/downloadlist.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <optional>

class DownloadsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colMarker = 0, colDownLoad = 1, colPlantID = 2, colDateTime = 3, colFirstEvent = 4, colLastEvent = 5,
                  colEvents = 6, colCount = 7 };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit DownloadsModel(TDownloadList *list, QObject *parent = nullptr);

    // Reads the rows again from the download list.
    void reload();
    // The current download moved: repaint the marker column.
    void currentMoved();
    static int columnWidth(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Span {
        QDateTime first, last;
        qint64 events = 0;
    };
    const Span &span(int row) const;

    TDownloadList *m_downloads;
    mutable QVector<std::optional<Span>> m_spans;
    QList<TDownloadList::Row> m_list; // shared with the download list until it rereads
    int m_rows = 0;
    mutable QVector<QString> m_dateText; // formatted on first showing of a row
};
