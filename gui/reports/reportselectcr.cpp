/*
 * Builds the modal "Select Report" dialog and turns its controls into a report request. The dialog
 * works on a date range or all dates, on one unit by plant ID or on every unit, and on a layout.
 * The data module, the download list and the unit model are set from outside, and each use checks
 * that they are present; the data module must also be connected. On each show, FormShow reloads
 * the unit register, puts the current unit's serial number in the plant ID field and looks up its
 * description. Print builds a ReportRequest with requestOf and gets a job from PrepareUnitReport
 * or PrepareAllReport. It hands the job to ShowReport, which by default opens a modal
 * TReportPreview.
 */
#include "gui/reports/reportselectcr.h"

#include "core/app/datetext.h"
#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/reports/reportjob.h"
#include "core/views/downloadlist.h"
#include "core/views/equipmentmodel.h"
#include "gui/reports/reportpreview.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// The dialog's own layout holds only the raised frame, and every control lives in that frame. The
// last two steps come in order: ShowReport is set, and then GroupingRGClick hides the download
// group to match the default "all Equipment" choice.
TReportSelectCR::TReportSelectCR(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportSelectCR"));
    setWindowTitle(QStringLiteral("Select Report"));
    // A title bar of the desktop's own, so the dialog can be moved off what it hides.
    setModal(true);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ReportSelectFrame"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    auto *caption = new QLabel(QStringLiteral("Select Report"), frame);
    QFont bold = caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    caption->setFont(bold);
    caption->setAlignment(Qt::AlignCenter);

    auto *dates = new QGroupBox(QStringLiteral("Report Date Range From.."), frame);
    dates->setObjectName(QStringLiteral("DateRangeGRP"));
    FromDatePicker = new QDateEdit(dates);
    FromDatePicker->setObjectName(QStringLiteral("FromDatePicker"));
    ToDatePicker = new QDateEdit(dates);
    ToDatePicker->setObjectName(QStringLiteral("ToDatePicker"));
    // Both pickers use the calendar popup and LocaleDateEditFormat, so From and To look and behave
    // alike.
    for (QDateEdit *d : {FromDatePicker, ToDatePicker}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(LocaleDateEditFormat());
        d->setMinimumWidth(120);
    }
    NoDateCB = new QCheckBox(QStringLiteral("No Date (All)"), dates);
    NoDateCB->setObjectName(QStringLiteral("NoDateCB"));
    auto *toLabel = new QLabel(QStringLiteral("To Date:"), dates);
    toLabel->setBuddy(ToDatePicker);
    auto *datesLayout = new QGridLayout(dates);
    datesLayout->addWidget(FromDatePicker, 0, 0);
    datesLayout->addWidget(toLabel, 0, 1, Qt::AlignRight);
    datesLayout->addWidget(ToDatePicker, 0, 2);
    datesLayout->addWidget(NoDateCB, 1, 0, 1, 3);

    GroupingRG = new QGroupBox(QStringLiteral("Select Report Grouping by"), frame);
    GroupingRG->setObjectName(QStringLiteral("GroupingRG"));
    EquipmentIdRB = new QRadioButton(QStringLiteral("..Equipment ID"), GroupingRG);
    AllEquipmentRB = new QRadioButton(QStringLiteral("..all Equipment"), GroupingRG);
    // With this checked, the download group stays hidden until "..Equipment ID" is chosen.
    // GroupingRGClick at the end of the constructor applies that.
    AllEquipmentRB->setChecked(true);
    auto *groupingLayout = new QVBoxLayout(GroupingRG);
    groupingLayout->addWidget(EquipmentIdRB);
    groupingLayout->addWidget(AllEquipmentRB);

    // The original layouts stay the default; the inspection one is chosen here.
    LayoutGRP = new QGroupBox(QStringLiteral("Layout"), frame);
    LayoutGRP->setObjectName(QStringLiteral("LayoutGRP"));
    OriginalLayoutRB = new QRadioButton(QStringLiteral("Original"), LayoutGRP);
    OriginalLayoutRB->setObjectName(QStringLiteral("OriginalLayoutRB"));
    InspectionLayoutRB = new QRadioButton(QStringLiteral("Inspection"), LayoutGRP);
    InspectionLayoutRB->setObjectName(QStringLiteral("InspectionLayoutRB"));
    InspectionLayoutRB->setToolTip(QStringLiteral("A cover with the company, the files read and the alarm counts, one line "
                                                  "per event with overloads marked, and a sign-off"));
    OriginalLayoutRB->setChecked(true);
    auto *layoutLayout = new QHBoxLayout(LayoutGRP);
    layoutLayout->addWidget(OriginalLayoutRB);
    layoutLayout->addWidget(InspectionLayoutRB);
    layoutLayout->addStretch(1);

    SelectDownloadGRP = new QGroupBox(QStringLiteral("Select Download"), frame);
    SelectDownloadGRP->setObjectName(QStringLiteral("SelectDownloadGRP"));
    UnitDescriptionEDT = new QLineEdit(SelectDownloadGRP);
    UnitDescriptionEDT->setObjectName(QStringLiteral("UnitDescriptionEDT"));
    UnitDescriptionEDT->setReadOnly(true);
    UnitDescriptionEDT->setMinimumWidth(300);
    PlantID_EDT = new QLineEdit(SelectDownloadGRP);
    PlantID_EDT->setObjectName(QStringLiteral("PlantID_EDT"));
    // A typed plant ID can be no longer than TdmDataBase::kSerialNumberSize, the size the data
    // module gives for serial numbers.
    PlantID_EDT->setMaxLength(TdmDataBase::kSerialNumberSize);
    CraneIDEDT = new QLineEdit(SelectDownloadGRP);
    CraneIDEDT->setObjectName(QStringLiteral("CraneIDEDT"));
    CraneIDEDT->setReadOnly(true);
    // FormShow fills this field with the current download's CraneID. It is never shown.
    CraneIDEDT->hide();
    UnitNavigator = new TDBNavigator({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast},
                                     frame);
    UnitNavigator->setObjectName(QStringLiteral("UnitNavigator"));
    auto *unitForm = new QFormLayout(SelectDownloadGRP);
    unitForm->addRow(QStringLiteral("Unit Description"), UnitDescriptionEDT);
    unitForm->addRow(QStringLiteral("Plant ID"), PlantID_EDT);
    unitForm->addRow(UnitNavigator);

    PrintBTN = new QPushButton(QStringLiteral("Print"), frame);
    PrintBTN->setObjectName(QStringLiteral("PrintBTN"));
    // Enter in the dialog presses Print.
    PrintBTN->setDefault(true);
    CloseBTN = new QPushButton(QStringLiteral("Close"), frame);
    CloseBTN->setObjectName(QStringLiteral("CloseBTN"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PrintBTN);
    buttons->addWidget(CloseBTN);

    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(caption);
    frameLayout->addWidget(dates);
    frameLayout->addWidget(GroupingRG);
    frameLayout->addWidget(LayoutGRP);
    frameLayout->addWidget(SelectDownloadGRP);
    frameLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // SetFixedSize ties the dialog's size to its size hint. Hiding or showing SelectDownloadGRP
    // therefore shrinks or grows the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(NoDateCB, &QCheckBox::clicked, this, GuardedSlot(this, &TReportSelectCR::NoDateCBClick));
    connect(EquipmentIdRB, &QRadioButton::clicked, this, GuardedSlot(this, &TReportSelectCR::GroupingRGClick));
    connect(AllEquipmentRB, &QRadioButton::clicked, this, GuardedSlot(this, &TReportSelectCR::GroupingRGClick));
    connect(PlantID_EDT, &QLineEdit::textChanged, this, GuardedSlot(this, &TReportSelectCR::PlantIDEDTChange));
    // The navigator's signal carries the button pressed, so a lambda forwards it to
    // UnitNavigatorClick inside Guarded.
    connect(UnitNavigator, &TDBNavigator::buttonClicked, this,
            [this](TDBNavigator::Button b) { Guarded([&] { UnitNavigatorClick(b); }); });
    connect(PrintBTN, &QPushButton::clicked, this, GuardedSlot(this, &TReportSelectCR::PrintGBClick));
    connect(CloseBTN, &QPushButton::clicked, this, &QDialog::reject);

    // The default shows the preview modally, and the job moves into it.
    ShowReport = [this](std::unique_ptr<ReportJob> job) { showPreview(std::move(job)); };
    GroupingRGClick();
}

TReportSelectCR::~TReportSelectCR() = default;

void TReportSelectCR::setDownloads(TDownloadList *downloads)
{
    m_downloads = downloads;
}

void TReportSelectCR::setUnits(EquipmentModel *units)
{
    m_units = units;
}

TDownloadList *TReportSelectCR::downloads() const
{
    return m_downloads;
}

void TReportSelectCR::ResetDates(const QDate &day)
{
    FromDatePicker->setDate(day);
    ToDatePicker->setDate(day);
}

int TReportSelectCR::ShowModal()
{
    // adjustSize runs first so that rect() already has the fixed size when the dialog is centred
    // on the primary screen's free area. With no screen, the dialog keeps its position.
    adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return exec();
}

TReportSelectCR::Grouping TReportSelectCR::grouping() const
{
    return EquipmentIdRB->isChecked() ? grEquipmentID : grAllEquipment;
}

void TReportSelectCR::setGrouping(Grouping g)
{
    (g == grEquipmentID ? EquipmentIdRB : AllEquipmentRB)->setChecked(true);
    GroupingRGClick();
}

void TReportSelectCR::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The base class handles the show event first. Then FormShow refreshes the fields each time
    // the dialog appears.
    Guarded([this] { FormShow(); });
}

void TReportSelectCR::FormShow()
{
    GroupingRGClick();
    // The current download's unit is looked up; then the register's current unit is offered.
    const TDownloadList::Row *current = m_dm && m_dm->Connected() && m_downloads ? m_downloads->CurrentRow() : nullptr;
    // Without a connected data module or a download list, the CraneID is cleared.
    CraneIDEDT->setText(current ? current->CraneID : QString());
    equipmentLookup(CraneIDEDT->text());
    if (m_units) {
        // The register is reloaded before its current row is read. The row is bounds-checked
        // because currentRow may be -1 or past the reloaded rows.
        m_units->reload();
        const int row = m_units->currentRow();
        if (row >= 0 && row < m_units->units().size())
            PlantID_EDT->setText(m_units->units().at(row).SerialNumber);
    }
    // The description always belongs to the plant ID shown, also when the text stayed the same.
    PlantIDEDTChange();
}

void TReportSelectCR::NoDateCBClick()
{
    // Both pickers only get greyed out, and their dates keep their values. requestOf still copies
    // them, together with allDates.
    FromDatePicker->setEnabled(!NoDateCB->isChecked());
    ToDatePicker->setEnabled(!NoDateCB->isChecked());
}

void TReportSelectCR::GroupingRGClick()
{
    const bool one = grouping() == grEquipmentID;
    SelectDownloadGRP->setVisible(one);
    UnitNavigator->setVisible(one);
}

void TReportSelectCR::equipmentLookup(const QString &serialNumber)
{
    // With no data module, or one that is not connected, the description is left empty.
    UnitDescriptionEDT->setText(m_dm && m_dm->Connected() ? m_dm->DownloadPlantIDQuery(serialNumber) : QString());
}

void TReportSelectCR::PlantIDEDTChange()
{
    equipmentLookup(PlantID_EDT->text());
}

void TReportSelectCR::UnitNavigatorClick(TDBNavigator::Button b)
{
    // An empty or missing register does nothing. Otherwise the move is clamped to the rows. With 3
    // rows and row 2, Next gives qMin(2, 3) = 2, so the last row stays. With row 0, Prior gives
    // qMax(0, -1) = 0.
    if (!m_units || m_units->rowCount() == 0)
        return;
    const int rows = m_units->rowCount();
    const int row = m_units->currentRow();
    switch (b) {
    case TDBNavigator::nbFirst: m_units->setCurrentRow(0); break;
    case TDBNavigator::nbPrior: m_units->setCurrentRow(qMax(0, row - 1)); break;
    case TDBNavigator::nbNext: m_units->setCurrentRow(qMin(rows - 1, row + 1)); break;
    case TDBNavigator::nbLast: m_units->setCurrentRow(rows - 1); break;
    default: break;
    }
    // The row is read back after the move. Setting the plant ID text fires textChanged, which runs
    // PlantIDEDTChange and refreshes the description.
    const int now = m_units->currentRow();
    if (now >= 0)
        PlantID_EDT->setText(m_units->units().at(now).SerialNumber);
}

void TReportSelectCR::PrintGBClick()
{
    // "all Equipment" ignores the plant ID. One unit needs a plant ID, and the field is cleared
    // only after ShowReport returns; with the default ShowReport, that is after the preview
    // closes.
    if (grouping() == grAllEquipment) {
        ReportAllData();
    } else if (!PlantID_EDT->text().isEmpty()) {
        ReportByDownload();
        PlantID_EDT->clear();
    } else {
        prompter().information(QStringLiteral("Please Enter a Plant ID\n\r\n\rEnter an Number or Use Arrow Buttons"));
    }
}

namespace {

// Copies the controls into a request. plantId and the dates are copied even for an all-equipment
// report or with "No Date" ticked. The current download is taken only when a download list is set.
ReportRequest requestOf(const TReportSelectCR &d, bool all)
{
    ReportRequest r;
    r.allEquipment = all;
    r.plantId = d.PlantID_EDT->text();
    r.allDates = d.NoDateCB->isChecked();
    r.from = d.FromDatePicker->date();
    r.to = d.ToDatePicker->date();
    r.layout = d.InspectionLayoutRB->isChecked() ? rlInspection : rlOriginal;
    if (const TDownloadList *downloads = d.downloads())
        r.download = downloads->CurrentValue();
    return r;
}

} // namespace

void TReportSelectCR::ReportByDownload()
{
    // The check runs before any preparing, so a lost connection gives the warning and no report.
    if (!m_dm || !m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    equipmentLookup(PlantID_EDT->text());
    // An empty job from PrepareUnitReport shows nothing.
    if (auto job = PrepareUnitReport(*m_dm, requestOf(*this, false)))
        ShowReport(std::move(job));
}

void TReportSelectCR::ReportAllData()
{
    if (!m_dm || !m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    if (auto job = PrepareAllReport(*m_dm, requestOf(*this, true)))
        ShowReport(std::move(job));
}

void TReportSelectCR::showPreview(std::unique_ptr<ReportJob> job)
{
    // The preview lives on the stack and owns the job until exec returns, so both are freed when
    // the preview closes. Its size comes from the screen's free area: with 1920×1040, qMin(1880,
    // 1000) × 980 gives 1000×980.
    TReportPreview preview(std::move(job), this);
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        preview.resize(qMin(area.width() - 40, 1000), area.height() - 60);
    }
    preview.exec();
}
