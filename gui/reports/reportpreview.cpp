/*
 * Previews a ReportJob's report and prints or exports it. ReportPagesView is a widget as tall as
 * all pages stacked with kGap between them, held in a QScrollArea; its paintEvent draws only the
 * pages the exposed rect touches, each taken from pageImage, which renders a page at the current
 * zoom and keeps recent renders. Zoom is fixed, page width or whole page, and the last two are
 * recomputed whenever the viewport resizes. GoToPage and scrolled keep the scroll bar, page spin
 * box and navigation buttons in step, with m_syncing keeping each from re-entering the other.
 */
#include "gui/reports/reportpreview.h"

#include "core/app/errors.h"
#include "core/app/guard.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/reports/reportjob.h"
#include "gui/common/filechooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 12;        // pixels between pages
constexpr int kCachedPages = 24; // pages kept painted

// A progress dialog for printing and export; its Cancel stops the job.
class JobProgress {
public:
    JobProgress(QWidget *parent, const QString &what)
        : m_dialog(what, QStringLiteral("Cancel"), 0, 100, parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Report"));
        m_dialog.setWindowModality(Qt::WindowModal);
        // Appears only when the job takes longer than 300 ms, so short jobs don't flash a window.
        m_dialog.setMinimumDuration(300);
        m_dialog.setValue(0);
    }
    bool step(int done, int total)
    {
        // A zero total would give a 0..0 range; a maximum of at least 1 keeps the bar valid.
        m_dialog.setMaximum(qMax(1, total));
        m_dialog.setValue(done);
        // Events are handled here so a Cancel click is seen while the job runs on this thread;
        // from then on step returns false.
        QApplication::processEvents();
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

// The pages one under another; only those in view are painted.
class ReportPagesView : public QWidget {
public:
    explicit ReportPagesView(TReportPreview *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("ReportPagesView"));
        setAutoFillBackground(false);
    }
    QSize pageSize() const
    {
        const TReport &r = m_owner->Report();
        // 96 pixels per inch is 96 / 25.4 ≈ 3.78 per mm: a 210 × 297 mm page at zoom 1 is 794 ×
        // 1123 pixels, and never less than 1 × 1.
        const double perMm = 96.0 / 25.4 * m_owner->m_zoom;
        return QSize(qMax(1, qRound(r.PageWidthMm() * perMm)), qMax(1, qRound(r.PageHeightMm() * perMm)));
    }
    QRect pageRect(int page) const
    {
        const QSize s = pageSize();
        // Centres the page, but never closer than kGap to the left edge when the view is narrower
        // than the page.
        const int x = qMax(kGap, (width() - s.width()) / 2);
        // Pages stack from kGap down: with 1123-pixel pages, page 2 starts at 12 + 2 × 1135 =
        // 2282.
        return QRect(QPoint(x, kGap + page * (s.height() + kGap)), s);
    }
    int pageAt(int y) const
    {
        const int h = pageSize().height() + kGap;
        // Inverse of pageRect, shifted by half a gap so each gap is split between the pages around
        // it: y 2282 gives (2282 − 6) / 1135 = 2. Clamped to 0..PageCount−1, or 0 for an empty
        // report.
        return qBound(0, (y - kGap / 2) / h, qMax(0, m_owner->Report().PageCount() - 1));
    }
    void relayout(int viewportWidth)
    {
        const QSize s = pageSize();
        const int pages = m_owner->Report().PageCount();
        // At least the viewport's width so pageRect can centre pages; the height holds every page
        // with a gap above each and one below the last.
        resize(qMax(viewportWidth, s.width() + 2 * kGap), kGap + pages * (s.height() + kGap));
        update();
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        // The exposed area is filled grey first; an empty report shows only that.
        p.fillRect(e->rect(), QColor(0x80, 0x80, 0x80));
        const int pages = m_owner->Report().PageCount();
        if (pages == 0)
            return;
        // Only pages between the exposed rect's top and bottom are rendered, so scrolling a long
        // report renders a few pages at a time.
        const int first = pageAt(e->rect().top());
        const int last = pageAt(e->rect().bottom());
        for (int page = first; page <= last && page < pages; ++page) {
            const QRect r = pageRect(page);
            if (!r.intersects(e->rect()))
                continue;
            // A darker rectangle 3 pixels right and down, drawn before the page so it shows as a
            // shadow.
            p.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
            // Rendering through pageImage happens inside Guarded, along with the drawing.
            Guarded([&] { p.drawImage(r.topLeft(), m_owner->pageImage(page)); });
        }
    }

private:
    TReportPreview *m_owner;
};

TReportPreview::TReportPreview(std::unique_ptr<ReportJob> job, QWidget *parent)
    : QDialog(parent), m_job(std::move(job))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Crane Event Report - Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // SP_CustomBase stands for "no icon": such buttons show their text instead.
    auto tool = [this](const QString &text, const QString &tip, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        if (icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(icon));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setAutoRaise(true);
        return b;
    };
    FirstBTN = tool(QStringLiteral("First"), QStringLiteral("First page"), QStyle::SP_MediaSkipBackward);
    PriorBTN = tool(QStringLiteral("Prior"), QStringLiteral("Previous page"), QStyle::SP_MediaSeekBackward);
    NextBTN = tool(QStringLiteral("Next"), QStringLiteral("Next page"), QStyle::SP_MediaSeekForward);
    LastBTN = tool(QStringLiteral("Last"), QStringLiteral("Last page"), QStyle::SP_MediaSkipForward);
    PageEDT = new QSpinBox(this);
    PageEDT->setObjectName(QStringLiteral("PageEDT"));
    // At least 1, so the spin box has a valid range even for a report with no pages.
    PageEDT->setRange(1, qMax(1, Report().PageCount()));
    PageEDT->setAccelerated(true);
    PageCountLBL = new QLabel(QStringLiteral("of %1").arg(Report().PageCount()), this);
    ZoomCB = new QComboBox(this);
    ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
    // Data -1 and -2 pick the two fit modes; the other entries carry their percentage.
    ZoomCB->addItem(QStringLiteral("Page Width"), -1);
    ZoomCB->addItem(QStringLiteral("Whole Page"), -2);
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        ZoomCB->addItem(QStringLiteral("%1%").arg(percent), percent);
    PageSetupBTN = tool(QStringLiteral("Page Setup..."), QStringLiteral("Paper and printer settings"));
    PrintBTN = tool(QStringLiteral("Print..."), QStringLiteral("Print the report"));
    ExportPdfBTN = tool(QStringLiteral("Export PDF..."), QStringLiteral("Save the report as a PDF file"));
    ExportCsvBTN = tool(QStringLiteral("Export CSV..."), QStringLiteral("Save the report's events as a CSV file"));
    auto *close = tool(QStringLiteral("Close"), QStringLiteral("Close the preview"));

    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    for (QWidget *w : std::initializer_list<QWidget *>{FirstBTN, PriorBTN, PageEDT, PageCountLBL, NextBTN, LastBTN})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(ZoomCB);
    bar->addSpacing(12);
    for (QWidget *w : std::initializer_list<QWidget *>{PageSetupBTN, PrintBTN, ExportPdfBTN, ExportCsvBTN})
        bar->addWidget(w);
    // Where the last export went, until the next one.
    SavedLBL = new QLabel(this);
    SavedLBL->setObjectName(QStringLiteral("SavedLBL"));
    SavedLBL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addSpacing(12);
    bar->addWidget(SavedLBL, 1);
    bar->addWidget(close);

    PagesArea = new QScrollArea(this);
    PagesArea->setObjectName(QStringLiteral("PagesArea"));
    PagesArea->setWidgetResizable(false);
    PagesArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PagesArea->setBackgroundRole(QPalette::Dark);
    auto *view = new ReportPagesView(this);
    m_view = view;
    PagesArea->setWidget(view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(PagesArea, 1);

    connect(FirstBTN, &QToolButton::clicked, this, [this] { GoToPage(0); });
    connect(PriorBTN, &QToolButton::clicked, this, [this] { GoToPage(m_page - 1); });
    connect(NextBTN, &QToolButton::clicked, this, [this] { GoToPage(m_page + 1); });
    connect(LastBTN, &QToolButton::clicked, this, [this] { GoToPage(Report().PageCount() - 1); });
    // Ignored while GoToPage or scrolled set the value themselves; only user edits move the view,
    // converted from 1-based.
    connect(PageEDT, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_syncing)
            GoToPage(v - 1);
    });
    connect(ZoomCB, &QComboBox::activated, this, [this](int index) {
        const int v = ZoomCB->itemData(index).toInt();
        if (v == -1)
            SetZoomMode(FitWidth);
        else if (v == -2)
            SetZoomMode(WholePage);
        else
            SetZoom(v / 100.0);
    });
    connect(PageSetupBTN, &QToolButton::clicked, this, GuardedSlot(this, &TReportPreview::PageSetupClick));
    connect(PrintBTN, &QToolButton::clicked, this, [this] { Guarded([this] { PrintClick(); }); });
    connect(ExportPdfBTN, &QToolButton::clicked, this, [this] { Guarded([this] { ExportPdfClick(); }); });
    connect(ExportCsvBTN, &QToolButton::clicked, this, [this] { Guarded([this] { ExportCsvClick(); }); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    // Every scroll, by the user or by GoToPage, reaches scrolled, which ignores it while m_syncing
    // is set.
    connect(PagesArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    // The viewport's resizes reach eventFilter, which redoes the fit zooms.
    PagesArea->viewport()->installEventFilter(this);
    resize(900, 1000);
    // Returns early while the viewport is under 50 pixels; showEvent and later viewport resizes
    // apply the zoom again.
    applyZoomMode();
}

TReportPreview::~TReportPreview() = default;

TReport &TReportPreview::Report()
{
    return m_job->Report();
}

void TReportPreview::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Once the window system has given the window its size.
    QTimer::singleShot(0, this, [this] { applyZoomMode(); });
}

bool TReportPreview::eventFilter(QObject *watched, QEvent *e)
{
    // The page width and whole-page zooms follow the visible area, once it has its size.
    if (watched == PagesArea->viewport() && e->type() == QEvent::Resize)
        applyZoomMode();
    return QDialog::eventFilter(watched, e);
}

void TReportPreview::applyZoomMode()
{
    const QSize area = PagesArea->viewport()->size();
    if (area.width() < 50 || area.height() < 50)
        return; // not laid out yet: the first real size comes with a resize
    const double pageW = Report().PageWidthMm() / 25.4 * 96.0;
    const double pageH = Report().PageHeightMm() / 25.4 * 96.0;
    double z = m_zoom;
    // Page width leaves room for a gap on each side and for the vertical scroll bar: an 800-pixel
    // viewport, a 17-pixel bar and a 793.7-pixel page give (800 − 24 − 17) / 793.7 ≈ 0.956.
    if (m_mode == FitWidth)
        z = (area.width() - 2.0 * kGap - PagesArea->verticalScrollBar()->sizeHint().width()) / pageW;
    else if (m_mode == WholePage)
        z = qMin((area.width() - 2.0 * kGap) / pageW, (area.height() - 2.0 * kGap) / pageH);
    // Kept between 10 % and 500 % in every mode.
    z = qBound(0.1, z, 5.0);
    // Cached images are sized for the old zoom, so they are dropped only when the zoom really
    // changes; a resize that keeps it keeps them.
    if (!qFuzzyCompare(z, m_zoom)) {
        m_zoom = z;
        m_cache.clear();
        m_cacheOrder.clear();
    }
    // Pages stay centred in whatever width the area has.
    layoutPages();
    // Returns to the page that was current, since relayout moved every page's position.
    GoToPage(m_page);
}

void TReportPreview::SetZoom(double factor)
{
    m_mode = Fixed;
    // Shows the entry whose percentage matches the factor rounded to a whole percent.
    ZoomCB->setCurrentIndex(qMax(0, ZoomCB->findData(qRound(factor * 100))));
    // Saved first because layoutPages resizes the view, which can move the scroll bar and let
    // scrolled change m_page.
    const int page = m_page;
    m_zoom = qBound(0.1, factor, 5.0);
    m_cache.clear();
    m_cacheOrder.clear();
    layoutPages();
    GoToPage(page);
}

void TReportPreview::SetZoomMode(ZoomMode mode)
{
    m_mode = mode;
    // Fixed keeps the current zoom and combo entry as they are.
    if (mode == Fixed)
        return;
    ZoomCB->setCurrentIndex(ZoomCB->findData(mode == FitWidth ? -1 : -2));
    applyZoomMode();
}

void TReportPreview::layoutPages()
{
    static_cast<ReportPagesView *>(m_view)->relayout(PagesArea->viewport()->width());
}

void TReportPreview::GoToPage(int page)
{
    const int pages = Report().PageCount();
    // Clamped to 0..PageCount−1, so Prior on the first page and Next on the last stay put; an
    // empty report goes to 0.
    page = qBound(0, page, qMax(0, pages - 1));
    m_page = page;
    auto *view = static_cast<ReportPagesView *>(m_view);
    // Set so the scroll bar and spin box changes below don't run scrolled or GoToPage again.
    m_syncing = true;
    // The page's top minus one gap, so the gap above the page stays in view.
    PagesArea->verticalScrollBar()->setValue(view->pageRect(page).top() - kGap);
    PageEDT->setValue(page + 1);
    m_syncing = false;
    FirstBTN->setEnabled(page > 0);
    PriorBTN->setEnabled(page > 0);
    NextBTN->setEnabled(page + 1 < pages);
    LastBTN->setEnabled(page + 1 < pages);
}

void TReportPreview::scrolled()
{
    if (m_syncing)
        return;
    auto *view = static_cast<ReportPagesView *>(m_view);
    // The current page is the one a third of the way down the viewport: scroll 2000 with a
    // 900-pixel viewport looks at y 2300, which is page 2 with 1123-pixel pages.
    const int y = PagesArea->verticalScrollBar()->value() + PagesArea->viewport()->height() / 3;
    m_page = view->pageAt(y);
    m_syncing = true;
    PageEDT->setValue(m_page + 1);
    m_syncing = false;
    const int pages = Report().PageCount();
    FirstBTN->setEnabled(m_page > 0);
    PriorBTN->setEnabled(m_page > 0);
    NextBTN->setEnabled(m_page + 1 < pages);
    LastBTN->setEnabled(m_page + 1 < pages);
}

QImage TReportPreview::pageImage(int page)
{
    // A cached page is returned without painting it again.
    if (const auto it = m_cache.constFind(page); it != m_cache.constEnd())
        return *it;
    const QSize size = static_cast<ReportPagesView *>(m_view)->pageSize();
    QImage image(size, QImage::Format_RGB32);
    // The resolution makes the image's size in mm that of the page: 794 pixels over 210 mm gives
    // 3781 dots per meter.
    const double perMm = size.width() / Report().PageWidthMm();
    image.setDotsPerMeterX(qRound(perMm * 1000));
    image.setDotsPerMeterY(qRound(perMm * 1000));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        Report().PaintPage(page, p);
    }
    ++m_painted;
    m_cache.insert(page, image);
    m_cacheOrder.append(page);
    // The oldest insertion goes first, however recently it was drawn; at most kCachedPages images
    // are kept.
    while (m_cacheOrder.size() > kCachedPages)
        m_cache.remove(m_cacheOrder.takeFirst());
    return image;
}

namespace {

void setUpPaper(QPrinter &printer, const TReport &r)
{
    const QPageSize size(QSizeF(r.PageWidthMm(), r.PageHeightMm()), QPageSize::Millimeter);
    // The report's size in mm is matched to a standard paper size close to it, so a page a little
    // off a standard size still gets that paper.
    printer.setPageSize(QPageSize(QPageSize::id(size.size(QPageSize::Millimeter), QPageSize::Millimeter, QPageSize::FuzzyMatch)));
    // Wider than high means landscape.
    printer.setPageOrientation(r.PageWidthMm() > r.PageHeightMm() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The layout brings its own margins: paint from the paper's corner.
    printer.setFullPage(true);
}

QString suggestedFile(const QString &name, const QString &extension)
{
    QString folder;
    try {
        // When DocumentsFolder throws, the suggestion goes into the home folder instead.
        folder = DocumentsFolder();
    } catch (const std::exception &) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(name + QLatin1Char('.') + extension);
}

} // namespace

void TReportPreview::PageSetupClick()
{
    // The printer is made once and kept, so paper chosen in Page Setup carries over to Print.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUpPaper(*m_printer, Report());
    }
    // Settings accepted in the dialog stay on m_printer; cancelling leaves it as it was.
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

bool TReportPreview::PrintClick()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUpPaper(*m_printer, Report());
    }
    QPrintDialog dialog(m_printer.get(), this);
    // The dialog's page numbers are 1-based, up to PageCount.
    dialog.setMinMax(1, Report().PageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    int from = 0, to = Report().PageCount() - 1;
    if (m_printer->printRange() == QPrinter::PageRange) {
        // The 1-based range becomes 0-based: pages 3 to 5 print pages 2..4, a toPage of 0 means up
        // to the last page, and a toPage past the end is cut to it.
        from = qMax(1, m_printer->fromPage()) - 1;
        to = qMin(Report().PageCount(), m_printer->toPage() > 0 ? m_printer->toPage() : Report().PageCount()) - 1;
    } else if (m_printer->printRange() == QPrinter::CurrentPage) {
        // Current page prints m_page alone; any other choice prints every page.
        from = to = m_page;
    }
    // Full page again before painting, so the origin is the paper's corner and not the printable
    // area's.
    m_printer->setFullPage(true);
    return PrintPages(*m_printer, from, to);
}

bool TReportPreview::PrintPages(QPrinter &printer, int from, int to)
{
    JobProgress progress(this, QStringLiteral("Printing the report..."));
    QPainter painter;
    // When the printer can't start, the user is told and nothing is printed.
    if (!painter.begin(&printer)) {
        prompter().error(QStringLiteral("The printer could not be started."));
        return false;
    }
    // Paper smaller than the layout's (chosen in Page Setup) gets the page scaled down to fit,
    // never cut off at the footer.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The layout's size in device pixels is its size in mm times the printer's dots per mm.
    const double perMm = printer.logicalDpiX() / 25.4;
    // Scales only down, never up: an A4 layout on A5 paper gives about 148 / 210 ≈ 0.70, while
    // larger paper keeps 1.0.
    const double fit = qMin(1.0, qMin(paper.width() / (Report().PageWidthMm() * perMm),
                                      paper.height() / (Report().PageHeightMm() * perMm)));
    const int total = to - from + 1;
    for (int page = from; page <= to; ++page) {
        // Each page after the first starts a new sheet.
        if (page > from)
            printer.newPage();
        // Saved and restored around each page so the scale doesn't compound from one page to the
        // next.
        painter.save();
        painter.scale(fit, fit);
        Report().PaintPage(page, painter);
        painter.restore();
        // Cancel aborts the print run and returns false.
        if (!progress.step(page - from + 1, total)) {
            printer.abort();
            return false;
        }
    }
    // Ending the painter finishes the print job.
    painter.end();
    return true;
}

bool TReportPreview::ExportPdfClick()
{
    const QString file = fileChooser().saveFile(this, QStringLiteral("Export PDF"), suggestedFile(m_job->SuggestedName, QStringLiteral("pdf")),
                                                QStringLiteral("PDF files (*.pdf)"));
    // An empty name from the chooser means it was cancelled; nothing is written.
    if (file.isEmpty())
        return false;
    JobProgress progress(this, QStringLiteral("Writing %1...").arg(QDir::toNativeSeparators(file)));
    try {
        // False from WriteReportPdf returns at once, without a message, leaving SavedLBL
        // unchanged.
        if (!WriteReportPdf(Report(), file, [&](int done, int total) { return progress.step(done, total); }))
            return false;
        SavedLBL->setText(QStringLiteral("Saved as %1").arg(QDir::toNativeSeparators(file)));
        return true;
    } catch (const EInOutError &e) {
        prompter().error(e.message());
        return false;
    }
}

bool TReportPreview::ExportCsvClick()
{
    const QString file = fileChooser().saveFile(this, QStringLiteral("Export CSV"), suggestedFile(m_job->SuggestedName, QStringLiteral("csv")),
                                                QStringLiteral("CSV files (*.csv)"));
    if (file.isEmpty())
        return false;
    JobProgress progress(this, QStringLiteral("Writing %1...").arg(QDir::toNativeSeparators(file)));
    try {
        if (!WriteReportCsv(Report(), file, [&](int done, int total) { return progress.step(done, total); }))
            return false;
        QString saved = QStringLiteral("Saved as %1").arg(QDir::toNativeSeparators(file));
        // When CSV printing is on and the report has list data sets, the cover file's path from
        // ReportCoverCsvPath is reported as well.
        if (Report().CsvPrinted() && !Report().ListDataSets().isEmpty())
            saved += QStringLiteral(" and %1").arg(QDir::toNativeSeparators(ReportCoverCsvPath(file)));
        SavedLBL->setText(saved);
        return true;
    } catch (const EInOutError &e) {
        prompter().error(e.message());
        return false;
    }
}
