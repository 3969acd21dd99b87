#include "core/usblink/usblink.h"

#include "core/app/errorlog.h"
#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/logfile/parser.h"
#include "core/vocab/vocab.h"

const QString TUsbLink::kNoCraneInfo = QStringLiteral("No crane information available");

namespace {
const QString kDisplayUnitId = QStringLiteral("VID_0471&PID_8006");
const QString kDisplayUnitName = QStringLiteral("Doraz Udov Evadur Ovudid");
const QString kNotConnected = QStringLiteral("The display unit is not connected.");

// A downloaded event is named as a log file names the same event word: operator actions by
// their table, types that name nothing "Not Supported". Alarms take the unit's own table for
// its type, since a download brings no name list with it.
QString linkEventName(const EventWord &w, quint8 ruleType)
{
    switch (w.type) {
    case 1: return DisplayUnitEventName(w.code, ruleType).value_or(QString());
    case 2: return OperatorActionName(w.code).value_or(QString());
    default: return QStringLiteral("Not Supported");
    }
}
} // namespace

TUsbLink::TUsbLink(QObject *parent) : QObject(parent), OutStr(kOutStrSize, '\0'), HidRxBuf(17, '\0')
{
    m_clrTimer.setInterval(kClearTickMs);
    connect(&m_clrTimer, &QTimer::timeout, this, [this] { Guarded([this] { ClrLogTimerTimer(); }); });
    m_answerTimer.setInterval(kAnswerWaitMs);
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        m_answerTimerOn = false;
        Guarded([this] { AnswerTimerTimer(); });
    });
}

TUsbLink::~TUsbLink()
{
    if (m_hid)
        disconnect(m_hid, nullptr, this, nullptr);
}

void TUsbLink::SetTransport(THidTransport *transport)
{
    if (m_hid)
        disconnect(m_hid, nullptr, this, nullptr);
    m_hid = transport;
    if (!m_hid)
        return;
    connect(m_hid, &THidTransport::OnAfterReceive, this,
            [this](const QByteArray &report) { Guarded([&] { AfterReceive(report); }); });
    connect(m_hid, &THidTransport::OnClose, this, [this] { Guarded([this] { TransportClosed(); }); });
}

void TUsbLink::SetTimersSteppedByHand(bool byHand)
{
    m_byHand = byHand;
    if (byHand) {
        m_clrTimer.stop();
        m_answerTimer.stop();
    }
}

void TUsbLink::setClrTimer(bool on)
{
    m_clrTimerOn = on;
    if (on && !m_byHand)
        m_clrTimer.start();
    else
        m_clrTimer.stop();
}

void TUsbLink::setAnswerTimer(bool on)
{
    m_answerTimerOn = on;
    if (on && !m_byHand)
        m_answerTimer.start();
    else
        m_answerTimer.stop();
}

TdmDataBase *TUsbLink::dataModule() const
{
    return m_dm ? m_dm : dmDataBase();
}

// ---------------------------------------------------------------- connection

bool TUsbLink::IsDisplayUnit(const HidDeviceEntry &device)
{
    return device.InstanceId.contains(kDisplayUnitId) || device.NameFriendly == kDisplayUnitName;
}

bool TUsbLink::DeviceOpen() const
{
    return m_hid && m_hid->Active();
}

bool TUsbLink::Connect()
{
    if (m_hid) {
        try {
            const int count = m_hid->DeviceCount();
            for (int i = 0; i < count; ++i) {
                if (!IsDisplayUnit(m_hid->Device(i)))
                    continue;
                // A unit already open stays open (and keeps any exchange running).
                const bool alreadyOpen = m_hid->Active() && m_hid->DeviceIndex == i;
                m_hid->DeviceIndex = i;
                if (!(alreadyOpen && USBEnabled))
                    m_hid->SetActive(USBEnabled);
            }
        } catch (const EHidError &e) {
            HandleApplicationException(e);
            prompter().error(e.message());
            emit stateChanged();
            return false;
        }
    }
    ConnectCaption = USBEnabled ? QStringLiteral("USB Enabled") : QStringLiteral("USB Disabled");
    emit stateChanged();
    return true;
}

void TUsbLink::Disconnect()
{
    if (!m_hid)
        return;
    m_disconnecting = true;
    m_hid->SetActive(false);
    m_disconnecting = false;
}

void TUsbLink::DeviceChange()
{
    if (m_hid)
        m_hid->WMDeviceChange();
}

void TUsbLink::TransportClosed()
{
    if (m_exchange == exNone || m_disconnecting) {
        if (m_exchange == exDownload)
            finishDownload();
        else if (m_exchange == exCraneId)
            finishCraneId(false);
        emit stateChanged();
        return;
    }
    endExchange(QStringLiteral("The display unit was disconnected."));
}

// ---------------------------------------------------------------- requests

void TUsbLink::sendOutStr(const QString &label)
{
    if (!DeviceOpen())
        return; // a closed unit is written nothing
    const int n = m_hid->OutputReportLength();
    QByteArray report = OutStr.left(n);
    if (report.size() < n)
        report.append(QByteArray(n - report.size(), '\0'));
    emit transmitLine(QStringLiteral("HID TxData: %1 bytes [%2] ").arg(n).arg(label) + HexBytes(report));
    m_hid->SendData(report);
}

void TUsbLink::request(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label)
{
    SetRequest(OutStr, mode, command, p1, p2);
    sendOutStr(label);
}

void TUsbLink::GetCraneID(bool quiet)
{
    if (m_exchange == exDownload)
        return; // the identifier belongs to the download's record; not while it runs
    CraneInfo.clear();
    DownloadEnabled = false;
    if (!DeviceOpen()) {
        m_exchange = exNone;
        if (!quiet)
            prompter().warning(kNotConnected);
        emit stateChanged();
        return;
    }
    m_exchange = exCraneId;
    m_retries = 0;
    // Pressed again during a read, the read starts over: the field was just emptied.
    CrnIDPos = kCraneIdFirst;
    request(0, hcCraneId, CrnIDPos, 0, QStringLiteral("CrnID"));
    m_waitingFor = OutStr;
    setAnswerTimer(true);
    emit stateChanged();
}

void TUsbLink::Download()
{
    if (m_exchange != exNone)
        return;
    if (!DeviceOpen()) {
        prompter().warning(kNotConnected);
        return;
    }
    TdmDataBase *dm = dataModule();
    if (!dm || !dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    m_downLoad = DownloadTableUpdateUSB();
    LastDownload = m_downLoad;
    RowsStored = 0;
    DownloadComplete = false;
    LogPos = 0;
    DwnldRecrd = 0;
    m_accepted.reset();
    LogPage2 = false;
    m_exchange = exDownload;
    m_retries = 0;
    request(1, hcLogRecord, LogPos, 0x0100, QStringLiteral("LogReq(2)"));
    LogPage2 = true;
    m_waitingFor = OutStr;
    setAnswerTimer(true);
    DownloadEnabled = false;
    emit downloadStarted();
    emit stateChanged();
}

void TUsbLink::StopDownload()
{
    if (m_exchange == exDownload)
        finishDownload();
}

void TUsbLink::ReadBoardType()
{
    request(1, hcBoardType, 0, 0, QStringLiteral("BoardType"));
}

void TUsbLink::ClearLoggedData()
{
    if (ClrState != csIdle)
        return;
    setClrTimer(true);
    ClrState = csRequested;
}

void TUsbLink::ClrLogTimerTimer()
{
    switch (ClrState) {
    case csIdle: setClrTimer(false); break;
    case csRequested:
        if (!DeviceOpen()) {
            ClrState = csIdle;
            prompter().warning(kNotConnected);
            emit clearEnded(false);
            break;
        }
        ClrState = csSent;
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
        ClrState = csIdle;
        prompter().warning(QStringLiteral("The display unit did not confirm clearing its log."));
        emit clearEnded(false);
        break;
    case csAcknowledged:
        ClrState = csIdle;
        prompter().information(QStringLiteral("Remote Display Data Cleared"));
        emit clearEnded(true);
        break;
    }
}

void TUsbLink::AnswerTimerTimer()
{
    m_answerTimerOn = false;
    if (m_exchange == exNone)
        return;
    if (m_retries < kRetries && DeviceOpen()) {
        ++m_retries;
        OutStr = m_waitingFor;
        sendOutStr(QStringLiteral("retry %1").arg(m_retries));
        setAnswerTimer(true);
        return;
    }
    endExchange(QStringLiteral("The display unit did not answer."));
}

void TUsbLink::endExchange(const QString &why)
{
    if (m_exchange == exDownload) {
        const int rows = RowsStored;
        finishDownload();
        prompter().warning(why + QStringLiteral(" The download stopped after %1 records.").arg(rows));
    } else if (m_exchange == exCraneId) {
        finishCraneId(false);
        prompter().warning(why + QStringLiteral(" The crane identifier was not read."));
    }
}

void TUsbLink::finishCraneId(bool ok)
{
    const bool wasReading = m_exchange == exCraneId;
    CrnIDPos = kCraneIdFirst;
    if (wasReading) {
        m_exchange = exNone;
        setAnswerTimer(false);
    }
    if (ok) {
        DownloadEnabled = true;
        // The equipment type names the downloaded events: ask for it with the identifier.
        if (wasReading)
            ReadBoardType();
    }
    emit stateChanged();
    if (wasReading)
        emit craneIdReadEnded(ok);
}

void TUsbLink::finishDownload()
{
    m_exchange = exNone;
    setAnswerTimer(false);
    LogPage2 = false;
    m_accepted.reset();
    m_downLoad = 0;
    DownloadEnabled = true;
    emit stateChanged();
    emit downloadEnded(RowsStored, LastDownload);
}

void TUsbLink::DatabaseModeClick()
{
    LogToDataBase = !LogToDataBase;
    DatabaseModeCaption = LogToDataBase ? QStringLiteral("Save 2 Database") : QStringLiteral("Database Disabled");
    emit stateChanged();
}

LogEventText TUsbLink::GetLogEvent(qint64 typed)
{
    storeWord(1, quint16(typed & 0xFFFF));
    const quint16 word = quint16(quint8(HidRxBuf[1]) | quint8(HidRxBuf[2]) << 8);
    const EventWord w = SplitEventWord(word);
    return LogEventText{w.code, w.type, DisplayUnitEventName(w.code, RuleType()), w.state};
}

// ---------------------------------------------------------------- answers

void TUsbLink::storeWord(int k, quint16 w)
{
    HidRxBuf[2 * k - 1] = char(w & 0xFF);
    HidRxBuf[2 * k] = char(w >> 8);
}

void TUsbLink::AfterReceive(const QByteArray &report)
{
    emit receiveLine(QStringLiteral("HID RxData: %1 bytes ").arg(report.size()) + HexBytes(report));
    const std::optional<HidInReport_t> a = ReadInReport(report);
    if (!a)
        return; // too short to hold an answer
    bool nextRecord = false;
    switch (a->AnswerType) {
    case haLogRecord: {
        const HidLogRecord rec = LogRecordOf(*a);
        if (rec.Position != LogPos)
            break;
        for (int k = 1; k <= 8; ++k)
            storeWord(k, a->W[k - 1]);
        if (!LogToDataBase) {
            LogToDataBase = true;
            DatabaseModeCaption = QStringLiteral("Save 2 Database");
        }
        const quint8 code = quint8(rec.EventWord & 0xFF);
        const quint16 before = LogPos;
        if (code == 5 || code == 6) {
            if (LogPage2)
                ++LogPos;
        } else {
            ++LogPos;
        }
        m_accepted = rec;
        nextRecord = m_exchange == exDownload && LogPos != before && rec.EventWord != kErasedWord;
        break;
    }
    case haClearAck:
        storeWord(1, a->W[0]);
        // Only the answer to the request on its way counts: a late one, after the wait was
        // given up, would leave the state acknowledged with no tick to close it, and no
        // clearing could be started again.
        if (ClrState == csSent)
            ClrState = csAcknowledged;
        break;
    case haBoardType: {
        storeWord(1, a->W[0]);
        const quint8 type = quint8(a->W[0] & 0xFF);
        CrnType = type;
        BoardTypeCaption = CraneTypeName(type).value_or(QString());
        break;
    }
    case haCraneId:
        LogToDataBase = false;
        storeWord(1, a->W[0]);
        craneIdAnswer(*a);
        break;
    default: break;
    }

    if (LogToDataBase) {
        ++DwnldRecrd;
        emit downloadCounted(DwnldRecrd);
        TdmDataBase *dm = dataModule();
        if (dm && dm->Connected()) {
            bool end = false;
            try {
                end = EventTableUpdateUSB();
            } catch (const std::exception &e) {
                HandleApplicationException(e);
                prompter().error(QStringLiteral("The downloaded record could not be stored: ") + QString::fromUtf8(e.what()));
                if (m_exchange == exDownload)
                    finishDownload();
                return;
            }
            if (end) {
                const int rows = RowsStored;
                const bool clearIdle = ClrState == csIdle;
                DownloadComplete = true;
                if (m_exchange == exDownload)
                    finishDownload();
                if (clearIdle && AskToClearAfterDownload) {
                    const QString text = QStringLiteral("Downloaded ") + QString::number(rows) + QStringLiteral(" Records")
                                         + QStringLiteral("\n\r") + QStringLiteral("Do you want to clear records on the display Unit?");
                    if (prompter().show(MsgKind::Confirmation, text, mbYes | mbNo, mbNo) == mbYes)
                        ClearLoggedData();
                }
                LogPage2 = false;
                return;
            }
        } else {
            prompter().warning(QStringLiteral("Connection to DataBase Failed"));
            // One warning is enough: the records have nowhere to go.
            if (m_exchange == exDownload)
                finishDownload();
            return;
        }
    }
    if (nextRecord && m_exchange == exDownload) {
        m_retries = 0;
        request(1, hcLogRecord, LogPos, 0x0100, QStringLiteral("LogReq"));
        m_waitingFor = OutStr;
        setAnswerTimer(true);
    }
    emit stateChanged();
}

void TUsbLink::craneIdAnswer(const HidInReport_t &a)
{
    const quint16 w1 = a.W[0];
    const quint16 echo = a.W[1];
    // An answer for another address is a late or repeated one: its characters would land in
    // the wrong place (twice, once the address is asked again).
    if (echo != CrnIDPos)
        return;
    const quint8 c1 = quint8(w1 >> 8);
    const quint8 c2 = quint8(w1 & 0xFF);
    if (c2 == 0) {
        if (c1 != 0)
            CraneInfo += QChar(c1);
        finishCraneId(true);
        return;
    }
    if (c1 == 0) {
        finishCraneId(true);
        return;
    }
    if (c1 != 0xFF) {
        CraneInfo += QChar(c1);
        if (c2 != 0xFF)
            CraneInfo += QChar(c2);
    }
    storeWord(2, echo);
    if (CrnIDPos >= kCraneIdLast) {
        finishCraneId(true);
        return;
    }
    CrnIDPos += 2;
    if (m_exchange == exCraneId) {
        m_retries = 0;
        request(0, hcCraneId, CrnIDPos, 0, QStringLiteral("CrnID"));
        m_waitingFor = OutStr;
        setAnswerTimer(true);
    }
    emit stateChanged();
}

// ---------------------------------------------------------------- database

qint32 TUsbLink::DownloadTableUpdateUSB()
{
    TdmDataBase *dm = dataModule();
    if (!dm)
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    return dm->AppendDownload(CraneInfo);
}

bool TUsbLink::EventTableUpdateUSB()
{
    if (!m_accepted)
        return false; // a repeated, misplaced or other answer: nothing new to store
    const HidLogRecord rec = *m_accepted;
    m_accepted.reset();
    if (m_downLoad == 0)
        return false; // no download asked for this record
    if (rec.EventWord == kErasedWord)
        return true;
    const EventWord w = SplitEventWord(rec.EventWord);
    if (w.type > 7)
        return false; // as for log files: no such event type
    const QDateTime stamp = TLogFileParser::GetDateTimeStamp(rec.LogTime, rec.LogDate);
    if (!stamp.isValid())
        return false; // no calendar day: a damaged record
    CraneEventRow row;
    row.EventString = linkEventName(w, RuleType());
    row.EventState = w.state;
    row.DateTime = stamp;
    // Divided in single precision, as the log-file import does.
    row.LiftedLoad = float(rec.LiftedLoad) / 10.0f;
    row.RatedCap = float(rec.RatedCap) / 10.0f;
    row.Radius = float(rec.Radius) / 100.0f;
    auto writer = dataModule()->BeginEventRows(m_downLoad);
    writer->append(row);
    writer->commit();
    ++RowsStored;
    return false;
}
