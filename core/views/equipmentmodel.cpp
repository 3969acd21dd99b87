/*
 * Table model over the equipment register rows read from the data module, with a current row shown
 * by a marker in the first column. reload reads the rows before resetting the model and clamps the
 * current row into the new range. setCurrentRow repaints only the marker cells of the old and new
 * rows, so changing the selection does not reset the model.
 */
#include "core/views/equipmentmodel.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"

EquipmentModel::EquipmentModel(TdmDataBase *dm, QObject *parent) : QAbstractTableModel(parent), m_dm(dm)
{
    reload();
}

void EquipmentModel::setDataModule(TdmDataBase *dm)
{
    m_dm = dm;
    // The current row is set to -1 before reloading so that reload picks row 0 whenever the new
    // database has units.
    m_current = -1;
    reload();
}

void EquipmentModel::reload()
{
    // Read before the reset: a register that cannot be read (a table the start-up check
    // could not make) shows empty instead of leaving the view half reset.
    QList<TdmDataBase::EquipmentRow> units;
    try {
        // Without a data module or connection the register reads as empty.
        if (m_dm && m_dm->Connected())
            units = m_dm->EquipmentRows();
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
    }
    beginResetModel();
    m_units = std::move(units);
    // Clamping: with current 5 and 3 units the current row becomes 2; with no units it becomes -1,
    // and the next check leaves it there.
    if (m_current >= m_units.size())
        m_current = int(m_units.size()) - 1;
    if (m_current < 0 && !m_units.isEmpty())
        m_current = 0;
    endResetModel();
}

int EquipmentModel::columnWidth(int column)
{
    static const int widths[colCount] = {20, 120, 450};
    return column >= 0 && column < colCount ? widths[column] : 0;
}

int EquipmentModel::rowOf(qint64 rowId) const
{
    for (int i = 0; i < m_units.size(); ++i)
        if (m_units[i].RowId == rowId)
            return i;
    return -1;
}

void EquipmentModel::setCurrentRow(int row)
{
    // -1 is accepted and leaves no row marked; indexes out of range and the row already current
    // are ignored.
    if (row < -1 || row >= m_units.size() || row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    // Both the old and the new rows are repainted, skipping -1 for the case where no row was
    // marked.
    for (int r : {old, row})
        if (r >= 0)
            emit dataChanged(index(r, colMarker), index(r, colMarker), {Qt::DisplayRole});
}

int EquipmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_units.size());
}

int EquipmentModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant EquipmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_units.size())
        return {};
    const auto &u = m_units.at(index.row());
    // EditRole gives the same values as DisplayRole.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case colMarker: return index.row() == m_current ? QStringLiteral("\u25B6") : QString();
        case colSerialNumber: return u.SerialNumber;
        case colDescription: return u.Description;
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == colSerialNumber)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == colMarker)
            return QVariant(Qt::AlignCenter);
    }
    return {};
}

QVariant EquipmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colSerialNumber: return QStringLiteral("SerialNumber");
    case colDescription: return QStringLiteral("Description");
    // The marker column has an empty header.
    default: return QString();
    }
}
