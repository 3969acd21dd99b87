#pragma once
// A display unit that lives in the program: it keeps a crane identifier in its memory, a
// board type and a log of records, and answers the four requests as a unit on the cable
// does, a moment later on the owner's thread. Switches make it lose, repeat or misplace
// answers, or be unplugged, so the link's patience and acceptance rules can be shown.
#include "core/usblink/hidreport.h"
#include "core/usblink/hidtransport.h"

#include <QDateTime>

class TSimulatedUnit : public THidTransport {
    Q_OBJECT
public:
    static const QString kNameFriendly;    // "Doraz Udov Evadur Ovudid"
    static const QString kDefaultCraneId;  // "SIM-0001"
    static constexpr int kDefaultRecords = 1000;

    explicit TSimulatedUnit(int records = kDefaultRecords, const QString &craneId = kDefaultCraneId,
                            QObject *parent = nullptr);
    // A unit of any board type (bit 7 included, as a unit may send it) with the given log;
    // each record is answered at its place in the list, whatever its Position says.
    TSimulatedUnit(quint8 boardType, const QList<HidLogRecord> &log, const QString &craneId = kDefaultCraneId,
                   QObject *parent = nullptr);
    // The log a fresh unit holds: DemoRecord(0) .. DemoRecord(records - 1).
    static QList<HidLogRecord> DemoLog(int records = kDefaultRecords);

    // The crane identifier sits in the unit's memory at 1026..1055, ended by a zero byte when
    // shorter than 30 characters.
    void SetCraneId(const QString &latin1);
    void SetBoardType(quint8 byte) { m_boardType = byte; }
    quint8 BoardType() const { return m_boardType; }
    const QList<HidLogRecord> &Log() const { return m_log; }
    // The record a fresh unit holds at position i (positions count from 0).
    static HidLogRecord DemoRecord(int i);
    static QDateTime DemoRecordTime(int i);

    // Switches, each counting down as it acts.
    void LoseAnswers(int count) { m_lose = count; }          // the next answers never come
    void RepeatAnswers(int count) { m_repeat = count; }      // the next answers come twice
    void MisplaceRecords(int count) { m_misplace = count; }  // the next log records name a position one too far
    void NeverAcknowledgeClear(bool on) { m_neverAcknowledge = on; }

    // Every output report written to the unit, in order.
    const QList<QByteArray> &Received() const { return m_received; }
    void ForgetReceived() { m_received.clear(); }

    // The cable: unplugging closes an open unit from the device side and takes it off the
    // device list (after the next device change), plugging in puts it back.
    void Unplug();
    void PlugIn();
    bool PluggedIn() const { return m_plugged; }

    // The answer the unit gives to one request (no switches applied); empty for none.
    QByteArray AnswerTo(const QByteArray &request);

protected:
    QList<HidDeviceEntry> enumerate() override;
    void openDevice(const HidDeviceEntry &device) override;
    void closeDevice() override {}
    bool write(const QByteArray &report) override;
    int outputReportLength() const override { return kOutStrSize; }

private:
    void deliver(const QByteArray &answer);
    QByteArray m_memory;
    quint8 m_boardType = 0;
    QList<HidLogRecord> m_log;
    int m_lose = 0;
    int m_repeat = 0;
    int m_misplace = 0;
    bool m_neverAcknowledge = false;
    QList<QByteArray> m_received;
    bool m_plugged = true;
    quint64 m_session = 0;
};
