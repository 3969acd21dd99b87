// Binding a layout to the report's variables and data sets, and the values its texts print.
#include "core/reports/reportbound.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/db/storedtime.h"
#include "core/views/eventformat.h"

#include <QLocale>
#include <algorithm>

namespace {

// Gives a value as a date-time for a date pattern. A date becomes its midnight and a string is
// parsed as a stored time. Any other type gives an invalid date-time, which formatted() answers
// with plain text.
QDateTime asDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: return ParseStoredTime(v);
    default: return {};
    }
}

// True for the numeric types and for a string that parses whole as a double, with the number in
// *out. A bool counts as 0 or 1. "12.5" gives 12.5, while "12 t" gives false and leaves 0 in *out.
bool isNumber(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Plain text of a value that has no format of its own.
QString plain(const QVariant &v)
{
    // A null or invalid value prints as empty text, whatever its type.
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return LocaleDate(v.toDate());
    case QMetaType::QDateTime: return LocaleDateTime(v.toDateTime());
    // Up to 15 significant digits with the locale's decimal sign, so 2.5 prints as "2.5", not
    // "2.500000".
    case QMetaType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

} // namespace

// Builds a fresh Bound from m_template against the variables and data sets present now. It moves
// the result into m_bound only at the end, so an ETemplateError thrown midway leaves any earlier
// binding in place. m_master, however, is set as soon as the data band is reached.
void TReport::bind()
{
    auto b = std::make_unique<Bound>();
    const QString &file = m_template.file;

    // Only variable and field references are checked and resolved. Page, total pages, date and
    // time need nothing looked up.
    auto bindRef = [&](const ReportRef &r, int line) {
        Bound::Ref out;
        out.kind = r.kind;
        if (r.kind == ReportRef::Variable) {
            if (!m_variables.contains(r.name))
                throw ETemplateError(file, line, QStringLiteral("there is no variable \"%1\"").arg(r.name));
            out.variable = r.name;
        } else if (r.kind == ReportRef::Field) {
            out.dataSet = DataSet(r.dataSet);
            if (!out.dataSet)
                throw ETemplateError(file, line, QStringLiteral("there is no data set \"%1\"").arg(r.dataSet));
            out.field = out.dataSet->fieldIndex(r.name);
            if (out.field < 0)
                throw ETemplateError(file, line, QStringLiteral("data set \"%1\" has no field \"%2\"").arg(r.dataSet, r.name));
            // -1 when the data set has no WindUnits column; formatted() then passes an empty wind
            // unit.
            out.windField = out.dataSet->fieldIndex(QStringLiteral("WindUnits"));
            // autoKind is set only when the field's name is an event column. It lets the Auto
            // format use that column's own formatting.
            const int col = EventColumnIndex(out.dataSet->fields().at(out.field));
            if (col >= 0)
                out.autoKind = int(EventColumns().at(col).kind);
        }
        return out;
    };
    auto bindText = [&](const ReportText &t, int line) {
        QList<Bound::Piece> out;
        for (const ReportText::Piece &p : t.pieces)
            out.append({p.literal, p.isRef, p.isRef ? bindRef(p.ref, line) : Bound::Ref{}});
        return out;
    };
    auto bindCondition = [&](const ReportCondition &c, int line) {
        Bound::Condition out;
        out.op = c.op;
        // References are resolved only when the operator compares. A name in an Always or Never
        // condition is therefore never looked up and cannot raise an error.
        for (auto [from, to] : {std::pair{&c.left, &out.left}, std::pair{&c.right, &out.right}}) {
            to->isRef = from->isRef;
            to->value = from->value;
            if (from->isRef && c.op != ReportCondition::Always && c.op != ReportCondition::Never)
                to->ref = bindRef(from->ref, line);
        }
        return out;
    };
    // Returns the index of an equal font already in b->fonts, or else appends an unmeasured entry.
    // Texts that share a font therefore share one FontInfo and its measurements. For example, two
    // texts with no family and no size both take the template's font and get the same index.
    auto fontIndex = [&](const ReportFont &f) {
        QFont font(f.family.isEmpty() ? m_template.fontFamily : f.family);
        font.setPointSizeF(f.points > 0 ? f.points : m_template.fontPoints);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        // Glyph positions as the font designs them, whatever the device's resolution.
        font.setHintingPreference(QFont::PreferNoHinting);
        // Plain glyphs, no ligatures: "Off" stays three letters for search and copy.
        font.setStyleStrategy(QFont::PreferNoShaping);
        for (int i = 0; i < b->fonts.size(); ++i)
            if (b->fonts[i].font == font)
                return i;
        b->fonts.append({font, 0, 0, {}, false});
        return int(b->fonts.size() - 1);
    };

    for (const ReportBand &band : m_template.bands) {
        Bound::Band out;
        out.kind = band.kind;
        out.height = band.height;
        out.repeat = band.repeat;
        out.visible = bindCondition(band.visible, band.line);
        if (band.kind == ReportBand::GroupHeader)
            out.condition = bindText(band.condition, band.line);
        if (band.kind == ReportBand::List || band.kind == ReportBand::ListHeader) {
            out.dataSet = DataSet(band.dataSet);
            if (!out.dataSet)
                throw ETemplateError(file, band.line, QStringLiteral("there is no data set \"%1\"").arg(band.dataSet));
        }
        for (const ReportObject &o : band.objects) {
            // font stays -1 except for texts, so after the sort below shapes and images come
            // before every text.
            Bound::Object bo{o.kind, o.x, o.y, o.w, o.h, {}, o.format, -1, o.align, {}, o.width, o.color, o.fillTop, o.fillBottom,
                             o.wrap};
            if (o.kind == ReportObject::Text) {
                bo.text = bindText(o.text, o.line);
                bo.font = fontIndex(o.font);
            } else if (o.kind == ReportObject::Image) {
                // An image's text is the file name to read, so it is bound like any text.
                bo.text = bindText(o.text, o.line);
            }
            bo.visible = bindCondition(o.visible, o.line);
            out.objects.append(bo);
        }
        // Fewer font changes: shapes first, then texts by font (the order does not show).
        std::stable_sort(out.objects.begin(), out.objects.end(),
                         [](const Bound::Object &a, const Bound::Object &b) { return a.font < b.font; });
        // The index is the band's position in b->bands because the append follows the switch. For
        // the single-instance kinds, a later band of the same kind replaces the stored index.
        const int index = int(b->bands.size());
        switch (band.kind) {
        case ReportBand::Title: b->title = index; break;
        case ReportBand::PageHeader: b->pageHeader = index; break;
        case ReportBand::PageFooter: b->pageFooter = index; break;
        case ReportBand::ColumnHeader: b->columnHeader = index; break;
        case ReportBand::Summary: b->summary = index; break;
        case ReportBand::GroupHeader: b->groups.append(index); break;
        case ReportBand::Cover:
        case ReportBand::ListHeader:
        // Front matter keeps every such band in template order, for the pages before the data.
        case ReportBand::List: b->front.append(index); break;
        case ReportBand::Data:
            b->data = index;
            // The data band's data set becomes the master data set, whose rows drive pagination
            // and the CSV rows.
            m_master = DataSet(band.dataSet);
            if (!m_master)
                throw ETemplateError(file, band.line, QStringLiteral("there is no data set \"%1\"").arg(band.dataSet));
            break;
        }
        b->bands.append(out);
    }
    m_bound = std::move(b);
}

namespace reportdetail {

// A field reads the current row of its data set, so the caller must position the data set first.
// page is 0-based and is printed 1-based: page 0 prints as 1.
QVariant refValue(const TReport::Bound::Ref &r, const QHash<QString, QVariant> &variables, int page, int pages,
                  const QDateTime &when)
{
    switch (r.kind) {
    case ReportRef::Field: return r.dataSet->value(r.field);
    case ReportRef::Variable: return variables.value(r.variable);
    case ReportRef::Page: return page + 1;
    case ReportRef::TotalPages: return pages;
    case ReportRef::Date: return when.date();
    case ReportRef::Time: return when.time();
    }
    return {};
}

// Auto picks a format by reference. A time uses the locale's time, and an event column uses its
// event formatting with the wind unit from the same row. A date-time event column uses the stored
// date-time format, and everything else is plain. Named applies the format's event kind whatever
// the field is.
QString formatted(const TReport::Bound::Ref &r, const QVariant &v, const ReportFormat &format)
{
    switch (format.kind) {
    case ReportFormat::Auto:
        if (r.kind == ReportRef::Time)
            return LocaleTime(v.toTime());
        if (r.autoKind >= 0 && EventColumnKind(r.autoKind) != EventColumnKind::DateTime) {
            const QString wind = r.windField >= 0 ? r.dataSet->value(r.windField).toString() : QString();
            return FormatEventValue(EventColumnKind(r.autoKind), v, wind);
        }
        if (r.autoKind >= 0)
            return FormatStoredDateTime(v);
        return plain(v);
    case ReportFormat::Plain: return plain(v);
    case ReportFormat::Named: {
        const QString wind = r.windField >= 0 ? r.dataSet->value(r.windField).toString() : QString();
        return FormatEventValue(EventColumnKind(format.eventKind), v, wind);
    }
    case ReportFormat::DatePattern: {
        const QDateTime dt = asDateTime(v);
        // A value that is not a date-time prints plain rather than as an empty pattern.
        return dt.isValid() ? FormatDateTimePattern(dt, format.pattern) : plain(v);
    }
    case ReportFormat::Decimals: {
        double d = 0;
        // Fixed decimals: 3.14159 with 2 decimals gives "3.14". A null number would read as 0 and
        // print "0.00", so it is tested for and printed plain, which is empty.
        return isNumber(v, &d) && !v.isNull() ? QLocale().toString(d, 'f', format.decimals) : plain(v);
    }
    }
    return plain(v);
}

// Compares as numbers when both sides are numeric and otherwise as case-sensitive strings. So 10 >
// 9 holds, but "10a" < "9" because '1' sorts before '9'. An operator outside the six comparisons
// counts as true.
bool holds(const TReport::Bound::Condition &c, const QHash<QString, QVariant> &variables, int page, int pages,
           const QDateTime &when)
{
    if (c.op == ReportCondition::Always)
        return true;
    if (c.op == ReportCondition::Never)
        return false;
    auto operand = [&](const TReport::Bound::Operand &o) {
        return o.isRef ? refValue(o.ref, variables, page, pages, when) : o.value;
    };
    const QVariant a = operand(c.left), b = operand(c.right);
    int cmp = 0;
    double x = 0, y = 0;
    if (isNumber(a, &x) && isNumber(b, &y))
        cmp = x < y ? -1 : x > y ? 1 : 0;
    else
        cmp = QString::compare(a.toString(), b.toString());
    switch (c.op) {
    case ReportCondition::Eq: return cmp == 0;
    case ReportCondition::Ne: return cmp != 0;
    case ReportCondition::Lt: return cmp < 0;
    case ReportCondition::Le: return cmp <= 0;
    case ReportCondition::Gt: return cmp > 0;
    case ReportCondition::Ge: return cmp >= 0;
    default: return true;
    }
}

QString objectText(const TReport::Bound::Object &o, const QHash<QString, QVariant> &variables, int page, int pages,
                   const QDateTime &when)
{
    QString text;
    // Literals and references are joined in order, and every reference in the object uses the
    // object's one format.
    for (const TReport::Bound::Piece &p : o.text) {
        if (!p.isRef)
            text += p.literal;
        else
            text += formatted(p.ref, refValue(p.ref, variables, page, pages, when), o.format);
    }
    return text;
}

} // namespace reportdetail

// The group header's condition evaluated on the master's current row. Page and total are passed as
// 0 because keys compare rows, not pages.
QString TReport::keyOf(int group) const
{
    const auto &pieces = m_bound->bands[m_bound->groups[group]].condition;
    QString key;
    for (const auto &p : pieces) {
        if (p.isRef)
            key += reportdetail::refValue(p.ref, m_variables, 0, 0, m_printTime).toString() + QChar(0x1f);
        else
            key += p.literal;
    }
    return key;
}
