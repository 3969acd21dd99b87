#pragma once
// The report preview: the pages of a prepared report, painted as they come into view (a report
// of thousands of pages shows its first page at once), with page navigation, zoom, page set-up,
// printing and export to PDF and CSV. Printing and export show a progress dialog that can be
// cancelled.
#include <QDialog>
#include <QHash>
#include <QImage>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;
class ReportJob;
class TReport;

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreview(std::unique_ptr<ReportJob> job, QWidget *parent = nullptr);
    ~TReportPreview() override;

    TReport &Report();
    int currentPage() const { return m_page; } // 0-based
    void GoToPage(int page);
    // Zoom as a factor of the paper's real size on a 96-dpi screen; FitWidth and WholePage
    // follow the window.
    enum ZoomMode { Fixed, FitWidth, WholePage };
    void SetZoom(double factor);
    void SetZoomMode(ZoomMode mode);
    double zoom() const { return m_zoom; }

    // Commands of the tool bar. They return false when nothing was done (cancelled, failed).
    void PageSetupClick();
    bool PrintClick();
    bool ExportPdfClick();
    bool ExportCsvClick();
    // Paints pages from..to (0-based, inclusive) on a printer set up by the caller, with the
    // progress dialog; false when cancelled.
    bool PrintPages(QPrinter &printer, int from, int to);

    // Pages painted so far (what the preview had to lay out to be shown).
    int paintedPages() const { return m_painted; }

    QToolButton *FirstBTN, *PriorBTN, *NextBTN, *LastBTN;
    QSpinBox *PageEDT;
    QLabel *PageCountLBL;
    QLabel *SavedLBL; // "Saved as ..." after an export
    QComboBox *ZoomCB;
    QToolButton *PageSetupBTN, *PrintBTN, *ExportPdfBTN, *ExportCsvBTN;
    QScrollArea *PagesArea;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    friend class ReportPagesView;
    QImage pageImage(int page);
    void layoutPages();
    void scrolled();
    void applyZoomMode();

    std::unique_ptr<ReportJob> m_job;
    std::unique_ptr<QPrinter> m_printer;
    QWidget *m_view = nullptr;
    QHash<int, QImage> m_cache;
    QList<int> m_cacheOrder;
    double m_zoom = 1.0;
    ZoomMode m_mode = FitWidth;
    int m_page = 0;
    int m_painted = 0;
    bool m_syncing = false;
};
