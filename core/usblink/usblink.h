#pragma once
// The link to a display unit on the USB cable: finding and opening the unit, the requests
// for its crane identifier, board type and log, clearing the log, and storing a download in
// the event database. Every answer is handled on the owner's thread, one at a time, in the
// order it arrived. Messages leave through the prompter; the windows follow stateChanged().
#include "core/usblink/hidreport.h"
#include "core/usblink/hidtransport.h"

#include <QObject>
#include <QTimer>
#include <optional>

class TdmDataBase;

enum tClearState : quint8 { csIdle = 0, csRequested = 1, csSent = 2, csAcknowledged = 3 };

// "Get LogEvent" on the debug page: a typed-in event word taken apart.
struct LogEventText {
    int Event = 0;
    int EventType = 0;
    std::optional<QString> EventString; // nothing: the equipment type has no name table
    bool On = false;
};

class TUsbLink : public QObject {
    Q_OBJECT
public:
    static const QString kNoCraneInfo; // "No crane information available"
    static constexpr int kAnswerWaitMs = 2000;
    static constexpr int kRetries = 3;
    static constexpr int kClearTickMs = 150;
    // Clear-log requests wait about as long as the others before they are sent again.
    static constexpr int kClearWaitTicks = (kAnswerWaitMs + kClearTickMs - 1) / kClearTickMs;

    explicit TUsbLink(QObject *parent = nullptr);
    ~TUsbLink() override;

    // The door to the unit (not owned; null: no unit can be reached).
    void SetTransport(THidTransport *transport);
    THidTransport *Transport() const { return m_hid; }
    // Where downloads go; without one, the process's data module.
    void SetDataModule(TdmDataBase *dm) { m_dm = dm; }
    // Tests step the timers themselves: no timer then runs by the clock.
    void SetTimersSteppedByHand(bool byHand);

    // --- Connection.
    static bool IsDisplayUnit(const HidDeviceEntry &device);
    bool USBEnabled = false;
    // Selects every display unit in the device list in turn (the last one stays selected)
    // and opens it when USBEnabled, closes it otherwise. A unit that cannot be opened is
    // reported (with the reason, e.g. permission denied) and false returned.
    bool Connect();
    void Disconnect();
    void DeviceChange();
    bool DeviceOpen() const;
    QString ConnectCaption; // empty until the first Connect

    // --- What the windows show.
    QString CraneInfo = kNoCraneInfo; // the "Currently Linked to :-" field
    QString BoardTypeCaption;         // equipment type the unit reported
    QString DatabaseModeCaption = QStringLiteral("Database Disabled");
    bool DownloadEnabled = false;
    bool Downloading() const { return m_exchange == exDownload; }
    bool ReadingCraneId() const { return m_exchange == exCraneId; }

    // --- Protocol state.
    QByteArray OutStr;   // transmit buffer, kOutStrSize bytes
    QByteArray HidRxBuf; // receive buffer: eight little-endian words at bytes 1..16
    quint16 LogPos = 0;
    bool LogPage2 = false;
    quint16 DwnldRecrd = 0;
    quint16 CrnIDPos = kCraneIdFirst;
    bool LogToDataBase = false;
    quint8 CrnType = 0; // the board-type byte as the unit sent it, bit 7 included
    // The equipment type that selects names: bit 7 of the board-type byte means nothing to
    // them (the type's own name ignores it too).
    quint8 RuleType() const { return CrnType & 0x7F; }
    tClearState ClrState = csIdle;
    // After a download's last record the user is asked whether to clear the unit.
    bool AskToClearAfterDownload = true;
    int RowsStored = 0;       // event rows of the current or last download
    bool DownloadComplete = false; // the last download reached the end of the unit's log
    qint32 LastDownload = 0;  // its download record

    // --- Commands.
    // quiet: a start-up read that finds no unit says nothing.
    void GetCraneID(bool quiet = false);
    void Download();
    void StopDownload();
    void ReadBoardType();
    void ClearLoggedData();
    void DatabaseModeClick();
    LogEventText GetLogEvent(qint64 typed);

    // --- Events.
    void AfterReceive(const QByteArray &report);
    void TransportClosed();
    void ClrLogTimerTimer();
    void AnswerTimerTimer();
    bool ClrLogTimerEnabled() const { return m_clrTimerOn; }
    bool AnswerTimerRunning() const { return m_answerTimerOn; }

    // --- The download's database side.
    qint32 DownloadTableUpdateUSB();
    // Stores the record just accepted; true when it marked the end of the log.
    bool EventTableUpdateUSB();

signals:
    void stateChanged();
    void transmitLine(const QString &line);
    void receiveLine(const QString &line);
    void downloadStarted();
    void downloadCounted(int answers);
    void downloadEnded(int rowsStored, qint32 downLoad);
    void craneIdReadEnded(bool ok);
    void clearEnded(bool ok);

private:
    enum Exchange { exNone, exCraneId, exDownload };
    TdmDataBase *dataModule() const;
    void request(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label);
    void sendOutStr(const QString &label);
    void storeWord(int k, quint16 w);
    void craneIdAnswer(const HidInReport_t &a);
    void finishCraneId(bool ok);
    void finishDownload();
    void endExchange(const QString &why);
    void setClrTimer(bool on);
    void setAnswerTimer(bool on);

    THidTransport *m_hid = nullptr;
    TdmDataBase *m_dm = nullptr;
    QTimer m_clrTimer;
    QTimer m_answerTimer;
    bool m_byHand = false;
    bool m_clrTimerOn = false;
    bool m_answerTimerOn = false;
    Exchange m_exchange = exNone;
    QByteArray m_waitingFor; // the request sent again when no answer comes
    int m_retries = 0;
    int m_clearTicks = 0;
    int m_clearRetries = 0;
    bool m_disconnecting = false;
    int m_openIndex = -1;
    qint32 m_downLoad = 0; // the record the running download stores under
    std::optional<HidLogRecord> m_accepted;
};
