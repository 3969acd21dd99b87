/*
 * Scans text for Unicode bidirectional control characters and, only when one is present, builds a
 * copy in which each such character is replaced by its bracketed hex code.
 */
#include "core/app/visibletext.h"

namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool HasBidiControls(QStringView text)
{
    for (QChar c : text)
        if (isBidiControl(c.unicode()))
            return true;
    return false;
}

QString VisibleBidiControls(const QString &text)
{
    if (!HasBidiControls(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        // The code is uppercase hex padded to four digits, so 0x061C becomes "[U+061C]".
        if (isBidiControl(c.unicode()))
            out += QStringLiteral("[U+%1]").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else
            out += c;
    }
    return out;
}
