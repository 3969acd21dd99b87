/*
 * Implements the update transport over FTP with libcurl. reachable opens a plain TCP connection
 * and waits for the server's greeting; fetch and download both go through transfer, which builds
 * the URL, sets TLS, timeouts and callbacks, and runs one blocking libcurl transfer. The callbacks
 * reach the caller's sink, progress function and cancel flag through one Transfer record on
 * transfer's stack, and each failure is logged and thrown as EUpdateError or EUpdateTlsRefused.
 */
#include "core/update/transport.h"

#include "core/update/updateerror.h"
#include "core/update/updatelog.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>

#include <curl/curl.h>

namespace {

void ensureCurl()
{
    // Not thread-safe in this libcurl: made once, from whichever thread comes first, under
    // the protection of a function-local static.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready)
        throw EUpdateError(QStringLiteral("The network library could not be started."));
}

// Points at transfer's own arguments, valid only while curl_easy_perform runs; total is the size
// passed on to progress.
struct Transfer {
    const std::function<bool(const char *, qint64)> *sink;
    const std::function<void(qint64, qint64)> *progress;
    const std::atomic_bool *cancel;
    qint64 total;
    bool sinkRefused = false;
    UpdateLog *log;
};

size_t writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = qint64(size * count);
    // Returning fewer bytes than handed over makes libcurl end the transfer with a write error;
    // sinkRefused lets transfer tell that case apart.
    if (!(*t->sink)(data, n)) {
        t->sinkRefused = true;
        return 0;
    }
    return size_t(n);
}

int progressCallback(void *user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
    if (t->cancel && t->cancel->load())
        return 1;
    // The pointer is never null from transfer, but the function may be empty, as fetch passes it.
    if (t->progress && *t->progress)
        (*t->progress)(qint64(now), t->total);
    return 0;
}

// The FTP dialogue for the debug log; the password never appears in it.
int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *log = static_cast<UpdateLog *>(user);
    // Only informational text and headers are logged; data payloads are skipped.
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    QString text = QString::fromLatin1(data, qsizetype(size)).trimmed();
    if (text.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        text = QStringLiteral("PASS ******");
    // Lines are marked "> " sent, "< " received, "* " informational, and a multi-line block
    // becomes one log line per line.
    const char *dir = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
    for (const QString &l : text.split(QLatin1Char('\n')))
        log->line(QLatin1String(dir) + l.trimmed());
    return 0;
}

QString hostForUrl(const QString &host)
{
    // An IPv6 literal needs brackets in a URL: "::1" becomes "[::1]"; names and IPv4 addresses
    // pass unchanged.
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

} // namespace

FtpTransport::FtpTransport(UpdateServer server, TransportTimeouts timeouts, UpdateLog *log)
    : m_server(std::move(server)), m_timeouts(timeouts), m_log(log)
{
}

bool FtpTransport::reachable()
{
    if (m_server.host.isEmpty())
        return false;
    QTcpSocket socket;
    socket.connectToHost(m_server.host, quint16(m_server.port));
    QElapsedTimer clock;
    clock.start();
    if (!socket.waitForConnected(m_timeouts.connectMs)) {
        if (m_log)
            m_log->line(QStringLiteral("* %1:%2 does not answer: %3").arg(m_server.host).arg(m_server.port).arg(socket.errorString()));
        return false;
    }
    // An FTP server greets first; one that accepts but says nothing is as good as offline.
    const int left = qMax(1, m_timeouts.connectMs - int(clock.elapsed()));
    const bool greeted = socket.waitForReadyRead(left) && socket.peek(3).size() == 3;
    if (m_log)
        m_log->line(greeted ? QStringLiteral("* %1:%2 answers").arg(m_server.host).arg(m_server.port)
                            : QStringLiteral("* %1:%2 accepts but does not greet").arg(m_server.host).arg(m_server.port));
    socket.abort();
    return greeted;
}

QByteArray FtpTransport::fetch(const QString &path, qint64 maxBytes)
{
    QByteArray out;
    // Refuses the chunk that would pass maxBytes: with maxBytes 4096 and 4000 held, a 200-byte
    // chunk is refused and none of it appended.
    std::function<bool(const char *, qint64)> sink = [&out, maxBytes](const char *d, qint64 n) {
        if (out.size() + n > maxBytes)
            return false;
        out.append(d, n);
        return true;
    };
    transfer(path, sink, {}, nullptr, maxBytes);
    return out;
}

void FtpTransport::download(const QString &path, qint64 expectedSize, const std::function<bool(const char *, qint64)> &sink,
                            const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel)
{
    transfer(path, sink, progress, cancel, expectedSize);
}

void FtpTransport::transfer(const QString &path, const std::function<bool(const char *, qint64)> &sink,
                            const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel,
                            qint64 total)
{
    ensureCurl();
    if (m_server.host.isEmpty())
        throw EUpdateError(QStringLiteral("No update server is set."));
    CURL *h = curl_easy_init();
    if (!h)
        throw EUpdateError(QStringLiteral("The network library could not be started."));
    struct Cleanup {
        CURL *h;
        ~Cleanup() { curl_easy_cleanup(h); }
    } cleanup{h};

    // Each path segment is percent-encoded, so a name cannot turn into FTP commands.
    QString encoded;
    // For example "a b/c" becomes "/a%20b/c", and empty segments from doubled slashes vanish.
    for (const QString &seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        encoded += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(seg));
    const QByteArray url = QStringLiteral("ftp://%1:%2%3").arg(hostForUrl(m_server.host)).arg(m_server.port).arg(encoded).toUtf8();
    const QByteArray user = m_server.user.toUtf8();
    const QByteArray password = m_server.password.toUtf8();
    const QByteArray caFile = m_server.caFile.toLocal8Bit();
    // libcurl fills this with a detailed message on failure; it must stay alive until
    // curl_easy_perform returns.
    char error[CURL_ERROR_SIZE] = {0};

    Transfer t{&sink, &progress, cancel, total, false, m_log};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr); // passive
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    // With requireTls, libcurl fails with CURLE_USE_SSL_FAILED when the server refuses AUTH TLS;
    // otherwise it uses TLS when offered and goes on in clear when not.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(m_server.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connectMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeouts.responseSec));
    // A transfer slower than one byte per second for stallSec seconds ends as a timeout.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.stallSec));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(m_timeouts.responseSec) * 1000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (m_log && m_log->isOn()) {
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, debugCallback);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, m_log);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK)
        return;
    QString why = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)).trimmed();
    // Checked first and thrown as its own type, so RunVersionCheck can show a TLS refusal apart
    // from being offline.
    if (rc == CURLE_USE_SSL_FAILED) {
        why = QStringLiteral("the update server %1 refused TLS (AUTH TLS). This login is only ever sent encrypted, so "
                             "nothing was sent").arg(m_server.host);
        if (m_log)
            m_log->line(QStringLiteral("* %1 failed: %2").arg(path, why));
        throw EUpdateTlsRefused(QStringLiteral("%1 could not be fetched: %2.").arg(path, why));
    }
    // A timeout keeps libcurl's own text in brackets; a refused sink, reported by libcurl as a
    // write error, reads as an oversized file; a cancel from the progress callback reads as
    // cancelled.
    if (rc == CURLE_OPERATION_TIMEDOUT)
        why = QStringLiteral("the server stopped answering (%1)").arg(why);
    else if (t.sinkRefused)
        why = QStringLiteral("the file is larger than announced");
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
        why = QStringLiteral("cancelled");
    if (m_log)
        m_log->line(QStringLiteral("* %1 failed: %2").arg(path, why));
    throw EUpdateError(QStringLiteral("%1 could not be fetched from the update server: %2").arg(path, why));
}
