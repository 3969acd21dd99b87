/*
 * Keeps one installed password source and a per-account table of typed passwords as process-wide
 * state, every access taken under one mutex.
 */
#include "core/db/serverpassword.h"

#include "core/app/prompter.h"
#include "core/db/location.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <mutex>

namespace {
std::mutex g_lock; // the event counter's worker opens connections too
ServerPasswordSource g_source;
// Keyed by the account text that ServerAccountText builds; an entry stays until it is forgotten or
// the process ends.
QHash<QString, QString> g_remembered;
} // namespace

void SetServerPasswordSource(ServerPasswordSource source)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_source = std::move(source);
}

ServerPasswordSource PrompterPasswordSource()
{
    return [](const QString &account, bool retry, QString *password) {
        const QString text = retry ? QStringLiteral("The server refused that password. Password for %1:").arg(account)
                                   : QStringLiteral("Password for %1:").arg(account);
        return prompter().askText(text, password, true, QStringLiteral("qvJibTraceUSB"));
    };
}

QString ServerAccountText(const QString &uri)
{
    const ServerAddress a = ParseServerUri(uri);
    QString host = a.host.isEmpty() ? QStringLiteral("localhost") : a.host;
    // An IPv6 host is bracketed so the port stays distinct: "::1" gives "[::1]:5432".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Unset parts fall back: the user to PGUSER and then USER, the port to 5432, and the database
    // name to the user name.
    const QString user = a.user.isEmpty() ? qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER")) : a.user;
    return QStringLiteral("%1@%2:%3/%4")
        .arg(user, host, QString::number(a.port < 0 ? 5432 : a.port), a.dbname.isEmpty() ? user : a.dbname);
}

QString RememberedServerPassword(const QString &account)
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_remembered.value(account);
}

void RememberServerPassword(const QString &account, const QString &password)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_remembered.insert(account, password);
}

void ForgetServerPassword(const QString &account)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_remembered.remove(account);
}

void ForgetServerPasswords()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_remembered.clear();
}

bool AskServerPassword(const QString &account, bool retry, QString *password)
{
    ServerPasswordSource source;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The source is copied under the lock and called outside it, so an open prompt does not
        // block other threads' lookups.
        source = g_source;
    }
    if (!source || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    // The password is cleared before asking, so no earlier text reaches the source.
    password->clear();
    return source(account, retry, password);
}
