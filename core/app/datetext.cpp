#include "core/app/datetext.h"

#include <QLocale>

QString LocaleDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

QString LocaleTimeFormat()
{
    // The long time names the zone ("t"); stored wall-clock times travel as UTC only for want
    // of a zone-less type, so the zone would be a false claim. Seconds stay.
    const QString f = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    out = out.simplified();
    return out.isEmpty() ? QStringLiteral("HH:mm:ss") : out;
}

QString LocaleTime(const QTime &time)
{
    return time.isValid() ? QLocale().toString(time, LocaleTimeFormat()) : QString();
}

QString LocaleDateTime(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    return LocaleDate(when.date()) + QLatin1Char(' ') + LocaleTime(when.time());
}

QString LocaleDateEditFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString LocaleMonth(const QDate &month)
{
    if (!month.isValid())
        return {};
    const QLocale locale;
    return locale.standaloneMonthName(month.month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(month.year());
}

namespace {
bool g_messageDatesIso = false;
}

void SetMessageDatesIso(bool iso)
{
    g_messageDatesIso = iso;
}

QString MessageDate(const QDate &date)
{
    return g_messageDatesIso ? IsoDate(date) : LocaleDate(date);
}

QString MessageDateTime(const QDateTime &when)
{
    return g_messageDatesIso ? IsoDateTime(when) : LocaleDateTime(when);
}

QString IsoDate(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString IsoDateTime(const QDateTime &when)
{
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}
