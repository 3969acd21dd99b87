#pragma once
// Report templates: a banded layout in a plain-text format a person can read and edit.
//
//   # a comment
//   report
//     page = A4 portrait
//     margins = 5 5 5 5            (millimetres: left top right bottom)
//     font = DejaVu Sans, 8        (family and points for objects that name no font)
//   band title | pageheader | groupheader | data | pagefooter
//        | cover | listheader | list | columnheader | summary     (see "Front matter" below)
//     height = 34                  (millimetres; a band is never split over two pages)
//     dataset = EventQueryDataSet  (data: one band per row of this data set)
//     condition = [EventQueryDataSet."CraneID"]   (groupheader: printed where this changes)
//     repeat = yes                 (groupheader: printed again at the top of each page)
//     visible = [PrintDownloadDate] = 1
//   text | line | rect | image     (objects of the band above them)
//     at = X Y W H                 (millimetres from the band's top-left corner)
//     text = Date: [EventQueryDataSet."DateTime"]
//     format = date dd mmm yyyy hh:mm:ss:am/pm
//     font = 10 bold underline     (text: [family,] points [bold] [italic] [underline])
//     align = left | center | right [top | middle | bottom]
//     visible = [EventQueryDataSet."Tele1Length"] >= 0
//     width = 2                    (line, rect border: points)
//     fill = #f0f0f0 #b0b0b0       (rect: one colour, or two for a top-to-bottom gradient)
//     color = #000000
//     wrap = yes                   (text: broken into lines within its box, line ends kept)
//     file = [CompanyLogo]         (image: a PNG (or any picture Qt reads) scaled into its box,
//                                   aspect kept; nothing is drawn when the file cannot be read)
//
// Front matter. Bands of kind cover, listheader and list are printed once, in the order they
// stand in the file, before the data: a cover band as it is, a list band once per row of its
// "dataset =", a listheader band (with the same "dataset =") above its list's first row and
// again at the top of a page the list continues on; a list without rows prints neither. After
// front matter the data starts on a new page. A columnheader band is printed under the page header of
// every page that holds data rows (the column titles of a table); a summary band once after
// the last data row (on a page of its own when it does not fit).
//
// The report section may also say
//     csv = printed                (CSV export writes the data band as printed: one column
//                                   per x position of its text objects, the first one shown
//                                   there, titled by the column header's text at the same x;
//                                   the list data sets go into a second file, NAME-cover.csv.
//                                   csv = fields, the default: the data set's fields as stored)
// Text objects hold literal text with expressions in square brackets: a field
// [DataSet."Field"], a variable [FromDate], or [Page], [TotalPages], [Date], [Time].
// Everything after "=" up to the end of the line is the value, quotes included.
#include "core/app/errors.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A template that cannot be used: the file, the line (0 when none) and what is wrong.
class ETemplateError : public Exception {
public:
    ETemplateError(const QString &file, int line, const QString &what);
    const char *className() const override { return "ETemplateError"; }
    QString file;
    int line;
};

// One [..] of a text or a condition, as written.
struct ReportRef {
    enum Kind { Field, Variable, Page, TotalPages, Date, Time };
    Kind kind = Variable;
    QString dataSet; // Field
    QString name;    // Field or Variable
};

// Literal text and references, in order.
struct ReportText {
    struct Piece {
        QString literal;           // used when !isRef
        bool isRef = false;
        ReportRef ref;
    };
    QList<Piece> pieces;
    bool isEmpty() const { return pieces.isEmpty(); }
};

// "LEFT op RIGHT" with op one of = <> < <= > >=; an operand is a reference, a number or
// 'text'. Without an operator the condition is a constant yes/no.
struct ReportCondition {
    enum Op { Always, Never, Eq, Ne, Lt, Le, Gt, Ge };
    Op op = Always;
    struct Operand {
        bool isRef = false;
        ReportRef ref;
        QVariant value;
    };
    Operand left, right;
};

// How values of a text object are written (see FormatEventValue / FormatDateTimePattern).
struct ReportFormat {
    enum Kind { Auto, Plain, Named, DatePattern, Decimals };
    Kind kind = Auto;
    int eventKind = 0;   // EventColumnKind for Named
    QString pattern;     // DatePattern
    int decimals = 0;    // Decimals
};

struct ReportFont {
    QString family;  // empty: the report's
    double points = 0; // 0: the report's
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ReportObject {
    enum Kind { Text, Line, Rect, Image };
    Kind kind = Text;
    int line = 0; // where it starts in the template file
    double x = 0, y = 0, w = 0, h = 0; // millimetres
    ReportText text; // Text; Image: the file
    bool wrap = false;
    ReportFormat format;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    ReportCondition visible;
    double width = 0.5; // points
    QColor color = Qt::black;
    QColor fillTop, fillBottom; // invalid: no fill
};

struct ReportBand {
    enum Kind { Title, PageHeader, GroupHeader, Data, PageFooter, Cover, ListHeader, List, ColumnHeader, Summary };
    Kind kind = Data;
    int line = 0;
    double height = 0; // millimetres
    QString dataSet;   // Data, List, ListHeader
    ReportText condition; // GroupHeader: the key
    bool repeat = false;  // GroupHeader
    ReportCondition visible;
    QList<ReportObject> objects;
};

struct ReportTemplate {
    QString file; // where it was read from; "built-in layout" otherwise
    double pageWidth = 210, pageHeight = 297; // millimetres
    double marginLeft = 5, marginTop = 5, marginRight = 5, marginBottom = 5;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontPoints = 8;
    bool csvPrinted = false; // "csv = printed"
    QList<ReportBand> bands;

    // The band of a kind (the first one), null when the template has none.
    const ReportBand *band(ReportBand::Kind kind) const;
    QList<const ReportBand *> bandsOf(ReportBand::Kind kind) const;
};

// What a template may hold: far more than any report needs, little enough that no template
// keeps the program busy for more than a few seconds or takes much memory.
inline constexpr qsizetype kMaxTemplateBytes = 1024 * 1024;
inline constexpr qsizetype kMaxTemplateLineLength = 2000;
inline constexpr int kMaxTemplateObjects = 1000;
inline constexpr int kMaxTemplateBands = 50;
// The margins leave at least this much of the page (millimetres, each way).
inline constexpr double kMinPrintableMm = 20;

// Reads a template from text; errors name `file` and the line. Every number is finite and
// every object lies within the page.
ReportTemplate ParseReportTemplate(const QString &text, const QString &file);
// Reads a template file (UTF-8, a regular file). Raises ETemplateError (also for a file that
// cannot be read, is no regular file, or is not UTF-8, naming the line).
ReportTemplate LoadReportTemplate(const QString &path);

// The layout the report object has before any template is loaded: the one-unit crane event
// report. The texts of the two shipped template files, compiled in.
const QString &BuiltInTemplateText();
const QString &BuiltInAllEquipmentTemplateText();
ReportTemplate BuiltInReportTemplate();

// Parses "[DataSet."Field"]"-style text; exposed for tests and the condition parser.
ReportText ParseReportText(const QString &text, const QString &file, int line);
ReportCondition ParseReportCondition(const QString &text, const QString &file, int line);
