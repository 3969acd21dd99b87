/*
 * Runs the splash screen's once-a-day version check as a state machine stepped by a timer tick
 * every kIntervalMs. The stored "Version Check" text decides whether a check is due; when it is,
 * ticks go from announcing the check to a synchronous RunVersionCheck, then either to a threaded
 * download that ends with UpdateDone or to a short countdown before closeRequested.
 */
#include "core/update/splashcheck.h"

#include "core/app/clock.h"
#include "core/app/errorlog.h"
#include "core/app/info.h"
#include "core/update/updateerror.h"
#include "core/update/webupdate.h"

#include <QLocale>

VersionCheckOutcome RunVersionCheck(UpdateChecker &checker)
{
    // The two derived error types are caught before broader handlers; a missing connection or any
    // other error is reported as Offline.
    try {
        if (!checker.Connected())
            return VersionCheckOutcome::Offline;
        return checker.NewVersionAvailable(false) ? VersionCheckOutcome::NewVersion : VersionCheckOutcome::NoNewVersion;
    } catch (const EUpdateNotSigned &e) {
        HandleApplicationException(e);
        return VersionCheckOutcome::NotSigned;
    } catch (const EUpdateTlsRefused &e) {
        HandleApplicationException(e);
        return VersionCheckOutcome::TlsRefused;
    } catch (const std::exception &e) {
        HandleApplicationException(e);
    } catch (...) {
        HandleApplicationException(QStringLiteral("Exception"), QStringLiteral("Unknown error"));
    }
    return VersionCheckOutcome::Offline;
}

QString VersionCheckOutcomeText(VersionCheckOutcome outcome)
{
    switch (outcome) {
    case VersionCheckOutcome::Offline: return SplashText::Offline;
    case VersionCheckOutcome::NewVersion: return SplashText::NewVersion;
    case VersionCheckOutcome::NoNewVersion: return SplashText::NoNewVersion;
    case VersionCheckOutcome::NotSigned: return SplashText::NotSigned;
    case VersionCheckOutcome::TlsRefused: return SplashText::TlsRefused;
    }
    return SplashText::Offline;
}

QString VersionCheckText(const QDateTime &when)
{
    const QLocale loc = QLocale::system();
    return loc.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(when.time(), QLocale::LongFormat);
}

std::optional<QDateTime> ReadVersionCheckText(const QString &text, const QDate &reference)
{
    const QLocale loc = QLocale::system();
    const QString dateFormat = loc.dateFormat(QLocale::ShortFormat);
    const QDateTime read = loc.toDateTime(text.trimmed(), dateFormat + QLatin1Char(' ') + loc.timeFormat(QLocale::LongFormat));
    if (!read.isValid())
        return std::nullopt;
    // A four-digit year, or a format without "yy", needs no correction.
    if (dateFormat.contains(QLatin1String("yyyy")) || !dateFormat.contains(QLatin1String("yy")))
        return read;
    // "yy" reads as 19yy: move it to the century that puts it nearest the reference day.
    QDateTime best = read;
    // Tries the read year plus 100 and plus 200 and keeps the candidate fewest days from
    // reference; e.g. 1905 read against a reference day in 2006 becomes 2005.
    for (int centuries = 1; centuries <= 2; ++centuries) {
        const QDateTime moved = read.addYears(100 * centuries);
        if (qAbs(moved.date().daysTo(reference)) < qAbs(best.date().daysTo(reference)))
            best = moved;
    }
    return best;
}

TSplashCheck::TSplashCheck(UpdateChecker &checker, StepTimer &timer, QObject *parent)
    : QObject(parent), m_checker(checker), m_timer(timer)
{
    connect(&m_timer, &StepTimer::timeout, this, &TSplashCheck::TimerTick);
    m_timer.start(kIntervalMs);
}

bool TSplashCheck::CheckDue() const
{
    const QString stored = Info().Text(ivLASTVERSIONCHECK);
    if (stored.trimmed().isEmpty())
        return true;
    // Only a stored day before today makes a check due; a stored day equal to or later than today
    // does not.
    const QDate today = currentDateTime().date();
    const auto when = ReadVersionCheckText(stored, today);
    // A text that no longer reads (the user's date format changed) counts as never checked.
    return !when || when->date() < today;
}

void TSplashCheck::setStatus(const QString &text)
{
    StatusText = text;
    emit statusChanged(text);
}

void TSplashCheck::TimerTick()
{
    // While no check is due each tick counts down, so with CloseCountdown at 3 the screen asks to
    // close on the fourth tick, about two seconds in.
    if (!CheckDue()) {
        setStatus(SplashText::CheckedRecently);
        countdownStep();
        return;
    }
    switch (UpdateCheckState) {
    case usIdle:
        setStatus(SplashText::Checking);
        // The check itself runs on the next tick, so the "Checking" status is shown first.
        UpdateCheckState = usCheckVersion;
        break;
    case usCheckVersion:
        // Set before the call; versionCheck replaces it with usResult or usDownloadUpdate for
        // every outcome.
        UpdateCheckState = usWaitResult;
        versionCheck();
        break;
    case usWaitResult: break;
    case usDownloadUpdate:
        // Ticks are ignored in usWaitDownloadUpdate until UpdateDone is called.
        UpdateCheckState = usWaitDownloadUpdate;
        m_checker.DoThreadUpdate();
        break;
    case usWaitDownloadUpdate: break;
    case usResult: countdownStep(); break;
    default: UpdateCheckState = usIdle; break;
    }
}

void TSplashCheck::versionCheck()
{
    const VersionCheckOutcome outcome = RunVersionCheck(m_checker);
    setStatus(VersionCheckOutcomeText(outcome));
    switch (outcome) {
    case VersionCheckOutcome::Offline:
    case VersionCheckOutcome::NotSigned: // no date stored: the next start asks again
    case VersionCheckOutcome::TlsRefused:
        CloseCountdown = 3;
        UpdateCheckState = usResult;
        break;
    case VersionCheckOutcome::NewVersion: UpdateCheckState = usDownloadUpdate; break;
    case VersionCheckOutcome::NoNewVersion:
        CloseCountdown = 3;
        UpdateCheckState = usResult;
        Info().SetVariable(ivLASTVERSIONCHECK, VersionCheckText(currentDateTime()));
        break;
    }
}

void TSplashCheck::countdownStep()
{
    // Counts down one tick at a time; the tick that finds zero stops the timer, resets the state
    // and asks to close.
    if (CloseCountdown >= 1) {
        --CloseCountdown;
        return;
    }
    m_timer.stop();
    UpdateCheckState = usIdle;
    emit closeRequested();
}

void TSplashCheck::UpdateDone()
{
    m_timer.stop();
    UpdateCheckState = usIdle;
    emit closeRequested();
}
