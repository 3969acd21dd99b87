#pragma once
// The event record of a log file: 66 bytes, little-endian, no padding. The unit's own
// in-memory record carries a leading tag byte that the file does not hold, so this is only
// the part on disk.
#include "core/logfile/bytereader.h"

#include <cstddef>

struct CrnLogRec_t {
    LeInt16 LogEvent; // the event word (also read as Pos)
    LeInt16 ProgNumb;
    qint8 Reeving;
    LeInt16 LiftedLoad;   // tenths
    LeInt16 RatedCap;     // tenths
    LeInt16 Radius;       // hundredths
    LeInt16 MainAng;      // tenths
    LeInt16 AuxAng;       // tenths
    LeInt16 TotLen;       // tenths
    LeInt16 JibLen;       // tenths
    LeInt16 NonFlyDeduct; // not stored
    LeInt16 FlyDeduct;    // not stored
    LeInt16 TipHeight;    // tenths
    qint8 RollerOpen;       // non-zero: open
    qint8 KeySw;            // non-zero: on
    LeInt16 TelePerc[5];  // Tele1Perc .. Tele5Perc; the record has no sixth
    LeInt16 TeleLen[6];   // Tele1Len .. Tele6Len, tenths
    LeInt16 WindLimit;    // tenths
    qint8 WindUnit;
    LeInt16 WindSpeed;    // tenths
    qint8 OutRigger[4];     // not stored
    LeUInt32 LogTime;     // byte 0 second, 1 minute, 2 hour
    LeUInt16 LogDate;     // bits 0-4 day, 5-8 month, 9-15 year from 2000
    LeUInt16 Termination; // section marker 55 AA
};

static_assert(sizeof(CrnLogRec_t) == 66 && alignof(CrnLogRec_t) == 1, "a log record is 66 bytes on disk, at any offset");
static_assert(offsetof(CrnLogRec_t, TipHeight) == 23);
static_assert(offsetof(CrnLogRec_t, TelePerc) == 27);
static_assert(offsetof(CrnLogRec_t, TeleLen) == 37);
static_assert(offsetof(CrnLogRec_t, WindUnit) == 51);
static_assert(offsetof(CrnLogRec_t, OutRigger) == 54);
static_assert(offsetof(CrnLogRec_t, LogTime) == 58);
static_assert(offsetof(CrnLogRec_t, Termination) == 64);

// The marker value as a little-endian word: only the byte order 55 AA gives it.
constexpr quint16 kSectionMarker = 0xAA55;
