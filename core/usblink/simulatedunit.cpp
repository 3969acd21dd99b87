/*
 * Stands in for a hidraw device as a display unit. Each written request is answered at once from a
 * record list and a 2048-byte memory that holds the crane identifier, and the answer is queued
 * back to the owner's thread as an input report. Counters make it lose, misplace or repeat
 * answers, or withhold the clear acknowledgement. A session number, raised on each open and on
 * Unplug, discards answers queued before it changed.
 */
#include "core/usblink/simulatedunit.h"

#include <QMetaObject>

const QString TSimulatedUnit::kNameFriendly = QStringLiteral("Doraz Udov Evadur Ovudid");
const QString TSimulatedUnit::kDefaultCraneId = QStringLiteral("SIM-0001");

namespace {

constexpr int kMemorySize = 2048;
// 1054 - 1026 + 2 = 30 bytes, because the last address also holds two characters; the identifier
// covers addresses 1026..1055.
constexpr int kCraneIdSize = kCraneIdLast - kCraneIdFirst + 2;
constexpr int kAnswerSize = 21;
constexpr quint8 ctHydPTBoard = 0; // Hydraulic PT, as a fresh unit reports

// Words go high byte first at bytes 1..16 with the answer type at byte 17, the layout
// HidInReport_t reads; the rest of the 21 bytes stays zero.
QByteArray answer(const quint16 (&w)[8], quint8 type)
{
    QByteArray a(kAnswerSize, '\0');
    for (int k = 0; k < 8; ++k) {
        a[1 + 2 * k] = char(w[k] >> 8);
        a[2 + 2 * k] = char(w[k] & 0xFF);
    }
    a[17] = char(type);
    return a;
}

quint16 word(const QByteArray &r, int at)
{
    return quint16((quint8(r[at]) << 8) | quint8(r[at + 1]));
}

} // namespace

TSimulatedUnit::TSimulatedUnit(int records, const QString &craneId, QObject *parent)
    : TSimulatedUnit(ctHydPTBoard, DemoLog(records), craneId, parent)
{
}

TSimulatedUnit::TSimulatedUnit(quint8 boardType, const QList<HidLogRecord> &log, const QString &craneId, QObject *parent)
    : THidTransport(parent), m_memory(kMemorySize, '\0')
{
    SetCraneId(craneId);
    m_boardType = boardType;
    m_log = log;
}

QList<HidLogRecord> TSimulatedUnit::DemoLog(int records)
{
    QList<HidLogRecord> log;
    log.reserve(records);
    for (int i = 0; i < records; ++i)
        log.append(DemoRecord(i));
    return log;
}

void TSimulatedUnit::SetCraneId(const QString &latin1)
{
    const QByteArray id = latin1.toLatin1().left(kCraneIdSize);
    // The whole identifier area is zeroed first, so a shorter identifier is followed by a zero
    // byte, which ends the session's read.
    m_memory.replace(kCraneIdFirst, kCraneIdSize, QByteArray(kCraneIdSize, '\0'));
    m_memory.replace(kCraneIdFirst, id.size(), id);
}

QDateTime TSimulatedUnit::DemoRecordTime(int i)
{
    return QDateTime(QDate(2026, 11, 30), QTime(7, 0, 0), Qt::UTC).addSecs(qint64(i) * 97);
}

HidLogRecord TSimulatedUnit::DemoRecord(int i)
{
    const QDateTime t = DemoRecordTime(i);
    HidLogRecord r;
    // Alarms 1..26 coming on and going off in turn.
    r.EventWord = quint16((1 << 11) | (1 + (i / 2) % 26) | (i % 2 == 0 ? 0x8000 : 0));
    r.LogTime = quint32(t.time().hour() << 16 | t.time().minute() << 8 | t.time().second());
    r.LogDate = quint16(t.date().day() | t.date().month() << 5 | (t.date().year() - 2000) << 9);
    r.LiftedLoad = qint16((i * 37) % 900);
    r.RatedCap = qint16(1000 + (i % 7) * 50);
    r.Radius = qint16(350 + (i * 13) % 2500);
    // The position equals the index, which is what the session expects when it asks for position
    // i.
    r.Position = quint16(i);
    return r;
}

QList<HidDeviceEntry> TSimulatedUnit::enumerate()
{
    if (!m_plugged)
        return {};
    return {HidDeviceEntry{HidInstanceId(0x0471, 0x8006, QStringLiteral("simulated")), kNameFriendly,
                           QStringLiteral("simulated")}};
}

void TSimulatedUnit::openDevice(const HidDeviceEntry &)
{
    if (!m_plugged)
        throw EHidError(QStringLiteral("The simulated display unit is unplugged."));
    // Raising the session drops answers still queued from before this open.
    ++m_session;
}

void TSimulatedUnit::Unplug()
{
    m_plugged = false;
    ++m_session; // answers on their way are lost with the cable
    closedByDevice();
}

void TSimulatedUnit::PlugIn()
{
    m_plugged = true;
}

QByteArray TSimulatedUnit::AnswerTo(const QByteArray &request)
{
    if (request.size() < 7)
        return {};
    const quint8 command = quint8(request[2]);
    const quint16 param1 = word(request, 3);
    switch (command) {
    case hcLogRecord: {
        // Any position at or past the end of the list reads as erased, which ends a download.
        if (param1 >= m_log.size()) {
            // Erased memory reads 0xFFFF; the unit still names the position asked for.
            quint16 w[8] = {kErasedWord, kErasedWord, kErasedWord, kErasedWord, kErasedWord, kErasedWord, kErasedWord, param1};
            return answer(w, haLogRecord);
        }
        const HidLogRecord &r = m_log.at(param1);
        quint16 w[8] = {r.EventWord, quint16(r.LogTime >> 16), quint16(r.LogTime & 0xFFFF), r.LogDate,
                        quint16(r.LiftedLoad), quint16(r.RatedCap), quint16(r.Radius), param1};
        return answer(w, haLogRecord);
    }
    case hcClearLog: {
        m_log.clear();
        quint16 w[8] = {};
        return answer(w, haClearAck);
    }
    case hcBoardType: {
        quint16 w[8] = {m_boardType};
        return answer(w, haBoardType);
    }
    case hcCraneId: {
        // Addresses beyond the memory read as zero, which also ends an identifier read.
        const quint8 c1 = param1 < m_memory.size() ? quint8(m_memory[param1]) : 0;
        const quint8 c2 = param1 + 1 < m_memory.size() ? quint8(m_memory[param1 + 1]) : 0;
        quint16 w[8] = {quint16(c1 << 8 | c2), param1};
        return answer(w, haCraneId);
    }
    default: return {};
    }
}

bool TSimulatedUnit::write(const QByteArray &report)
{
    m_received.append(report);
    QByteArray a = AnswerTo(report);
    if (a.isEmpty())
        return true;
    // Faults apply in this order: a withheld clear acknowledgement, then a lost answer, then a
    // misplaced position. The request is still recorded and the clear still empties the log.
    if (quint8(report[2]) == hcClearLog && m_neverAcknowledge)
        return true;
    if (m_lose > 0) {
        --m_lose;
        return true;
    }
    if (quint8(a[17]) == haLogRecord && m_misplace > 0) {
        --m_misplace;
        // Bytes 15..16 hold W8, the position; adding one makes the session reject the record.
        const quint16 wrong = quint16(word(a, 15) + 1);
        a[15] = char(wrong >> 8);
        a[16] = char(wrong & 0xFF);
    }
    deliver(a);
    if (m_repeat > 0) {
        --m_repeat;
        deliver(a);
    }
    return true;
}

void TSimulatedUnit::deliver(const QByteArray &answer)
{
    const quint64 session = m_session;
    QMetaObject::invokeMethod(this, [this, session, answer] {
        // The answer is dropped when the unit was unplugged or reopened after the request, or is
        // closed now.
        if (session == m_session && Active())
            emit OnAfterReceive(answer);
    }, Qt::QueuedConnection);
}
