#include "core/app/errorlog.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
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
        QByteArray content;
        {
            QFile in(file);
            if (in.exists()) {
                if (!in.open(QIODevice::ReadOnly))
                    return false;
                content = in.readAll();
            }
        }
        // Each line is stamped from the clock when it is formatted.
        const QString time = ErrorLogTime(currentDateTime());
        const QString date = ErrorLogDate(currentDateTime());
        QString entry;
        entry += QStringLiteral("Error Time Stamp: ") + time + QStringLiteral(" on ") + date + QStringLiteral("\r\n");
        entry += QStringLiteral("Error Class: ") + className + QStringLiteral("\r\n");
        entry += QStringLiteral("Error Message: ") + message + QStringLiteral("\r\n");
        entry += QStringLiteral("-->>\r\n");
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += "\r\n";
        content += entry.toLocal8Bit();
        // The program data folder may not exist yet on a first error.
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(content);
        return out.commit();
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
