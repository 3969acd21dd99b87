/*
 * Builds the event grid's column list once and turns stored values into display text by column
 * kind. The list is the fixed presentation table, kept only where the schema has the field,
 * followed by any schema column the table lacks. EventColumns() gives the order that the model's
 * query, cells and headings share. EventColumnIndex and TeleLengthColumnOf look up columns in it
 * by field name. FormatDateTimePattern stands apart: it renders a date-time in the report
 * templates' pattern language by scanning the pattern in runs of one letter.
 */
#include "core/views/eventformat.h"

#include "core/app/datetext.h"
#include "core/db/schema.h"
#include "core/db/storedtime.h"

#include <QLocale>
#include <algorithm>

namespace {

// How each crane column reads in the grid, in display order (time and event first, the raw
// event word and download number last). The schema decides which columns there are.
QList<EventColumn> presentation()
{
    using K = EventColumnKind;
    QList<EventColumn> c = {
        {QStringLiteral("DateTime"), QStringLiteral("Date / Time"), K::DateTime, 150},
        {QStringLiteral("EventString"), QStringLiteral("Event"), K::Text, 170},
        {QStringLiteral("EventState"), QStringLiteral("State"), K::OnOff, 45},
        {QStringLiteral("Program"), QStringLiteral("Program"), K::Integer, 60},
        {QStringLiteral("ProgName"), QStringLiteral("Program Name"), K::Text, 140},
        {QStringLiteral("FlyFitted"), QStringLiteral("Fly Fitted"), K::YesNo, 65},
        {QStringLiteral("Reeving"), QStringLiteral("Reeving"), K::Integer, 60},
        {QStringLiteral("LiftedLoad"), QStringLiteral("Load"), K::Tonnes, 70},
        {QStringLiteral("RatedCap"), QStringLiteral("Rated Cap."), K::Tonnes, 75},
        {QStringLiteral("Radius"), QStringLiteral("Radius"), K::Metres, 70},
        {QStringLiteral("MainAngle"), QStringLiteral("Main Angle"), K::Degrees, 75},
        {QStringLiteral("AuxAngle"), QStringLiteral("Aux Angle"), K::Degrees, 70},
        {QStringLiteral("TotalLength"), QStringLiteral("Boom Length"), K::Metres, 85},
        {QStringLiteral("JibLength"), QStringLiteral("Jib Length"), K::Metres, 75},
        {QStringLiteral("NonFlyDeduction"), QStringLiteral("Non-Fly Ded."), K::Tonnes, 85},
        {QStringLiteral("FlyDeduction"), QStringLiteral("Fly Ded."), K::Tonnes, 70},
        {QStringLiteral("TipHeight"), QStringLiteral("Tip Height"), K::Metres, 75},
        {QStringLiteral("RollerSw"), QStringLiteral("Roller Sw."), K::OpenClosed, 70},
        {QStringLiteral("KeySw"), QStringLiteral("Key Sw."), K::OpenClosed, 60},
    };
    // TeleLengthColumnOf finds a section's length from "TeleNPerc" by name, so these two loops
    // must keep the TeleNLength and TeleNPerc spellings.
    for (int i = 1; i <= 6; ++i)
        c.append({QStringLiteral("Tele%1Length").arg(i), QStringLiteral("Tele %1").arg(i), K::TeleLength, 65});
    for (int i = 1; i <= 6; ++i)
        c.append({QStringLiteral("Tele%1Perc").arg(i), QStringLiteral("Tele %1 %").arg(i), K::TelePerc, 65});
    // The model reads this column for each row to give the wind columns their unit.
    c.append({QStringLiteral("WindUnits"), QStringLiteral("Wind Units"), K::Text, 70});
    c.append({QStringLiteral("WindLimit"), QStringLiteral("Wind Limit"), K::Wind, 85});
    c.append({QStringLiteral("WindSpeed"), QStringLiteral("Wind Speed"), K::Wind, 85});
    for (int i = 1; i <= 4; ++i)
        c.append({QStringLiteral("OutRigger%1").arg(i), QStringLiteral("Outrigger %1").arg(i), K::InOut, 75});
    c.append({QStringLiteral("LogEvent"), QStringLiteral("Event Word"), K::Integer, 75});
    c.append({QStringLiteral("DownLoad"), QStringLiteral("DownLoad"), K::Integer, 70});
    return c;
}

// Every crane column of the schema: those with a presentation in its order, then any other
// under its own name, read by its declared type.
QList<EventColumn> makeColumns()
{
    const QList<SchemaColumn> &schema = CraneEventColumns();
    // The comparison with the schema's Latin-1 names is exact, case included. A presentation field
    // spelled differently is dropped here, and the schema column then comes back in the second
    // loop under its raw name.
    auto inSchema = [&schema](const QString &field) {
        return std::any_of(schema.begin(), schema.end(), [&field](const SchemaColumn &c) { return field == QLatin1String(c.name); });
    };
    QList<EventColumn> columns;
    for (const EventColumn &c : presentation())
        if (inSchema(c.field))
            columns.append(c);
    // Schema columns without a presentation follow in schema order. DATETIME reads as DateTime,
    // INTEGER or BOOLEAN as Integer (a boolean then shows as 0 or 1), and any other declared type,
    // a lower-case "datetime" included, as Text.
    for (const SchemaColumn &s : schema) {
        const QString field = QString::fromLatin1(s.name);
        if (std::none_of(columns.begin(), columns.end(), [&field](const EventColumn &c) { return c.field == field; })) {
            const QLatin1String type(s.declaredType);
            const EventColumnKind kind = type == QLatin1String("DATETIME") ? EventColumnKind::DateTime
                : type == QLatin1String("INTEGER") || type == QLatin1String("BOOLEAN") ? EventColumnKind::Integer
                                                                                        : EventColumnKind::Text;
            // The field serves as its own heading, at a starting width of 80.
            columns.append({field, field, kind, 80});
        }
    }
    return columns;
}

QString oneDecimal(double v)
{
    // The default locale picks the decimal separator: 12.34 shows as "12.3" or "12,3".
    return QLocale().toString(v, 'f', 1);
}

} // namespace

const QList<EventColumn> &EventColumns()
{
    // The list is built on the first call only; every later call returns that same list.
    static const QList<EventColumn> columns = makeColumns();
    return columns;
}

int EventColumnIndex(const QString &field)
{
    // A linear search; the first column with that field wins.
    const auto &cols = EventColumns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field == field)
            return i;
    return -1;
}

int TeleLengthColumnOf(int column)
{
    const auto &cols = EventColumns();
    if (column < 0 || column >= cols.size() || cols[column].kind != EventColumnKind::TelePerc)
        return -1;
    // Trace: "Tele3Perc" becomes "Tele3Length", and -1 comes back when the schema has no such
    // column.
    QString field = cols[column].field; // "TeleNPerc" -> "TeleNLength"
    field.replace(QLatin1String("Perc"), QLatin1String("Length"));
    return EventColumnIndex(field);
}

QString FormatStoredDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDateTime dt = ParseStoredTime(value);
    // A value that does not parse shows as stored text instead of blank.
    return dt.isValid() ? LocaleDateTime(dt) : value.toString();
}

QString FormatEventValue(EventColumnKind kind, const QVariant &value, const QString &windUnits)
{
    using K = EventColumnKind;
    // A missing value is blank for every kind, so a null state shows nothing rather than "Off".
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    // Text that is not a number shows as 0.
    case K::Integer: return QString::number(value.toLongLong());
    case K::Text: {
        // Names read from a log file keep the unit's line end in the database; shown, it
        // would only make the grid elide the name and a report cell grow a blank line.
        QString text = value.toString();
        // Only line ends at the end are chopped, repeatedly, so a trailing "\r\n" goes while
        // leading and inner text is kept.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    case K::DateTime: return FormatStoredDateTime(value);
    // Any non-zero value reads as the first word; zero, and text that is not a number, as the
    // second.
    case K::OnOff: return value.toInt() ? QStringLiteral("On") : QStringLiteral("Off");
    case K::YesNo: return value.toInt() ? QStringLiteral("Yes") : QStringLiteral("No");
    case K::OpenClosed: return value.toInt() ? QStringLiteral("Open") : QStringLiteral("Closed");
    case K::InOut: return value.toInt() ? QStringLiteral("In") : QStringLiteral("Out");
    case K::Tonnes: return oneDecimal(value.toDouble()) + QStringLiteral(" t");
    case K::Metres: return oneDecimal(value.toDouble()) + QStringLiteral(" m");
    case K::Degrees: return oneDecimal(value.toDouble()) + QStringLiteral("°");
    case K::TeleLength: {
        // Below 0 the equipment has no such section (units write -1, or -0.1 from a
        // rounded -1): nothing to show, as the reports hide it.
        const double v = value.toDouble();
        // Trace: -0.1 gives an empty cell, 0 gives "0.0 m".
        return v < 0 ? QString() : oneDecimal(v) + QStringLiteral(" m");
    }
    case K::TelePerc: {
        const qlonglong v = value.toLongLong();
        // The model also blanks this cell when the section's length is negative.
        return v < 0 ? QString() : QString::number(v) + QStringLiteral(" %");
    }
    case K::Wind: {
        const QString unit = windUnits.trimmed();
        // Trace: 12.34 with the units " Km/h " gives "12.3 Km/h"; with no unit text, only "12.3".
        return unit.isEmpty() ? oneDecimal(value.toDouble()) : oneDecimal(value.toDouble()) + QLatin1Char(' ') + unit;
    }
    }
    // Reached only for a value outside the enum's listed kinds.
    return value.toString();
}

QString FormatDateTimePattern(const QDateTime &dt, const QString &pattern)
{
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale english = QLocale::c();
    // Decided once for the whole pattern, so an "am/pm" anywhere turns every hour run to 12-hour.
    const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false; // "mm" right after an hour means minutes
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        // This test comes before letter runs, so the "m" of am/pm is never read as a month or
        // minutes. The first letter's case sets the whole word's case: "AM/PM" gives "PM".
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool pm = t.hour() >= 12;
            const QString word = pm ? QStringLiteral("pm") : QStringLiteral("am");
            out += c.isUpper() ? word.toUpper() : word;
            i += 5;
            continue;
        }
        // Quoted text is copied without its quotes; only the same quote mark closes it, and an
        // unclosed quote copies the rest of the pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Runs count letters case-insensitively, so "MMm" is one run of three.
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'y':
            // Three or more y give the four-digit year; fewer give the year modulo 100, so 2016
            // prints "16".
            out += run >= 3 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0')) : two(d.year() % 100);
            afterHour = false;
            break;
        case 'm':
            // Only one or two m right after an hour read as minutes; "mmm" there still prints the
            // month name.
            if (afterHour && run <= 2)
                out += run == 2 ? two(t.minute()) : QString::number(t.minute());
            else if (run >= 4)
                out += english.monthName(d.month(), QLocale::LongFormat);
            else if (run == 3)
                out += english.monthName(d.month(), QLocale::ShortFormat);
            else
                out += run == 2 ? two(d.month()) : QString::number(d.month());
            afterHour = false;
            break;
        case 'd':
            if (run >= 4)
                out += english.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += english.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 2 ? two(d.day()) : QString::number(d.day());
            afterHour = false;
            break;
        case 'h': {
            int h = t.hour();
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += run >= 2 ? two(h) : QString::number(h);
            // Trace of the report pattern "dd mmm yyyy hh:mm:ss:am/pm" for 1 March 2016 at
            // 23:05:07: "01", "Mar", "2016", "11", then ":" leaves the hour flag set so "mm" gives
            // "05", then "07" and "pm", giving "01 Mar 2016 11:05:07:pm".
            afterHour = true;
            break;
        }
        case 'n':
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
            afterHour = false;
            break;
        case 's':
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
            afterHour = false;
            break;
        case 'z':
            // Three or more z pad the milliseconds to three digits (7 gives "007"); fewer print
            // them plain.
            out += run >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            afterHour = false;
            break;
        default:
            // Separators, digits and letters outside the pattern language are copied as they
            // stand, and afterHour keeps its value.
            out += pattern.mid(i, run);
            // A separator between hour and minutes keeps "hh:mm" reading as minutes.
            break;
        }
        i += run;
    }
    return out;
}
