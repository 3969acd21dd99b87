/*
 * Draws the program's logo as a QPixmap at the requested size.
 */
#include "gui/app/logo.h"

#include <QPainter>
#include <QPainterPath>

// The shapes are laid out on a 64 by 64 grid and scaled to the requested size. At 72 by 72 each
// unit becomes 1.125 pixels, and non-square sizes stretch the drawing.
QPixmap JibTraceLogo(const QSize &size)
{
    QPixmap pm(size);
    // The area outside the rounded badge stays see-through, because the pixmap starts out
    // transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The scaling also applies to pen widths, so the lines thicken in step with the size.
    p.scale(size.width() / 64.0, size.height() / 64.0);
    // Rounded badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);
    // Mast, jib and hook line of a tower crane.
    QPen steel(QColor(0xf2, 0xb7, 0x05), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(steel);
    p.drawLine(QPointF(18, 56), QPointF(18, 14));
    p.drawLine(QPointF(8, 18), QPointF(56, 18));
    p.drawLine(QPointF(18, 8), QPointF(52, 18));
    p.drawLine(QPointF(18, 8), QPointF(8, 18));
    QPen cable(Qt::white, 1.6);
    p.setPen(cable);
    p.drawLine(QPointF(46, 18), QPointF(46, 38));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(42, 38, 8, 6));
    // A trace line along the foot: the logged events.
    QPainterPath trace;
    trace.moveTo(24, 52);
    trace.lineTo(30, 52);
    trace.lineTo(34, 44);
    trace.lineTo(38, 56);
    trace.lineTo(42, 48);
    trace.lineTo(56, 48);
    // The brush left white by the hook block is cleared, so the open trace path is stroked and not
    // filled.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x7f, 0xe0, 0x7f), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);
    // The painter is still active on pm at this point; it ends when the function returns.
    return pm;
}
