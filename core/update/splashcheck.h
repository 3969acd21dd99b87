#pragma once
// The splash screen's daily update check: a half-second timer steps a small state machine;
// the messages it shows and when it asks the screen to close. Everything here is without a
// window, so tests step it with a ManualStepTimer and the test clock.
#include "core/update/steptimer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

class UpdateChecker;

enum tUpdateCheckState : quint8 {
    usIdle,
    usCheckVersion,
    usWaitResult,
    usDownloadUpdate,
    usWaitDownloadUpdate,
    usResult,
};

// The status line's messages.
namespace SplashText {
inline const QString Checking = QStringLiteral("Checking for Updates - Please Wait");
inline const QString Offline = QStringLiteral("No WebConnection - No Version Checked");
inline const QString NewVersion = QStringLiteral("New Version Found - Download");
inline const QString NoNewVersion = QStringLiteral("No New Version Found");
inline const QString CheckedRecently = QStringLiteral("Updates Checked Recently");
// The server answered, but with nothing to believe, or would not encrypt a login that must be.
inline const QString NotSigned = QStringLiteral("Update refused: the update is not signed by this program's release key");
inline const QString TlsRefused = QStringLiteral("Update refused: the server refused TLS, and the update password is never sent in clear");
}

enum class VersionCheckOutcome { Offline, NewVersion, NoNewVersion, NotSigned, TlsRefused };

// One version check: Connected, then NewVersionAvailable. An error escaping the component
// reaches the central error handler; a control file without the release key's signature and
// a server refusing TLS say so, anything else counts as offline.
VersionCheckOutcome RunVersionCheck(UpdateChecker &checker);
QString VersionCheckOutcomeText(VersionCheckOutcome outcome);

// "Version Check" text for a moment: the user's short date and long time.
QString VersionCheckText(const QDateTime &when);
// "Version Check" read back in the user's short date and long time format. A two-digit year
// is taken in the century nearest the reference day. Nothing when the text does not read.
std::optional<QDateTime> ReadVersionCheckText(const QString &text, const QDate &reference);

class TSplashCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

    // Starts the timer (the splash screen runs it from its creation).
    TSplashCheck(UpdateChecker &checker, StepTimer &timer, QObject *parent = nullptr);

    tUpdateCheckState UpdateCheckState = usIdle;
    int CloseCountdown = 3;
    QString StatusText;

    // Due when "Version Check" is empty, unreadable, or of a day before today.
    bool CheckDue() const;
    void TimerTick();
    // The threaded update ended: the timer stops and the screen closes.
    void UpdateDone();

signals:
    void statusChanged(const QString &text);
    void closeRequested();

private:
    void setStatus(const QString &text);
    void countdownStep();
    void versionCheck();

    UpdateChecker &m_checker;
    StepTimer &m_timer;
};
