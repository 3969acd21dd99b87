#include "core/app/errorlog.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/safewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <new>

namespace {

// The first character of a locale format that is not part of a field.
QChar separatorIn(const QString &format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
            return c;
    return fallback;
}

bool g_inHandler = false;

} // namespace

QString ErrorLogFile()
{
    return ProgramDataFolder() + QStringLiteral("JibTrace Error.log");
}

QString ErrorLogTime(const QDateTime &when)
{
    const QLocale loc = QLocale::system();
    const QChar sep = separatorIn(loc.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    const QTime t = when.time();
    int hour12 = t.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    return QStringLiteral("%1%2%3 %4")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString ErrorLogDate(const QDateTime &when)
{
    const QLocale loc = QLocale::system();
    const QChar sep = separatorIn(loc.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    const QDate d = when.date();
    return QStringLiteral("%1%2%3%2%4")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(loc.monthName(d.month(), QLocale::ShortFormat))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString ErrorClassName(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return QString::fromLatin1(e->className());
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

bool LogError(const QString &className, const QString &message)
{
    try {
        const QString file = ErrorLogFile();
        // Each line is stamped from the clock when it is formatted.
        const QString time = ErrorLogTime(currentDateTime());
        const QString date = ErrorLogDate(currentDateTime());
        QString entry;
        entry += QStringLiteral("Error Time Stamp: ") + time + QStringLiteral(" on ") + date + QStringLiteral("\r\n");
        entry += QStringLiteral("Error Class: ") + className + QStringLiteral("\r\n");
        entry += QStringLiteral("Error Message: ") + message + QStringLiteral("\r\n");
        entry += QStringLiteral("-->>\r\n");
        QByteArray bytes = entry.toLocal8Bit();
        // An earlier entry cut short (by hand) still ends its line before the new one.
        {
            QFile in(file);
            if (in.size() > 0 && in.open(QIODevice::ReadOnly) && in.seek(in.size() - 1) && in.read(1) != "\n")
                bytes.prepend("\r\n");
        }
        // The program data folder may not exist yet on a first error.
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        // Appended, never rewritten: a full disk costs at most the new entry, not the log.
        AppendToFile(file, bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool LogError(const std::exception &error)
{
    const auto *e = dynamic_cast<const Exception *>(&error);
    return LogError(ErrorClassName(error), e ? e->message() : QString::fromLocal8Bit(error.what()));
}

void HandleApplicationException(const QString &className, const QString &message)
{
    if (g_inHandler)
        return;
    g_inHandler = true;
    try {
        if (VarToBool(Info().ReturnVariable(ivLOGFILE)))
            LogError(className, message);
    } catch (...) {
        // The handler itself must never fail: a setting that cannot be read means no log.
    }
    g_inHandler = false;
}

void HandleApplicationException(const std::exception &error)
{
    const auto *e = dynamic_cast<const Exception *>(&error);
    HandleApplicationException(ErrorClassName(error), e ? e->message() : QString::fromLocal8Bit(error.what()));
}
