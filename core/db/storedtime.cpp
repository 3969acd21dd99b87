#include "core/db/storedtime.h"

namespace {

void put2(char *p, int v)
{
    p[0] = char('0' + (v / 10) % 10);
    p[1] = char('0' + v % 10);
}

// Date-times written by other tools: a date, a space or 'T', a time of day with or without
// milliseconds, perhaps a zone. Date and time are read apart so no zone ever shifts them.
QDateTime parseOther(const QString &s)
{
    const QString text = s.trimmed();
    if (text.size() < 10)
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    if (text.size() == 10)
        return WallClock(date, QTime(0, 0));
    if (text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T'))
        return {};
    QString clock = text.mid(11);
    // A zone suffix names where the clock was read; the wall clock stays as written.
    if (clock.endsWith(QLatin1Char('Z')))
        clock.chop(1);
    else if (clock.size() > 8 && (clock[clock.size() - 6] == QLatin1Char('+') || clock[clock.size() - 6] == QLatin1Char('-')))
        clock.chop(6);
    // Seconds may carry any number of decimals; the stored form keeps milliseconds.
    int ms = 0;
    if (const qsizetype dot = clock.indexOf(QLatin1Char('.')); dot >= 0) {
        const QString fraction = clock.mid(dot + 1);
        bool digits = !fraction.isEmpty() && fraction.size() <= 9;
        for (QChar ch : fraction)
            digits = digits && ch.isDigit();
        if (!digits)
            return {};
        ms = (fraction + QStringLiteral("00")).left(3).toInt();
        clock.truncate(dot);
    }
    QTime time = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(clock, QStringLiteral("HH:mm"));
    time = time.addMSecs(ms);
    return time.isValid() ? WallClock(date, time) : QDateTime();
}

} // namespace

QString StoredTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    char buf[kStoredTimeSize];
    WriteStoredTime(dt, buf);
    return QString::fromLatin1(buf, kStoredTimeSize);
}

void WriteStoredTime(const QDateTime &dt, char out[kStoredTimeSize])
{
    int y = 0, mo = 0, d = 0;
    dt.date().getDate(&y, &mo, &d);
    const QTime t = dt.time();
    y = qBound(0, y, 9999);
    put2(out, y / 100);
    put2(out + 2, y % 100);
    out[4] = '-';
    put2(out + 5, mo);
    out[7] = '-';
    put2(out + 8, d);
    out[10] = ' ';
    put2(out + 11, t.hour());
    out[13] = ':';
    put2(out + 14, t.minute());
    out[16] = ':';
    put2(out + 17, t.second());
    out[19] = '.';
    const int ms = t.msec();
    out[20] = char('0' + ms / 100);
    put2(out + 21, ms % 100);
}

QDateTime ParseStoredTime(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    if (stored.typeId() == QMetaType::QDateTime) {
        // A server's driver reads a date-time in the machine's zone, where a wall-clock time of
        // a spring-forward night does not exist: such a value is not valid, but its date and
        // time of day are still the stored ones.
        const QDateTime dt = stored.toDateTime();
        return dt.date().isValid() && dt.time().isValid() ? WallClock(dt.date(), dt.time()) : QDateTime();
    }
    const QString s = stored.toString();
    if (const QDateTime fast = ParseStoredTime(QByteArrayView(s.toLatin1())); fast.isValid())
        return fast;
    return parseOther(s);
}

QDateTime ParseStoredTime(QByteArrayView b)
{
    // The stored shape, read digit by digit: the general parser costs more than the query
    // when thousands of download rows are listed.
    if (b.size() == kStoredTimeSize && b[4] == '-' && b[7] == '-' && b[10] == ' ' && b[13] == ':' && b[16] == ':'
        && b[19] == '.') {
        bool ok = true;
        auto num = [&b, &ok](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                const char c = b[i];
                if (c < '0' || c > '9')
                    ok = false;
                v = v * 10 + (c - '0');
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2), num(20, 3));
        if (ok && d.isValid() && t.isValid())
            return WallClock(d, t);
        return {};
    }
    if (b.isEmpty())
        return {};
    return parseOther(QString::fromUtf8(b));
}
