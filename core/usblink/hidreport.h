#pragma once
// What a display unit and the program say to each other over USB HID: fixed-size requests
// out, answers in. Answers are read through the bounds-checked reader; their layout is
// described once, below.
#include "core/logfile/bytereader.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

// Big-endian numbers as byte arrays: the unit sends its words high byte first.
template <typename T>
struct BigEndian {
    quint8 b[sizeof(T)];
    operator T() const
    {
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = T((v << 8) | b[i]);
        return v;
    }
};
using BeUInt16 = BigEndian<quint16>;

// The part of an input report the program reads: report ID, eight words, answer type.
// Bytes after these (a longer report) are not looked at.
struct HidInReport_t {
    quint8 ReportID;
    BeUInt16 W[8]; // W1..W8 at bytes 1..16
    quint8 AnswerType;
};
static_assert(sizeof(HidInReport_t) == 18 && alignof(HidInReport_t) == 1);
static_assert(offsetof(HidInReport_t, W) == 1);
static_assert(offsetof(HidInReport_t, AnswerType) == 17);

enum tHidAnswer : quint8 { haLogRecord = 1, haClearAck = 2, haBoardType = 3, haCraneId = 4 };
enum tHidCommand : quint8 { hcLogRecord = 1, hcClearLog = 2, hcBoardType = 3, hcCraneId = 4 };

// The transmit buffer's size; a request writes bytes 0..6 and leaves the rest zero.
constexpr int kOutStrSize = 21;
// The crane identifier sits in the unit's memory two characters per address.
constexpr quint16 kCraneIdFirst = 1026;
constexpr quint16 kCraneIdLast = 1054;
// A log position whose event word reads 0xFFFF has never been written: the log ends there.
constexpr quint16 kErasedWord = 0xFFFF;

// Writes one request into bytes 0..6 of OutStr (report ID 0, mode, command, two big-endian
// parameters).
void SetRequest(QByteArray &OutStr, quint8 mode, quint8 command, quint16 param1, quint16 param2);

// The answer in an input report; nothing when the report is too short to hold one.
std::optional<HidInReport_t> ReadInReport(QByteArrayView report);

// Bytes as two upper-case hexadecimal digits and a space each ("00 01 0A ").
QString HexBytes(QByteArrayView bytes);

// A log record as the unit answers it: W1 event word, W2:W3 time, W4 date (both packed as in
// log files), W5 lifted load (tenths), W6 rated capacity (tenths), W7 radius (hundredths),
// W8 position.
struct HidLogRecord {
    quint16 EventWord = 0;
    quint32 LogTime = 0;
    quint16 LogDate = 0;
    qint16 LiftedLoad = 0;
    qint16 RatedCap = 0;
    qint16 Radius = 0;
    quint16 Position = 0;
};
HidLogRecord LogRecordOf(const HidInReport_t &answer);
