/*
 * Shows fleet-wide statistics for a unit filter and a date period in four tabs: alarms per month
 * (bars, or a heat map when there are many units), utilisation share per unit, load over time for
 * one download, and a table. Refresh fills m_rows from FleetSummary, and every draw method and
 * export reads only m_rows, so they show the last refresh. PageShown fills the unit and download
 * lists, sets the period once per connection and refreshes; DataChanged calls it only while the
 * page is visible. m_descriptions, filled in fillUnits, supplies every unit label. PaintDocument
 * lays out pages for both the PDF export and printing, while the CSV export writes the raw fields.
 */
#include "gui/fleet/fleetsummarypage.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/app/visibletext.h"
#include "core/db/csvtext.h"
#include "core/db/datamodule.h"
#include "core/app/companyblock.h"
#include "core/views/downloadlist.h"
#include "gui/common/filechooser.h"
#include "gui/fleet/heatmap.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalPercentBarSeries>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QLocale>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <numeric>

namespace {

// Green to red: the higher the class, the more it should catch the eye.
const QColor kClassColours[kUtilisationClassCount] = {QColor(0x66, 0xbb, 0x6a), QColor(0xc0, 0xca, 0x33), QColor(0xff, 0xb3, 0x00),
                                                      QColor(0xf4, 0x51, 0x1e), QColor(0xc6, 0x28, 0x28)};

// A fill pattern beside each colour, so classes and units tell apart in grey print and
// without colour vision.
const Qt::BrushStyle kClassPatterns[kUtilisationClassCount] = {Qt::SolidPattern, Qt::Dense4Pattern, Qt::BDiagPattern,
                                                               Qt::DiagCrossPattern, Qt::SolidPattern};
// Unit colours and patterns are paired by index; drawEvents cycles through them, so a sixth unit
// reuses the first pair.
const QColor kUnitColours[] = {QColor(0x1e, 0x88, 0xe5), QColor(0xd8, 0x1b, 0x60), QColor(0x00, 0x89, 0x7b),
                               QColor(0xf4, 0x51, 0x1e), QColor(0x5e, 0x35, 0xb1)};
const Qt::BrushStyle kUnitPatterns[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::Dense4Pattern, Qt::FDiagPattern,
                                        Qt::CrossPattern};

// A "YYYY-MM" month of the summary as the user reads months ("Dec 2025"); the CSV keeps the key.
QString monthLabel(const QString &month)
{
    // "2025-12" becomes the date 2025-12-01 for the locale's month name. If that name comes back
    // empty, the raw key is shown.
    const QString shown = LocaleMonth(QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")));
    return shown.isEmpty() ? month : shown;
}

QStringList monthLabels(const QStringList &months)
{
    QStringList out;
    for (const QString &m : months)
        out << monthLabel(m);
    return out;
}

// The order here is the order of the Events entries: the combo's index picks the class.
const char *const kClassTitles[kEventClassCount] = {"Overloads", ">=90% loading warnings", "Anti-two-block alarms",
                                                    "Key switch overrides", "Wind above its limit"};

// The table's column captions, short and on two lines so the table fits the page without a
// sideways scroll; the tooltip gives the meaning and the CSV column (its header is unchanged).
struct ColumnCaption {
    const char *caption;
    const char *meaning;
};
// Captions are matched to the CSV header columns by position. Any column past the end of this
// table shows its CSV name without a tooltip.
const ColumnCaption kTableCaptions[] = {
    {"Unit", "Crane identifier of the downloads"},
    {"Month", "Month of the events"},
    {"Over-\nloads", "Overloads coming on"},
    {">=90 %\nloading", ">=90% loading warnings coming on"},
    {"Anti-2-\nblock", "Anti-two-block alarms coming on"},
    {"Key\nswitch", "Key switch overrides coming on"},
    {"Wind\nlimit", "Wind speed above its limit, alarms coming on"},
    {"Highest\n% rated", "Highest lifted load as a share of rated capacity, in percent"},
    {"Lifts\n< 50 %", "Event rows below 50 % of rated capacity"},
    {"Lifts\n50-90 %", "Event rows from 50 % to below 90 % of rated capacity"},
    {"Lifts\n90-100 %", "Event rows from 90 % up to rated capacity"},
    {"Lifts\n100-110 %", "Event rows above rated capacity up to 110 %"},
    {"Lifts\n> 110 %", "Event rows above 110 % of rated capacity"},
};

QChartView *newChartView(QWidget *parent, const QString &name)
{
    auto *view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 260);
    return view;
}

// Replaces the view's chart; the old one goes with it.
QChart *freshChart(QChartView *view, const QString &title)
{
    // QChartView releases the previous chart without deleting it, so it is deleted here. Pointers
    // to its series or axes are invalid afterwards.
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont f = chart->titleFont();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setBold(true);
    chart->setTitleFont(f);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
    return chart;
}

// Every month from the first to the last, "YYYY-MM".
QStringList monthsBetween(const QString &first, const QString &last)
{
    QStringList months;
    QDate d = QDate::fromString(first + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(last + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    // For example, "2025-11" to "2026-02" gives four months. An unparsable key or a first month
    // after the last gives an empty list, and the list stops at 600 months.
    while (d.isValid() && end.isValid() && d <= end && months.size() < 600) {
        months << d.toString(QStringLiteral("yyyy-MM"));
        d = d.addMonths(1);
    }
    return months;
}

bool saveBytes(const QString &path, const std::function<bool(QIODevice &)> &write, QString *why)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // writer or commit leaves any existing file untouched; errorString gives the reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

QString withSuffix(QString path, const QString &suffix)
{
    // The check ignores case: "chart.PNG" is kept, while "chart" becomes "chart.png".
    if (!path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        path += QLatin1Char('.') + suffix;
    return path;
}

} // namespace

TFleetSummaryPage::TFleetSummaryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FleetSummarySHT"));
    UnitCMB = new QComboBox(this);
    UnitCMB->setObjectName(QStringLiteral("UnitCMB"));
    UnitCMB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    UnitCMB->setMinimumContentsLength(14);
    FromDTE = new QDateEdit(this);
    FromDTE->setObjectName(QStringLiteral("FromDTE"));
    ToDTE = new QDateEdit(this);
    ToDTE->setObjectName(QStringLiteral("ToDTE"));
    for (QDateEdit *e : {FromDTE, ToDTE}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(LocaleDateEditFormat());
    }
    RefreshBTN = new QPushButton(QStringLiteral("Show"), this);
    RefreshBTN->setObjectName(QStringLiteral("RefreshBTN"));
    EventClassCMB = new QComboBox(this);
    EventClassCMB->setObjectName(QStringLiteral("EventClassCMB"));
    // Items are added in kClassTitles order, so the combo index is the event class.
    for (const char *t : kClassTitles)
        EventClassCMB->addItem(QString::fromLatin1(t));

    ChartTabs = new QTabWidget(this);
    ChartTabs->setObjectName(QStringLiteral("ChartTabs"));
    // The stack holds the bar chart and the heat map; drawEvents decides which one is shown.
    EventsStack = new QStackedWidget(ChartTabs);
    EventsChart = newChartView(EventsStack, QStringLiteral("EventsChart"));
    EventsHeatMap = new THeatMapView(EventsStack);
    EventsHeatMap->setObjectName(QStringLiteral("EventsHeatMap"));
    EventsStack->addWidget(EventsChart);
    EventsStack->addWidget(EventsHeatMap);
    UtilisationChart = newChartView(ChartTabs, QStringLiteral("UtilisationChart"));
    LoadChart = newChartView(ChartTabs, QStringLiteral("LoadChart"));
    SummaryGrid = new QTableWidget(ChartTabs);
    SummaryGrid->setObjectName(QStringLiteral("SummaryGrid"));
    SummaryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SummaryGrid->verticalHeader()->hide();
    // Rows as tall as the other grids': more months in view on a laptop's screen.
    SummaryGrid->verticalHeader()->setDefaultSectionSize(SummaryGrid->fontMetrics().height() + 6);
    SummaryGrid->setSortingEnabled(false);

    auto *eventsTab = new QWidget(ChartTabs);
    auto *eventsLayout = new QVBoxLayout(eventsTab);
    auto *classRow = new QHBoxLayout;
    classRow->addWidget(new QLabel(QStringLiteral("Alarm:"), eventsTab));
    classRow->addWidget(EventClassCMB);
    classRow->addStretch(1);
    eventsLayout->addLayout(classRow);
    eventsLayout->addWidget(EventsStack, 1);
    eventsLayout->setContentsMargins(2, 2, 2, 2);
    // The load chart's download, chosen here as well as on the viewer.
    DownloadCMB = new QComboBox(ChartTabs);
    DownloadCMB->setObjectName(QStringLiteral("DownloadCMB"));
    DownloadCMB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DownloadCMB->setMinimumContentsLength(40);
    auto *loadTab = new QWidget(ChartTabs);
    auto *loadLayout = new QVBoxLayout(loadTab);
    auto *downloadRow = new QHBoxLayout;
    auto *downloadLabel = new QLabel(QStringLiteral("&Download:"), loadTab);
    downloadLabel->setBuddy(DownloadCMB);
    downloadRow->addWidget(downloadLabel);
    downloadRow->addWidget(DownloadCMB);
    downloadRow->addStretch(1);
    loadLayout->addLayout(downloadRow);
    loadLayout->addWidget(LoadChart, 1);
    loadLayout->setContentsMargins(2, 2, 2, 2);
    ChartTabs->addTab(eventsTab, QStringLiteral("Alarms per Month"));
    ChartTabs->addTab(UtilisationChart, QStringLiteral("Utilisation"));
    ChartTabs->addTab(loadTab, QStringLiteral("Load over Time"));
    ChartTabs->addTab(SummaryGrid, QStringLiteral("Table"));

    SavePngBTN = new QPushButton(QStringLiteral("Save Chart as PNG..."), this);
    SavePngBTN->setObjectName(QStringLiteral("SavePngBTN"));
    PrintBTN = new QPushButton(QStringLiteral("Print..."), this);
    PrintBTN->setObjectName(QStringLiteral("PrintBTN"));
    PdfBTN = new QPushButton(QStringLiteral("Export PDF..."), this);
    PdfBTN->setObjectName(QStringLiteral("PdfBTN"));
    CsvBTN = new QPushButton(QStringLiteral("Export CSV..."), this);
    CsvBTN->setObjectName(QStringLiteral("CsvBTN"));
    StatusLBL = new QLabel(this);
    StatusLBL->setObjectName(QStringLiteral("StatusLBL"));

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Unit:"), this));
    filterRow->addWidget(UnitCMB);
    filterRow->addSpacing(8);
    filterRow->addWidget(new QLabel(QStringLiteral("From:"), this));
    filterRow->addWidget(FromDTE);
    filterRow->addWidget(new QLabel(QStringLiteral("To:"), this));
    filterRow->addWidget(ToDTE);
    filterRow->addWidget(RefreshBTN);
    filterRow->addStretch(1);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(StatusLBL, 1);
    outputRow->addWidget(SavePngBTN);
    outputRow->addWidget(PrintBTN);
    outputRow->addWidget(PdfBTN);
    outputRow->addWidget(CsvBTN);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(ChartTabs, 1);
    layout->addLayout(outputRow);

    connect(RefreshBTN, &QPushButton::clicked, this, [this] { Guarded([this] { Refresh(); }); });
    connect(EventClassCMB, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { drawEvents(); }); });
    connect(DownloadCMB, &QComboBox::activated, this, [this] { Guarded([this] { DownloadCMBChange(); }); });
    // Saving a picture makes no sense on the table tab, so Save PNG is disabled there.
    connect(ChartTabs, &QTabWidget::currentChanged, this, [this](int i) { SavePngBTN->setEnabled(i != tbTable); });
    connect(SavePngBTN, &QPushButton::clicked, this, [this] { Guarded([this] { SaveChartPng(); }); });
    connect(PrintBTN, &QPushButton::clicked, this, [this] { Guarded([this] { Print(); }); });
    connect(PdfBTN, &QPushButton::clicked, this, [this] { Guarded([this] { ExportPdf(); }); });
    connect(CsvBTN, &QPushButton::clicked, this, [this] { Guarded([this] { ExportCsv(); }); });
    // Each view starts with an empty chart, which later calls of freshChart replace.
    freshChart(EventsChart, QString());
    freshChart(UtilisationChart, QString());
    freshChart(LoadChart, QString());
}

void TFleetSummaryPage::setDownloads(TDownloadList *downloads)
{
    m_downloads = downloads;
}

void TFleetSummaryPage::setDataModule(TdmDataBase *dm)
{
    m_dm = dm;
    m_periodSet = false;
    // When the connection closes, the flag is cleared, so the next PageShown takes the period from
    // the new database's newest event.
    if (dm)
        connect(dm, &TdmDataBase::connectionClosing, this, [this] { m_periodSet = false; });
}

void TFleetSummaryPage::fillUnits()
{
    // The choice is remembered by unit id rather than by index, and signals are blocked while the
    // list is rebuilt. If the unit is gone, "All units" (empty data) is chosen.
    const QString chosen = UnitCMB->currentData().toString();
    UnitCMB->blockSignals(true);
    UnitCMB->clear();
    UnitCMB->addItem(QStringLiteral("All units"), QString());
    m_descriptions.clear();
    if (m_dm && m_dm->Connected()) {
        // Descriptions are keyed by serial number and later looked up by CraneID in unitLabel.
        for (const TdmDataBase::EquipmentRow &u : m_dm->EquipmentRows())
            m_descriptions.insert(u.SerialNumber, u.Description);
        // The list offers each unit that has downloads, once, sorted by id.
        QSqlQuery q = m_dm->Engine().Query(QStringLiteral(R"(SELECT DISTINCT "CraneID" FROM "DownloadReqTable" ORDER BY "CraneID")"));
        while (q.next()) {
            const QString unit = q.value(0).toString();
            UnitCMB->addItem(unitLabel(unit), unit);
        }
    }
    const int again = UnitCMB->findData(chosen);
    UnitCMB->setCurrentIndex(again < 0 ? 0 : again);
    UnitCMB->blockSignals(false);
}

QString TFleetSummaryPage::unitLabel(const QString &unit) const
{
    // An empty unit id is shown as "(no unit)". A description is appended after a space, so "A12"
    // with "Tower" becomes "A12 Tower".
    const QString shown = unit.isEmpty() ? QStringLiteral("(no unit)") : unit;
    const QString d = m_descriptions.value(unit);
    // A description could reverse the labels after it on screen and in the PDF.
    return VisibleBidiControls(d.isEmpty() ? shown : shown + QStringLiteral(" ") + d);
}

void TFleetSummaryPage::DataChanged()
{
    // A hidden page is not redrawn now; it catches up on its next PageShown.
    if (isVisible())
        PageShown();
}

void TFleetSummaryPage::fillDownloads()
{
    // The blocker keeps the refill from triggering DownloadCMBChange.
    const QSignalBlocker block(DownloadCMB);
    DownloadCMB->clear();
    if (!m_downloads || !m_dm || !m_dm->Connected())
        return;
    // Newest first: the one just read is the one most often looked at.
    const QList<TdmDataBase::DownloadRow> &rows = m_downloads->Rows();
    // The loop walks the rows backwards to list them newest first.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const TdmDataBase::DownloadRow &r = rows[i];
        // Each item's data is the download number, which RefreshLoadChart looks up with findData.
        DownloadCMB->addItem(QStringLiteral("%1, unit %2, read %3")
                                 .arg(r.DownLoad)
                                 .arg(unitLabel(r.CraneID), LocaleDate(r.DateTime.date())),
                             r.DownLoad);
    }
}

void TFleetSummaryPage::DownloadCMBChange()
{
    // Does nothing without a download list or with no item chosen; otherwise it moves the list's
    // current row, then redraws the load chart for it.
    if (!m_downloads || DownloadCMB->currentIndex() < 0)
        return;
    m_downloads->Locate(DownloadCMB->currentData().toInt());
    RefreshLoadChart();
}

bool TFleetSummaryPage::heatMapShown() const
{
    return EventsStack->currentWidget() == EventsHeatMap;
}

void TFleetSummaryPage::PageShown()
{
    fillUnits();
    fillDownloads();
    // The period is set once per connection, so later refreshes keep the dates the user chose.
    if (!m_periodSet && m_dm && m_dm->Connected()) {
        // The twelve months up to the newest event (the time index answers at once).
        const QDateTime newest = ParseStoredTime(m_dm->Engine().Scalar(QStringLiteral(R"(SELECT max("DateTime") FROM "EventTable")")));
        const QDate to = newest.isValid() ? newest.date() : QDate::currentDate();
        ToDTE->setDate(to);
        // For example, a newest event on 2025-06-14 gives To = 2025-06-14 and From = 2024-07-01:
        // the first of June, eleven months back. With no events, today is used instead.
        FromDTE->setDate(QDate(to.year(), to.month(), 1).addMonths(-11));
        m_periodSet = true;
    }
    Refresh();
}

FleetFilter TFleetSummaryPage::filter() const
{
    FleetFilter f;
    f.unit = UnitCMB->currentData().toString();
    f.from = FromDTE->date();
    f.to = ToDTE->date();
    return f;
}

QString TFleetSummaryPage::periodText() const
{
    return QStringLiteral("%1, %2 to %3").arg(UnitCMB->currentText(), LocaleDate(FromDTE->date()), LocaleDate(ToDTE->date()));
}

void TFleetSummaryPage::Refresh()
{
    // Rows are cleared first, so a closed connection or a backwards period draws empty charts and
    // an empty table.
    m_rows.clear();
    if (m_dm && m_dm->Connected()) {
        // A period that ends before it starts only sets the status text; no query runs.
        if (FromDTE->date() > ToDTE->date()) {
            StatusLBL->setText(QStringLiteral("The period ends before it starts."));
        } else {
            m_rows = FleetSummary(m_dm->Engine(), filter());
            StatusLBL->setText(m_rows.isEmpty() ? QStringLiteral("No events in this period.") : QString());
        }
    }
    drawEvents();
    drawUtilisation();
    fillTable();
    RefreshLoadChart();
}

void TFleetSummaryPage::drawEvents()
{
    // An empty combo gives -1, which is treated as class 0.
    const int cls = std::max(0, EventClassCMB->currentIndex());
    QChart *chart = freshChart(EventsChart, QStringLiteral("%1 per month and unit").arg(EventClassCMB->currentText()));
    if (m_rows.isEmpty()) {
        EventsStack->setCurrentWidget(EventsChart);
        return;
    }
    QString first = m_rows.first().Month, last = first;
    QStringList units;
    for (const FleetMonth &r : m_rows) {
        // Comparing "YYYY-MM" strings is chronological, so plain min and max give the span of
        // months.
        first = std::min(first, r.Month);
        last = std::max(last, r.Month);
        if (!units.contains(r.Unit))
            units << r.Unit;
    }
    const QStringList months = monthsBetween(first, last);
    // From kHeatMapFromUnits units upward, a grid of units and months replaces the bars.
    if (units.size() >= kHeatMapFromUnits) {
        // Ten bars a month cannot be told apart: a grid of units and months, counted per cell.
        HeatMapData d;
        d.title = chart->title();
        d.valueTitle = QStringLiteral("events");
        // The grid has one row per unit and one column per month. Cells for months without a row
        // stay 0.
        QList<QList<qint64>> counts(units.size(), QList<qint64>(months.size(), 0));
        for (const FleetMonth &r : m_rows) {
            const qsizetype at = months.indexOf(r.Month);
            if (at >= 0)
                counts[units.indexOf(r.Unit)][at] = r.Events[size_t(cls)];
        }
        for (const QString &unit : units)
            d.rows << unitLabel(unit);
        d.columns = monthLabels(months);
        d.counts = counts;
        EventsHeatMap->setData(d);
        EventsStack->setCurrentWidget(EventsHeatMap);
        return;
    }
    EventsStack->setCurrentWidget(EventsChart);
    auto *series = new QBarSeries;
    qint64 top = 0;
    for (const QString &unit : units) {
        // The legend names units by serial: one row holds only a few descriptions before it
        // cuts them (the utilisation chart and the unit list show them in full).
        auto *set = new QBarSet(unit.isEmpty() ? unitLabel(unit) : VisibleBidiControls(unit));
        // Colours are assigned by the order in which units are added, wrapping after the fifth.
        const int n = int(series->count()) % int(std::size(kUnitColours));
        set->setBrush(QBrush(kUnitColours[n], kUnitPatterns[n]));
        set->setBorderColor(kUnitColours[n]);
        QList<qreal> values(months.size(), 0);
        for (const FleetMonth &r : m_rows)
            if (r.Unit == unit) {
                const qsizetype at = months.indexOf(r.Month);
                if (at >= 0) {
                    values[at] = qreal(r.Events[size_t(cls)]);
                    top = std::max(top, r.Events[size_t(cls)]);
                }
            }
        set->append(values);
        series->append(set);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(monthLabels(months));
    if (months.size() > 8)
        x->setLabelsAngle(-60);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    // The axis runs to at least 4, so a top count of 1 still gets whole-number ticks;
    // applyNiceNumbers then rounds the range.
    y->setRange(0, std::max<qint64>(top, 4));
    y->applyNiceNumbers();
    y->setTitleText(QStringLiteral("alarms coming on (events)"));
    x->setTitleText(QStringLiteral("month"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void TFleetSummaryPage::drawUtilisation()
{
    QChart *chart = freshChart(UtilisationChart, QStringLiteral("Share of lifts by utilisation (lifted load / rated capacity)"));
    if (m_rows.isEmpty())
        return;
    QStringList units;
    QMap<QString, std::array<qint64, kUtilisationClassCount>> per;
    QMap<QString, double> highest;
    for (const FleetMonth &r : m_rows) {
        if (!units.contains(r.Unit))
            units << r.Unit;
        // Each unit's utilisation classes are summed over all its months, and its highest
        // utilisation is the largest monthly value present.
        auto &c = per[r.Unit];
        for (int i = 0; i < kUtilisationClassCount; ++i)
            c[size_t(i)] += r.Utilisation[size_t(i)];
        if (r.MaxUtilisation)
            highest[r.Unit] = std::max(highest.value(r.Unit, 0.0), *r.MaxUtilisation);
    }
    // First unit at the top.
    std::reverse(units.begin(), units.end());
    // A percent bar series scales each unit's bar to 100 %, so units with different lift counts
    // can be compared.
    auto *series = new QHorizontalPercentBarSeries;
    for (int i = 0; i < kUtilisationClassCount; ++i) {
        auto *set = new QBarSet(UtilisationClassName(i));
        set->setBrush(QBrush(kClassColours[i], kClassPatterns[i]));
        set->setBorderColor(kClassColours[i].darker(130));
        for (const QString &u : units)
            set->append(qreal(per[u][size_t(i)]));
        series->append(set);
    }
    chart->addSeries(series);
    QStringList labels;
    for (const QString &u : units)
        labels << (highest.contains(u) ? QStringLiteral("%1 (max %2 %)").arg(unitLabel(u)).arg(highest[u], 0, 'f', 0) : unitLabel(u));
    auto *y = new QBarCategoryAxis;
    y->append(labels);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    auto *x = new QValueAxis;
    x->setRange(0, 100);
    x->setLabelFormat(QStringLiteral("%d %"));
    x->setTitleText(QStringLiteral("share of logged lifts (%)"));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
}

void TFleetSummaryPage::RefreshLoadChart()
{
    // A row is used only when connected and a download list is set; otherwise the chart says there
    // is no download.
    const auto *row = m_dm && m_dm->Connected() && m_downloads ? m_downloads->CurrentRow() : nullptr;
    QChart *chart = freshChart(LoadChart, row ? QStringLiteral("Load over time: download %1, unit %2").arg(row->DownLoad).arg(unitLabel(row->CraneID))
                                              : QStringLiteral("Load over time: no download"));
    if (row) {
        // The combo follows the current download without calling DownloadCMBChange again.
        const QSignalBlocker block(DownloadCMB);
        DownloadCMB->setCurrentIndex(DownloadCMB->findData(row->DownLoad));
    }
    if (!row)
        return;
    const LoadSeries s = LoadOverTime(m_dm->Engine(), row->DownLoad, std::max(400, LoadChart->width()));
    // A download with no lifted points keeps the titled but empty chart.
    if (s.lifted.isEmpty())
        return;
    auto *rated = new QLineSeries;
    rated->setName(QStringLiteral("Rated capacity"));
    rated->replace(s.rated);
    QPen ratedPen(QColor(0x54, 0x6e, 0x7a));
    ratedPen.setWidthF(2.0);
    ratedPen.setStyle(Qt::DashLine);
    rated->setPen(ratedPen);
    auto *lifted = new QLineSeries;
    lifted->setName(QStringLiteral("Lifted load"));
    lifted->replace(s.lifted);
    QPen liftedPen(QColor(0x1e, 0x88, 0xe5));
    liftedPen.setWidthF(1.5);
    lifted->setPen(liftedPen);
    auto *overloads = new QScatterSeries;
    overloads->setName(QStringLiteral("Overload (%1)").arg(s.overloads.size()));
    overloads->replace(s.overloads);
    overloads->setColor(QColor(0xc6, 0x28, 0x28));
    overloads->setBorderColor(QColor(0x7f, 0, 0));
    overloads->setMarkerSize(9);
    // A shape of its own besides the colour.
    overloads->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    chart->addSeries(rated);
    chart->addSeries(lifted);
    chart->addSeries(overloads);
    auto *x = new QDateTimeAxis;
    // The time axis uses the locale's date-edit format followed by its short time format.
    x->setFormat(LocaleDateEditFormat() + QLatin1Char(' ') + QLocale().timeFormat(QLocale::ShortFormat));
    x->setTitleText(QStringLiteral("time of the event"));
    x->setTickCount(6);
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("load (t)"));
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignLeft);
    // The value axis starts at 0 and goes up to the higher of the lifted and rated peaks plus 5 %,
    // and never below 1. For example, a 40 t peak gives 42 before nice numbers are applied.
    double lo = 0, hi = 1;
    for (const QList<QPointF> *l : {&s.lifted, &s.rated})
        for (const QPointF &p : *l)
            hi = std::max(hi, p.y());
    y->setRange(lo, hi * 1.05);
    y->applyNiceNumbers();
    for (QAbstractSeries *series : {static_cast<QAbstractSeries *>(rated), static_cast<QAbstractSeries *>(lifted),
                                    static_cast<QAbstractSeries *>(overloads)}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void TFleetSummaryPage::fillTable()
{
    // The table's columns come from the same header as the CSV, so the two stay aligned.
    const QStringList header = FleetSummaryCsvHeader().split(QLatin1Char(','));
    SummaryGrid->clear();
    SummaryGrid->setColumnCount(int(header.size()));
    for (int c = 0; c < header.size(); ++c) {
        const bool known = c < int(std::size(kTableCaptions));
        auto *item = new QTableWidgetItem(known ? QString::fromUtf8(kTableCaptions[c].caption) : header[c]);
        if (known)
            item->setToolTip(QStringLiteral("%1 (CSV column %2)").arg(QString::fromUtf8(kTableCaptions[c].meaning), header[c]));
        SummaryGrid->setHorizontalHeaderItem(c, item);
    }
    SummaryGrid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        QStringList fields = FleetSummaryCsvFields(m_rows[r]);
        // Only the month is shown in locale form here; the unit column keeps the raw id.
        fields[1] = monthLabel(m_rows[r].Month);
        for (int c = 0; c < fields.size(); ++c) {
            auto *item = new QTableWidgetItem(fields[c]);
            // Columns from the third one on hold numbers and are right-aligned.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SummaryGrid->setItem(r, c, item);
        }
    }
    SummaryGrid->resizeColumnsToContents();
}

void TFleetSummaryPage::SaveChartPng()
{
    QChartView *view = ChartTabs->currentIndex() == tbUtilisation ? UtilisationChart
        : ChartTabs->currentIndex() == tbLoad                    ? LoadChart
                                                                 : EventsChart;
    // The table tab has no chart, so nothing is saved and no dialog opens.
    if (ChartTabs->currentIndex() == tbTable)
        return;
    static const char *const names[] = {"alarms-per-month.png", "utilisation.png", "load-over-time.png"};
    // The suggested file name follows the current tab, clamped to the three chart names.
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .filePath(QString::fromLatin1(names[std::clamp(ChartTabs->currentIndex(), 0, 2)]));
    QString path = fileChooser().saveFile(this, QStringLiteral("Save Chart as PNG"), start, QStringLiteral("PNG pictures (*.png)"));
    if (path.isEmpty())
        return;
    path = withSuffix(path, QStringLiteral("png"));
    // On the alarms tab, the heat map is grabbed whenever it is the widget shown.
    const QPixmap picture = ChartTabs->currentIndex() == tbEvents && heatMapShown() ? EventsHeatMap->grab() : view->grab();
    QString why;
    if (!saveBytes(path, [&](QIODevice &d) { return picture.save(&d, "PNG"); }, &why)) {
        prompter().error(QStringLiteral("The chart could not be saved as %1: %2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    StatusLBL->setText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
}

bool TFleetSummaryPage::PaintDocument(QPagedPaintDevice *device)
{
    QPainter p;
    // A painter that cannot start on the device returns false, and the caller reports the failure.
    if (!p.begin(device))
        return false;
    const QRectF page(QPointF(0, 0), QSizeF(device->width(), device->height()));
    // One unit is 1 % of the page height. A heading uses 4 units for the title and 3.5 units for
    // the period line and its gap.
    const qreal unit = page.height() / 100.0; // layout in hundredths of the page height
    QFont title = p.font();
    title.setPointSizeF(16);
    title.setBold(true);
    QFont body = p.font();
    body.setPointSizeF(9);

    // The company issuing it, as on inspection reports, at the right of every heading.
    const QString company = ReadCompanyBlock(Info()).Name;
    QFont companyFont = p.font();
    companyFont.setPointSizeF(11);
    companyFont.setBold(true);
    auto heading = [&](const QString &text, qreal &top) {
        p.setFont(title);
        p.drawText(QRectF(page.left(), top, page.width(), 4 * unit), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (!company.isEmpty()) {
            p.setFont(companyFont);
            // The company name uses the right half of the heading and is cut with "..." if it is
            // wider than that.
            p.drawText(QRectF(page.left() + page.width() / 2, top, page.width() / 2, 4 * unit), Qt::AlignRight | Qt::AlignVCenter,
                       QFontMetricsF(companyFont, device).elidedText(VisibleBidiControls(company), Qt::ElideRight, page.width() / 2));
        }
        top += 4 * unit;
        p.setFont(body);
        p.drawText(QRectF(page.left(), top, page.width(), 2.5 * unit), Qt::AlignLeft | Qt::AlignVCenter, periodText());
        top += 3.5 * unit;
    };
    // A chart is laid out in its scene at its place's size in screen pixels and scaled onto
    // it, so its text prints at its own point size at any printer resolution; then it gets its
    // on-screen size back. (A view on a hidden tab is not resized until shown: resizing the view
    // would paint a stale layout.)
    const qreal toScreen = 96.0 / device->logicalDpiX();
    auto chart = [&](QChartView *view, const QRectF &target) {
        QChart *c = view->chart();
        const QSizeF shown = c->size();
        const QRectF source(QPointF(0, 0), target.size() * toScreen);
        c->setPos(0, 0);
        c->resize(source.size());
        view->scene()->render(&p, target, source, Qt::KeepAspectRatio);
        // Restores the on-screen size after rendering, so the visible chart is not left at the
        // print layout.
        c->resize(shown);
    };

    // Every page ends in "Page N of M": the pages are counted before the first is painted.
    const QFontMetricsF footerMetrics(body, device);
    // A footer band of 1.8 line heights is kept at the foot of every page; usable is the height
    // above it.
    const qreal footerH = footerMetrics.height() * 1.8;
    const qreal usable = page.height() - footerH;
    int pageNo = 1, pageCount = 0;
    auto footer = [&] {
        p.setFont(body);
        p.setPen(Qt::black);
        p.drawText(QRectF(page.left(), page.top() + usable, page.width(), footerH), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("Page %1 of %2").arg(pageNo).arg(pageCount));
    };
    auto nextPage = [&] {
        footer();
        device->newPage();
        ++pageNo;
    };

    // Page 1 the alarms and the load over time, page 2 the utilisation alone (a unit a bar: its
    // labels need the height, or they print cut to "..."), then the table on pages of its own.
    const qreal rowH = QFontMetricsF(body, device).height() * 1.35;
    {
        // This repeats the table loop below: three pages before the table, then a new page
        // whenever the next row would reach the footer. It starts two row heights down for the
        // caption row. If either loop changes, "Page N of M" goes wrong.
        int pages = 3;
        qreal t = page.top() + 2 * rowH;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (t + rowH > page.top() + usable) {
                ++pages;
                t = page.top() + 2 * rowH;
            }
            t += rowH;
        }
        pageCount = pages;
    }

    qreal top = 0;
    heading(QStringLiteral("Fleet Summary"), top);
    // The two charts share the height under the heading, each losing one unit, which leaves a gap
    // of two units between them.
    const qreal h = (usable - top) / 2 - unit;
    if (heatMapShown())
        PaintHeatMap(p, QRectF(page.left(), top, page.width(), h), EventsHeatMap->data(), body);
    else
        chart(EventsChart, QRectF(page.left(), top, page.width(), h));
    chart(LoadChart, QRectF(page.left(), top + h + 2 * unit, page.width(), h));

    nextPage();
    top = 0;
    heading(QStringLiteral("Fleet Summary: utilisation"), top);
    chart(UtilisationChart, QRectF(page.left(), top, page.width(), usable - top));

    nextPage();
    top = 0;

    // The table, as many pages as it takes, under the on-screen captions (the CSV names do not
    // fit their columns). Each column as wide as its widest text; what is left of the page
    // width is shared out evenly.
    const QStringList header = FleetSummaryCsvHeader().split(QLatin1Char(','));
    QStringList captions;
    for (int c = 0; c < header.size(); ++c)
        captions << (c < int(std::size(kTableCaptions)) ? QString::fromUtf8(kTableCaptions[c].caption) : header[c]);
    QList<QStringList> lines;
    for (const FleetMonth &r : m_rows) {
        QStringList fields = FleetSummaryCsvFields(r);
        // In print, the unit column shows the label with its description, unlike the on-screen
        // table.
        fields[0] = unitLabel(r.Unit);
        fields[1] = monthLabel(r.Month);
        lines << fields;
    }
    QFont bold = body;
    bold.setBold(true);
    const QFontMetricsF plainMetrics(body, device), boldMetrics(bold, device);
    // The padding of 1.5 average character widths is added to every column's widest text.
    const qreal pad = plainMetrics.averageCharWidth() * 1.5;
    QList<qreal> widths(header.size(), 0);
    for (int c = 0; c < header.size(); ++c) {
        for (const QString &part : captions[c].split(QLatin1Char('\n')))
            widths[c] = std::max(widths[c], boldMetrics.horizontalAdvance(part));
        for (const QStringList &fields : lines)
            widths[c] = std::max(widths[c], plainMetrics.horizontalAdvance(fields.value(c)));
        widths[c] += pad;
    }
    const qreal used = std::accumulate(widths.begin(), widths.end(), 0.0);
    for (qreal &w : widths)
        w = used > page.width() ? w * page.width() / used : w + (page.width() - used) / qreal(widths.size());
    auto drawRow = [&](const QStringList &fields, const QFont &font, int rows) {
        p.setFont(font);
        qreal left = page.left();
        for (int c = 0; c < fields.size() && c < widths.size(); ++c) {
            // Text keeps a gap to the column on its right.
            const QRectF cell(left, top, widths[c] - (c == 0 ? 0 : pad / 2), rowH * rows);
            p.drawText(cell, (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom, VisibleBidiControls(fields[c]));
            left += widths[c];
        }
        top += rowH * rows;
    };
    drawRow(captions, bold, 2);
    for (const QStringList &fields : lines) {
        // A row that would reach the footer starts a new page, and the captions are repeated at
        // its top.
        if (top + rowH > page.top() + usable) {
            nextPage();
            top = 0;
            drawRow(captions, bold, 2);
        }
        drawRow(fields, body, 1);
    }
    // The last page gets its footer here; nextPage drew the footers of the earlier pages.
    footer();
    p.end();
    return true;
}

bool TFleetSummaryPage::WritePdf(QIODevice &d)
{
    QPdfWriter pdf(&d);
    // A4 landscape with 12 mm margins at 150 dpi. The painter draws inside the margins.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setResolution(150);
    pdf.setTitle(QStringLiteral("Fleet Summary"));
    pdf.setCreator(QStringLiteral("Jib Data Tracer"));
    return PaintDocument(&pdf);
}

void TFleetSummaryPage::ExportPdf()
{
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("fleet-summary.pdf"));
    QString path = fileChooser().saveFile(this, QStringLiteral("Export Fleet Summary as PDF"), start, QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    path = withSuffix(path, QStringLiteral("pdf"));
    QString why;
    const bool ok = saveBytes(
        path,
        [&](QIODevice &d) { return WritePdf(d); }, &why);
    if (!ok) {
        prompter().error(QStringLiteral("The fleet summary could not be saved as %1: %2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    StatusLBL->setText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
}

void TFleetSummaryPage::Print()
{
    // A high-resolution printer is used; PaintDocument scales the charts by its logical dpi, so
    // their text keeps its point size.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog prints nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PaintDocument(&printer))
        prompter().error(QStringLiteral("The fleet summary could not be printed."));
}

void TFleetSummaryPage::ExportCsv()
{
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("fleet-summary.csv"));
    QString path = fileChooser().saveFile(this, QStringLiteral("Export Fleet Summary as CSV"), start, QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    path = withSuffix(path, QStringLiteral("csv"));
    // The CSV keeps the raw unit ids and "YYYY-MM" month keys; only the screen and print use
    // locale labels.
    QString text = FleetSummaryCsvHeader() + QLatin1Char('\n');
    for (const FleetMonth &r : m_rows)
        text += CsvLine(FleetSummaryCsvFields(r));
    const QByteArray bytes = text.toUtf8();
    QString why;
    // The write counts as done only when every byte was written.
    if (!saveBytes(path, [&](QIODevice &d) { return d.write(bytes) == bytes.size(); }, &why)) {
        prompter().error(QStringLiteral("The fleet summary could not be saved as %1: %2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    StatusLBL->setText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
}
