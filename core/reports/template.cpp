#include "core/reports/template.h"

#include "core/views/eventformat.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ETemplateError::ETemplateError(const QString &f, int l, const QString &what)
    : Exception(l > 0 ? QStringLiteral("Report template \"%1\", line %2: %3").arg(f).arg(l).arg(what)
                      : QStringLiteral("Report template \"%1\": %2").arg(f, what)),
      file(f), line(l)
{
}

// Returns the first band of that kind in file order, or nullptr. The pointer stays valid only
// while bands is not changed.
const ReportBand *ReportTemplate::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Collects every band of the kind in file order; the result is empty when there is none.
QList<const ReportBand *> ReportTemplate::bandsOf(ReportBand::Kind kind) const
{
    QList<const ReportBand *> out;
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            out << &b;
    return out;
}

namespace {

// Accepts DataSet."Field" as a field reference, with spaces allowed around the dot and no quote
// inside the field name. Otherwise it accepts a bare identifier. For example, Events . "Load"
// gives Field, dataSet Events, name Load. Of the bare names, Page, TotalPages, Date and Time
// (case-sensitive) are built-ins and any other name is a Variable.
ReportRef parseRef(const QString &inner, const QString &file, int line)
{
    const QString s = inner.trimmed();
    ReportRef r;
    static const QRegularExpression field(QStringLiteral("^([A-Za-z_]\\w*)\\s*\\.\\s*\"([^\"]+)\"$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_]\\w*$"));
    if (const auto m = field.match(s); m.hasMatch()) {
        r.kind = ReportRef::Field;
        r.dataSet = m.captured(1);
        r.name = m.captured(2);
        return r;
    }
    if (!name.match(s).hasMatch())
        throw ETemplateError(file, line, QStringLiteral("\"[%1]\" is neither DataSet.\"Field\" nor a variable name").arg(inner));
    static const QHash<QString, ReportRef::Kind> builtIn{{QStringLiteral("Page"), ReportRef::Page},
                                                         {QStringLiteral("TotalPages"), ReportRef::TotalPages},
                                                         {QStringLiteral("Date"), ReportRef::Date},
                                                         {QStringLiteral("Time"), ReportRef::Time}};
    // Names that are not built-ins fall back to Variable, so a misspelt built-in such as "page"
    // silently becomes a variable.
    r.kind = builtIn.value(s, ReportRef::Variable);
    r.name = s;
    return r;
}

// Splits on runs of whitespace and drops empty parts, so an empty or blank value gives an empty
// list.
QStringList words(const QString &value)
{
    return value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

double number(const QString &text, const QString &file, int line, const QString &what)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "nan" and "inf" read as numbers, but nothing can be placed with them.
    if (!ok || !std::isfinite(v))
        throw ETemplateError(file, line, QStringLiteral("%1 needs a number, not \"%2\"").arg(what, text));
    return v;
}

// The word count must match exactly. For margins, "10 15 10 15" gives four values, while "10 15"
// throws before any word is converted.
QList<double> numbers(const QString &value, int count, const QString &file, int line, const QString &what)
{
    const QStringList w = words(value);
    if (w.size() != count)
        throw ETemplateError(file, line, QStringLiteral("%1 needs %2 numbers, not \"%3\"").arg(what).arg(count).arg(value));
    QList<double> out;
    for (const QString &s : w)
        out << number(s, file, line, what);
    return out;
}

// Case and surrounding spaces are ignored, so " YES " is true. The message quotes the value as
// written.
bool yesNo(const QString &value, const QString &file, int line, const QString &what)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0"))
        return false;
    throw ETemplateError(file, line, QStringLiteral("%1 is yes or no, not \"%2\"").arg(what, value));
}

QColor colour(const QString &text, const QString &file, int line)
{
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        throw ETemplateError(file, line, QStringLiteral("\"%1\" is not a colour (#rrggbb or a colour name)").arg(text));
    return c;
}

// Text before the first comma is the family; the words after it are bold, italic, underline or a
// size. "Arial, bold 10" gives family Arial, bold, 10 points. Without a comma the family stays
// empty. When several numbers appear, the last one wins. The range check runs after the words, so
// "-3" is read and then refused.
ReportFont parseFont(const QString &value, const QString &file, int line)
{
    ReportFont f;
    QString rest = value;
    if (const qsizetype comma = value.indexOf(QLatin1Char(',')); comma >= 0) {
        f.family = value.left(comma).trimmed();
        rest = value.mid(comma + 1);
    }
    for (const QString &w : words(rest)) {
        const QString lw = w.toLower();
        if (lw == QLatin1String("bold"))
            f.bold = true;
        else if (lw == QLatin1String("italic"))
            f.italic = true;
        else if (lw == QLatin1String("underline"))
            f.underline = true;
        else
            f.points = number(w, file, line, QStringLiteral("font size"));
    }
    if (f.points < 0 || f.points > 200)
        throw ETemplateError(file, line, QStringLiteral("font size %1 is out of range").arg(f.points));
    return f;
}

// Starts from left, vertically centred. Each word sets its own axis and a later word overrides an
// earlier one, so "left right top" gives right and top, and an empty value keeps the default.
Qt::Alignment parseAlign(const QString &value, const QString &file, int line)
{
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    for (const QString &w : words(value.toLower())) {
        if (w == QLatin1String("left"))
            h = Qt::AlignLeft;
        else if (w == QLatin1String("center") || w == QLatin1String("centre"))
            h = Qt::AlignHCenter;
        else if (w == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (w == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (w == QLatin1String("middle"))
            v = Qt::AlignVCenter;
        else if (w == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else
            throw ETemplateError(file, line, QStringLiteral("unknown alignment \"%1\"").arg(w));
    }
    return h | v;
}

// The first space-separated word picks the format and the rest is its argument; "text" and the
// named kinds must stand alone. "date dd.MM.yyyy HH:mm" keeps its whole pattern, spaces included.
// "decimals 2.7" truncates to 2, and "decimals" with nothing after it throws from number.
ReportFormat parseFormat(const QString &value, const QString &file, int line)
{
    using K = EventColumnKind;
    static const QHash<QString, K> named{
        {QStringLiteral("integer"), K::Integer},       {QStringLiteral("onoff"), K::OnOff},
        {QStringLiteral("yesno"), K::YesNo},           {QStringLiteral("openclosed"), K::OpenClosed},
        {QStringLiteral("inout"), K::InOut},           {QStringLiteral("tonnes"), K::Tonnes},
        {QStringLiteral("metres"), K::Metres},         {QStringLiteral("degrees"), K::Degrees},
        {QStringLiteral("telelength"), K::TeleLength}, {QStringLiteral("teleperc"), K::TelePerc},
        {QStringLiteral("wind"), K::Wind},
    };
    ReportFormat f;
    const QString v = value.trimmed();
    const QString head = v.section(QLatin1Char(' '), 0, 0).toLower();
    const QString tail = v.section(QLatin1Char(' '), 1).trimmed();
    if (head == QLatin1String("text") && tail.isEmpty()) {
        f.kind = ReportFormat::Plain;
    } else if (named.contains(head) && tail.isEmpty()) {
        f.kind = ReportFormat::Named;
        // The named kind is kept as the integer value of EventColumnKind.
        f.eventKind = int(named.value(head));
    } else if (head == QLatin1String("date") && !tail.isEmpty()) {
        f.kind = ReportFormat::DatePattern;
        f.pattern = tail;
    } else if (head == QLatin1String("decimals")) {
        f.kind = ReportFormat::Decimals;
        f.decimals = int(number(tail, file, line, QStringLiteral("decimals")));
        if (f.decimals < 0 || f.decimals > 9)
            throw ETemplateError(file, line, QStringLiteral("decimals is 0 to 9"));
    } else {
        throw ETemplateError(file, line,
                             QStringLiteral("unknown format \"%1\" (text, integer, onoff, yesno, openclosed, inout, tonnes, "
                                            "metres, degrees, telelength, teleperc, wind, decimals N, date PATTERN)")
                                 .arg(v));
    }
    return f;
}

// An operand is a [reference], a single-quoted string ('' gives an empty string), or a number.
// Double-quoted text falls through to number and is refused.
ReportCondition::Operand parseOperand(const QString &text, const QString &file, int line)
{
    ReportCondition::Operand o;
    const QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) {
        o.isRef = true;
        o.ref = parseRef(s.mid(1, s.size() - 2), file, line);
    } else if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) {
        o.value = s.mid(1, s.size() - 2);
    } else {
        o.value = number(s, file, line, QStringLiteral("a condition"));
    }
    return o;
}

} // namespace

// Splits text into literal and reference pieces. "Page [Page] of [TotalPages]" gives "Page ", ref
// Page, " of ", ref TotalPages. There is no escape for a literal "[". A lone "]" stays literal.
// Empty text gives no pieces, which is what the isEmpty checks in ParseReportTemplate test.
ReportText ParseReportText(const QString &text, const QString &file, int line)
{
    ReportText t;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            t.pieces.append({text.mid(i), false, {}});
            break;
        }
        if (open > i)
            t.pieces.append({text.mid(i, open - i), false, {}});
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            throw ETemplateError(file, line, QStringLiteral("\"[\" without its \"]\""));
        ReportText::Piece p;
        p.isRef = true;
        p.ref = parseRef(text.mid(open + 1, close - open - 1), file, line);
        t.pieces.append(p);
        // The scan resumes after the closing bracket. A "[" inside a reference, as in "[a[b]",
        // ends up in the name that parseRef refuses.
        i = close + 1;
    }
    return t;
}

// "yes"/"true" return the condition as default-constructed and "no"/"false" give Never. Otherwise
// the first operator found splits the text into two operands.
ReportCondition ParseReportCondition(const QString &text, const QString &file, int line)
{
    ReportCondition c;
    const QString s = text.trimmed();
    const QString lower = s.toLower();
    if (lower == QLatin1String("yes") || lower == QLatin1String("true"))
        return c;
    if (lower == QLatin1String("no") || lower == QLatin1String("false")) {
        c.op = ReportCondition::Never;
        return c;
    }
    // The operator is looked for outside brackets and quotes.
    int depth = 0;
    // Either quote character toggles the quoted state, whether or not it matches the one that
    // opened it.
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted)
            continue;
        if (ch == QLatin1Char('['))
            ++depth;
        else if (ch == QLatin1Char(']'))
            --depth;
        // Brackets are counted so that a "<" or "=" inside a quoted field name, as in
        // [Rows."a=b"], is not taken as the operator.
        if (depth != 0 || !QStringLiteral("<>=").contains(ch))
            continue;
        qsizetype len = 1;
        const QString two = s.mid(i, 2);
        // Two-character operators are tried first. In "[Rows.\"Load\"] >= 10" the scan stops at
        // ">" and takes ">=", leaving " 10" as the right operand.
        if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">="))
            len = 2;
        const QString op = s.mid(i, len);
        c.op = op == QLatin1String("=")    ? ReportCondition::Eq
               : op == QLatin1String("<>") ? ReportCondition::Ne
               : op == QLatin1String("<")  ? ReportCondition::Lt
               : op == QLatin1String("<=") ? ReportCondition::Le
               : op == QLatin1String(">")  ? ReportCondition::Gt
                                           : ReportCondition::Ge;
        c.left = parseOperand(s.left(i), file, line);
        // Only the first operator splits the text, so "a = b = c" leaves "b = c" on the right, and
        // parseOperand refuses it as a number.
        c.right = parseOperand(s.mid(i + len), file, line);
        return c;
    }
    throw ETemplateError(file, line,
                         QStringLiteral("\"%1\" is not a condition (yes, no, or LEFT op RIGHT with = <> < <= > >=)").arg(text));
}

ReportTemplate ParseReportTemplate(const QString &text, const QString &file)
{
    ReportTemplate t;
    t.file = file;
    // Tells which section the following key = value lines belong to.
    enum Section { None, Report, Band, Object } section = None;
    // These point into t.bands and the current band's objects. object is cleared whenever a band
    // starts, because appending a band may move the earlier ones.
    ReportObject *object = nullptr;
    ReportBand *band = nullptr;
    bool sawReport = false;

    // Runs only while an object is open. A line may have zero width or height (horizontal or
    // vertical); other kinds need both above 0, and no kind may have a negative size.
    auto finishObject = [&] {
        if (section != Object || !object)
            return;
        if (object->w < 0 || object->h < 0 || (object->kind != ReportObject::Line && (object->w == 0 || object->h == 0)))
            throw ETemplateError(file, object->line, QStringLiteral("the object needs \"at = X Y W H\" with a width and a height"));
        // A little slack for rounding in hand-made layouts.
        const double width = t.pageWidth - t.marginLeft - t.marginRight + 0.01;
        const double height = t.pageHeight - t.marginTop - t.marginBottom + 0.01;
        if (object->x < 0 || object->y < 0 || object->x + object->w > width || object->y + object->h > height)
            throw ETemplateError(file, object->line,
                                 QStringLiteral("the object lies outside the page (\"at = X Y W H\" within %1 x %2 mm)")
                                     .arg(width - 0.01)
                                     .arg(height - 0.01));
        if (object->kind == ReportObject::Text && object->text.isEmpty())
            throw ETemplateError(file, object->line, QStringLiteral("the text object has no \"text =\""));
        if (object->kind == ReportObject::Image && object->text.isEmpty())
            throw ETemplateError(file, object->line, QStringLiteral("the image object has no \"file =\""));
    };
    // Checks the band that is still open. It is called when the next band starts and once at the
    // end, so every band is checked exactly once.
    auto finishBand = [&] {
        if (!band)
            return;
        if (band->height <= 0)
            throw ETemplateError(file, band->line, QStringLiteral("the band needs \"height =\" above 0"));
        if (band->kind == ReportBand::Data && band->dataSet.isEmpty())
            throw ETemplateError(file, band->line, QStringLiteral("a data band needs \"dataset =\""));
        if ((band->kind == ReportBand::List || band->kind == ReportBand::ListHeader) && band->dataSet.isEmpty())
            throw ETemplateError(file, band->line, QStringLiteral("a list or list header band needs \"dataset =\""));
        if (band->kind == ReportBand::GroupHeader && band->condition.isEmpty())
            throw ETemplateError(file, band->line, QStringLiteral("a group header needs \"condition =\""));
    };

    // Room on the page, known once the report section is read (it comes before the bands).
    int marginsLine = 0;
    bool pageChecked = false;
    auto checkPage = [&] {
        if (pageChecked)
            return;
        pageChecked = true;
        if (t.pageWidth - t.marginLeft - t.marginRight < kMinPrintableMm
            || t.pageHeight - t.marginTop - t.marginBottom < kMinPrintableMm)
            throw ETemplateError(file, marginsLine,
                                 QStringLiteral("the margins leave less than %1 mm of the page").arg(kMinPrintableMm));
    };
    // Counts objects across all bands, not per band.
    int objects = 0;

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QString raw = lines[n];
        // Removing a trailing carriage return lets CRLF files parse like LF files.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // The length limit applies to the raw line, leading spaces included.
        if (raw.size() > kMaxTemplateLineLength)
            throw ETemplateError(file, lineNo, QStringLiteral("the line is longer than %1 characters").arg(kMaxTemplateLineLength));
        const QString s = raw.trimmed();
        // Only whole lines starting with "#" are comments. "height = 10 # tall" keeps the "#" in
        // the value, and number refuses it.
        if (s.isEmpty() || s.startsWith(QLatin1Char('#')))
            continue;
        // Only the first "=" splits the line, so "visible = [a] = 1" keeps "[a] = 1" as the value.
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        // A line without "=" starts a section; the others are settings of the current one.
        if (eq < 0) {
            const QStringList w = words(s);
            const QString kw = w.value(0).toLower();
            // Any section line closes the open object first, so each object is validated as soon
            // as something else starts.
            finishObject();
            if (kw == QLatin1String("report")) {
                // The report section is allowed once and before any band, which guarantees that
                // page size and margins are set before objects are bounds-checked.
                if (sawReport || !t.bands.isEmpty())
                    throw ETemplateError(file, lineNo, QStringLiteral("\"report\" comes once, before the bands"));
                sawReport = true;
                section = Report;
                continue;
            }
            if (kw == QLatin1String("band")) {
                finishBand();
                // Checking the page here makes a bad margin fail before any object is measured
                // against it.
                checkPage();
                if (t.bands.size() >= kMaxTemplateBands)
                    throw ETemplateError(file, lineNo, QStringLiteral("a template has at most %1 bands").arg(kMaxTemplateBands));
                static const QHash<QString, ReportBand::Kind> kinds{
                    {QStringLiteral("title"), ReportBand::Title},
                    {QStringLiteral("pageheader"), ReportBand::PageHeader},
                    {QStringLiteral("groupheader"), ReportBand::GroupHeader},
                    {QStringLiteral("data"), ReportBand::Data},
                    {QStringLiteral("pagefooter"), ReportBand::PageFooter},
                    {QStringLiteral("cover"), ReportBand::Cover},
                    {QStringLiteral("listheader"), ReportBand::ListHeader},
                    {QStringLiteral("list"), ReportBand::List},
                    {QStringLiteral("columnheader"), ReportBand::ColumnHeader},
                    {QStringLiteral("summary"), ReportBand::Summary}};
                const QString kind = w.value(1).toLower();
                // The syntax is "band KIND" with an optional third word that becomes the data set;
                // "dataset =" can set or replace it later.
                if (!kinds.contains(kind) || w.size() > 3)
                    throw ETemplateError(file, lineNo,
                                         QStringLiteral("\"band\" is followed by title, pageheader, groupheader, data, pagefooter, "
                                                        "cover, listheader, list, columnheader or summary"));
                ReportBand b;
                b.kind = kinds.value(kind);
                b.line = lineNo;
                if (w.size() == 3)
                    b.dataSet = w[2];
                t.bands.append(b);
                band = &t.bands.last();
                section = Band;
                object = nullptr;
                continue;
            }
            if (kw == QLatin1String("text") || kw == QLatin1String("line") || kw == QLatin1String("rect")
                || kw == QLatin1String("image")) {
                // Objects belong to the last band started; an object before any band is refused.
                if (!band)
                    throw ETemplateError(file, lineNo, QStringLiteral("\"%1\" comes after the band it belongs to").arg(kw));
                if (w.size() != 1)
                    throw ETemplateError(file, lineNo, QStringLiteral("\"%1\" stands alone; its settings follow as key = value").arg(kw));
                if (++objects > kMaxTemplateObjects)
                    throw ETemplateError(file, lineNo, QStringLiteral("a template has at most %1 objects").arg(kMaxTemplateObjects));
                ReportObject o;
                o.kind = kw == QLatin1String("text")   ? ReportObject::Text
                         : kw == QLatin1String("line")  ? ReportObject::Line
                         : kw == QLatin1String("image") ? ReportObject::Image
                                                        : ReportObject::Rect;
                o.line = lineNo;
                if (o.kind == ReportObject::Rect)
                    o.color = QColor(); // no border unless asked
                band->objects.append(o);
                object = &band->objects.last();
                section = Object;
                continue;
            }
            throw ETemplateError(file, lineNo, QStringLiteral("\"%1\" is not report, band, text, line, rect, image or key = value").arg(s));
        }

        const QString key = s.left(eq).trimmed().toLower();
        const QString value = s.mid(eq + 1).trimmed();
        // Builds the error, which is thrown only where a key does not fit the current section.
        auto unknown = [&] { return ETemplateError(file, lineNo, QStringLiteral("unknown setting \"%1\" here").arg(key)); };
        switch (section) {
        case None:
            throw ETemplateError(file, lineNo, QStringLiteral("\"%1 =\" comes before any report, band or object").arg(key));
        case Report:
            // The size and orientation words are lowercased, so "A4 Landscape" swaps to 297 × 210
            // mm. Words after the second are ignored.
            if (key == QLatin1String("page")) {
                const QStringList w = words(value.toLower());
                QString size = w.value(0);
                double pw = 0, ph = 0;
                if (size == QLatin1String("a4"))
                    pw = 210, ph = 297;
                else if (size == QLatin1String("a5"))
                    pw = 148, ph = 210;
                else if (size == QLatin1String("a3"))
                    pw = 297, ph = 420;
                else if (size == QLatin1String("letter"))
                    pw = 215.9, ph = 279.4;
                else
                    throw ETemplateError(file, lineNo, QStringLiteral("page is A3, A4, A5 or Letter"));
                const QString orient = w.value(1, QStringLiteral("portrait"));
                if (orient == QLatin1String("landscape"))
                    std::swap(pw, ph);
                else if (orient != QLatin1String("portrait"))
                    throw ETemplateError(file, lineNo, QStringLiteral("orientation is portrait or landscape"));
                t.pageWidth = pw;
                t.pageHeight = ph;
            } else if (key == QLatin1String("margins")) {
                // The four margins are left, top, right and bottom in mm. Each must be 0 to 100.
                const QList<double> m = numbers(value, 4, file, lineNo, QStringLiteral("margins"));
                marginsLine = lineNo;
                t.marginLeft = m[0], t.marginTop = m[1], t.marginRight = m[2], t.marginBottom = m[3];
                for (double v : m)
                    if (v < 0 || v > 100)
                        throw ETemplateError(file, lineNo, QStringLiteral("margins are 0 to 100 mm"));
            } else if (key == QLatin1String("font")) {
                // Only the family and a size above 0 are taken for the report's font; bold, italic
                // and underline words are read but not kept here.
                const ReportFont f = parseFont(value, file, lineNo);
                if (!f.family.isEmpty())
                    t.fontFamily = f.family;
                if (f.points > 0)
                    t.fontPoints = f.points;
            } else if (key == QLatin1String("csv")) {
                if (value.compare(QLatin1String("printed"), Qt::CaseInsensitive) == 0)
                    t.csvPrinted = true;
                else if (value.compare(QLatin1String("fields"), Qt::CaseInsensitive) == 0)
                    t.csvPrinted = false;
                else
                    throw ETemplateError(file, lineNo, QStringLiteral("csv is printed or fields"));
            } else {
                throw unknown();
            }
            break;
        case Band:
            if (key == QLatin1String("height")) {
                // Any finite number is stored here; finishBand then requires it to be above 0.
                band->height = number(value, file, lineNo, QStringLiteral("height"));
            } else if (key == QLatin1String("dataset")) {
                band->dataSet = value;
            } else if (key == QLatin1String("condition")) {
                // A group header's condition is stored as a text with references, not as a
                // comparison.
                band->condition = ParseReportText(value, file, lineNo);
            } else if (key == QLatin1String("repeat")) {
                band->repeat = yesNo(value, file, lineNo, key);
            } else if (key == QLatin1String("visible")) {
                // visible takes the comparison grammar of ParseReportCondition, unlike condition
                // above.
                band->visible = ParseReportCondition(value, file, lineNo);
            } else {
                throw unknown();
            }
            break;
        case Object:
            // X Y W H in mm; finishObject checks them against the printable area.
            if (key == QLatin1String("at")) {
                const QList<double> a = numbers(value, 4, file, lineNo, QStringLiteral("at"));
                object->x = a[0], object->y = a[1], object->w = a[2], object->h = a[3];
            } else if (key == QLatin1String("text") && object->kind == ReportObject::Text) {
                object->text = ParseReportText(value, file, lineNo);
            } else if (key == QLatin1String("file") && object->kind == ReportObject::Image) {
                // The image's file name is parsed as text, so it may contain [references].
                object->text = ParseReportText(value, file, lineNo);
            } else if (key == QLatin1String("wrap") && object->kind == ReportObject::Text) {
                object->wrap = yesNo(value, file, lineNo, key);
            } else if (key == QLatin1String("format") && object->kind == ReportObject::Text) {
                object->format = parseFormat(value, file, lineNo);
            } else if (key == QLatin1String("font") && object->kind == ReportObject::Text) {
                object->font = parseFont(value, file, lineNo);
            } else if (key == QLatin1String("align") && object->kind == ReportObject::Text) {
                object->align = parseAlign(value, file, lineNo);
            } else if (key == QLatin1String("visible")) {
                object->visible = ParseReportCondition(value, file, lineNo);
            } else if (key == QLatin1String("width") && object->kind != ReportObject::Text) {
                // For lines and rectangles, width is the stroke thickness in points, from 0 to 20.
                object->width = number(value, file, lineNo, key);
                if (object->width < 0 || object->width > 20)
                    throw ETemplateError(file, lineNo, QStringLiteral("width is 0 to 20 points"));
                if (object->kind == ReportObject::Rect && !object->color.isValid())
                    object->color = Qt::black;
            } else if (key == QLatin1String("color") || key == QLatin1String("colour")) {
                object->color = colour(value, file, lineNo);
            } else if (key == QLatin1String("fill") && object->kind == ReportObject::Rect) {
                // One colour fills evenly. Two give the top and bottom colours, and a single
                // colour is used for both.
                const QStringList c = words(value);
                if (c.isEmpty() || c.size() > 2)
                    throw ETemplateError(file, lineNo, QStringLiteral("fill is one colour or two (top and bottom)"));
                object->fillTop = colour(c[0], file, lineNo);
                object->fillBottom = colour(c.value(1, c[0]), file, lineNo);
            } else {
                throw unknown();
            }
            break;
        }
    }
    // The last object and band are closed, and the page is checked, for templates that end without
    // a further section line.
    finishObject();
    finishBand();
    checkPage();
    // Exactly one data band is required; the second one found is the line reported.
    if (t.bandsOf(ReportBand::Data).isEmpty())
        throw ETemplateError(file, 0, QStringLiteral("the template has no data band"));
    if (t.bandsOf(ReportBand::Data).size() > 1)
        throw ETemplateError(file, t.bandsOf(ReportBand::Data)[1]->line, QStringLiteral("a template has one data band"));
    // These five kinds may appear once each; group headers, covers and lists may repeat.
    for (ReportBand::Kind k : {ReportBand::Title, ReportBand::PageHeader, ReportBand::PageFooter, ReportBand::ColumnHeader,
                               ReportBand::Summary})
        if (t.bandsOf(k).size() > 1)
            throw ETemplateError(file, t.bandsOf(k)[1]->line, QStringLiteral("a template has one band of each kind but group headers, covers and lists"));
    // Each band except the page header and footer must fit on a page next to them. Data and group
    // header bands must also fit next to the column header. A4 portrait with 10 mm margins has 277
    // mm; with a 20 mm header, 15 mm footer and 8 mm column header, a data band may be up to 234
    // mm.
    const double usable = t.pageHeight - t.marginTop - t.marginBottom;
    for (const ReportBand &b : t.bands) {
        double others = (t.band(ReportBand::PageHeader) ? t.band(ReportBand::PageHeader)->height : 0)
                        + (t.band(ReportBand::PageFooter) ? t.band(ReportBand::PageFooter)->height : 0);
        // Data rows and group headers share their pages with the column titles.
        if ((b.kind == ReportBand::Data || b.kind == ReportBand::GroupHeader) && t.band(ReportBand::ColumnHeader))
            others += t.band(ReportBand::ColumnHeader)->height;
        if (b.kind != ReportBand::PageHeader && b.kind != ReportBand::PageFooter && b.height + others > usable)
            throw ETemplateError(file, b.line, QStringLiteral("the band is taller than the room a page has for it"));
    }
    return t;
}

namespace {

// What a path is when it is not a regular file, in words for the message.
QString notRegularFile(mode_t mode)
{
    // Maps the file type bits to a phrase for the error message; any other type that is not
    // regular gets the general phrase.
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a template file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe (FIFO), not a template file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a template file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a template file");
    return QStringLiteral("is not a regular file");
}

} // namespace

ReportTemplate LoadReportTemplate(const QString &path)
{
    // Opened without waiting (a named pipe would block the open until someone writes to it),
    // then asked what it is: only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // errno is read before stat, which could overwrite it.
    if (fd < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        // A socket cannot be opened at all: still say what it is.
        struct stat st;
        // stat follows links. When the path exists but is not a regular file, its kind is named
        // instead of the open error.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw ETemplateError(path, 0, notRegularFile(st.st_mode));
        throw ETemplateError(path, 0, QStringLiteral("cannot be read: %1").arg(why));
    }
    struct stat st;
    // fstat checks the very file that was opened, not whatever the path names by now.
    const bool statted = ::fstat(fd, &st) == 0;
    // QFile does not hold the descriptor yet, so it is closed here.
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ETemplateError(path, 0, statted ? notRegularFile(st.st_mode) : QStringLiteral("cannot be read"));
    }
    QFile f;
    // With AutoCloseHandle, QFile closes the descriptor once it is open.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ETemplateError(path, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
    }
    // Reading one byte past the limit tells an oversize file apart without reading it all. A file
    // of exactly kMaxTemplateBytes is accepted.
    const QByteArray bytes = f.read(kMaxTemplateBytes + 1);
    if (bytes.size() > kMaxTemplateBytes)
        throw ETemplateError(path, 0, QStringLiteral("is larger than a template can be (%1 kB)").arg(kMaxTemplateBytes / 1024));
    // A NUL byte marks the file as binary, not a layout.
    if (bytes.contains('\0'))
        throw ETemplateError(path, 0, QStringLiteral("is not a text file"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Bytes of another encoding (Latin-1 from an old editor) would silently become
        // replacement characters in the printed report: name the line instead.
        const QList<QByteArray> lines = bytes.split('\n');
        // The split is on the same "\n" the parser uses, so n + 1 matches its line numbers. A
        // newline byte never occurs inside a UTF-8 sequence, so a bad sequence is always within
        // one line.
        for (int n = 0; n < lines.size(); ++n) {
            QStringDecoder line(QStringDecoder::Utf8);
            const QString decoded = line.decode(lines[n]);
            if (line.hasError())
                throw ETemplateError(path, n + 1, QStringLiteral("the line is not UTF-8 text (save the file as UTF-8)"));
        }
        // Reached only if no single line shows the decoding error; the message then names no line.
        throw ETemplateError(path, 0, QStringLiteral("is not UTF-8 text (save the file as UTF-8)"));
    }
    // The path is used as the name in every parser message.
    return ParseReportTemplate(text, path);
}

ReportTemplate BuiltInReportTemplate()
{
    // The built-in text goes through the same parser and checks on every call; its errors name
    // "built-in layout".
    return ParseReportTemplate(BuiltInTemplateText(), QStringLiteral("built-in layout"));
}
