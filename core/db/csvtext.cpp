#include "core/db/csvtext.h"

#include "core/db/engine.h"

#include <QDateTime>
#include <QLocale>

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
        const QDateTime dt = DbEngine::ParseDateTime(v);
        return dt.isValid() ? DbEngine::DateTimeText(dt) : v.toString();
    }
    return v.toString();
}

QString CsvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    for (QChar c : text)
        quote = quote || special.contains(c);
    if (!quote)
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString CsvLine(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += QLatin1Char(',');
        line += CsvField(fields[i]);
    }
    line += QLatin1Char('\n');
    return line;
}
