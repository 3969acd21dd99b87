#pragma once
// One row of the crane column set of EventTable, as an importer fills it. Columns an
// importer leaves empty are null (a null QString, an empty optional).
#include <QDateTime>
#include <QString>
#include <optional>

struct CraneEventRow {
    qint32 DownLoad = 0; // the data module's writer stores the newest download number instead
    std::optional<qint32> LogEvent; // the event word as logged (0-65535); imports leave it empty
    QString EventString; // null: left empty
    bool EventState = false;
    QDateTime DateTime;
    qint16 Program = 0;
    QString ProgName;
    std::optional<bool> FlyFitted;
    qint16 Reeving = 0;
    double LiftedLoad = 0;
    double RatedCap = 0;
    double Radius = 0;
    double MainAngle = 0;
    double AuxAngle = 0;
    double TotalLength = 0;
    double JibLength = 0;
    std::optional<double> NonFlyDeduction;
    std::optional<double> FlyDeduction;
    double TipHeight = 0;
    bool RollerSw = false;
    bool KeySw = false;
    double TeleLength[6] = {0, 0, 0, 0, 0, 0};     // Tele1Length .. Tele6Length
    std::optional<qint16> TelePerc[6];              // Tele1Perc .. Tele6Perc
    QString WindUnits;                              // null: left empty
    double WindLimit = 0;
    double WindSpeed = 0;
    std::optional<bool> OutRigger[4];               // OutRigger1 .. OutRigger4
};

// The split of a logged 16-bit event word: code in bits 0-7, type in bits 11-14, state in
// bit 15; bits 8-10 are ignored.
struct EventWord {
    quint8 code = 0;
    quint8 type = 0;
    bool state = false;
};

inline EventWord SplitEventWord(quint16 word)
{
    return EventWord{quint8(word & 0xFF), quint8((word >> 11) & 0x0F), (word & 0x8000) != 0};
}
