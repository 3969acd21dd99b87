#pragma once
// The "Fleet Summary" page: per unit and month, the alarms that matter after an incident and
// how heavily each unit lifts, as charts and a table; the load over time of the current
// download with its overloads marked. The charts can be saved as PNG, the page printed or
// saved as PDF, the table as CSV.
#include "core/fleet/fleetsummary.h"

#include <QPointer>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class THeatMapView;
class QTableWidget;
class TDownloadList;
class TdmDataBase;

class TFleetSummaryPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { tbEvents = 0, tbUtilisation, tbLoad, tbTable };

    explicit TFleetSummaryPage(QWidget *parent = nullptr);

    void setDataModule(TdmDataBase *dm);
    // The viewer's download list: the load chart shows its current download.
    void setDownloads(TDownloadList *downloads);
    // Page entered: the unit list and the period follow the database, then everything is
    // computed afresh.
    void PageShown();
    // Computes the summary for the chosen unit and period and redraws every chart.
    void Refresh();
    // The load-over-time chart of the data module's current download.
    void RefreshLoadChart();
    // Downloads or events were added or deleted elsewhere: a page in view shows it at once.
    void DataChanged();
    // "Download:" on the load tab: makes that download the current one and draws it.
    void DownloadCMBChange();
    // From this many units on, "Alarms per Month" is a units x months grid instead of bars.
    static constexpr int kHeatMapFromUnits = 6;
    bool heatMapShown() const;

    // Saves the chart on show as PNG into a file the user chooses (through the file chooser).
    void SaveChartPng();
    // Writes the page (period, the three charts, the table) as PDF into a file the user chooses.
    void ExportPdf();
    void Print();
    void ExportCsv();
    // Paints the page's printout onto a device (PDF writer or printer); false when nothing to paint.
    bool PaintDocument(QPagedPaintDevice *device);
    // The PDF of ExportPdf (A4 landscape) written to d.
    bool WritePdf(QIODevice &d);

    const QList<FleetMonth> &rows() const { return m_rows; }

    QComboBox *UnitCMB;
    QDateEdit *FromDTE;
    QDateEdit *ToDTE;
    QPushButton *RefreshBTN;
    QComboBox *EventClassCMB;
    QTabWidget *ChartTabs;
    QStackedWidget *EventsStack; // the bars, or the heat map for a larger fleet
    QChartView *EventsChart;
    THeatMapView *EventsHeatMap;
    QComboBox *DownloadCMB;
    QChartView *UtilisationChart;
    QChartView *LoadChart;
    QTableWidget *SummaryGrid;
    QLabel *StatusLBL;
    QPushButton *SavePngBTN;
    QPushButton *PrintBTN;
    QPushButton *PdfBTN;
    QPushButton *CsvBTN;

private:
    void fillUnits();
    void fillDownloads();
    void drawEvents();
    void drawUtilisation();
    void fillTable();
    FleetFilter filter() const;
    QString unitLabel(const QString &unit) const;
    QString periodText() const;

    TdmDataBase *m_dm = nullptr;
    QPointer<TDownloadList> m_downloads;
    QList<FleetMonth> m_rows;
    QMap<QString, QString> m_descriptions; // CraneID -> unit register description
    bool m_periodSet = false;
};
