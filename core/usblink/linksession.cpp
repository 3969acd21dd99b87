/*
 * Drives the display-unit conversation: it takes the transport's receive and close signals, writes
 * requests through the shared 21-byte transmit buffer, and runs two timers. One is a single-shot
 * answer wait that resends the last request; the other is a periodic tick that steps the clear-log
 * state machine. Only one exchange, an identifier read or a download, runs at a time, and
 * finishCraneId or finishDownload ends it, stops the answer wait and emits the reason. With
 * hand-stepped timers, ClearTick and AnswerTimeout must be called directly.
 */
#include "core/usblink/linksession.h"

#include "core/app/guard.h"

namespace {
const QString kDisplayUnitId = QStringLiteral("VID_0471&PID_8006");
const QString kDisplayUnitName = QStringLiteral("Doraz Udov Evadur Ovudid");
} // namespace

// The receive buffer is 17 bytes, so words 1..8 fit at bytes 1..16 where storeWord writes them.
TLinkSession::TLinkSession(QObject *parent) : QObject(parent), m_outStr(kOutStrSize, '\0'), m_rxBuf(17, '\0')
{
    m_clrTimer.setInterval(kClearTickMs);
    connect(&m_clrTimer, &QTimer::timeout, this, [this] { Guarded([this] { ClearTick(); }); });
    m_answerTimer.setInterval(kAnswerWaitMs);
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        // The flag is cleared before AnswerTimeout runs, so the state shows no pending wait while
        // the timeout is handled.
        m_answerTimerOn = false;
        Guarded([this] { AnswerTimeout(); });
    });
}

TLinkSession::~TLinkSession()
{
    // The transport is not owned and may outlive the session, so its connections to this object
    // are cut.
    if (m_hid)
        disconnect(m_hid, nullptr, this, nullptr);
}

void TLinkSession::SetTransport(THidTransport *transport)
{
    if (m_hid)
        disconnect(m_hid, nullptr, this, nullptr);
    m_hid = transport;
    if (!m_hid)
        return;
    connect(m_hid, &THidTransport::OnAfterReceive, this,
            [this](const QByteArray &report) { Guarded([&] { Receive(report); }); });
    connect(m_hid, &THidTransport::OnClose, this, [this] { Guarded([this] { TransportClosed(); }); });
}

void TLinkSession::SetTimersSteppedByHand(bool byHand)
{
    m_byHand = byHand;
    if (byHand) {
        m_clrTimer.stop();
        m_answerTimer.stop();
    }
}

void TLinkSession::setClrTimer(bool on)
{
    m_clrTimerOn = on;
    // With hand-stepped timers only the flag changes and the QTimer stays stopped.
    if (on && !m_byHand)
        m_clrTimer.start();
    else
        m_clrTimer.stop();
}

void TLinkSession::setAnswerTimer(bool on)
{
    m_answerTimerOn = on;
    if (on && !m_byHand)
        m_answerTimer.start();
    else
        m_answerTimer.stop();
}

// ---------------------------------------------------------------- connection

bool TLinkSession::IsDisplayUnit(const HidDeviceEntry &device)
{
    return device.InstanceId.contains(kDisplayUnitId) || device.NameFriendly == kDisplayUnitName;
}

bool TLinkSession::DeviceOpen() const
{
    return m_hid && m_hid->Active();
}

void TLinkSession::Connect()
{
    if (!m_hid)
        return;
    const int count = m_hid->DeviceCount();
    for (int i = 0; i < count; ++i) {
        if (!IsDisplayUnit(m_hid->Device(i)))
            continue;
        // A unit already open stays open (and keeps any exchange running).
        const bool alreadyOpen = m_hid->Active() && m_hid->DeviceIndex == i;
        m_hid->DeviceIndex = i;
        // SetActive(true) on an open device would close and reopen it, raising OnClose and ending
        // the running exchange, which is why it is skipped here.
        if (!(alreadyOpen && m_enabled))
            m_hid->SetActive(m_enabled);
    }
    emit stateChanged();
}

void TLinkSession::Disconnect()
{
    if (!m_hid)
        return;
    // The flag lets TransportClosed, reached through OnClose during this call, report Stopped
    // instead of Unplugged.
    m_disconnecting = true;
    m_hid->SetActive(false);
    m_disconnecting = false;
}

void TLinkSession::DeviceChange()
{
    if (m_hid)
        m_hid->WMDeviceChange();
}

void TLinkSession::TransportClosed()
{
    const End why = m_disconnecting ? End::Stopped : End::Unplugged;
    if (m_exchange == exDownload)
        finishDownload(why);
    else if (m_exchange == exCraneId)
        finishCraneId(why);
    emit stateChanged();
}

// ---------------------------------------------------------------- requests

void TLinkSession::sendOutStr(const QString &label)
{
    if (!DeviceOpen())
        return; // a closed unit is written nothing
    // The buffer is cut or zero-padded to the device's output report length, so a device with a
    // 9-byte report gets bytes 0..8.
    const int n = m_hid->OutputReportLength();
    QByteArray report = m_outStr.left(n);
    if (report.size() < n)
        report.append(QByteArray(n - report.size(), '\0'));
    emit transmitLine(QStringLiteral("HID TxData: %1 bytes [%2] ").arg(n).arg(label) + HexBytes(report));
    m_hid->SendData(report);
}

void TLinkSession::request(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label)
{
    SetRequest(m_outStr, mode, command, p1, p2);
    sendOutStr(label);
}

void TLinkSession::ask(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label)
{
    m_retries = 0;
    request(mode, command, p1, p2, label);
    // The exact bytes sent are kept so a retry resends this request even if other requests
    // overwrite m_outStr in the meantime.
    m_waitingFor = m_outStr;
    setAnswerTimer(true);
}

TLinkSession::Start TLinkSession::ReadCraneId()
{
    if (m_exchange == exDownload)
        return Start::Busy; // the identifier belongs to the download's record
    m_craneId.clear();
    m_craneIdRead = false;
    m_crnIdPos = kCraneIdFirst;
    // The identifier is emptied before the open check, so a failed start still leaves it cleared
    // and any running read abandoned.
    if (!DeviceOpen()) {
        m_exchange = exNone;
        setAnswerTimer(false);
        emit stateChanged();
        return Start::NotConnected;
    }
    m_exchange = exCraneId;
    ask(0, hcCraneId, m_crnIdPos, 0, QStringLiteral("CrnID"));
    emit stateChanged();
    return Start::Started;
}

TLinkSession::Start TLinkSession::StartDownload()
{
    if (m_exchange != exNone)
        return Start::Busy;
    if (!DeviceOpen())
        return Start::NotConnected;
    m_logPos = 0;
    m_answers = 0;
    m_exchange = exDownload;
    m_logPage2 = false;
    ask(1, hcLogRecord, m_logPos, 0x0100, QStringLiteral("LogReq(2)"));
    m_logPage2 = true;
    emit downloadStarted();
    emit stateChanged();
    return Start::Started;
}

void TLinkSession::StopDownload()
{
    if (m_exchange == exDownload)
        finishDownload(End::Stopped);
}

void TLinkSession::ReadBoardType()
{
    request(1, hcBoardType, 0, 0, QStringLiteral("BoardType"));
}

bool TLinkSession::RequestClear()
{
    // Only one clear runs at a time; the timer's next tick sends the request.
    if (m_clrState != csIdle)
        return false;
    setClrTimer(true);
    m_clrState = csRequested;
    return true;
}

void TLinkSession::ClearTick()
{
    switch (m_clrState) {
    case csIdle: setClrTimer(false); break;
    case csRequested:
        if (!DeviceOpen()) {
            m_clrState = csIdle;
            emit clearEnded(ClearEnd::NotConnected);
            break;
        }
        m_clrState = csSent;
        m_clearTicks = 0;
        m_clearRetries = 0;
        request(1, hcClearLog, 0, 0, QStringLiteral("ClrLog"));
        break;
    case csSent:
        // A unit that never acknowledges must not block clearing for good.
        if (++m_clearTicks < kClearWaitTicks)
            break;
        m_clearTicks = 0;
        if (m_clearRetries < kRetries && DeviceOpen()) {
            ++m_clearRetries;
            request(1, hcClearLog, 0, 0, QStringLiteral("ClrLog retry"));
            break;
        }
        m_clrState = csIdle;
        emit clearEnded(ClearEnd::NotConfirmed);
        break;
    case csAcknowledged:
        m_clrState = csIdle;
        emit clearEnded(ClearEnd::Cleared);
        break;
    }
}

void TLinkSession::AnswerTimeout()
{
    m_answerTimerOn = false;
    if (m_exchange == exNone)
        return;
    // With kRetries at 3, a silent unit gets the request four times, 2 s apart, and the exchange
    // ends with NoAnswer about 8 s after the first send.
    if (m_retries < kRetries && DeviceOpen()) {
        ++m_retries;
        m_outStr = m_waitingFor;
        sendOutStr(QStringLiteral("retry %1").arg(m_retries));
        setAnswerTimer(true);
        return;
    }
    if (m_exchange == exDownload)
        finishDownload(End::NoAnswer);
    else
        finishCraneId(End::NoAnswer);
}

// craneIdAnswer can also reach this when no read is running; then only the position is reset, and
// Done marks the identifier read with no board-type request and no end signal.
void TLinkSession::finishCraneId(End why)
{
    const bool wasReading = m_exchange == exCraneId;
    m_crnIdPos = kCraneIdFirst;
    if (wasReading) {
        m_exchange = exNone;
        setAnswerTimer(false);
    }
    if (why == End::Done) {
        m_craneIdRead = true;
        // The equipment type names the downloaded events: ask for it with the identifier.
        if (wasReading)
            ReadBoardType();
    }
    emit stateChanged();
    if (wasReading)
        emit craneIdReadEnded(why);
}

void TLinkSession::finishDownload(End why)
{
    m_exchange = exNone;
    setAnswerTimer(false);
    m_logPage2 = false;
    emit stateChanged();
    emit downloadEnded(why);
}

void TLinkSession::ToggleDatabaseMode()
{
    m_databaseMode = !m_databaseMode;
    emit stateChanged();
}
