#pragma once
// The link to a display unit as the windows and the command line use it: the protocol
// session, the download sink, and between them what the user sees and is asked. Captions are
// worked out here, every message and question goes through the prompter, and the Debug
// Sheet's decoding of a typed event word lives here too. The windows follow stateChanged().
#include "core/usblink/downloadsink.h"
#include "core/usblink/linksession.h"

#include <QObject>
#include <QTimer>
#include <optional>

class TdmDataBase;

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
    // Rows that came in are written at the latest this long after they arrived.
    static constexpr int kFlushMs = 500;

    explicit TUsbLink(QObject *parent = nullptr);

    TLinkSession &Session() { return m_session; }
    const TLinkSession &Session() const { return m_session; }
    void SetTransport(THidTransport *transport) { m_session.SetTransport(transport); }
    THidTransport *Transport() const { return m_session.Transport(); }
    // Where downloads go; without one, the process's data module.
    void SetDataModule(TdmDataBase *dm) { m_sink.SetDataModule(dm); }
    void SetTimersSteppedByHand(bool byHand);
    // The open state Connect asks for ("USB Link" on).
    void SetEnabled(bool on) { m_session.SetEnabled(on); }
    // After a download's last record the user is asked whether to clear the unit; the
    // command line clears with a command of its own.
    void SetAskToClearAfterDownload(bool ask) { m_askToClear = ask; }

    // --- Commands.
    // False when a unit was found but could not be opened (the reason was shown).
    bool Connect();
    void Disconnect() { m_session.Disconnect(); }
    void DeviceChange() { m_session.DeviceChange(); }
    bool DeviceOpen() const { return m_session.DeviceOpen(); }
    // quiet: a start-up read that finds no unit says nothing.
    void GetCraneID(bool quiet = false);
    void Download();
    void StopDownload() { m_session.StopDownload(); }
    void ReadBoardType() { m_session.ReadBoardType(); }
    void ClearLoggedData() { m_session.RequestClear(); }
    void DatabaseModeClick();
    LogEventText GetLogEvent(qint64 typed);

    // --- What the windows show.
    const QString &ConnectCaption() const { return m_connectCaption; } // empty until the first Connect
    QString CraneInfo() const; // the "Currently Linked to :-" field
    const QString &BoardTypeCaption() const { return m_boardTypeCaption; }
    // The board-type byte as the unit sent it, for the Debug Sheet ("0x82"); empty until read.
    QString BoardTypeByte() const;
    const QString &DatabaseModeCaption() const { return m_databaseModeCaption; }
    bool DownloadEnabled() const { return m_session.CraneIdRead() && !m_session.Downloading(); }
    bool Downloading() const { return m_session.Downloading(); }
    bool ReadingCraneId() const { return m_session.ReadingCraneId(); }

    // --- The current or last download.
    qint32 LastDownload() const { return m_sink.DownLoad(); }
    int RowsStored() const { return m_sink.RowsStored(); }
    bool DownloadComplete() const { return m_complete; } // it reached the end of the unit's log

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
    void sessionChanged();
    void answerCounted(int answers);
    void recordArrived(const HidLogRecord &record);
    bool flush();
    void downloadFinished(TLinkSession::End why);
    void craneIdFinished(TLinkSession::End why);
    void clearFinished(TLinkSession::ClearEnd how);
    void storeFailed(const std::exception &e);

    TLinkSession m_session;
    TDownloadSink m_sink;
    QTimer m_flushTimer;
    bool m_byHand = false;
    bool m_askToClear = true;
    bool m_craneIdAsked = false;
    bool m_complete = false;
    bool m_storeFailed = false; // this download's rows had nowhere to go; said once
    bool m_modeSeen = false;
    QString m_connectCaption;
    QString m_boardTypeCaption;
    QString m_databaseModeCaption = QStringLiteral("Database Disabled");
};
