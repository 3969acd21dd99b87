#pragma once
// How the update component reaches its server: a small interface, so tests and other
// transports can stand in; FtpTransport is the real one (libcurl).
#include "core/update/updatesettings.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

class UpdateLog;

struct TransportTimeouts {
    int connectMs = 10000;  // TCP connect and the server's greeting
    int responseSec = 20;   // longest wait for any reply of the server
    int stallSec = 20;      // a transfer that moves no byte for this long is given up
};

class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    // The server answers (its greeting arrives in time).
    virtual bool reachable() = 0;
    // Fetches a small file whole; EUpdateError when it fails or is larger than maxBytes.
    virtual QByteArray fetch(const QString &path, qint64 maxBytes) = 0;
    // Streams a file into sink (false from sink stops with an error); progress gets the bytes
    // so far and the expected total; cancel, when set, stops the transfer. EUpdateError on failure.
    virtual void download(const QString &path, qint64 expectedSize, const std::function<bool(const char *, qint64)> &sink,
                          const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel) = 0;
};

// FTP in passive mode, with explicit TLS whenever the server offers it (required when the
// server settings ask for it).
class FtpTransport : public UpdateTransport {
public:
    FtpTransport(UpdateServer server, TransportTimeouts timeouts, UpdateLog *log);
    bool reachable() override;
    QByteArray fetch(const QString &path, qint64 maxBytes) override;
    void download(const QString &path, qint64 expectedSize, const std::function<bool(const char *, qint64)> &sink,
                  const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel) override;

private:
    void transfer(const QString &path, const std::function<bool(const char *, qint64)> &sink,
                  const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel, qint64 total);
    UpdateServer m_server;
    TransportTimeouts m_timeouts;
    UpdateLog *m_log;
};
