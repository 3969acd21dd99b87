#pragma once
// The unit register for a grid: serial number and description of every registered unit.
#include "core/db/datamodule.h"

#include <QAbstractTableModel>
#include <QList>

class EquipmentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colMarker = 0, colSerialNumber = 1, colDescription = 2, colCount = 3 };

    explicit EquipmentModel(TdmDataBase *dm, QObject *parent = nullptr);

    // Another database: the rows are read again and the first unit is the current one.
    void setDataModule(TdmDataBase *dm);
    void reload();
    static int columnWidth(int column);
    const QList<TdmDataBase::EquipmentRow> &units() const { return m_units; }
    // The row of a unit by its row id, -1 when gone.
    int rowOf(qint64 rowId) const;
    void setCurrentRow(int row);
    int currentRow() const { return m_current; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TdmDataBase *m_dm;
    QList<TdmDataBase::EquipmentRow> m_units;
    int m_current = -1;
};
