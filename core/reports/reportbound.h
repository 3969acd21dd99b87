#pragma once
// Inside the report object: the layout with every reference resolved to a data set and field,
// fonts made and the advances of plain ASCII measured once per font. Shared by the files that
// bind (reportbind.cpp), paginate (report.cpp), paint (reportpaint.cpp) and export as printed
// (reportcsv.cpp); nothing outside core/reports includes it.
#include "core/reports/report.h"

#include <QHash>
#include <QImage>
#include <array>

struct TReport::Bound {
    struct Ref {
        ReportRef::Kind kind = ReportRef::Variable;
        ReportDataSet *dataSet = nullptr;
        int field = -1;
        int windField = -1;  // the same data set's WindUnits, for wind speeds
        int autoKind = -1;   // the event column kind of the field, -1 when none
        QString variable;
    };
    struct Piece {
        QString literal;
        bool isRef = false;
        Ref ref;
    };
    struct Operand {
        bool isRef = false;
        Ref ref;
        QVariant value;
    };
    struct Condition {
        ReportCondition::Op op = ReportCondition::Always;
        Operand left, right;
    };
    struct FontInfo {
        QFont font;
        double ascent = 0, descent = 0;
        std::array<double, 128> advance{}; // in points at 72 dpi
        bool measured = false;
    };
    struct Object {
        ReportObject::Kind kind;
        double x, y, w, h;
        QList<Piece> text; // Image: the file
        ReportFormat format;
        int font = -1;
        Qt::Alignment align;
        Condition visible;
        double width;
        QColor color, fillTop, fillBottom;
        bool wrap = false;
    };
    struct Band {
        ReportBand::Kind kind;
        double height;
        Condition visible;
        QList<Piece> condition;
        bool repeat = false;
        ReportDataSet *dataSet = nullptr; // List, ListHeader
        QList<Object> objects;
    };
    QList<Band> bands;
    int title = -1, pageHeader = -1, data = -1, pageFooter = -1, columnHeader = -1, summary = -1;
    QList<int> groups; // group header bands, outermost first
    QList<int> front;  // cover, list header and list bands, in the template's order
    QList<FontInfo> fonts;
    int measuredDpi = 0;
    QHash<QString, QImage> images; // by file, read once; a null image for one that cannot be read
};

namespace reportdetail {

QVariant refValue(const TReport::Bound::Ref &r, const QHash<QString, QVariant> &variables, int page, int pages,
                  const QDateTime &when);
QString formatted(const TReport::Bound::Ref &r, const QVariant &v, const ReportFormat &format);
bool holds(const TReport::Bound::Condition &c, const QHash<QString, QVariant> &variables, int page, int pages,
           const QDateTime &when);
// The text of a text object (or the file of an image) on a page.
QString objectText(const TReport::Bound::Object &o, const QHash<QString, QVariant> &variables, int page, int pages,
                   const QDateTime &when);

} // namespace reportdetail
