#pragma once
// The update component: asks the update server whether a newer version exists and installs
// it. Check and version question block the caller; the update itself runs on a worker thread
// of its own and reports back through ThreadUpdateDone on the thread that owns the
// component, whatever the outcome.
//
// An update fetches the signed control file, downloads the package it names, checks the
// package's size and SHA-256 against the signed lines, and only then unpacks it: into a
// staged copy of the program folder that is swapped in whole (installer.h) or, when this user
// cannot change the program folder, into the user's download folder with word on how to
// install it.
#include "core/update/controlfile.h"
#include "core/update/transport.h"
#include "core/update/updatelog.h"
#include "core/update/updatesettings.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

struct UpdateResult {
    enum Kind { urNoUpdate, urInstalled, urDownloaded, urFailed };
    Kind kind = urFailed;
    QString version;  // the version offered, when known
    QString message;  // for the user
    QString package;  // where the kept package is (urDownloaded)
};

// What the splash screen's check needs of an update component.
class UpdateChecker {
public:
    virtual ~UpdateChecker() = default;
    virtual bool Connected() = 0;
    virtual bool NewVersionAvailable(bool changeDir) = 0;
    virtual void DoThreadUpdate() = 0;
};

class TWebUpdate : public QObject, public UpdateChecker {
    Q_OBJECT
public:
    explicit TWebUpdate(QObject *parent = nullptr);
    ~TWebUpdate() override;

    // The component's own log: "WUPDATE.LOG", switched on by "Debug Update".
    QString LogFileName = QStringLiteral("WUPDATE.LOG");
    bool Logging = false;

    // The server (set when the main window is made); without one every check ends offline.
    void SetServer(const UpdateServer &server) { m_server = server; }
    const UpdateServer &Server() const { return m_server; }

    // What the component works on; the defaults are the running program's.
    QString CurrentVersion;   // the running program's file version
    QString ProgramFolder;    // AppPath()
    QString DownloadFolder;   // the user's download folder
    QString LogFolder;        // the program data folder
    QByteArray PublicKey;     // ReleasePublicKey()
    TransportTimeouts Timeouts;
    // Whether this user may replace the program folder (tests stand in for file permissions).
    std::function<bool(const QString &)> FolderReplaceable;
    // After ThreadUpdateDone's handlers have run: the outcome is told through the prompter
    // and, after an installation, a restart offered through Restart (when set).
    bool ShowOutcome = true;
    std::function<void()> Restart;

    bool Connected() override;
    // Raises EUpdateError when the control file cannot be fetched or is not genuine.
    bool NewVersionAvailable(bool changeDir) override;
    void DoThreadUpdate() override;
    bool Busy() const { return m_thread != nullptr; }

    // The whole update on the calling thread (the worker runs this; so does the command-line
    // tool). Never raises: failures come back as urFailed.
    UpdateResult RunUpdate(const std::function<void(qint64, qint64)> &progress = {});

signals:
    void ThreadUpdateDone(const UpdateResult &result);
    void DownloadProgress(qint64 done, qint64 total);

private:
    struct Job;
    Job snapshot() const;
    static UpdateResult run(const Job &job, UpdateLog &log, const std::atomic_bool &cancel,
                            const std::function<void(qint64, qint64)> &progress);
    static UpdateControl fetchControl(UpdateTransport &t, const Job &job);
    void finish(const UpdateResult &result);
    void configureLog();

    UpdateServer m_server;
    UpdateLog m_log;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

Q_DECLARE_METATYPE(UpdateResult)
