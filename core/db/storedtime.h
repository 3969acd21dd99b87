#pragma once
// How a date-time is kept in the database: the wall-clock text "yyyy-MM-dd HH:mm:ss.zzz",
// which sorts and compares in time order. The text carries no zone: a display unit's clock
// knows none, and an event logged at 01:30 on a spring-forward night happened at 01:30 on
// that unit. So a stored time is read back as that wall clock (a QDateTime in UTC standing
// for no zone at all), never through the zone of the machine reading it, where that time
// might not exist.
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

constexpr int kStoredTimeSize = 23;

// The stored text of dt's own date and time of day, whatever its zone; empty when invalid.
QString StoredTimeText(const QDateTime &dt);
// The same into out, without allocating (bulk writers).
void WriteStoredTime(const QDateTime &dt, char out[kStoredTimeSize]);

// A stored date-time read back as wall clock; null for null or unreadable values. Besides
// the stored shape it reads what other tools commonly write ("yyyy-MM-dd HH:mm:ss", ISO 8601).
QDateTime ParseStoredTime(const QVariant &stored);
// The same from the stored text's bytes, without going through QString on the usual shape.
QDateTime ParseStoredTime(QByteArrayView stored);

// A date and time of day as zone-less wall clock.
inline QDateTime WallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}
