#include "core/db/csvtext.h"

#include "core/db/engine.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <charconv>

QString StoredValueText(const QVariant &v, const QString &declaredType)
{
    if (v.isNull())
        return {};
    const QString type = declaredType.toUpper();
    if (type == QLatin1String("BOOLEAN"))
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (type == QLatin1String("REAL") && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)) {
        const double d = v.toDouble();
        // Log-file values are divided in single precision: print them as the single-precision
        // number they are (0.8, not 0.800000011920929).
        const float f = static_cast<float>(d);
        if (static_cast<double>(f) == d) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, f);
            return QString::fromLatin1(buf, r.ptr - buf);
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (type == QLatin1String("DATETIME")) {
        const QString text = v.toString();
        if (text.size() == 23 && text[4] == QLatin1Char('-') && text[10] == QLatin1Char(' ') && text[19] == QLatin1Char('.'))
            return text; // already in the stored form
        const QDateTime dt = ParseStoredTime(v);
        return dt.isValid() ? StoredTimeText(dt) : v.toString();
    }
    return v.toString();
}

namespace {

// Office staff open these files in spreadsheets, which run a cell starting with one of these
// as a formula (a unit description "=HYPERLINK(...)" would become a link).
bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': break;
    default: return false;
    }
    // Negative and signed numbers (-1 for an absent telescopic section) stay numbers.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return !number.match(text).hasMatch();
}

} // namespace

QString CsvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    const QString t = startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
    bool quote = !t.isEmpty() && (t.front().isSpace() || t.back().isSpace());
    for (QChar c : t)
        quote = quote || special.contains(c);
    if (!quote)
        return t;
    QString q = t;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CsvLine(const QStringList &fields, QStringView lineEnd)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += QLatin1Char(',');
        line += CsvField(fields[i]);
    }
    line += lineEnd;
    return line;
}
