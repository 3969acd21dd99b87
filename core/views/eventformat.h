#pragma once
// How the crane columns of an event read on screen: a heading and a readable text for each
// stored value (On/Off, Yes/No, one decimal with its unit, telescopic sections blank where
// the equipment has none).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

enum class EventColumnKind {
    Integer,   // plain whole number
    Text,
    DateTime,
    OnOff,     // EventState
    YesNo,     // FlyFitted
    OpenClosed,
    InOut,     // outriggers
    Tonnes,
    Metres,
    Degrees,
    TeleLength, // metres; blank below 0 (no such section)
    TelePerc,   // per cent; blank below 0, and where the section's length is
    Wind,       // one decimal and the row's wind unit
};

struct EventColumn {
    QString field;  // column of EventTable
    QString header; // heading of the grid
    EventColumnKind kind;
    int width;      // pixels the grid starts with
};

// The columns the event grid shows, in display order: every crane column of the schema.
const QList<EventColumn> &EventColumns();
// Index of a field in EventColumns(), -1 when absent.
int EventColumnIndex(const QString &field);
// For a TelePerc column, the index of its section's TeleLength column; -1 for any other.
int TeleLengthColumnOf(int column);

// The text a stored value shows as. windUnits: the row's WindUnits text.
QString FormatEventValue(EventColumnKind kind, const QVariant &value, const QString &windUnits = {});

// A date-time in a pattern of the report templates: d dd ddd dddd, m mm mmm mmmm (minutes
// right after an hour), yy yyyy, h hh (12-hour when the pattern has am/pm), n nn, s ss, z zzz,
// am/pm (as written: "am/pm" gives "am"), text in quotes kept as it is. Month and day
// names are English, as printed reports have always shown them.
QString FormatDateTimePattern(const QDateTime &dt, const QString &pattern);
// The form reports print event times in: "01 Mar 2016 11:05:07:pm".
inline constexpr const char *kReportDateTimePattern = "dd mmm yyyy hh:mm:ss:am/pm";

// A stored date-time ("yyyy-MM-dd HH:mm:ss.zzz" text) as the grids show it: the user's
// short date and long time.
QString FormatStoredDateTime(const QVariant &value);
