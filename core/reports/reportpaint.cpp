// Painting one page of a prepared report on any paint device.
#include "core/reports/reportbound.h"

#include "core/app/visibletext.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

using reportdetail::formatted;
using reportdetail::holds;
using reportdetail::refValue;

namespace {

// Caches the font's ascent, descent and the advance of each printable ASCII character (codes 32 to
// 126) for this device. PaintPage can then add up plain-text widths from the table, indexed
// directly by character code, without a metrics call per string.
void measure(TReport::Bound::FontInfo &f, QPaintDevice *device)
{
    const QFontMetricsF fm(f.font, device);
    f.ascent = fm.ascent();
    f.descent = fm.descent();
    for (int c = 32; c < 127; ++c)
        f.advance[size_t(c)] = fm.horizontalAdvance(QChar(c));
    f.measured = true;
}

// A picture of the layout (a company logo), read once per report; a file that cannot be read,
// is no regular file (a pipe or device would never end) or is far larger than a logo needs
// draws nothing rather than stopping the report.
const QImage &imageOf(TReport::Bound &b, const QString &path)
{
    // A failed read is cached too, as a null image, so a bad path is tried only once per report.
    auto it = b.images.find(path);
    if (it != b.images.end())
        return *it;
    QImage image;
    const QFileInfo file(path);
    if (!path.isEmpty() && file.isFile() && file.size() <= 20 * 1024 * 1024) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QSize size = reader.size();
        // A drawing (SVG) is rendered at print quality, not at its nominal size in pixels.
        if (size.isValid() && reader.format().startsWith("svg")) {
            // The picture is fitted inside 2400×2400 with its proportions kept: a drawing of
            // nominal size 300×100 is rendered at 2400×800.
            size = size.scaled(2400, 2400, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
        }
        // Pictures over 40 million pixels are left unread and stay null. For example, 8000×6000 is
        // 48 million.
        if (size.isValid() && qint64(size.width()) * size.height() <= 40LL * 1000 * 1000)
            image = reader.read();
        else if (!size.isValid())
            image = reader.read(); // some formats know their size only once read
    }
    // The copy stored in the cache is returned, not the local image.
    return *b.images.insert(path, image);
}

} // namespace

// Calls Prepare first when the template is not bound or there are no pages; a page number out of
// range paints nothing. Order on the page: title (first page only), page header, then either the
// front items or the data rows with their group headers and, on the summary page, the summary. The
// page footer is always pinned above the bottom margin.
void TReport::PaintPage(int page, QPainter &painter)
{
    if (!m_bound || m_pages.isEmpty())
        Prepare();
    if (page < 0 || page >= m_pages.size())
        return;
    m_paintingPage = page;
    Bound &b = *m_bound;
    const ReportTemplate &t = m_template;
    QPaintDevice *device = painter.device();
    // At 600 dpi, s ≈ 23.62, so a 10 mm wide box is about 236 device units wide.
    const double s = device->logicalDpiX() / 25.4; // device units per millimetre
    const int pages = int(m_pages.size());
    // Fonts are measured once per device resolution.
    if (b.measuredDpi != device->logicalDpiY()) {
        for (Bound::FontInfo &f : b.fonts)
            measure(f, device);
        b.measuredDpi = device->logicalDpiY();
    }

    // These remember what the painter last received, so consecutive texts with the same font or
    // colour skip setFont and setPen. Lines and rectangles reset currentPen to invalid because
    // they set a pen that has a width.
    int currentFont = -1;
    QColor currentPen;
    QString text;
    // Draws one band's objects with its top at a position in millimetres and its left edge at the
    // page margin. Objects whose visibility condition fails for this page are skipped.
    auto paintBand = [&](int index, double top) {
        const Bound::Band &band = b.bands[index];
        const double x0 = t.marginLeft;
        for (const Bound::Object &o : band.objects) {
            if (!holds(o.visible, m_variables, page, pages, m_printTime))
                continue;
            const QRectF r((x0 + o.x) * s, (top + o.y) * s, o.w * s, o.h * s);
            if (o.kind == ReportObject::Line) {
                // Widths are in points: 0.5 pt at 600 dpi is 0.5 × 600 / 72 ≈ 4.2 device units.
                // The line runs corner to corner, so a box of zero height gives a horizontal line.
                painter.setPen(QPen(o.color, o.width * device->logicalDpiX() / 72.0));
                currentPen = QColor();
                painter.drawLine(r.topLeft(), r.bottomRight());
                continue;
            }
            if (o.kind == ReportObject::Rect) {
                // A gradient fill is drawn only when fillTop is valid, running from fillTop at the
                // top edge to fillBottom at the bottom. A border is drawn only when the colour is
                // valid.
                if (o.fillTop.isValid()) {
                    QLinearGradient g(r.topLeft(), r.bottomLeft());
                    g.setColorAt(0, o.fillTop);
                    g.setColorAt(1, o.fillBottom);
                    painter.fillRect(r, g);
                }
                if (o.color.isValid()) {
                    painter.setPen(QPen(o.color, o.width * device->logicalDpiX() / 72.0));
                    currentPen = QColor();
                    painter.drawRect(r);
                }
                continue;
            }
            if (o.kind == ReportObject::Image) {
                // The object's text is evaluated like any other text, and the result names the
                // file.
                const QImage &image = imageOf(b, reportdetail::objectText(o, m_variables, page, pages, m_printTime));
                if (image.isNull() || image.width() <= 0 || image.height() <= 0)
                    continue;
                // Scaled into the box with its proportions, at the box's top-left corner.
                const double k = std::min(r.width() / image.width(), r.height() / image.height());
                painter.drawImage(QRectF(r.topLeft(), QSizeF(image.width() * k, image.height() * k)), image);
                continue;
            }
            // The text is rebuilt from literal pieces and formatted references. The one string is
            // reused across objects.
            text.clear();
            for (const Bound::Piece &p : o.text) {
                if (!p.isRef)
                    text += p.literal;
                else
                    text += formatted(p.ref, refValue(p.ref, m_variables, page, pages, m_printTime), o.format);
            }
            if (text.isEmpty())
                continue;
            Bound::FontInfo &f = b.fonts[o.font];
            if (currentFont != o.font) {
                painter.setFont(f.font);
                currentFont = o.font;
            }
            if (currentPen != o.color) {
                painter.setPen(o.color);
                currentPen = o.color;
            }
            if (o.wrap) {
                // Lines broken within the box; what does not fit below is clipped, not spilled.
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
                // Only the object's horizontal alignment is kept; wrapped text always starts at
                // the top of the box.
                painter.drawText(r, int(o.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap,
                                 VisibleBidiControls(text));
                painter.restore();
                continue;
            }
            // Width from the ASCII table; anything else is measured properly.
            double width = 0;
            bool ascii = true;
            for (QChar c : text) {
                const ushort u = c.unicode();
                if (u < 32 || u >= 127) {
                    ascii = false;
                    break;
                }
                width += f.advance[u];
            }
            // Text of printable ASCII only contains no bidi controls, so it skips this conversion.
            if (!ascii)
                text = VisibleBidiControls(text);
            QString shown;
            const QString *out = &text;
            // Real metrics are needed for non-ASCII text, for text wider than the box, and for any
            // alignment without the left flag, because centring and right alignment need the exact
            // width.
            if (!ascii || width > r.width() || !(o.align & Qt::AlignLeft)) {
                const QFontMetricsF fm(f.font, device);
                width = fm.horizontalAdvance(text);
                if (width > r.width()) {
                    // Long texts are cut with an ellipsis, never run into their neighbours.
                    shown = fm.elidedText(text, Qt::ElideRight, r.width());
                    width = fm.horizontalAdvance(shown);
                    out = &shown;
                }
            }
            // In a box 100 wide with text 60 wide, centring gives x = left + 20 and right
            // alignment gives x = right − 60.
            double x = r.left();
            if (o.align & Qt::AlignHCenter)
                x = r.left() + (r.width() - width) / 2;
            else if (o.align & Qt::AlignRight)
                x = r.right() - width;
            // With a box 20 high, ascent 8 and descent 2, vertical centring puts the baseline at
            // top + (20 − 10) / 2 + 8 = top + 13.
            double baseline = r.top() + f.ascent;
            if (o.align & Qt::AlignVCenter)
                baseline = r.top() + (r.height() - (f.ascent + f.descent)) / 2 + f.ascent;
            else if (o.align & Qt::AlignBottom)
                baseline = r.bottom() - f.descent;
            if (!out->isEmpty())
                painter.drawText(QPointF(x, baseline), *out);
        }
    };

    // y is in millimetres and advances by the height of each band painted.
    double y = t.marginTop;
    if (page == 0 && bandShown(b.title)) {
        paintBand(b.title, y);
        y += b.bands[b.title].height;
    }
    if (bandShown(b.pageHeader)) {
        paintBand(b.pageHeader, y);
        y += b.bands[b.pageHeader].height;
    }
    const PageStart &start = m_pages[page];
    if (start.front) {
        for (const FrontItem &item : start.items) {
            if (!bandShown(item.band))
                continue;
            if (item.row >= 0) {
                ReportDataSet *d = b.bands[item.band].dataSet;
                // Brings the band's data set onto the row recorded for this item before its fields
                // are read.
                d->seek(item.row);
                d->next();
            }
            paintBand(item.band, y);
            y += b.bands[item.band].height;
        }
        // Lists are left where a header reads them: at their first row.
        for (int index : b.front) {
            if (ReportDataSet *d = b.bands[index].dataSet) {
                d->seek(0);
                d->next();
            }
        }
    } else {
        // A data page ends where the next data page starts, otherwise at the last row. With pages
        // starting at rows 0, 40 and 80 and 95 rows, page 1 paints rows 40–79 and the last page
        // 80–94.
        const qint64 end = page + 1 < pages && !m_pages[page + 1].front ? m_pages[page + 1].firstRow : m_rows;
        // A page that only carries the summary needs no column titles.
        if (bandShown(b.columnHeader) && (start.firstRow < end || page != m_summaryPage || start.firstRow == 0)) {
            paintBand(b.columnHeader, y);
            y += b.bands[b.columnHeader].height;
        }
        const int groups = int(b.groups.size());
        // Keys of the row before this page, so a group that continues from the previous page is
        // not seen as changed.
        QStringList previous = start.keysBefore;
        qint64 row = start.firstRow;
        bool firstOnPage = true;
        m_master->seek(row);
        while (row < end && m_master->next()) {
            // changed is the first group level whose key differs from the previous row; row 0
            // counts as a change at level 0. With groups unit then download, a new download in the
            // same unit gives 1 and prints only the download header. A new unit gives 0 and prints
            // both. Repeating headers also print on a page's first row.
            int changed = groups;
            QStringList keys = previous;
            for (int g = 0; g < groups; ++g) {
                keys[g] = keyOf(g);
                if (changed == groups && ((row == 0) || keys[g] != previous[g]))
                    changed = g;
            }
            for (int g = 0; g < groups; ++g) {
                const int index = b.groups[g];
                const bool print = g >= changed || (firstOnPage && b.bands[index].repeat);
                if (print && bandShown(index)) {
                    paintBand(index, y);
                    y += b.bands[index].height;
                }
            }
            if (bandShown(b.data)) {
                paintBand(b.data, y);
                y += b.bands[b.data].height;
            }
            previous = keys;
            firstOnPage = false;
            ++row;
        }
        if (page == m_summaryPage)
            paintBand(b.summary, y);
    }
    if (bandShown(b.pageFooter)) {
        const double h = b.bands[b.pageFooter].height;
        // The footer's position does not depend on how far the bands above reached.
        paintBand(b.pageFooter, t.pageHeight - t.marginBottom - h);
    }
}
