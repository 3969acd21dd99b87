#pragma once
// The "Database Viewer" page: the download list (or the events of the current download),
// its navigator and the number of logged events. The page's download list holds the current
// download, which the report dialog and the fleet page share; the page tells the main window
// the current unit's description.
#include "gui/common/dbnavigator.h"

#include <QWidget>

class DownloadsModel;
class TDownloadList;
class EventCounter;
class EventDataModel;
class QAction;
class QComboBox;
class QLabel;
class TFrozenColumn;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TdmDataBase;

class TDatabaseViewerPage : public QWidget {
    Q_OBJECT
public:
    enum DataView { dvDownLoads = 0, dvEventData = 1 };

    explicit TDatabaseViewerPage(QWidget *parent = nullptr);
    ~TDatabaseViewerPage() override;

    // Binds the page to the data module (null: nothing to show). Another module gets a
    // download list of its own; the same one keeps the list and its current download.
    void setDataModule(TdmDataBase *dm);
    TDownloadList *downloadList() const { return m_list; }

    // Page rebuild for the chosen "Data View".
    void DBGridDataSetRGClick(int dataView);
    // After a navigator button moved the current download.
    void MainDBNavClick();
    bool ListDownLoads();
    // The unit lookup: the current download's unit description, empty when none.
    QString DownloadPlantIDQuery();
    void UnitDescriptionRefresh();
    // A click on a grid cell (row of the grid as shown, column).
    void EventDBGridClickCell(int row, int column);
    // The navigator buttons move the current download, then run MainDBNavClick.
    void NavigatorClick(TDBNavigator::Button b);

    void setEventCount(qint64 count);
    // Shows the number of logged events: at once when the data module knows it, otherwise
    // counted on a worker thread while the window stays usable.
    void RefreshEventCount();
    // Blocks until a running count has been shown (tests, benchmarks).
    void WaitForEventCount();
    QString eventCountText() const;
    int dataView() const { return m_dataView; }

    QTableView *EventDBGrid;
    // Event Data only: which events the grid shows, and the Date / Time column kept in view.
    QLabel *EventFilterLBL;
    QComboBox *EventFilterCMB; // all, alarms only, or one event name of the download
    QComboBox *EventStateCMB;  // On and Off, On only, Off only
    TFrozenColumn *FrozenDateColumn;
    // The filter the two boxes describe, applied to the grid.
    void EventFilterChange();
    // The boxes' list of names: the download's own (read when the list is opened).
    void FillEventNames();
    TDBNavigator *MainDBNav;
    QLabel *EventCountLBL;
    QLabel *EventCountCaptionLBL; // a download from a display unit shows its progress here
    QAction *LoadFilefromDirectory1;
    // The log file the current download was read from and its fingerprint.
    QLabel *LogFileLBL;
    QPushButton *ExportEvidenceBTN;
    QPushButton *VerifyBackupsBTN;
    // Exports the current download's events with their evidence sheet into a folder the user
    // chooses; the outcome through the prompter.
    void ExportEvidence();
    // Checks every backed-up log file against its fingerprint; the outcome through the prompter.
    void VerifyBackups();
    void LogFileRefresh();
    EventDataModel *eventModel() const { return m_events; }
    QSortFilterProxyModel *downloadsView() const { return m_sorted; }

signals:
    void unitDescriptionChanged(const QString &text);

protected:
    bool event(QEvent *e) override;

private:
    void showCurrentRow();
    void bindGrid();
    void eventsCounted(qint64 rows, quint64 ticket);
    quint64 changeTicket() const;
    void startCount();
    TdmDataBase *m_dm = nullptr;
    TDownloadList *m_list = nullptr;
    DownloadsModel *m_downloads = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    EventDataModel *m_events = nullptr;
    int m_dataView = dvDownLoads;
    EventCounter *m_counter = nullptr;
    quint64 m_countTicket = 0;
    QString m_countedFile; // the file the shown number belongs to
    bool m_painted = false;      // the first count waits for the page's first paint
    bool m_countPending = false;
};
