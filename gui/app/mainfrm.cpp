/*
 * Implements the main window, which builds all the panels, pages, menus and status bar, and
 * coordinates them. buildWindow creates the widgets and connects them, and the constructor then
 * runs FormCreate, which sets which parts start out hidden and looks for the database. Attach and
 * AttachReportSelect hand in the data module and dialogs from outside. FormShow runs on the first
 * show and FormClose on the first close, each guarded by a flag. Imports, downloads and a newly
 * opened database all lead to ReloadDataSources and a refresh of the viewer and the fleet summary.
 */
#include "gui/app/mainfrm.h"

#include "core/app/clock.h"
#include "core/startup/databasesearch.h"
#include "gui/common/dataloggergroup.h"
#include "core/app/guard.h"
#include "core/app/info.h"
#include "gui/app/logfileoptions.h"
#include "gui/app/logo.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "gui/app/settingspage.h"
#include "gui/app/shutdownnotice.h"
#include "core/app/version.h"
#include "gui/db/clearrecrds.h"
#include "gui/help/aboutbox.h"
#include "gui/help/helpkey.h"
#include "core/help/helptopics.h"
#include "core/db/datamodule.h"
#include "core/update/splashcheck.h"
#include "core/update/updatesettings.h"
#include "core/update/webupdate.h"
#include "gui/app/program.h"
#include "gui/app/splashfrm.h"
#include "gui/logfile/logfilecontrol.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"
#include "core/views/downloadlist.h"
#include "gui/views/dbviewerpage.h"
#include "gui/views/serialnumberfrm.h"
#include "gui/usblink/debugsheet.h"
#include "gui/usblink/usblinkcontrol.h"
#include "gui/views/unitregisterpage.h"
#include "gui/fleet/fleetsummarypage.h"
#include "gui/reports/reportselectcr.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes a bold label. scale multiplies the font's point size, so 1.4 turns a 10-point font into 14
// points, and the default of 1.0 leaves the size alone.
QLabel *boldLabel(const QString &text, QWidget *parent, qreal scale = 1.0)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

} // namespace

// The window is built first because FormCreate hides, disables and switches widgets that
// buildWindow creates.
TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    buildWindow();
    Guarded([this] { FormCreate(); });
}

TMainFrm::~TMainFrm() = default;

// Creates the widgets and the connections only. Which parts start out hidden or disabled is
// decided afterwards by FormCreate.
void TMainFrm::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 2);

    // Top panel: the two groups share one place; the logo sits on the right.
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("TopPNL"));
    // 161 pixels where there is room; on a laptop's screen the band gives up its spare height.
    top->setMaximumHeight(161);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    DataLoggerGRP = new TDataLoggerGroup(top);
    LogFileGRP = new TLogFileGroup(top);
    auto *logo = new QFrame(top);
    logo->setObjectName(QStringLiteral("LogoPNL"));
    logo->setFrameShape(QFrame::StyledPanel);
    logo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *logoImage = new QLabel(logo);
    logoImage->setObjectName(QStringLiteral("LogoIMG"));
    // The panel shows the logo at 72 pixels, while the window icon is drawn at 64 in FormCreate.
    logoImage->setPixmap(JibTraceLogo(QSize(72, 72)));
    LogoTitleLBL = boldLabel(QStringLiteral("Jib Tracer"), logo, 1.4);
    LogoTitleLBL->setObjectName(QStringLiteral("LogoTitleLBL"));
    auto *package = new QLabel(QStringLiteral("Data Viewing Package"), logo);
    auto *third = new QLabel(QStringLiteral("Crane event logs"), logo);
    auto *brand = boldLabel(QStringLiteral("Load Safety Systems"), logo);
    auto *imageTitle = new QLabel(QStringLiteral("Jib Tracer"), logo);
    imageTitle->setObjectName(QStringLiteral("ImageTitleLBL"));
    imageTitle->hide();
    auto *logoText = new QVBoxLayout;
    logoText->setSpacing(1);
    logoText->addWidget(LogoTitleLBL);
    logoText->addWidget(package);
    logoText->addWidget(third);
    logoText->addStretch(1);
    logoText->addWidget(brand);
    auto *logoLayout = new QHBoxLayout(logo);
    logoLayout->addWidget(logoImage, 0, Qt::AlignTop);
    logoLayout->addLayout(logoText);
    logoLayout->addWidget(imageTitle);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // Both groups have stretch 1, so they share the free width equally. With one of them hidden,
    // the other takes all of it.
    topLayout->addWidget(DataLoggerGRP, 1);
    topLayout->addWidget(LogFileGRP, 1);
    // With both groups hidden (unit register) the logo keeps its place on the right.
    topLayout->addStretch(0);
    topLayout->addWidget(logo);

    // The pages scroll when the window is smaller than a page needs (a laptop's screen),
    // instead of making the window taller than the screen.
    PageScrollArea = new QScrollArea(central);
    PageScrollArea->setObjectName(QStringLiteral("PageScrollArea"));
    // The page fills the scroll area, and scroll bars appear only when the area is smaller than
    // the page's minimum size.
    PageScrollArea->setWidgetResizable(true);
    PageScrollArea->setFrameShape(QFrame::NoFrame);
    // The tab widget has no parent at first; setWidget below puts it into the scroll area.
    PageCtrl = new QTabWidget;
    PageCtrl->setObjectName(QStringLiteral("PageCtrl"));
    DatabaseViewerSHT = new TDatabaseViewerPage(PageCtrl);
    DebugSHT = new TDebugSheet(PageCtrl);
    SettingsSHT = new TSettingsPage(PageCtrl);
    LogFileListSHT = new TLogFileListPage(PageCtrl);
    UnitRegisterSHT = new TUnitRegisterPage(PageCtrl);
    FleetSummarySHT = new TFleetSummaryPage(PageCtrl);
    // The order of the tabs sets the indices that pgDatabaseViewer, pgSettings and the other Page
    // values are compared with, so reordering tabs changes which page each value names.
    PageCtrl->addTab(DatabaseViewerSHT, QStringLiteral("Database Viewer"));
    PageCtrl->addTab(DebugSHT, QStringLiteral("Debug Sheet"));
    PageCtrl->addTab(SettingsSHT, QStringLiteral("Settings / Options"));
    PageCtrl->addTab(LogFileListSHT, QStringLiteral("Log File List"));
    PageCtrl->addTab(UnitRegisterSHT, QStringLiteral("Unit Register"));
    PageCtrl->addTab(FleetSummarySHT, QStringLiteral("Fleet Summary"));

    BottomPNL = new QWidget(central);
    BottomPNL->setObjectName(QStringLiteral("BottomPNL"));
    // This text stays until the link fills in a crane. The bottom panel itself is hidden by
    // FormCreate.
    CraneInfoEDT = new QLineEdit(QStringLiteral("No crane information available"), BottomPNL);
    CraneInfoEDT->setObjectName(QStringLiteral("CraneInfoEDT"));
    CraneInfoEDT->setReadOnly(true);
    auto *bottom = new QHBoxLayout(BottomPNL);
    bottom->addWidget(new QLabel(QStringLiteral("Currently Linked to :-"), BottomPNL));
    bottom->addWidget(CraneInfoEDT, 1);
    CrnTypePNL = new QLabel(BottomPNL);
    CrnTypePNL->setObjectName(QStringLiteral("CrnTypePNL"));
    CrnTypePNL->setFrameShape(QFrame::StyledPanel);
    CrnTypePNL->setMinimumWidth(120);
    bottom->addWidget(CrnTypePNL);

    PageScrollArea->setWidget(PageCtrl);
    layout->addWidget(top);
    layout->addWidget(PageScrollArea, 1);
    layout->addWidget(BottomPNL);
    setCentralWidget(central);

    // Status bar: five panels; the last one takes the rest of the width.
    const int widths[5] = {155, 150, 65, 170, 40};
    for (int i = 0; i < 5; ++i) {
        StatusPanel[i] = new QLabel(statusBar());
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanel[i]->setFrameShadow(QFrame::Sunken);
        // Only panel 4 has a minimum width instead of a fixed one, and with stretch 1 it absorbs
        // any resizing of the window.
        if (i == 4)
            StatusPanel[i]->setMinimumWidth(widths[i]);
        else
            StatusPanel[i]->setFixedWidth(widths[i]);
        if (i == 2 || i == 4)
            StatusPanel[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(StatusPanel[i], i == 4 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(false);
    StatusBarPopup = new QMenu(this);
    CheckVersion = StatusBarPopup->addAction(QStringLiteral("Check for Updates"));
    DebugUpdate1 = StatusBarPopup->addAction(QStringLiteral("Debug Update"));
    DebugUpdate1->setCheckable(true);
    statusBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click anywhere on the status bar opens the update menu at the cursor. The point is
    // mapped from status-bar coordinates to screen coordinates.
    connect(statusBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { StatusBarPopup->popup(statusBar()->mapToGlobal(at)); });
    WebUpdate1 = new TWebUpdate(this);
    // Restarting waits until the windows are closed and the guard is free (see main).
    WebUpdate1->Restart = [this] {
        RequestRestart();
        if (isVisible())
            close();
    };
    connect(CheckVersion, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::CheckVersionClick));
    connect(DebugUpdate1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::DebugUpdate1Click));
    connect(WebUpdate1, &TWebUpdate::ThreadUpdateDone, this, GuardedSlot(this, &TMainFrm::WebUpdate1ThreadUpdateDone));
    connect(WebUpdate1, &TWebUpdate::DownloadProgress, this, [this](qint64 done, qint64 total) {
        // A total of zero or less means the size is unknown, so the text is left as it is. For
        // example, 512 of 2048 bytes shows 25%, and qBound caps any overshoot at 100%.
        if (total > 0)
            StatusPanel[1]->setText(QStringLiteral("Downloading Update %1%").arg(qBound(qint64(0), done * 100 / total, qint64(100))));
    });

    // The commands every desktop program has where a user looks first, with their usual keys.
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    ImportFiles1 = File1->addAction(QStringLiteral("&Import Files..."));
    ImportFiles1->setShortcut(QKeySequence::Open);
    Print1 = File1->addAction(QStringLiteral("&Print..."));
    Print1->setShortcut(QKeySequence::Print);
    File1->addSeparator();
    Quit1 = File1->addAction(QStringLiteral("&Quit"));
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ImportFiles1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::LoadFilefromDirectory1Click));
    connect(Print1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::PrintSelectClick));
    // Quitting closes the window, so it goes through closeEvent and FormClose like any other
    // close.
    connect(Quit1, &QAction::triggered, this, &QWidget::close);

    DataBase1 = menuBar()->addMenu(QStringLiteral("Data&Base"));
    ClearOldRecords = DataBase1->addAction(QStringLiteral("&Clear Old Records"));
    ClearDisplayUnit = DataBase1->addAction(QStringLiteral("Clear &Display Unit"));
    DataBase1->addSeparator();
    LoadDatabaseFile1 = DataBase1->addAction(QStringLiteral("&Load Database File"));
    SettingsOptions1 = DataBase1->addAction(QStringLiteral("Settings / &Options..."));
    // The separator is kept so that FormCreate can hide it together with the version entry.
    VersionSeparator = DataBase1->addSeparator();
    ShowDatabaseVersion1 = DataBase1->addAction(QStringLiteral("Show Database &Version"));

    // The program's own help, after the menu of the work itself.
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    // F1 itself is THelpKey's (the page of the focused control); the menu only names the key.
    Contents1 = Help1->addAction(QStringLiteral("&Contents\tF1"));
    Help1->addSeparator();
    About1 = Help1->addAction(QStringLiteral("&About"));
    HelpKey = new THelpKey(this);
    SetHelpContext(LogFileGRP, hcLogFileList);
    connect(Contents1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::Contents1Click));
    connect(About1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::About1Click));

    connect(ClearOldRecords, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::ClearOldRecordsClick));
    connect(LoadDatabaseFile1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::LoadDatabaseFile1Click));
    connect(SettingsOptions1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::SettingsOptions1Click));
    connect(ShowDatabaseVersion1, &QAction::triggered, this, GuardedSlot(this, &TMainFrm::ShowVersion1Click));
    // The page index is passed on, so a lambda is used in place of GuardedSlot.
    connect(PageCtrl, &QTabWidget::currentChanged, this, [this](int i) { Guarded([&] { PageCtrlChange(i); }); });
    connect(DataLoggerGRP, &TDataLoggerGroup::dataViewClicked, this, GuardedSlot(this, &TMainFrm::DBGridDataSetRGClick));
    connect(DataLoggerGRP->PrintBtn, &QAbstractButton::clicked, this, GuardedSlot(this, &TMainFrm::PrintSelectClick));
    connect(DatabaseViewerSHT, &TDatabaseViewerPage::unitDescriptionChanged, DataLoggerGRP, &TDataLoggerGroup::setUnitDescription);
    connect(DatabaseViewerSHT->LoadFilefromDirectory1, &QAction::triggered, this,
            GuardedSlot(this, &TMainFrm::LoadFilefromDirectory1Click));
    connect(UnitRegisterSHT, &TUnitRegisterPage::navigatorClicked, this, GuardedSlot(this, &TMainFrm::MainDBNavClick));
    // Two receivers are connected to reloadRequested, and Qt calls them in the order they were
    // connected. The data sources are reloaded first, and the link's setting is applied later at
    // the end of buildWindow.
    connect(SettingsSHT, &TSettingsPage::reloadRequested, this, GuardedSlot(this, &TMainFrm::ReloadDataSources));
    // Opening another database refreshes everything that shows its contents: the tables, the
    // viewer grid and the fleet charts.
    connect(SettingsSHT, &TSettingsPage::databaseOpened, this, [this] {
        Guarded([this] {
            ReloadDataSources();
            DBGridDataSetRGClick();
            FleetSummarySHT->DataChanged();
        });
    });
    // Changes to the log file options go through the Settings page's reload, the same path as its
    // own Reload button.
    LogFileOptions = new TLogFileOptions(LogFileGRP, this);
    connect(LogFileOptions, &TLogFileOptions::reloadRequested, this, [this] { Guarded([this] { SettingsSHT->ReloadBTNClick(); }); });
    LogFileControl = new TLogFileControl(PageCtrl, DatabaseViewerSHT, LogFileListSHT, LogFileGRP, DataLoggerGRP, this);
    // New downloads and events after an import: the counter and the viewer follow.
    connect(LogFileControl, &TLogFileControl::ImportDone, this, [this] {
        Guarded([this] {
            ReloadDataSources();
            DBGridDataSetRGClick();
            FleetSummarySHT->DataChanged();
        });
    });
    // The link control receives the widgets it shows, hides and fills, along with the index of the
    // debug page.
    UsbLinkControl = new TUsbLinkControl({DataLoggerGRP, BottomPNL, CraneInfoEDT, CrnTypePNL, DebugSHT, PageCtrl, pgDebug,
                                          ClearDisplayUnit, DatabaseViewerSHT},
                                         this);
    connect(UsbLinkControl, &TUsbLinkControl::DownloadDone, this, [this] {
        Guarded([this] {
            ReloadDataSources();
            DBGridDataSetRGClick();
            FleetSummarySHT->DataChanged();
        });
    });
    // "USB Link" may have been switched on the Settings page.
    connect(SettingsSHT, &TSettingsPage::reloadRequested, UsbLinkControl, GuardedSlot(UsbLinkControl, &TUsbLinkControl::ApplySetting));
}

// Runs once from the constructor and sets the starting state. The link's and the log file's own
// parts are set by their controllers' FormCreate, which come after the hides here.
void TMainFrm::FormCreate()
{
    TSettingsPage::ResetLock();
    // The link's commands stay hidden until UsbLinkControl finds "USB Link" on (below).
    ClearDisplayUnit->setVisible(false);
    ClearDisplayUnit->setEnabled(false);
    DataLoggerGRP->DownloadBtn->hide();
    DataLoggerGRP->StopDownLoadBTN->hide();
    DataLoggerGRP->setDataView(TDataLoggerGroup::dvDownLoads);
    LogFileGRP->SuppressWarningsCB->hide();
    VersionSeparator->setVisible(false);
    ShowDatabaseVersion1->setVisible(false);
    setWindowTitle(QStringLiteral("Jib Data Tracer (USB Stick)"));
    setWindowIcon(QIcon(JibTraceLogo(QSize(64, 64))));
    BottomPNL->hide();
    // The Settings page shows only after a login, the debug page only with the link on.
    PageCtrl->setTabVisible(pgSettings, false);
    // Only the last folder level is made; a failure does not stop the start.
    QDir().mkdir(BackupFolder());
    PageCtrl->setTabVisible(pgDebug, false);
    // Without a stick the log file page stays out of sight until one arrives.
    LogFileControl->FormCreate();
    DataLoggerGRP->show();
    DataLoggerGRP->DownloadBtn->setEnabled(false);
    // Both connection buttons start disabled and hidden, and only the link control brings them
    // back.
    for (QWidget *w : {static_cast<QWidget *>(DataLoggerGRP->ConnectBtn), static_cast<QWidget *>(DataLoggerGRP->DisconnectBtn)}) {
        w->setEnabled(false);
        w->hide();
    }
    DataLoggerGRP->StopDownLoadBTN->setEnabled(false);
    DataLoggerGRP->GetCraneIDBtn->hide();
    // The link stays switched off unless the setting "USB Link" is on.
    UsbLinkControl->FormCreate();
    // The database search; when nothing is found a new database is offered.
    m_searchFailed = !FindOrOfferDatabase(::AppPath());
    // After a failed search the viewer page is not selected, the update server is not set, and no
    // check date is written.
    if (m_searchFailed)
        return;
    PageCtrl->setCurrentIndex(pgDatabaseViewer);
    // The update component learns its server here; after a failed search it has none.
    WebUpdate1->SetServer(UpdateServerFromSettings());
    // The first start counts as today's update check: no check before the program has run.
    if (Info().Text(ivLASTVERSIONCHECK).isEmpty())
        Info().SetVariable(ivLASTVERSIONCHECK, VersionCheckText(currentDateTime()));
}

// Stores the four pointers and passes the data module on to the pages. A null data module is
// passed through unchanged, and the status connection is then skipped. UniqueConnection keeps a
// repeated Attach with the same objects from connecting twice.
void TMainFrm::Attach(TdmDataBase *dm, TClearRecrds *clearRecrds, TSerialNumberFRM *serialNumberFrm,
                      TShutdownNotice *shutdownNotice)
{
    m_dm = dm;
    m_clearRecrds = clearRecrds;
    m_serialNumberFrm = serialNumberFrm;
    m_shutdownNotice = shutdownNotice;
    DatabaseViewerSHT->setDataModule(dm);
    UnitRegisterSHT->setDataModule(dm);
    FleetSummarySHT->setDataModule(dm);
    FleetSummarySHT->setDownloads(DatabaseViewerSHT->downloadList());
    UnitRegisterSHT->setSerialNumberDialog(serialNumberFrm);
    if (dm)
        connect(dm, &TdmDataBase::statusText, this, &TMainFrm::setStatusText, Qt::UniqueConnection);
    if (clearRecrds) {
        clearRecrds->setDataModule(dm);
        connect(clearRecrds, &TClearRecrds::recordsDeleted, this, &TMainFrm::RecordsDeleted, Qt::UniqueConnection);
    }
}

// red turns the whole status bar red. Passing false clears the status bar's style sheet entirely,
// not only the colour.
void TMainFrm::setStatusText(const QString &text, bool red)
{
    StatusPanel[0]->setText(text);
    statusBar()->setStyleSheet(red ? QStringLiteral("QStatusBar { background: #e04040; }") : QString());
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again after minimising or hiding the window, so m_shown limits FormShow to
    // the first one.
    if (!m_shown) {
        m_shown = true;
        Guarded([this] { FormShow(); });
    }
}

// Runs on the first show, after Attach. Without a data module, or without a connection, it treats
// the database as failed and warns once the window is up.
void TMainFrm::FormShow()
{
    SetEventCount(0);
    StatusPanel[2]->setText(QStringLiteral("V") + QStringLiteral(JT_FILE_VERSION));
    // Panel 4 is the stretching panel, which leaves room for the longer comments text.
    StatusPanel[4]->setText(QStringLiteral("Ver: ") + QStringLiteral(JT_VERSION_COMMENTS));
    LogoTitleLBL->setText(QStringLiteral("Jib Tracer (USB)"));
    const bool connected = m_dm && m_dm->Connected();
    // Nothing reads a table before the check has made the missing ones.
    if (connected) {
        CheckTables();
        m_dm->ActivateDataSourceEventTable();
        m_dm->ActivateDataSourceDownLoadTable();
        // The event count follows the page rebuild below, off the start-up path.
    }
    DatabaseViewerSHT->MainDBNav->setEnabled(true);
    DataLoggerGRP->setDataView(TDataLoggerGroup::dvDownLoads);
    // With the link on, the unit is connected first so its identifier can be read.
    UsbLinkControl->FormShow();
    PageCtrl->setCurrentIndex(pgDatabaseViewer);
    // As wide as the grids like it where the screen has room; as tall as the screen.
    if (const QScreen *s = screen())
        resize(qMax(width(), qMin(1200, s->availableGeometry().width() - 10)),
               qMax(minimumSizeHint().height(), s->availableGeometry().height() - 5));
    // The title bar comes on top of that height: once the desktop has framed the window, it
    // is brought back within the screen, status bar included.
    QTimer::singleShot(0, this, &TMainFrm::FitToScreen);
    // The second try 300 ms later catches a frame that the desktop added after the first pass.
    QTimer::singleShot(300, this, &TMainFrm::FitToScreen);
    if (!connected)
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
    // The newest download is the one the user most likely came for.
    if (connected)
        if (TDownloadList *downloads = DatabaseViewerSHT->downloadList())
            downloads->Last();
    // The grid is filled for both outcomes. Without a connection it follows the group's data view
    // over inactive tables.
    DBGridDataSetRGClick();
    LogFileControl->CreateNotifier(NotifierSources);
}

// Shrinks and moves the window so that its frame, title bar included, lies within the screen's
// available area. Maximised and full-screen windows are left alone.
void TMainFrm::FitToScreen()
{
    const QScreen *s = screen();
    if (!s || isMaximized() || isFullScreen())
        return;
    const QRect area = s->availableGeometry();
    const QRect frame = frameGeometry();
    // decoration is the height the desktop adds around the client area, such as the title bar.
    const int decoration = frame.height() - height();
    if (frame.height() <= area.height() && frame.top() >= area.top() && frame.bottom() <= area.bottom())
        return;
    // For example, with an area 1040 high, a client height of 1035 and a 30-pixel title bar, the
    // frame of 1065 does not fit, so the client height becomes 1040 - 5 - 30 = 1005. It is never
    // less than minimumHeight, and the window is then moved to the top of the area.
    const int h = qMax(minimumHeight(), area.height() - 5 - decoration);
    resize(width(), h);
    move(frame.left(), area.top());
}

void TMainFrm::CheckTables()
{
    if (m_tablesChecked || !m_dm || !m_dm->Connected())
        return;
    // The flag is set before the work starts, so if a step fails, later calls still return without
    // repeating it.
    m_tablesChecked = true;
    m_dm->AllTablesFound();
    for (int pass = 0; pass < 2; ++pass) {
        m_dm->AddAllFields(dsCrnEvent);
        m_dm->AddAllFields(dsEquipment);
    }
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // m_closed makes FormClose run only once, even if closeEvent is delivered again.
    if (!m_closed) {
        m_closed = true;
        Guarded([this] { FormClose(); });
    }
    // The event is passed on unchanged, so the window always closes.
    QMainWindow::closeEvent(event);
}

// The register's pending edit is posted first, while the data is still reachable. The shutdown
// notice covers the window while the link closes, and the file notifier is freed last.
void TMainFrm::FormClose()
{
    Guarded([this] { UnitRegisterSHT->UnitRegisterNavigatorBtnPost(); });
    if (m_shutdownNotice)
        m_shutdownNotice->ShowOver(this);
    UsbLinkControl->FormClose();
    if (m_shutdownNotice)
        m_shutdownNotice->close();
    LogFileControl->FreeNotifier();
}

void TMainFrm::PageCtrlChange(int index)
{
    // A description typed on the register is posted on leaving it, as on moving to another unit.
    if (m_previousPage == pgUnitRegister && index != pgUnitRegister)
        UnitRegisterSHT->UnitRegisterNavigatorBtnPost();
    // Every change first shows the " Data Logger " group in the shared place.
    LogFileGRP->hide();
    DataLoggerGRP->show();
    if (index == pgSettings)
        SettingsSHT->PageEntered();
    else
        SettingsSHT->PageLeftFor(index == pgDebug);
    switch (index) {
    case pgDatabaseViewer: DBGridDataSetRGClick(); break;
    case pgLogFileList: LogFileControl->LogFileListPageEntered(); break;
    case pgUnitRegister:
        DataLoggerGRP->hide();
        UnitRegisterSHT->PageShown();
        break;
    case pgFleetSummary:
        // The charts take the room of the " Data Logger " group, which has nothing for them.
        DataLoggerGRP->hide();
        FleetSummarySHT->PageShown();
        break;
    default: break;
    }
    // This runs after the switch, so the next change can see which page it is leaving.
    m_previousPage = index;
}

void TMainFrm::DBGridDataSetRGClick()
{
    // The grid shows whichever data set the group's data view selects.
    DatabaseViewerSHT->DBGridDataSetRGClick(DataLoggerGRP->dataView());
}

void TMainFrm::MainDBNavClick()
{
    DatabaseViewerSHT->MainDBNavClick();
}

void TMainFrm::RecordsDeleted()
{
    Guarded([this] {
        DBGridDataSetRGClick();
        FleetSummarySHT->DataChanged();
    });
}

void TMainFrm::SetEventCount(qint64 count)
{
    DatabaseViewerSHT->setEventCount(count);
}

void TMainFrm::ReloadDataSources()
{
    // This does nothing without a connected data module, so the import and download handlers can
    // call it unconditionally.
    if (!m_dm || !m_dm->Connected())
        return;
    m_dm->ActivateDataSourceEventTable();
    m_dm->ActivateDataSourceDownLoadTable();
    DatabaseViewerSHT->RefreshEventCount();
}

void TMainFrm::ClearOldRecordsClick()
{
    if (!m_clearRecrds)
        return;
    // The dialog's dates are reset from today's date each time it opens.
    m_clearRecrds->ResetDates(currentDateTime().date());
    m_clearRecrds->ShowModal();
    // Reloads after the dialog, whether or not any records were deleted.
    SettingsSHT->ReloadBTNClick();
}

void TMainFrm::LoadDatabaseFile1Click()
{
    // The method stops here when browsing returns false.
    if (!SettingsSHT->BrowseBTNClick())
        return;
    const QFileInfo file(SettingsSHT->chosenFile());
    // For example, choosing "/data/cranes.mdb" stores the folder "/data" passed through
    // WithTrailingSeparator, and the name "cranes.mdb".
    Info().SetVariable(ivDATABASEPATH, WithTrailingSeparator(file.absolutePath()));
    Info().SetVariable(ivDATABASENAME, file.fileName());
    SettingsSHT->ReloadBTNClick();
}

void TMainFrm::SettingsOptions1Click()
{
    PageCtrl->setTabVisible(pgSettings, true);
    // Selecting a tab that is already current emits no currentChanged signal, so PageCtrlChange is
    // called directly to make sure PageEntered still runs.
    if (PageCtrl->currentIndex() == pgSettings)
        PageCtrlChange(pgSettings);
    else
        PageCtrl->setCurrentIndex(pgSettings);
}

void TMainFrm::ShowVersion1Click()
{
    if (!m_dm)
        return;
    // Only the engine's version string comes from the data module; the rest of the message is
    // fixed text.
    prompter().information(QStringLiteral("ADO Version is ") + m_dm->Engine().Version()
                           + QStringLiteral(" (Should be at least 2.8)"));
}

void TMainFrm::AttachReportSelect(TReportSelectCR *reportSelect)
{
    m_reportSelect = reportSelect;
    // A null dialog is stored as null, which makes PrintSelectClick return without doing anything.
    if (reportSelect) {
        reportSelect->setDataModule(m_dm);
        reportSelect->setDownloads(DatabaseViewerSHT->downloadList());
        reportSelect->setUnits(UnitRegisterSHT->model());
    }
}

void TMainFrm::PrintSelectClick()
{
    if (!m_reportSelect)
        return;
    // A description typed on the register belongs to the unit before it is reported on.
    UnitRegisterSHT->UnitRegisterNavigatorBtnPost();
    // The dialog's sources are set again on every print, so a data module or download list that
    // changed after AttachReportSelect still reaches it.
    m_reportSelect->setDataModule(m_dm);
    m_reportSelect->setDownloads(DatabaseViewerSHT->downloadList());
    m_reportSelect->setUnits(UnitRegisterSHT->model());
    m_reportSelect->ResetDates(currentDateTime().date());
    m_reportSelect->ShowModal();
}

void TMainFrm::Contents1Click()
{
    // hcNone opens the help at its contents rather than the page of any particular control.
    HelpKey->ShowTopic(hcNone);
}

void TMainFrm::About1Click()
{
    TAboutBox about(this);
    about.exec();
}

void TMainFrm::LoadFilefromDirectory1Click()
{
    LogFileControl->LoadFilefromDirectory1Click();
}

void TMainFrm::BringToFront()
{
    // showNormal restores a minimised window first, and raise and activateWindow then bring it in
    // front of other windows. main connects this to requests from a second start.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

QString TMainFrm::statusPanelText(int panel) const
{
    // Indices outside 0 to 4 return an empty string.
    return panel >= 0 && panel < 5 ? StatusPanel[panel]->text() : QString();
}

bool TMainFrm::tabVisible(Page page) const
{
    return PageCtrl->isTabVisible(page);
}

void TMainFrm::CheckVersionClick()
{
    // The panel keeps this text until WebUpdate1ThreadUpdateDone clears it, unless progress
    // messages replace it first.
    StatusPanel[1]->setText(QStringLiteral("Checking for Updates"));
    WebUpdate1->DoThreadUpdate();
}

void TMainFrm::DebugUpdate1Click()
{
    // DebugLog is the source of truth, and the action's check mark is set from it.
    DebugLog = !DebugLog;
    DebugUpdate1->setChecked(DebugLog);
    if (DebugLog) {
        // The log file is named by the update server, so this takes effect only once FormCreate
        // has set a server.
        WebUpdate1->LogFileName = WebUpdate1->Server().debugLogName();
        WebUpdate1->Logging = true;
    } else {
        WebUpdate1->Logging = false;
    }
}

void TMainFrm::WebUpdate1ThreadUpdateDone()
{
    // The splash, if it is still showing, is told that the check has finished.
    if (m_splash && m_splash->isVisible())
        m_splash->UpdateDone();
    // The time of the finished check is recorded, and it replaces the value written on the first
    // start.
    Info().SetVariable(ivLASTVERSIONCHECK, VersionCheckText(currentDateTime()));
    StatusPanel[1]->clear();
}
