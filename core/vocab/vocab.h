#pragma once
// The fixed vocabulary that turns a display unit's numbers into words: equipment types,
// alarm and operator-action names, wind-speed units. Lookups never fail; where there is
// no name they give std::nullopt and the caller leaves its target as it was.
#include <QString>
#include <QStringList>
#include <optional>

enum tCraneType : quint8 {
    ctHydPT = 0,
    ctHydLC = 1,
    ctLatt = 2,
    ctTeleF = 3,
    ctPipeL = 4,
    ctFrntEnd = 5,
    ctWindSpd = 6,
    ctExcaV = 7,
    ctHydUSB = 8,
    ctTFL_Overlay = 9,
};

const QStringList &CraneTypeNames();             // 10 entries
const QStringList &LatticeEventNames();          // 82 entries
const QStringList &DisplayHydraulicEventNames(); // 82 entries
const QStringList &HydraulicEventNames();        // 82 entries
const QStringList &OperatorActionNames();        // 8 entries
const QStringList &WindUnitNames();              // 4 entries

// Bit 7 of the type byte is ignored; 0..9 name a type.
std::optional<QString> CraneTypeName(quint8 typeByte);
// Alarms of log files without their own name list: code n is entry n + 1.
std::optional<QString> LogFileAlarmName(int code);
// Operator actions: code n is entry n for 0..7.
std::optional<QString> OperatorActionName(int code);
// Event names as a display unit counts them: code n is entry n - 1; above 80 "Undefined!".
std::optional<QString> DisplayUnitEventName(int code, quint8 craneType);
// 0 "Km/h", 1 "m/s", 2 "Knots", 3 "Mph".
std::optional<QString> WindUnitName(int code);
