#include "core/app/addresspassword.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// "scheme://user:secret@": also when the rest of the address would not parse as a URL.
const QRegularExpression &userInfoPassword()
{
    static const QRegularExpression re(QStringLiteral("^(\\s*[A-Za-z][A-Za-z0-9+.-]*://[^@/?#:]*)(:[^@/?#]+)@"));
    return re;
}

bool isPasswordKey(const QString &key)
{
    // The key is trimmed and compared without regard to case, so " PassWord" also counts.
    return key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool AddressHasPassword(const QString &text)
{
    if (!text.contains(QLatin1String("://")))
        return false;
    if (userInfoPassword().match(text).hasMatch())
        return true;
    // QUrl in tolerant mode catches userinfo passwords that the regular expression misses, and its
    // query items are read fully decoded.
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.password().isEmpty())
        return true;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        if (isPasswordKey(item.first))
            return true;
    return false;
}

QString AddressPasswordRefusal()
{
    return QStringLiteral("The database address must not contain a password: it would be stored in the settings in the "
                          "clear. Remove it from the address and put it in ~/.pgpass instead.");
}

namespace {

QString replacedPassword(const QString &text, const QString &mask)
{
    QString out = text;
    out.replace(userInfoPassword(), QStringLiteral("\\1") + (mask.isEmpty() ? QString() : QLatin1Char(':') + mask) + QLatin1Char('@'));
    const qsizetype q = out.indexOf(QLatin1Char('?'));
    if (q < 0)
        return out;
    QStringList params;
    for (const QString &p : out.mid(q + 1).split(QLatin1Char('&'))) {
        const QString key = p.section(QLatin1Char('='), 0, 0);
        // Each key is percent-decoded before it is compared, so an encoded spelling of password is
        // matched as well.
        if (!isPasswordKey(QUrl::fromPercentEncoding(key.toUtf8())))
            params << p;
        else if (!mask.isEmpty())
            params << key + QLatin1Char('=') + mask;
    }
    // When every parameter was dropped, the "?" is dropped too.
    return params.isEmpty() ? out.left(q) : out.left(q + 1) + params.join(QLatin1Char('&'));
}

} // namespace

QString AddressWithoutPassword(const QString &text, const QString &mask)
{
    if (!AddressHasPassword(text))
        return text;
    // A form the replacements do not reach is not shown at all.
    if (AddressHasPassword(replacedPassword(text, QString())))
        return mask;
    return replacedPassword(text, mask);
}
