/*
 * Holds the built-in defaults of the four update settings and turns the stored settings, or an
 * address the user types, into an UpdateServer for the transport.
 */
#include "core/update/updatesettings.h"

#include <QUrl>

#include <array>

namespace {

const std::array<tInfoEntry, 4> &entries()
{
    // Indexed by the setting's numeric value, so the order here must follow tUpdateSetting; at
    // throws std::out_of_range for any other value.
    static const std::array<tInfoEntry, 4> table = {{
        {QStringLiteral("Update Host"), ikText, QStringLiteral("ftp.voltaran.com")},
        {QStringLiteral("Update User"), ikText, QStringLiteral("jibtracer")},
        {QStringLiteral("Update Password"), ikText, QStringLiteral("Jt7cRn4uPdX2")},
        {QStringLiteral("Update Control File"), ikText, QStringLiteral("JibTracerUSB")},
    }};
    return table;
}

bool splitHost(const QString &text, QString &host, int &port)
{
    // Parses host and optional port as a URL: "host:2121" gives port 2121, a bare host gives 21,
    // and any path or user part is refused.
    const QUrl url(QStringLiteral("ftp://") + text.trimmed());
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty())
        return false;
    host = url.host();
    port = url.port(21);
    return true;
}

} // namespace

const tInfoEntry &UpdateSettingEntry(tUpdateSetting s)
{
    return entries().at(size_t(s));
}

QList<tInfoEntry> UpdateSettingEntries()
{
    return QList<tInfoEntry>(entries().begin(), entries().end());
}

UpdateServer UpdateServerFromSettings()
{
    UpdateServer s;
    tInfo &info = Info();
    // An unreadable host is cleared, which the transport treats as no server set.
    if (!splitHost(VarToStr(info.ReturnEntry(UpdateSettingEntry(usHost))), s.host, s.port))
        s.host.clear();
    s.user = VarToStr(info.ReturnEntry(UpdateSettingEntry(usUser)));
    // The built-in password stays out of the settings file until someone changes it.
    s.password = VarToStr(info.ReturnEntry(UpdateSettingEntry(usPassword), false));
    // TLS becomes required once the password differs from the built-in one.
    s.requireTls = s.password != VarToStr(UpdateSettingEntry(usPassword).defaultValue);
    s.controlName = VarToStr(info.ReturnEntry(UpdateSettingEntry(usControlFile)));
    return s;
}

bool ApplyServerAddress(UpdateServer &server, const QString &address, QString *why)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!url.isValid() || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps")) || url.host().isEmpty())
        return fail(QStringLiteral("Expected a server address such as ftp://host or ftp://host:2121."));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("Give the password with the \"Update Password\" setting, not in the address."));
    // A lone trailing "/" is allowed; any longer path is refused.
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return fail(QStringLiteral("The server address takes no path; the control file's name is a setting."));
    server.host = url.host();
    server.port = url.port(21);
    // A user name in the address replaces the stored one; ftps only ever turns TLS on, never off.
    if (!url.userName().isEmpty())
        server.user = url.userName();
    if (scheme == QLatin1String("ftps"))
        server.requireTls = true;
    return true;
}
