/*
 * Table model over a copy of the download list's rows. reload takes that copy and resizes two
 * caches, which hold each row's formatted date text and its event span and are filled only when a
 * cell first asks for them. The marker column compares each row with the list's Current, so
 * currentMoved is needed after the list moves and reload after it rereads. The span of a row comes
 * from one aggregate query on EventTable for its DownLoad.
 */
#include "core/views/downloadsmodel.h"

#include "core/app/datetext.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"

#include "core/db/storedtime.h"
#include "core/views/eventformat.h"

#include <QLocale>
#include <QSqlQuery>

DownloadsModel::DownloadsModel(TDownloadList *list, QObject *parent) : QAbstractTableModel(parent), m_downloads(list)
{
    reload();
}

void DownloadsModel::reload()
{
    // Read before the reset: a download table that cannot be read shows empty instead of
    // leaving the view half reset (or ending a constructor with an exception).
    QList<TDownloadList::Row> list;
    try {
        if (m_downloads)
            list = m_downloads->Rows();
    } catch (const EDatabaseError &e) {
        // The error is logged and the list stays empty, so the model resets to zero rows.
        HandleApplicationException(e);
    }
    beginResetModel();
    m_list = std::move(list);
    m_rows = int(m_list.size());
    // Both caches are rebuilt empty at the new row count, so no date text or span from before the
    // reread survives.
    m_dateText = QVector<QString>(m_rows);
    m_spans = QVector<std::optional<Span>>(m_rows);
    endResetModel();
}

void DownloadsModel::currentMoved()
{
    // The whole marker column is repainted because the model does not remember which row was
    // marked before.
    if (m_rows > 0)
        emit dataChanged(index(0, colMarker), index(m_rows - 1, colMarker), {Qt::DisplayRole});
}

int DownloadsModel::columnWidth(int column)
{
    // Widths are listed in Column order; any index outside 0..colCount-1 gives 0.
    static const int widths[colCount] = {20, 70, 250, 200, 150, 150, 70};
    return column >= 0 && column < colCount ? widths[column] : 0;
}

int DownloadsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DownloadsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : colCount;
}

const DownloadsModel::Span &DownloadsModel::span(int row) const
{
    std::optional<Span> &s = m_spans[row];
    if (s)
        return *s;
    // The entry is filled with an empty Span before the query, so when there is no connection or
    // the query fails the row shows invalid dates and zero events, and the query is not run again
    // until reload.
    s = Span{};
    TdmDataBase *dm = m_downloads->DataModule();
    if (!dm || !dm->Connected())
        return *s;
    // The (DownLoad, DateTime) index answers this without reading the events themselves.
    try {
        QSqlQuery q = dm->Engine().Query(QStringLiteral("SELECT min(\"DateTime\"), max(\"DateTime\"), count(*) FROM \"EventTable\" WHERE \"DownLoad\" = ?"),
                                         {m_list.at(row).DownLoad});
        // The aggregate always returns one row; a download with no events gives null min and max
        // and a count of 0.
        if (q.next()) {
            s->first = ParseStoredTime(q.value(0));
            s->last = ParseStoredTime(q.value(1));
            s->events = q.value(2).toLongLong();
        }
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
    }
    return *s;
}

QVariant DownloadsModel::data(const QModelIndex &index, int role) const
{
    // The m_rows check keeps an index from before a reset out of the cache vectors.
    if (!index.isValid() || !m_downloads || index.row() >= m_rows)
        return {};
    const auto &r = m_list.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colMarker: return index.row() == m_downloads->Current() ? QStringLiteral("\u25B6") : QString();
        case colDownLoad: return r.DownLoad;
        case colPlantID: return r.CraneID;
        case colDateTime: {
            QString &text = m_dateText[index.row()];
            // A null string marks a row whose date has not been formatted yet.
            if (text.isNull())
                text = LocaleDateTime(r.DateTime);
            return text;
        }
        case colFirstEvent: return LocaleDateTime(span(index.row()).first);
        case colLastEvent: return LocaleDateTime(span(index.row()).last);
        case colEvents: return QLocale().toString(span(index.row()).events);
        }
        break;
    case SortRole:
        switch (index.column()) {
        // The sort role gives raw values (numbers and QDateTime) rather than formatted text; for
        // the marker it gives the row index, so sorting by that column keeps the list's order.
        case colMarker: return index.row();
        case colDownLoad: return r.DownLoad;
        case colPlantID: return r.CraneID;
        case colDateTime: return r.DateTime;
        case colFirstEvent: return span(index.row()).first;
        case colLastEvent: return span(index.row()).last;
        case colEvents: return span(index.row()).events;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == colDownLoad || index.column() == colEvents)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == colMarker)
            return QVariant(Qt::AlignCenter);
        break;
    }
    return {};
}

QVariant DownloadsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colDownLoad: return QStringLiteral("DownLoad");
    case colPlantID: return QStringLiteral("Plant ID");
    case colDateTime: return QStringLiteral("DownloadDateTime");
    case colFirstEvent: return QStringLiteral("First Event");
    case colLastEvent: return QStringLiteral("Last Event");
    case colEvents: return QStringLiteral("Events");
    // The marker column has an empty header.
    default: return QString();
    }
}
