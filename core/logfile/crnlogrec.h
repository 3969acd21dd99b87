#pragma once
// The event record of a log file: 66 bytes, little-endian, no padding. The unit's own
// in-memory record carries a leading tag byte that the file does not hold, so this is only
// the part on disk.
#include <QtEndian>
#include <QtGlobal>

#pragma pack(push, 1)
struct CrnLogRec_t {
    qint16_le LogEvent; // the event word (also read as Pos)
    qint16_le ProgNumb;
    qint8 Reeving;
    qint16_le LiftedLoad;   // tenths
    qint16_le RatedCap;     // tenths
    qint16_le Radius;       // hundredths
    qint16_le MainAng;      // tenths
    qint16_le AuxAng;       // tenths
    qint16_le TotLen;       // tenths
    qint16_le JibLen;       // tenths
    qint16_le NonFlyDeduct; // not stored
    qint16_le FlyDeduct;    // not stored
    qint16_le TipHeight;    // tenths
    qint8 RollerOpen;       // non-zero: open
    qint8 KeySw;            // non-zero: on
    qint16_le TelePerc[5];  // Tele1Perc .. Tele5Perc; the record has no sixth
    qint16_le TeleLen[6];   // Tele1Len .. Tele6Len, tenths
    qint16_le WindLimit;    // tenths
    qint8 WindUnit;
    qint16_le WindSpeed;    // tenths
    qint8 OutRigger[4];     // not stored
    quint32_le LogTime;     // byte 0 second, 1 minute, 2 hour
    quint16_le LogDate;     // bits 0-4 day, 5-8 month, 9-15 year from 2000
    quint16_le Termination; // section marker 55 AA
};
#pragma pack(pop)

static_assert(sizeof(CrnLogRec_t) == 66, "a log record is 66 bytes on disk");
static_assert(offsetof(CrnLogRec_t, TipHeight) == 23);
static_assert(offsetof(CrnLogRec_t, TelePerc) == 27);
static_assert(offsetof(CrnLogRec_t, TeleLen) == 37);
static_assert(offsetof(CrnLogRec_t, WindUnit) == 51);
static_assert(offsetof(CrnLogRec_t, OutRigger) == 54);
static_assert(offsetof(CrnLogRec_t, LogTime) == 58);
static_assert(offsetof(CrnLogRec_t, Termination) == 64);

// The marker value as a little-endian word: only the byte order 55 AA gives it.
constexpr quint16 kSectionMarker = 0xAA55;
