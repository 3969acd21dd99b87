#pragma once
// One running copy per user: a lock file named after the guard, plus a local socket through
// which a second start asks the running copy to come to the front.
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the guard. A lock left by a crashed copy is taken over.
    bool acquire();
    // Asks the copy holding the guard to show itself; returns whether it answered.
    bool signalRunningCopy();

signals:
    void activationRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
