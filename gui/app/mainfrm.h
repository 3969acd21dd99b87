#pragma once
// The main window: the groups above the pages, the pages, the menu and the status bar. It
// creates the pages of the subsystems and wires them together; their behaviour lives in
// their own classes.
#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTabWidget;
class TClearRecrds;
class TDataLoggerGroup;
class THelpKey;
class TDatabaseViewerPage;
class TDebugSheet;
class TdmDataBase;
class TLogFileControl;
class TLogFileGroup;
class TLogFileListPage;
class TLogFileOptions;
class TSerialNumberFRM;
class TSettingsPage;
class TReportSelectCR;
class TShutdownNotice;
class TSplashFrm;
class TWebUpdate;
class TUnitRegisterPage;
class TFleetSummaryPage;
class TUsbLinkControl;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    // The pages in tab order.
    enum Page { pgDatabaseViewer = 0, pgDebug, pgSettings, pgLogFileList, pgUnitRegister, pgFleetSummary };

    // Runs the window's creation steps (FormCreate), including the database search. Touches
    // no database: the data module is made afterwards.
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // The modules made after the window.
    void Attach(TdmDataBase *dm, TClearRecrds *clearRecrds, TSerialNumberFRM *serialNumberFrm,
                TShutdownNotice *shutdownNotice);
    // The "Select Report" dialog that "&Print" opens.
    void AttachReportSelect(TReportSelectCR *reportSelect);
    TReportSelectCR *ReportSelect() const { return m_reportSelect; }

    // Event handlers, named after the control and the event.
    void FormCreate();
    void FormShow();
    void FormClose();
    void PageCtrlChange(int index);
    void DBGridDataSetRGClick();
    void MainDBNavClick();
    void ClearOldRecordsClick();
    void LoadDatabaseFile1Click();
    void SettingsOptions1Click();
    void ShowVersion1Click();
    void PrintSelectClick();
    // The start-up table check and field completion, once per program run; the program runs it
    // as soon as the data module has opened the file, before any page reads a table.
    void CheckTables();
    void setDataModule(TdmDataBase *dm) { m_dm = dm; }
    void setStatusText(const QString &text, bool red);
    // Help menu: the manual's contents, and the program's version, build and libraries.
    void Contents1Click();
    void About1Click();
    // The second half of the Settings page's "&Reload": data sources and event count.
    void ReloadDataSources();
    void SetEventCount(qint64 count);
    // The clearing dialog deleted records: the counter and the viewer follow.
    void RecordsDeleted();

    // Sticks, the "Log File List" page and the import walk live in LogFileControl.
    void LoadFilefromDirectory1Click();

    // The update check from the status bar's right-click menu, and the update's completion.
    void CheckVersionClick();
    void DebugUpdate1Click();
    void WebUpdate1ThreadUpdateDone();
    void setSplash(TSplashFrm *splash) { m_splash = splash; }

    // Brings the framed window back within the screen's work area (title bar included).
    void FitToScreen();
    // Brings the window to the front (a second start asked for it).
    void BringToFront();

    bool databaseSearchFailed() const { return m_searchFailed; }
    QString statusPanelText(int panel) const;
    bool tabVisible(Page page) const;

    // Which device sources the stick notifier listens to (tests listen to none).
    int NotifierSources = 3;
    // The update check writes its log (status bar menu "Debug Update").
    bool DebugLog = false;

    // Controls.
    TDataLoggerGroup *DataLoggerGRP;
    TLogFileGroup *LogFileGRP;
    TLogFileOptions *LogFileOptions;
    TLogFileControl *LogFileControl;
    TUsbLinkControl *UsbLinkControl;
    QScrollArea *PageScrollArea; // holds PageCtrl: pages scroll on a small screen
    QTabWidget *PageCtrl;
    TDatabaseViewerPage *DatabaseViewerSHT;
    TDebugSheet *DebugSHT;
    TSettingsPage *SettingsSHT;
    TLogFileListPage *LogFileListSHT;
    TUnitRegisterPage *UnitRegisterSHT;
    TFleetSummaryPage *FleetSummarySHT;
    QWidget *BottomPNL;
    QLineEdit *CraneInfoEDT;
    QLabel *CrnTypePNL; // the equipment type the linked unit reported
    QLabel *LogoTitleLBL;
    QLabel *StatusPanel[5];
    QMenu *File1;
    QAction *ImportFiles1; // the import without a stick: log files from any folder
    QAction *Print1;
    QAction *Quit1;
    QMenu *DataBase1;
    QAction *ClearOldRecords;
    QAction *ClearDisplayUnit;
    QAction *LoadDatabaseFile1;
    QAction *SettingsOptions1;
    QAction *VersionSeparator;
    QAction *ShowDatabaseVersion1;
    QMenu *Help1;
    QAction *Contents1;
    QAction *About1;
    THelpKey *HelpKey; // F1 anywhere: the manual page of the focused control
    QMenu *StatusBarPopup;
    QAction *CheckVersion;
    QAction *DebugUpdate1;
    TWebUpdate *WebUpdate1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    TdmDataBase *m_dm = nullptr;
    TClearRecrds *m_clearRecrds = nullptr;
    TSerialNumberFRM *m_serialNumberFrm = nullptr;
    TShutdownNotice *m_shutdownNotice = nullptr;
    TReportSelectCR *m_reportSelect = nullptr;
    TSplashFrm *m_splash = nullptr;
    bool m_shown = false;
    bool m_tablesChecked = false;
    bool m_closed = false;
    bool m_searchFailed = false;
    int m_previousPage = pgDatabaseViewer;
};
