// The report object: its layout, variables and data sets, and where its pages break.
#include "core/reports/report.h"

#include "core/reports/reportbound.h"

#include <algorithm>

using reportdetail::holds;

TReport::TReport()
{
    // A report starts with the built-in layout until a template is set.
    m_template = BuiltInReportTemplate();
}

TReport::~TReport() = default;

void TReport::LoadFromFile(const QString &path)
{
    SetTemplate(LoadReportTemplate(path));
}

void TReport::SetTemplate(ReportTemplate layout)
{
    // A new layout drops the binding and the page list, and Prepare binds again.
    m_template = std::move(layout);
    m_bound.reset();
    m_pages.clear();
}

void TReport::SetVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
}

void TReport::AddDataSet(std::shared_ptr<ReportDataSet> dataSet)
{
    // A data set whose name matches one already held, ignoring case, replaces it at its place.
    // Either way the binding is dropped, because bands hold pointers to data sets.
    for (auto &d : m_dataSets) {
        if (d->name().compare(dataSet->name(), Qt::CaseInsensitive) == 0) {
            d = std::move(dataSet);
            m_bound.reset();
            return;
        }
    }
    m_dataSets.append(std::move(dataSet));
    m_bound.reset();
}

ReportDataSet *TReport::DataSet(const QString &name) const
{
    for (const auto &d : m_dataSets)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

bool TReport::bandShown(int band) const
{
    // A negative index is a band the template lacks, and it is never shown. Otherwise the band's
    // condition is evaluated with the variables, the page being painted, the pages counted so far
    // and the print time.
    return band >= 0 && holds(m_bound->bands[band].visible, m_variables, m_paintingPage, int(m_pages.size()), m_printTime);
}

double TReport::groupsHeight(int from, bool repeatOnly) const
{
    double h = 0;
    // Sums the heights of the shown group headers from group `from` inward; with repeatOnly, only
    // those marked to repeat count.
    for (int g = from; g < m_bound->groups.size(); ++g) {
        const Bound::Band &band = m_bound->bands[m_bound->groups[g]];
        if ((!repeatOnly || band.repeat) && bandShown(m_bound->groups[g]))
            h += band.height;
    }
    return h;
}

// The front matter's pages: covers as they are, each list's rows under its header, the header
// again where a list goes on over a page.
void TReport::paginateFront(double bottom)
{
    const Bound &b = *m_bound;
    const ReportTemplate &t = m_template;
    // The content top: the top margin, plus the title on the first page and the page header when
    // shown. Unlike the one in Prepare, it adds no column header.
    auto pageTop = [&](bool first) {
        double y = t.marginTop;
        if (first && bandShown(b.title))
            y += b.bands[b.title].height;
        if (bandShown(b.pageHeader))
            y += b.bands[b.pageHeader].height;
        return y;
    };
    auto height = [&](int band) { return bandShown(band) ? b.bands[band].height : 0.0; };
    PageStart page;
    page.front = true;
    double y = pageTop(true);
    double contentTop = y;
    auto place = [&](const QList<FrontItem> &items, double need) {
        // Items that do not fit start a new page unless nothing is on the page yet, so a band
        // taller than the page is still placed. 1e-6 absorbs rounding. On a break, place only
        // closes the page and returns true, and the caller places the items again.
        if (y + need > bottom + 1e-6 && y > contentTop + 1e-6) {
            m_pages.append(page);
            page.items.clear();
            y = contentTop = pageTop(false);
            return true;
        }
        page.items += items;
        y += need;
        return false;
    };
    for (int index : b.front) {
        const Bound::Band &band = b.bands[index];
        if (band.kind == ReportBand::Cover) {
            // After a break y equals contentTop, so the second call always places the cover.
            if (place({{index, -1}}, height(index)))
                place({{index, -1}}, height(index));
            continue;
        }
        if (band.kind != ReportBand::List)
            continue;
        int header = -1;
        // The last ListHeader in the front matter for the same data set becomes this list's
        // header.
        for (int h : b.front)
            if (b.bands[h].kind == ReportBand::ListHeader && b.bands[h].dataSet == band.dataSet)
                header = h;
        ReportDataSet *d = band.dataSet;
        d->seek(0);
        qint64 row = 0;
        while (d->next()) {
            QList<FrontItem> items;
            double need = height(index);
            // The header travels with the first row so it never stands alone at a page foot: a
            // header of 10 and a row of 5 need 15 together.
            if (header >= 0 && row == 0) {
                items << FrontItem{header, -1};
                need += height(header);
            }
            items << FrontItem{index, row};
            if (place(items, need)) {
                // A new page: the list's header goes above its rows again.
                if (header >= 0 && items.first().band != header) {
                    items.prepend({header, -1});
                    need += height(header);
                }
                place(items, need);
            }
            ++row;
        }
    }
    // The last front page is appended even when it holds no items.
    m_pages.append(page);
}

int TReport::Prepare()
{
    // The print time is set once, so every later pass shows the same time.
    if (!m_printTime.isValid())
        m_printTime = QDateTime::currentDateTime();
    bind();
    for (const auto &d : m_dataSets) {
        // Data sets other than the band's are read at their first row (the unit in the header).
        if (d.get() != m_master) {
            d->seek(0);
            d->next();
        }
    }
    const Bound &b = *m_bound;
    const ReportTemplate &t = m_template;
    // The content ends above the bottom margin and above the page footer when there is one and it
    // is shown.
    const double bottom = t.pageHeight - t.marginBottom - (b.pageFooter >= 0 && bandShown(b.pageFooter) ? b.bands[b.pageFooter].height : 0);
    m_pages.clear();
    m_summaryPage = -1;
    const bool hasFront = !b.front.isEmpty();
    if (hasFront) {
        paginateFront(bottom);
        for (const auto &d : m_dataSets) {
            // Paginating the lists has moved these data sets, so they are put back on their first
            // row.
            if (d.get() != m_master) {
                d->seek(0);
                d->next();
            }
        }
    }
    auto pageTop = [&](bool first) {
        double y = t.marginTop;
        if (first && bandShown(b.title))
            y += b.bands[b.title].height;
        if (bandShown(b.pageHeader))
            y += b.bands[b.pageHeader].height;
        if (bandShown(b.columnHeader))
            y += b.bands[b.columnHeader].height;
        return y;
    };
    const int groups = int(b.groups.size());
    // The first body page starts at master row 0, with an empty string for each group.
    m_pages.append({0, QStringList(groups, QString()), false, {}});
    QStringList previous(groups, QString());
    bool firstRow = true;
    double y = pageTop(!hasFront);
    double contentTop = y;
    qint64 row = 0;
    m_master->seek(0);
    while (m_master->next()) {
        int changed = groups;
        QStringList keys = previous;
        for (int g = 0; g < groups; ++g) {
            keys[g] = keyOf(g);
            // changed becomes the outermost group whose key differs from the row before, or 0 on
            // the first row. For example, keys (A,x) followed by (A,y) give changed 1, so only the
            // second group's header is counted in need.
            if (changed == groups && (firstRow || keys[g] != previous[g]))
                changed = g;
        }
        const double need = groupsHeight(changed, false) + (bandShown(b.data) ? b.bands[b.data].height : 0);
        if (y + need > bottom + 1e-6 && y > contentTop + 1e-6) {
            // The new page starts at this row and keeps the keys of the row before the break.
            m_pages.append({row, previous, false, {}});
            y = pageTop(false);
            // A group that goes on carries its header over when it asks to.
            for (int g = 0; g < changed; ++g) {
                const Bound::Band &band = b.bands[b.groups[g]];
                if (band.repeat && bandShown(b.groups[g]))
                    y += band.height;
            }
            contentTop = y;
        }
        y += need;
        previous = keys;
        firstRow = false;
        ++row;
    }
    // The master's row count, which PageFirstRow returns for a page out of range.
    m_rows = row;
    if (bandShown(b.summary)) {
        // The summary follows the last row, or starts a page of its own.
        if (y + b.bands[b.summary].height > bottom + 1e-6 && y > contentTop + 1e-6)
            m_pages.append({row, previous, false, {}});
        m_summaryPage = int(m_pages.size() - 1);
    }
    return int(m_pages.size());
}

qint64 TReport::PageFirstRow(int page) const
{
    return page >= 0 && page < m_pages.size() ? m_pages[page].firstRow : m_rows;
}

QList<ReportDataSet *> TReport::ListDataSets() const
{
    QList<ReportDataSet *> out;
    if (!m_bound)
        return out;
    for (int index : m_bound->front) {
        const Bound::Band &band = m_bound->bands[index];
        // Each list data set appears once, in front-matter order, and there are none before the
        // report is bound.
        if (band.kind == ReportBand::List && !out.contains(band.dataSet))
            out << band.dataSet;
    }
    return out;
}

// The x positions of the data band's texts, left to right: objects at the same place (a bold
// and a plain variant shown by turns) are one column.
QList<double> TReport::printedColumns() const
{
    QList<double> xs;
    if (!m_bound || m_bound->data < 0)
        return xs;
    for (const Bound::Object &o : m_bound->bands[m_bound->data].objects) {
        if (o.kind != ReportObject::Text)
            continue;
        // An object within 0.05 of a known x joins that column, and the first object met sets the
        // column's x.
        if (std::none_of(xs.begin(), xs.end(), [&](double x) { return qAbs(x - o.x) < 0.05; }))
            xs << o.x;
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

namespace {

QString oneLine(QString s)
{
    // "\r\n" is replaced first, so a Windows line break becomes one space, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s.trimmed();
}

} // namespace

QStringList TReport::PrintedColumnTitles() const
{
    QStringList titles;
    const QList<double> xs = printedColumns();
    for (double x : xs) {
        QString title;
        if (m_bound->columnHeader >= 0) {
            // The last text object of the column header at the column's x gives the title. Without
            // one the title is "Column N", N counting from 1.
            for (const Bound::Object &o : m_bound->bands[m_bound->columnHeader].objects)
                if (o.kind == ReportObject::Text && qAbs(o.x - x) < 0.05)
                    title = oneLine(reportdetail::objectText(o, m_variables, 0, int(m_pages.size()), m_printTime));
        }
        titles << (title.isEmpty() ? QStringLiteral("Column %1").arg(titles.size() + 1) : title);
    }
    return titles;
}

QStringList TReport::PrintedRowTexts() const
{
    QStringList out;
    const QList<double> xs = printedColumns();
    const int pages = int(m_pages.size());
    for (double x : xs) {
        QString text;
        for (const Bound::Object &o : m_bound->bands[m_bound->data].objects) {
            // At each column the first text whose condition holds gives the text, so of two
            // variants shown by turns, the one shown now wins. Page 0 is passed as the page
            // number.
            if (o.kind == ReportObject::Text && qAbs(o.x - x) < 0.05 && holds(o.visible, m_variables, 0, pages, m_printTime)) {
                text = oneLine(reportdetail::objectText(o, m_variables, 0, pages, m_printTime));
                break;
            }
        }
        out << text;
    }
    return out;
}
