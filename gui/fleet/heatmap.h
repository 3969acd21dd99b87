#pragma once
// Alarms per unit and month as a grid: one row per unit, one column per month, each cell
// shaded by its count and carrying the count itself, so it reads without telling colours
// apart (grouped bars of ten units cannot be told apart). Painted by one function for the
// screen, PNG and PDF alike.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

struct HeatMapData {
    QString title;
    QStringList rows;              // unit labels, top to bottom
    QStringList columns;           // months "YYYY-MM", left to right
    QList<QList<qint64>> counts;   // [row][column]
    QString rowTitle = QStringLiteral("unit");
    QString columnTitle = QStringLiteral("month");
    QString valueTitle = QStringLiteral("events");
    qint64 maximum() const;
};

// Paints the map into area with font as the base font.
void PaintHeatMap(QPainter &p, const QRectF &area, const HeatMapData &d, const QFont &font);

class THeatMapView : public QWidget {
    Q_OBJECT
public:
    explicit THeatMapView(QWidget *parent = nullptr);
    void setData(const HeatMapData &d);
    const HeatMapData &data() const { return m_data; }
    QSize sizeHint() const override { return QSize(720, 360); }
    QSize minimumSizeHint() const override { return QSize(360, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HeatMapData m_data;
};
