#pragma once
// The "Unit Register" page: the registered units, their navigator and the description of
// the current unit, edited in place.
#include "gui/common/dbnavigator.h"

#include <QWidget>

class EquipmentModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableView;
class TdmDataBase;
class TSerialNumberFRM;

class TUnitRegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit TUnitRegisterPage(QWidget *parent = nullptr);

    void setDataModule(TdmDataBase *dm);
    void setSerialNumberDialog(TSerialNumberFRM *dlg) { m_serialDlg = dlg; }

    // The page became the active page.
    void PageShown();
    void UnitRegisterNavigatorBtnInsert();
    void UnitRegisterNavigatorBtnPost();
    void UnitRegisterNavigatorBtnDelete();
    void NavigatorClick(TDBNavigator::Button b);
    // Makes a row of the grid the current unit (pending description edits are posted first).
    void SelectUnit(int row);
    void ReloadGrid();

    int currentRow() const;
    bool editing() const { return m_editing; }

    QTableView *UnitRegisterGrid;
    TDBNavigator *UnitRegisterNavigator;
    QLineEdit *DescriptionEDT;
    // Serial numbers downloads name but the register lacks, with their download count; the
    // chosen one is added with the description typed beside it in one step.
    QGroupBox *UnregisteredGRP;
    QTableWidget *UnregisteredGrid;
    QLineEdit *NewDescriptionEDT;
    QPushButton *AddUnregisteredBTN;
    void ReloadUnregistered();
    void AddUnregisteredClick();
    EquipmentModel *model() const { return m_model; }

signals:
    // After any navigator button: the viewer's navigator handling runs as well.
    void navigatorClicked();

private:
    void showCurrent();
    void descriptionEdited();
    TdmDataBase *m_dm = nullptr;
    EquipmentModel *m_model = nullptr;
    TSerialNumberFRM *m_serialDlg = nullptr;
    bool m_editing = false;
    bool m_loading = false;
};
