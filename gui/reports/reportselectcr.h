#pragma once
// "Select Report": a range of days (or all), one unit by its plant ID or every registered unit,
// then "Print" shows the report in the preview.
#include "gui/common/dbnavigator.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class EquipmentModel;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReportJob;
class TDownloadList;
class TdmDataBase;

class TReportSelectCR : public QDialog {
    Q_OBJECT
public:
    enum Grouping { grEquipmentID = 0, grAllEquipment = 1 };

    explicit TReportSelectCR(QWidget *parent = nullptr);
    ~TReportSelectCR() override;
    void setDataModule(TdmDataBase *dm) { m_dm = dm; }
    // The viewer's download list: its current download is the one a report starts from.
    void setDownloads(TDownloadList *downloads);
    TDownloadList *downloads() const;
    // The unit register's rows and current unit (the navigator moves it).
    void setUnits(EquipmentModel *units);

    // Both pickers on the given day ("&Print" passes today).
    void ResetDates(const QDate &day);
    // Shows the dialog modally. Tests replace it.
    virtual int ShowModal();
    // Shows a prepared report. Tests replace it; the program opens the preview.
    std::function<void(std::unique_ptr<ReportJob>)> ShowReport;

    // Handlers, named after the control and the event.
    void FormShow();
    void NoDateCBClick();
    void GroupingRGClick();
    void PlantIDEDTChange();
    void UnitNavigatorClick(TDBNavigator::Button b);
    void PrintGBClick();
    void ReportByDownload();
    void ReportAllData();

    Grouping grouping() const;
    void setGrouping(Grouping g);

    QDateEdit *FromDatePicker;
    QDateEdit *ToDatePicker;
    QCheckBox *NoDateCB;
    QGroupBox *GroupingRG;
    QRadioButton *EquipmentIdRB;
    QRadioButton *AllEquipmentRB;
    QGroupBox *LayoutGRP; // "Layout": Original / Inspection
    QRadioButton *OriginalLayoutRB;
    QRadioButton *InspectionLayoutRB;
    QGroupBox *SelectDownloadGRP;
    QLineEdit *UnitDescriptionEDT;
    QLineEdit *PlantID_EDT;
    QLineEdit *CraneIDEDT; // hidden: the current download's CraneID
    TDBNavigator *UnitNavigator;
    QPushButton *PrintBTN;
    QPushButton *CloseBTN;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void equipmentLookup(const QString &serialNumber);
    void showPreview(std::unique_ptr<ReportJob> job);
    TdmDataBase *m_dm = nullptr;
    QPointer<TDownloadList> m_downloads;
    QPointer<EquipmentModel> m_units;
};
