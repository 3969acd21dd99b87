#pragma once
// The report object: a layout (the built-in one until a template is loaded), named variables
// and data sets. Prepare() goes once over the data to find where each page starts, so
// "Page N of M" is right; PaintPage() then paints any page on any paint device (PDF writer,
// printer, preview image) by reading only that page's rows.
#include "core/reports/dataset.h"
#include "core/reports/template.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QPainter;

class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    // Replaces the whole layout. Raises ETemplateError naming the file and line.
    void LoadFromFile(const QString &path);
    void SetTemplate(ReportTemplate layout);
    const ReportTemplate &Template() const { return m_template; }

    // A variable the texts read as [Name]: a number or a date.
    void SetVariable(const QString &name, const QVariant &value);
    QVariant Variable(const QString &name) const { return m_variables.value(name); }
    // Data sets by name; one of the same name is replaced.
    void AddDataSet(std::shared_ptr<ReportDataSet> dataSet);
    ReportDataSet *DataSet(const QString &name) const;
    // The data set of the data band (null until Prepare).
    ReportDataSet *MasterDataSet() const { return m_master; }
    // What [Date] and [Time] print; the moment Prepare ran unless set.
    void SetPrintTime(const QDateTime &when) { m_printTime = when; }

    // Finds the page breaks. Raises ETemplateError for a data set or field the data does not
    // have (naming the template line). Returns the number of pages (at least 1).
    int Prepare();
    int PageCount() const { return int(m_pages.size()); }
    qint64 RowCount() const { return m_rows; }
    // The first row of a page (0-based page).
    qint64 PageFirstRow(int page) const;
    double PageWidthMm() const { return m_template.pageWidth; }
    double PageHeightMm() const { return m_template.pageHeight; }
    // Paints a page with the paper's top-left corner at the painter's origin, in the units
    // of the painter's device (its resolution gives the millimetres).
    void PaintPage(int page, QPainter &painter);

    // "csv = printed": the data band's columns as printed. Titles from the column header,
    // texts of the master data set's current row (line ends as blanks). Prepared report only.
    bool CsvPrinted() const { return m_template.csvPrinted; }
    QStringList PrintedColumnTitles() const;
    QStringList PrintedRowTexts() const;
    // The data sets of the list bands, each once, in the template's order.
    QList<ReportDataSet *> ListDataSets() const;

    struct Bound; // the layout with its references resolved

private:
    void bind();
    QString keyOf(int group) const;
    bool bandShown(int band) const;
    double groupsHeight(int from, bool repeatOnly) const;
    void paginateFront(double bottom);
    QList<double> printedColumns() const;

    ReportTemplate m_template;
    QHash<QString, QVariant> m_variables;
    QList<std::shared_ptr<ReportDataSet>> m_dataSets;
    ReportDataSet *m_master = nullptr;
    QDateTime m_printTime;
    std::unique_ptr<Bound> m_bound;

    struct FrontItem {
        int band = -1;
        qint64 row = -1; // the row of a list band's data set
    };
    struct PageStart {
        qint64 firstRow = 0;
        QStringList keysBefore; // group keys of the row before, per group header
        bool front = false;     // a page of front matter: items holds what it prints
        QList<FrontItem> items;
    };
    QList<PageStart> m_pages;
    int m_summaryPage = -1; // where the summary band goes, -1 when none
    qint64 m_rows = 0;
    int m_paintingPage = 0;
};

// Progress of a long job: pages done of pages; false from the callback cancels.
using ReportProgress = std::function<bool(int done, int total)>;

// Writes every page as PDF (A4 or the template's paper) to path, replaced atomically.
// False when cancelled (nothing is written then); raises EInOutError when the file cannot be
// written. The report must be prepared.
bool WriteReportPdf(TReport &report, const QString &path, const ReportProgress &progress = {});
// Writes the rows of the report's data band as CSV (UTF-8, a header line of field names, date-
// times as "yyyy-MM-dd HH:mm:ss"), replaced atomically. False when cancelled.
// With "csv = printed" the columns are the data band's as printed, and the rows of the list
// bands (the cover) go to a second file, ReportCoverCsvPath(path); both are written or neither.
bool WriteReportCsv(TReport &report, const QString &path, const ReportProgress &progress = {});
// "report.csv" -> "report-cover.csv"
QString ReportCoverCsvPath(const QString &csvPath);
