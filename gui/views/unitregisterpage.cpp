#include "gui/views/unitregisterpage.h"

#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/unregisteredunits.h"
#include "core/views/equipmentmodel.h"
#include "gui/views/serialnumberfrm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A grid of units to pick from: whole rows, one at a time, edited elsewhere.
template <typename Grid>
Grid *unitGrid(Grid *grid, const char *name)
{
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

// A unit description box, as long as the register keeps, and its caption.
QLineEdit *descriptionEdit(const char *name, QLabel *caption, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(TdmDataBase::kDescriptionSize);
    caption->setBuddy(edit);
    return edit;
}

} // namespace

TUnitRegisterPage::TUnitRegisterPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UnitRegisterSHT"));
    UnitRegisterGrid = unitGrid(new QTableView(this), "UnitRegisterGrid");
    UnitRegisterGrid->horizontalHeader()->setMinimumSectionSize(16); // room for the 20-pixel marker column
    UnitRegisterGrid->setWordWrap(false);

    UnitRegisterNavigator = new TDBNavigator({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                              TDBNavigator::nbLast, TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                              TDBNavigator::nbPost},
                                             this);
    UnitRegisterNavigator->setObjectName(QStringLiteral("UnitRegisterNavigator"));

    auto *caption = new QLabel(QStringLiteral("Unit Description"), this);
    DescriptionEDT = descriptionEdit("DescriptionEDT", caption, this);

    UnregisteredGRP = new QGroupBox(QStringLiteral("Seen in downloads, not in the register"), this);
    UnregisteredGRP->setObjectName(QStringLiteral("UnregisteredGRP"));
    UnregisteredGrid = unitGrid(new QTableWidget(0, 2, UnregisteredGRP), "UnregisteredGrid");
    UnregisteredGrid->setHorizontalHeaderLabels({QStringLiteral("Unit Serial Number"), QStringLiteral("Downloads")});
    // The count beside its serial number, not across the page from it.
    UnregisteredGrid->setColumnWidth(0, 160);
    UnregisteredGrid->setColumnWidth(1, 100);
    UnregisteredGrid->setMinimumHeight(UnregisteredGrid->fontMetrics().height() * 5);
    auto *newCaption = new QLabel(QStringLiteral("Description for the chosen unit:"), UnregisteredGRP);
    NewDescriptionEDT = descriptionEdit("NewDescriptionEDT", newCaption, UnregisteredGRP);
    AddUnregisteredBTN = new QPushButton(QStringLiteral("&Add to Register"), UnregisteredGRP);
    AddUnregisteredBTN->setObjectName(QStringLiteral("AddUnregisteredBTN"));
    AddUnregisteredBTN->setToolTip(QStringLiteral("Register the chosen serial number with this description: its downloads "
                                                  "then show it and the all-equipment report includes them"));
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(newCaption);
    addRow->addWidget(NewDescriptionEDT, 1);
    addRow->addWidget(AddUnregisteredBTN);
    auto *unregistered = new QVBoxLayout(UnregisteredGRP);
    unregistered->addWidget(UnregisteredGrid, 1);
    unregistered->addLayout(addRow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UnitRegisterNavigator);
    layout->addWidget(UnitRegisterGrid, 3);
    layout->addWidget(caption);
    layout->addWidget(DescriptionEDT);
    layout->addWidget(UnregisteredGRP, 2);
    connect(AddUnregisteredBTN, &QPushButton::clicked, this, GuardedSlot(this, &TUnitRegisterPage::AddUnregisteredClick));
    connect(NewDescriptionEDT, &QLineEdit::returnPressed, this, GuardedSlot(this, &TUnitRegisterPage::AddUnregisteredClick));
    connect(UnregisteredGrid, &QTableWidget::itemSelectionChanged, this,
            [this] { AddUnregisteredBTN->setEnabled(UnregisteredGrid->currentRow() >= 0); });

    connect(UnitRegisterNavigator, &TDBNavigator::buttonClicked, this,
            [this](TDBNavigator::Button b) { Guarded([&] { NavigatorClick(b); }); });
    connect(UnitRegisterGrid, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Guarded([&] { SelectUnit(i.row()); }); });
    connect(DescriptionEDT, &QLineEdit::textEdited, this, [this] { descriptionEdited(); });
    connect(DescriptionEDT, &QLineEdit::returnPressed, this, GuardedSlot(this, &TUnitRegisterPage::UnitRegisterNavigatorBtnPost));
}

void TUnitRegisterPage::setDataModule(TdmDataBase *dm)
{
    m_dm = dm;
    // The model lives as long as the page: the report dialog holds on to it, so another data
    // module is given to the same model rather than to a new one.
    if (!m_model) {
        m_model = new EquipmentModel(dm, this);
        UnitRegisterGrid->setModel(m_model);
        for (int i = 0; i < EquipmentModel::colCount; ++i)
            UnitRegisterGrid->setColumnWidth(i, EquipmentModel::columnWidth(i));
        UnitRegisterGrid->horizontalHeader()->setStretchLastSection(true);
    } else {
        m_model->setDataModule(dm);
    }
    m_editing = false;
    showCurrent();
}

int TUnitRegisterPage::currentRow() const
{
    return m_model ? m_model->currentRow() : -1;
}

void TUnitRegisterPage::PageShown()
{
    if (m_dm && m_dm->Connected())
        m_dm->ActivateDataSourceEquipmentTable();
    ReloadGrid();
}

void TUnitRegisterPage::ReloadGrid()
{
    if (!m_model)
        return;
    m_model->reload();
    m_editing = false;
    showCurrent();
    ReloadUnregistered();
}

void TUnitRegisterPage::ReloadUnregistered()
{
    QList<UnregisteredUnit> units;
    if (m_dm && m_dm->Connected())
        units = UnregisteredUnits(m_dm->Engine());
    const QString chosen = UnregisteredGrid->currentRow() >= 0 && UnregisteredGrid->item(UnregisteredGrid->currentRow(), 0)
                               ? UnregisteredGrid->item(UnregisteredGrid->currentRow(), 0)->text()
                               : QString();
    UnregisteredGrid->setRowCount(int(units.size()));
    int again = units.isEmpty() ? -1 : 0;
    for (int r = 0; r < units.size(); ++r) {
        UnregisteredGrid->setItem(r, 0, new QTableWidgetItem(units[r].SerialNumber));
        auto *count = new QTableWidgetItem(QLocale().toString(units[r].Downloads));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        UnregisteredGrid->setItem(r, 1, count);
        if (units[r].SerialNumber == chosen)
            again = r;
    }
    UnregisteredGrid->setCurrentCell(again, 0);
    UnregisteredGRP->setTitle(units.isEmpty() ? QStringLiteral("Seen in downloads, not in the register: none")
                                              : QStringLiteral("Seen in downloads, not in the register (%1)").arg(units.size()));
    AddUnregisteredBTN->setEnabled(again >= 0);
    NewDescriptionEDT->setEnabled(!units.isEmpty());
}

void TUnitRegisterPage::AddUnregisteredClick()
{
    const int row = UnregisteredGrid->currentRow();
    if (!m_dm || row < 0 || !UnregisteredGrid->item(row, 0))
        return;
    if (!m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    if (m_editing)
        UnitRegisterNavigatorBtnPost();
    const QString serial = UnregisteredGrid->item(row, 0)->text();
    if (!m_dm->AddUnit(serial, NewDescriptionEDT->text()))
        return; // the data module said why
    NewDescriptionEDT->clear();
    m_model->reload();
    for (int i = 0; i < m_model->units().size(); ++i)
        if (m_model->units().at(i).SerialNumber == serial)
            m_model->setCurrentRow(i);
    m_editing = false;
    showCurrent();
    ReloadUnregistered();
    emit navigatorClicked(); // the viewer's unit description follows
}

void TUnitRegisterPage::showCurrent()
{
    m_loading = true;
    const int row = currentRow();
    const bool have = m_model && row >= 0 && row < m_model->units().size();
    DescriptionEDT->setText(have ? m_model->units().at(row).Description : QString());
    DescriptionEDT->setEnabled(have);
    if (have) {
        const QModelIndex i = m_model->index(row, EquipmentModel::colSerialNumber);
        UnitRegisterGrid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        UnitRegisterGrid->scrollTo(i);
    }
    m_loading = false;
}

void TUnitRegisterPage::descriptionEdited()
{
    if (!m_loading && currentRow() >= 0)
        m_editing = true;
}

void TUnitRegisterPage::SelectUnit(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    if (row == currentRow())
        return;
    // Moving to another unit posts the pending description, as leaving a record does.
    if (m_editing) {
        const qint64 target = m_model->units().at(row).RowId;
        UnitRegisterNavigatorBtnPost();
        row = m_model->rowOf(target);
        if (row < 0)
            return;
    }
    m_model->setCurrentRow(row);
    showCurrent();
}

void TUnitRegisterPage::UnitRegisterNavigatorBtnPost()
{
    const int row = currentRow();
    if (!m_dm || !m_editing || row < 0) {
        m_editing = false;
        return;
    }
    const qint64 id = m_model->units().at(row).RowId;
    m_editing = false;
    m_dm->SetDescription(id, DescriptionEDT->text());
    m_model->reload();
    m_model->setCurrentRow(m_model->rowOf(id));
    showCurrent();
}

void TUnitRegisterPage::UnitRegisterNavigatorBtnInsert()
{
    if (!m_serialDlg || !m_dm)
        return;
    if (m_serialDlg->ShowModal() != QDialog::Accepted)
        return;
    if (!m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    m_dm->ActivateDataSourceEquipmentTable();
    const QString serial = m_serialDlg->SerialNumEDT->text(); // exactly as typed
    if (m_editing)
        UnitRegisterNavigatorBtnPost();
    if (!m_dm->AddUnit(serial))
        return; // the data module said why (duplicate, empty, too long)
    m_model->reload();
    for (int i = 0; i < m_model->units().size(); ++i)
        if (m_model->units().at(i).SerialNumber == serial)
            m_model->setCurrentRow(i);
    m_editing = false;
    showCurrent();
    ReloadUnregistered();
}

void TUnitRegisterPage::UnitRegisterNavigatorBtnDelete()
{
    const int row = currentRow();
    if (!m_dm || !m_dm->Connected() || row < 0)
        return;
    if (prompter().show(MsgKind::Confirmation, QStringLiteral("Delete record?"), mbOK | mbCancel, mbCancel) != mbOK)
        return;
    m_dm->DeleteUnit(m_model->units().at(row).RowId);
    ReloadGrid();
}

void TUnitRegisterPage::NavigatorClick(TDBNavigator::Button b)
{
    const int rows = m_model ? m_model->rowCount() : 0;
    const int row = currentRow();
    switch (b) {
    case TDBNavigator::nbFirst: SelectUnit(0); break;
    case TDBNavigator::nbPrior: SelectUnit(row - 1); break;
    case TDBNavigator::nbNext: SelectUnit(row + 1); break;
    case TDBNavigator::nbLast: SelectUnit(rows - 1); break;
    case TDBNavigator::nbInsert: UnitRegisterNavigatorBtnInsert(); break;
    case TDBNavigator::nbDelete: UnitRegisterNavigatorBtnDelete(); break;
    case TDBNavigator::nbPost: UnitRegisterNavigatorBtnPost(); break;
    default: break;
    }
    emit navigatorClicked();
}
