/*
 * Parses dotted version texts into at most eight whole-number parts and orders two of them part by
 * part. CompareVersions and IsVersionText share the one parser, so any text IsVersionText accepts
 * can be compared.
 */
#include "core/update/versioncompare.h"

#include <QList>
#include <QStringList>

namespace {

std::optional<QList<quint64>> parts(const QString &text)
{
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    if (text.trimmed().isEmpty() || fields.size() > 8)
        return std::nullopt;
    QList<quint64> out;
    for (const QString &f : fields) {
        // Digits only: "+1", " 1" or "1a" are not version parts.
        if (f.isEmpty() || f.size() > 9)
            return std::nullopt;
        for (QChar c : f)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        out << f.toULongLong();
    }
    return out;
}

} // namespace

std::optional<int> CompareVersions(const QString &a, const QString &b)
{
    const auto pa = parts(a);
    const auto pb = parts(b);
    if (!pa || !pb)
        return std::nullopt;
    // The shorter list counts as padded with zeros: "1.10" against "1.9.5" finds 1 = 1, then 10 >
    // 9, giving 1, while "1.0" against "1" gives 0.
    const qsizetype n = qMax(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < pa->size() ? pa->at(i) : 0;
        const quint64 y = i < pb->size() ? pb->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsVersionText(const QString &text)
{
    return parts(text).has_value();
}
