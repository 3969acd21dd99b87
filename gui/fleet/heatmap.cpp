/*
 * Draws a grid of counts, rows by columns, with each cell shaded by its count relative to the
 * largest one. Row labels and an upright row title go on the left; column labels, a column title
 * and a colour scale go below. PaintHeatMap does all the layout and painting on whatever device
 * the QPainter targets. THeatMapView only keeps a copy of the data and repaints it over its whole
 * rect. HeatMapData::maximum gives the top of the shading range, which the cells and the scale
 * share.
 */
#include "gui/fleet/heatmap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

// Largest count over all rows; 0 when there are no counts or none is above zero, which shade then
// paints as the empty grey.
qint64 HeatMapData::maximum() const
{
    qint64 top = 0;
    for (const QList<qint64> &r : counts)
        for (qint64 c : r)
            top = std::max(top, c);
    return top;
}

namespace {

// One hue from white to dark blue: lightness alone carries the count, which also survives
// printing in grey and every kind of colour blindness.
QColor shade(qint64 count, qint64 top)
{
    if (count <= 0 || top <= 0)
        return QColor(0xf7, 0xf7, 0xf7);
    // t runs from 0.15 to 1, so even a count of 1 is tinted visibly. For count 5 with top 10, t is
    // 0.575 and red is int(222 - 214 * 0.575) = 98.
    const double t = 0.15 + 0.85 * double(count) / double(top);
    auto mix = [t](int light, int dark) { return int(light + (dark - light) * t); };
    return QColor(mix(0xde, 0x08), mix(0xeb, 0x30), mix(0xf7, 0x6b));
}

bool dark(const QColor &c)
{
    // Cells darker than this get white text, lighter ones black.
    return c.lightnessF() < 0.55;
}

} // namespace

void PaintHeatMap(QPainter &p, const QRectF &area, const HeatMapData &d, const QFont &font)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, Qt::white);
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(font.pointSizeF() * 1.15);
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.9);
    // Metrics are measured against the painter's device, so sizes follow the resolution of the
    // screen or printer being painted.
    const QFontMetricsF fm(font, p.device()), sm(small, p.device()), tm(titleFont, p.device());
    const qreal gap = fm.height() * 0.4;

    qreal top = area.top() + gap;
    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), top, area.width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter, d.title);
    top += tm.height() + gap;
    // With no rows or no columns, only the title is drawn.
    if (d.rows.isEmpty() || d.columns.isEmpty()) {
        p.restore();
        return;
    }

    // Left: the row title turned upright, then the unit labels; bottom: month labels, the
    // column title, then the scale.
    qreal labelWidth = 0;
    for (const QString &r : d.rows)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(r));
    // The label column is capped at 30% of the width; longer labels are elided when drawn.
    labelWidth = std::min(labelWidth + gap, area.width() * 0.3);
    const qreal rowTitleWidth = fm.height() + gap;
    const qreal left = area.left() + rowTitleWidth + labelWidth;
    const qreal right = area.right() - gap;
    const qreal cellW = (right - left) / qreal(d.columns.size());
    qreal monthWidth = 0;
    for (const QString &c : d.columns)
        monthWidth = std::max(monthWidth, sm.horizontalAdvance(c));
    // When the widest month label plus a gap is wider than a cell, every month label is turned
    // upright and the label band grows to that width.
    const bool upright = monthWidth + gap > cellW; // too many months side by side: turn them
    const qreal monthHeight = upright ? monthWidth + gap : sm.height() + gap;
    const qreal scaleHeight = fm.height() * 2.2;
    // Room below the grid is kept for month labels, the column title and the scale; rows share
    // what is left.
    const qreal bottom = area.bottom() - gap - scaleHeight - fm.height() - monthHeight;
    // At least 1, so rows never collapse or get a negative height in a short area.
    const qreal cellH = std::max<qreal>(1, (bottom - top) / qreal(d.rows.size()));
    const qint64 highest = d.maximum();

    // The cells with their counts.
    QFont cellFont = small;
    // The cell font shrinks in proportion when the small font is taller than 70% of the cell
    // height or 45% of its width, but never below 4 points.
    const qreal fit = std::min(cellH * 0.7, cellW * 0.45);
    if (sm.height() > fit && fit > 0)
        cellFont.setPointSizeF(std::max(4.0, small.pointSizeF() * fit / sm.height()));
    p.setFont(cellFont);
    for (int r = 0; r < d.rows.size(); ++r) {
        for (int c = 0; c < d.columns.size(); ++c) {
            // Entries missing from counts, such as short or ragged rows, are drawn as 0.
            const qint64 n = r < d.counts.size() && c < d.counts[r].size() ? d.counts[r][c] : 0;
            const QRectF cell(left + c * cellW, top + r * cellH, cellW, cellH);
            const QColor fill = shade(n, highest);
            p.fillRect(cell, fill);
            p.setPen(QColor(0xff, 0xff, 0xff));
            p.drawRect(cell);
            p.setPen(n == 0 ? QColor(0x9e, 0x9e, 0x9e) : dark(fill) ? Qt::white : Qt::black);
            p.drawText(cell, Qt::AlignCenter, QString::number(n));
        }
    }
    // Unit labels, elided to their room.
    p.setFont(font);
    p.setPen(Qt::black);
    for (int r = 0; r < d.rows.size(); ++r) {
        const QRectF label(left - labelWidth, top + r * cellH, labelWidth - gap / 2, cellH);
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(d.rows[r], Qt::ElideRight, label.width()));
    }
    // Row title, read bottom to top.
    p.save();
    // The origin is moved to the middle of the grid's height before rotating, so the title is
    // centred along the rows.
    p.translate(area.left() + fm.height() * 0.5 + gap / 2, (top + bottom) / 2);
    p.rotate(-90);
    p.drawText(QRectF(-(bottom - top) / 2, -fm.height() / 2, bottom - top, fm.height()), Qt::AlignCenter, d.rowTitle);
    p.restore();
    // Month labels.
    p.setFont(small);
    for (int c = 0; c < d.columns.size(); ++c) {
        const qreal x = left + c * cellW;
        if (upright) {
            p.save();
            p.translate(x + cellW / 2 + sm.height() / 2 - sm.descent(), bottom + gap / 2);
            p.rotate(-90);
            p.drawText(QRectF(-monthWidth, -sm.height(), monthWidth, sm.height()), Qt::AlignRight | Qt::AlignVCenter, d.columns[c]);
            p.restore();
        } else {
            p.drawText(QRectF(x, bottom + gap / 2, cellW, sm.height()), Qt::AlignCenter, d.columns[c]);
        }
    }
    qreal y = bottom + monthHeight;
    p.setFont(font);
    p.drawText(QRectF(left, y, right - left, fm.height()), Qt::AlignCenter, d.columnTitle);
    y += fm.height() + gap / 2;
    // The scale: a few steps from none to the highest count, with their numbers.
    const int steps = 6;
    // Each step has room for five digits, but is at most a ninth of the grid width, so the caption
    // and the six steps fit.
    const qreal stepW = std::min<qreal>(fm.horizontalAdvance(QStringLiteral("00000")) + gap, (right - left) / (steps + 3));
    const QString caption = d.valueTitle + QStringLiteral(":");
    const qreal captionW = fm.horizontalAdvance(caption) + gap;
    // Centres the caption and the steps together under the grid.
    qreal x = left + (right - left - captionW - steps * stepW) / 2;
    p.drawText(QRectF(x, y, captionW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    x += captionW;
    for (int i = 0; i < steps; ++i) {
        // Steps are evenly spaced from 0 to the highest count and rounded; a highest count of 10
        // gives 0, 2, 4, 6, 8, 10.
        const qint64 n = highest <= 0 ? 0 : qint64(std::llround(double(highest) * i / (steps - 1)));
        const QRectF cell(x + i * stepW, y, stepW, fm.height() * 1.2);
        const QColor fill = shade(n, highest);
        p.fillRect(cell, fill);
        p.setPen(QColor(0xbd, 0xbd, 0xbd));
        p.drawRect(cell);
        p.setPen(n == 0 ? QColor(0x75, 0x75, 0x75) : dark(fill) ? Qt::white : Qt::black);
        p.drawText(cell, Qt::AlignCenter, QString::number(n));
    }
    p.restore();
}

THeatMapView::THeatMapView(QWidget *parent) : QWidget(parent)
{
    // PaintHeatMap fills the whole area white itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THeatMapView::setData(const HeatMapData &d)
{
    m_data = d;
    update();
}

void THeatMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintHeatMap(p, QRectF(rect()), m_data, font());
}
