/*
 * Keeps one running copy per user with a lock file in the runtime folder and a local socket named
 * after the guard and the user id. acquire takes the lock without waiting and only then listens on
 * the socket; each incoming connection is closed at once and emits activationRequested.
 * signalRunningCopy only connects, since the connection itself is the request.
 */
#include "core/app/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace {
QString socketName(const QString &name)
{
    return name + QLatin1Char('-') + QString::number(getuid());
}

QString lockPath(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + socketName(name) + QStringLiteral(".lock");
}
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockPath(m_name));
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    QLocalServer::removeServer(socketName(m_name)); // a socket left by a crashed copy
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen still returns true: the lock alone decides ownership, and later starts then
    // cannot signal this copy.
    if (m_server->listen(socketName(m_name))) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = m_server->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                s->disconnectFromServer();
                emit activationRequested();
            }
        });
    }
    return true;
}

bool SingleInstance::signalRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(socketName(m_name));
    // Waits up to one second; false means no copy answered on the socket.
    return socket.waitForConnected(1000);
}
