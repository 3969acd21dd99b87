/*
 * Stands between the protocol session, the download sink and the user: session signals become
 * captions, prompts and re-emitted signals, and downloaded records go into the sink. A download
 * runs Download (checks, then Begin on the sink), then recordArrived for each record (Store, with
 * the single-shot flush timer writing pending rows within kFlushMs), then downloadFinished (a last
 * flush, the end message, the offer to clear). m_storeFailed is shared by answerCounted,
 * storeFailed and flush, so one failure is reported once, later flushes are skipped and the
 * download cannot count as complete. With timers stepped by hand, the flush timer never starts and
 * rows are written only by the final flush.
 */
#include "core/usblink/usblink.h"

#include "core/app/errorlog.h"
#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/eventrow.h"
#include "core/vocab/vocab.h"

const QString TUsbLink::kNoCraneInfo = QStringLiteral("No crane information available");

namespace {
const QString kNotConnected = QStringLiteral("The display unit is not connected.");
const QString kDatabaseFailed = QStringLiteral("Connection to DataBase Failed");

// Gives text only for NoAnswer and Unplugged; every other end, Done included, gives an empty
// string, and callers warn only when the text is not empty.
QString whyItEnded(TLinkSession::End why)
{
    switch (why) {
    case TLinkSession::End::NoAnswer: return QStringLiteral("The display unit did not answer.");
    case TLinkSession::End::Unplugged: return QStringLiteral("The display unit was disconnected.");
    default: return {};
    }
}
} // namespace

TUsbLink::TUsbLink(QObject *parent) : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    // The timer is single-shot and the result of flush is dropped here, because a failure has
    // already been reported through storeFailed.
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { Guarded([this] { flush(); }); });
    TLinkSession *s = &m_session;
    connect(s, &TLinkSession::stateChanged, this, &TUsbLink::sessionChanged);
    connect(s, &TLinkSession::transmitLine, this, &TUsbLink::transmitLine);
    connect(s, &TLinkSession::receiveLine, this, &TUsbLink::receiveLine);
    connect(s, &TLinkSession::downloadStarted, this, &TUsbLink::downloadStarted);
    connect(s, &TLinkSession::answerCounted, this, &TUsbLink::answerCounted);
    connect(s, &TLinkSession::recordArrived, this, &TUsbLink::recordArrived);
    connect(s, &TLinkSession::downloadEnded, this, &TUsbLink::downloadFinished);
    connect(s, &TLinkSession::craneIdReadEnded, this, &TUsbLink::craneIdFinished);
    connect(s, &TLinkSession::clearEnded, this, &TUsbLink::clearFinished);
    // The caption is empty when CraneTypeName has no name for the byte.
    connect(s, &TLinkSession::boardTypeRead, this,
            [this](quint8 byte) { m_boardTypeCaption = CraneTypeName(byte).value_or(QString()); });
}

void TUsbLink::SetTimersSteppedByHand(bool byHand)
{
    // Only the flush timer is stopped; recordArrived also checks m_byHand, so the timer is not
    // restarted while stepping by hand.
    m_byHand = byHand;
    m_session.SetTimersSteppedByHand(byHand);
    if (byHand)
        m_flushTimer.stop();
}

void TUsbLink::sessionChanged()
{
    // A record switches database mode on and the button says so; a crane-identifier answer
    // switches it off and leaves the button as it was.
    if (m_session.DatabaseMode() && !m_modeSeen)
        m_databaseModeCaption = QStringLiteral("Save 2 Database");
    m_modeSeen = m_session.DatabaseMode();
    emit stateChanged();
}

bool TUsbLink::Connect()
{
    try {
        // On EHidError the error is logged and shown, and stateChanged still fires so the windows
        // refresh, but the connect caption keeps its old value.
        m_session.Connect();
    } catch (const EHidError &e) {
        HandleApplicationException(e);
        prompter().error(e.message());
        emit stateChanged();
        return false;
    }
    m_connectCaption = m_session.Enabled() ? QStringLiteral("USB Enabled") : QStringLiteral("USB Disabled");
    emit stateChanged();
    return true;
}

QString TUsbLink::CraneInfo() const
{
    // Until GetCraneID has been called once this stays kNoCraneInfo, even if the session already
    // holds an identifier; after that it shows the session's value, which may be empty.
    return m_craneIdAsked ? m_session.CraneId() : kNoCraneInfo;
}

QString TUsbLink::BoardTypeByte() const
{
    const std::optional<quint8> b = m_session.BoardType();
    // Two uppercase hex digits: 0x8 gives "0x08" and 0xab gives "0xAB"; empty while the session
    // has no board type.
    return b ? QStringLiteral("0x") + QString::number(*b, 16).rightJustified(2, QLatin1Char('0')).toUpper() : QString();
}

void TUsbLink::GetCraneID(bool quiet)
{
    // Ignored during a download. m_craneIdAsked is set before the read, so CraneInfo switches to
    // the session's value even when the read fails.
    if (m_session.Downloading())
        return;
    m_craneIdAsked = true;
    if (m_session.ReadCraneId() == TLinkSession::Start::NotConnected && !quiet)
        prompter().warning(kNotConnected);
}

void TUsbLink::Download()
{
    // Checks in order: busy returns silently; no open device or no database connection warns and
    // starts nothing.
    if (m_session.Busy())
        return;
    if (!m_session.DeviceOpen()) {
        prompter().warning(kNotConnected);
        return;
    }
    if (!m_sink.Connected()) {
        prompter().warning(kDatabaseFailed);
        return;
    }
    // Both flags are reset before Begin so a failure from the last download does not block
    // flushing or completion of this one.
    m_complete = false;
    m_storeFailed = false;
    // The record carries the identifier read from the unit; empty when it gave none.
    m_sink.Begin(m_session.CraneId());
    m_session.StartDownload();
}

void TUsbLink::DatabaseModeClick()
{
    m_session.ToggleDatabaseMode();
    m_databaseModeCaption = m_session.DatabaseMode() ? QStringLiteral("Save 2 Database") : QStringLiteral("Database Disabled");
    emit stateChanged();
}

LogEventText TUsbLink::GetLogEvent(qint64 typed)
{
    // Only the low 16 bits are kept, so 0x12345 is taken as 0x2345; the word is stored in the
    // session and read back as RxWord(1) before it is split.
    m_session.PutRxWord(quint16(typed & 0xFFFF));
    const EventWord w = SplitEventWord(m_session.RxWord(1));
    return LogEventText{w.code, w.type, DisplayUnitEventName(w.code, m_session.RuleType()), w.state};
}

void TUsbLink::answerCounted(int answers)
{
    emit downloadCounted(answers);
    // Checked on every counted answer. When the database is gone, m_storeFailed makes the final
    // flush return false, so the download is never marked complete.
    if (m_sink.Connected())
        return;
    prompter().warning(kDatabaseFailed);
    m_storeFailed = true; // the rows still waiting cannot be written either
    // One warning is enough: the download ends, its records have nowhere to go.
    m_session.StopDownload();
}

void TUsbLink::storeFailed(const std::exception &e)
{
    HandleApplicationException(e);
    // HandleApplicationException runs for every failure, but the user sees only the first one of a
    // download.
    if (!m_storeFailed)
        prompter().error(QStringLiteral("The downloaded records could not be stored: ") + QString::fromUtf8(e.what()));
    m_storeFailed = true;
    m_session.StopDownload();
}

void TUsbLink::recordArrived(const HidLogRecord &record)
{
    try {
        m_sink.Store(record, m_session.RuleType());
    } catch (const std::exception &e) {
        storeFailed(e);
        // Returning here keeps a failed record from starting the flush timer.
        return;
    }
    // The timer starts only when it is idle, so the first pending row sets the deadline and later
    // rows do not push it back.
    if (m_sink.Pending() && !m_byHand && !m_flushTimer.isActive())
        m_flushTimer.start();
}

bool TUsbLink::flush()
{
    m_flushTimer.stop();
    // After a failure the sink is not touched again, and the false result keeps downloadFinished
    // from marking the download complete.
    if (m_storeFailed)
        return false;
    try {
        m_sink.Flush();
    } catch (const std::exception &e) {
        storeFailed(e);
        return false;
    }
    return true;
}

void TUsbLink::downloadFinished(TLinkSession::End why)
{
    // What has arrived is stored before anything is said or offered.
    const bool stored = flush();
    // Complete only when every pending row was written and the session reports Done; NoAnswer,
    // Unplugged or a store failure leave it false.
    m_complete = stored && why == TLinkSession::End::Done;
    const int rows = m_sink.RowsStored();
    // downloadEnded is emitted before any warning or question, so listeners see the row count
    // first.
    emit downloadEnded(rows, m_sink.DownLoad());
    if (!whyItEnded(why).isEmpty())
        prompter().warning(whyItEnded(why) + QStringLiteral(" The download stopped after %1 records.").arg(rows));
    // Clearing is offered only for a log that is wholly in the database.
    if (m_complete && m_askToClear && m_session.ClearState() == csIdle) {
        const QString text = QStringLiteral("Downloaded ") + QString::number(rows) + QStringLiteral(" Records")
                             + QStringLiteral("\n\r") + QStringLiteral("Do you want to clear records on the display Unit?");
        // No is the default button, so only an explicit Yes sends the clear request.
        if (prompter().show(MsgKind::Confirmation, text, mbYes | mbNo, mbNo) == mbYes)
            m_session.RequestClear();
    }
}

void TUsbLink::craneIdFinished(TLinkSession::End why)
{
    if (!whyItEnded(why).isEmpty())
        prompter().warning(whyItEnded(why) + QStringLiteral(" The crane identifier was not read."));
    emit craneIdReadEnded(why == TLinkSession::End::Done);
}

void TUsbLink::clearFinished(TLinkSession::ClearEnd how)
{
    switch (how) {
    case TLinkSession::ClearEnd::Cleared: prompter().information(QStringLiteral("Remote Display Data Cleared")); break;
    case TLinkSession::ClearEnd::NotConfirmed:
        prompter().warning(QStringLiteral("The display unit did not confirm clearing its log."));
        break;
    case TLinkSession::ClearEnd::NotConnected: prompter().warning(kNotConnected); break;
    }
    // Only Cleared counts as success; NotConfirmed and NotConnected emit false.
    emit clearEnded(how == TLinkSession::ClearEnd::Cleared);
}
