#pragma once
// The conversation with a display unit and nothing else: requests out, answers in, the
// crane-identifier read and the download as state machines, the clear sequence, and the
// patience for a unit that falls silent. It stores nothing and asks nobody: what it learns
// leaves through its signals, and the presenter decides what to keep and what to say. Every
// answer is handled on the owner's thread, one at a time, in the order it arrived.
#include "core/usblink/hidreport.h"
#include "core/usblink/hidtransport.h"

#include <QObject>
#include <QTimer>
#include <optional>

enum tClearState : quint8 { csIdle = 0, csRequested = 1, csSent = 2, csAcknowledged = 3 };

class TLinkSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerWaitMs = 2000;
    static constexpr int kRetries = 3;
    static constexpr int kClearTickMs = 150;
    // Clear-log requests wait about as long as the others before they are sent again.
    static constexpr int kClearWaitTicks = (kAnswerWaitMs + kClearTickMs - 1) / kClearTickMs;

    enum class Start { Started, NotConnected, Busy };
    // Why a crane-identifier read or a download ended.
    enum class End {
        Done,      // the identifier was read; the download reached the end of the log
        Stopped,   // stopped on purpose (Stop, Disconnect, the records had nowhere to go)
        NoAnswer,  // the unit stayed silent through every retry
        Unplugged, // the unit went away
    };
    enum class ClearEnd { Cleared, NotConfirmed, NotConnected };

    explicit TLinkSession(QObject *parent = nullptr);
    ~TLinkSession() override;

    // The door to the unit (not owned; null: no unit can be reached).
    void SetTransport(THidTransport *transport);
    THidTransport *Transport() const { return m_hid; }
    // Tests step the timers themselves: no timer then runs by the clock.
    void SetTimersSteppedByHand(bool byHand);

    // --- Connection.
    static bool IsDisplayUnit(const HidDeviceEntry &device);
    // The open state Connect asks for; off until the shell switches the link on.
    void SetEnabled(bool on) { m_enabled = on; }
    bool Enabled() const { return m_enabled; }
    // Selects every display unit in the device list in turn (the last one stays selected)
    // and opens it when enabled, closes it otherwise. Raises EHidError when it cannot open.
    void Connect();
    void Disconnect();
    void DeviceChange();
    bool DeviceOpen() const;

    // --- Exchanges.
    // Empties the identifier and starts reading it from its first address; pressed again
    // during a read, the read starts over. Not while a download runs.
    Start ReadCraneId();
    // Asks for the log from position 0 on.
    Start StartDownload();
    void StopDownload();
    void ReadBoardType();
    // False when a clear is under way already (the request is then ignored).
    bool RequestClear();
    void ToggleDatabaseMode();

    // --- What happens to the session.
    void Receive(const QByteArray &report);
    void ClearTick();
    void AnswerTimeout();
    void TransportClosed();

    // --- What it knows.
    const QString &CraneId() const { return m_craneId; }
    bool CraneIdRead() const { return m_craneIdRead; } // a read finished: a download may start
    bool ReadingCraneId() const { return m_exchange == exCraneId; }
    bool Downloading() const { return m_exchange == exDownload; }
    bool Busy() const { return m_exchange != exNone; }
    std::optional<quint8> BoardType() const { return m_boardType; } // as the unit sent it
    // The equipment type that selects rules (names, captions): bit 7 of the board-type byte
    // means nothing to them, as the type's own name ignores it.
    quint8 RuleType() const { return m_boardType.value_or(0) & 0x7F; }
    bool DatabaseMode() const { return m_databaseMode; }
    quint16 LogPos() const { return m_logPos; }
    bool LogPage2() const { return m_logPage2; }
    quint16 Answers() const { return m_answers; } // answers counted in database mode
    quint16 CrnIDPos() const { return m_crnIdPos; }
    tClearState ClearState() const { return m_clrState; }
    bool ClearTimerOn() const { return m_clrTimerOn; }
    bool AnswerTimerOn() const { return m_answerTimerOn; }
    const QByteArray &OutStr() const { return m_outStr; } // the transmit buffer, kOutStrSize bytes
    // Word k (1..8) of the receive buffer, which keeps them low byte first at bytes 1..16.
    quint16 RxWord(int k) const;
    const QByteArray &RxBuffer() const { return m_rxBuf; }
    // The debug page's typed-in word goes where a received one would.
    void PutRxWord(quint16 w) { storeWord(1, w); }

signals:
    void stateChanged();
    void transmitLine(const QString &line);
    void receiveLine(const QString &line);
    void craneIdReadEnded(TLinkSession::End why);
    void boardTypeRead(quint8 byte);
    void downloadStarted();
    // An answer counted while database mode is on (the download counter).
    void answerCounted(int answers);
    // A log record accepted during a download, to be kept; the end marker is not one.
    void recordArrived(const HidLogRecord &record);
    void downloadEnded(TLinkSession::End why);
    void clearEnded(TLinkSession::ClearEnd how);

private:
    enum Exchange { exNone, exCraneId, exDownload };
    void request(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label);
    void ask(quint8 mode, quint8 command, quint16 p1, quint16 p2, const QString &label); // with retries
    void sendOutStr(const QString &label);
    void storeWord(int k, quint16 w);
    void logRecordAnswer(const HidInReport_t &a);
    void craneIdAnswer(const HidInReport_t &a);
    void finishCraneId(End why);
    void finishDownload(End why);
    void setClrTimer(bool on);
    void setAnswerTimer(bool on);

    THidTransport *m_hid = nullptr;
    bool m_enabled = false;
    QTimer m_clrTimer;
    QTimer m_answerTimer;
    bool m_byHand = false;
    bool m_clrTimerOn = false;
    bool m_answerTimerOn = false;
    bool m_disconnecting = false;

    QByteArray m_outStr;
    QByteArray m_rxBuf;
    Exchange m_exchange = exNone;
    QByteArray m_waitingFor; // the request sent again when no answer comes
    int m_retries = 0;
    QString m_craneId;
    bool m_craneIdRead = false;
    quint16 m_crnIdPos = kCraneIdFirst;
    std::optional<quint8> m_boardType;
    bool m_databaseMode = false;
    quint16 m_logPos = 0;
    bool m_logPage2 = false;
    quint16 m_answers = 0;
    tClearState m_clrState = csIdle;
    int m_clearTicks = 0;
    int m_clearRetries = 0;
};
