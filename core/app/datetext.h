#pragma once
// How the program writes a date or a time, so that it reads the same everywhere: on screen and
// on printed pages in the user's locale (short date, long time of day), in CSV files, logs and
// the command line as ISO 8601. A unit's clock knows no zone, so no zone is written after its
// times; only a time that really is UTC may say so, and says it itself.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The user's short date, e.g. "13/12/2026" or "12/13/26".
QString LocaleDate(const QDate &date);
// The user's long time of day without its zone part, e.g. "18:05:55" or "6:05:55 PM".
QString LocaleTime(const QTime &time);
// Short date and long time, one space between; empty for an invalid date-time.
QString LocaleDateTime(const QDateTime &when);
// The pattern LocaleTime writes with (the locale's long time less its zone).
QString LocaleTimeFormat();
// The short date's pattern with a four-digit year, for the date pickers: "26" in a field the
// user types into could mean 1926.
QString LocaleDateEditFormat();
// A month as the user reads it: the locale's short month name and the year, e.g. "Dec 2025".
QString LocaleMonth(const QDate &month);

// A date or date-time inside a message the prompter carries: the user's locale in the desktop
// program, ISO 8601 once jibtracer-cli has said its messages go to a terminal.
void SetMessageDatesIso(bool iso);
QString MessageDate(const QDate &date);
QString MessageDateTime(const QDateTime &when);

// ISO 8601 as files and the command line carry it: "2026-12-13" and "2026-12-13 18:05:55".
QString IsoDate(const QDate &date);
QString IsoDateTime(const QDateTime &when);
