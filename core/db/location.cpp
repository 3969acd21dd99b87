/*
 * Tells a PostgreSQL connection URI from an SQLite file path by its scheme alone. ParseServerUri
 * turns a server URI into the host, port, user, database and QPSQL options a connection needs, and
 * refuses any URI that carries a password, wherever it carries it. DescribeDbLocation builds the
 * one-line description from the parsed parts, and falls back to a fixed text when parsing throws.
 */
#include "core/db/location.h"

#include "core/app/addresspassword.h"
#include "core/app/errors.h"

#include <QUrl>
#include <QUrlQuery>

bool IsServerUri(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

DbBackend BackendOf(const QString &location)
{
    return IsServerUri(location) ? DbBackend::Postgres : DbBackend::Sqlite;
}

ServerAddress ParseServerUri(const QString &uri)
{
    // Checked first: an address that does not parse may still hold a password.
    if (AddressHasPassword(uri))
        throw EDatabaseError(AddressPasswordRefusal());
    // StrictMode makes malformed percent-encodings and stray characters invalidate the URL rather
    // than being repaired.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!IsServerUri(uri) || !url.isValid())
        throw EDatabaseError(QStringLiteral("The database address is not a valid PostgreSQL connection address "
                                            "(postgresql://user@host:port/database)."));
    // A password given as user:password@host is refused as well.
    if (!url.password().isEmpty())
        throw EDatabaseError(AddressPasswordRefusal());
    ServerAddress a;
    a.host = url.host();
    a.port = url.port(-1);
    a.user = url.userName();
    // A path of "/logs" gives "logs". An empty path leaves dbname empty for libpq to default.
    // "/a/b" becomes "a/b" and is refused just below.
    a.dbname = url.path();
    if (a.dbname.startsWith(QLatin1Char('/')))
        a.dbname.remove(0, 1);
    if (a.dbname.contains(QLatin1Char('/')))
        throw EDatabaseError(QStringLiteral("The database address is not a valid PostgreSQL connection address: the database name holds a '/'."));
    QStringList options;
    // Values are fully decoded before the checks below, so a ';' written as %3B is still caught.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            throw EDatabaseError(AddressPasswordRefusal());
        // QPSQL splits its options at ';' and passes each as key=value to libpq.
        if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')) || key.contains(QLatin1Char('='))
            || key.contains(QLatin1Char(' ')) || value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\'')))
            throw EDatabaseError(QStringLiteral("The database address has a parameter this program cannot pass on: %1").arg(key));
        // Keys are matched case-sensitively. These four override the parts taken from the URI
        // itself, and when a key repeats, the later value wins.
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("dbname"))
            a.dbname = value;
        else
            options << key + QLatin1Char('=') + value;
    }
    // Two options come out as "sslmode=require;connect_timeout=5", the form QPSQL splits at ';'.
    a.options = options.join(QLatin1Char(';'));
    return a;
}

QString DescribeDbLocation(const QString &location)
{
    if (!IsServerUri(location))
        return QStringLiteral("SQLite file %1").arg(location);
    try {
        const ServerAddress a = ParseServerUri(location);
        // An empty host is shown as localhost, and an IPv6 literal is bracketed. Host "::1" with
        // no port or dbname but user "ann" shows "PostgreSQL server [::1]:5432/ann".
        QString where = a.host.isEmpty() ? QStringLiteral("localhost") : a.host;
        if (a.host.contains(QLatin1Char(':')))
            where = QLatin1Char('[') + where + QLatin1Char(']');
        return QStringLiteral("PostgreSQL server %1:%2/%3")
            .arg(where, QString::number(a.port < 0 ? 5432 : a.port), a.dbname.isEmpty() ? a.user : a.dbname);
    } catch (const EDatabaseError &) {
        // Any address that fails to parse, including one holding a password, gets this fixed text,
        // so the function never throws.
        return QStringLiteral("PostgreSQL server (address not valid)");
    }
}
