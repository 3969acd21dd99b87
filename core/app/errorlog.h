#pragma once
// The error log "JibTrace Error.log" in the program data folder, and the central handler
// every error escaping a command ends in. Neither ever throws or shows anything.
#include <QString>
#include <exception>

// The error log's full path (documents folder + "/JibTracer/JibTrace Error.log").
QString ErrorLogFile();

// Appends one four-line entry (CR LF line ends). Returns false when the log could not be
// written; that failure is swallowed so that logging can never re-enter error handling.
bool LogError(const QString &className, const QString &message);
bool LogError(const std::exception &error);

// "hh:nn am/pm" and "dd/MMM/yyyy" with the separators and month names of the user's locale.
QString ErrorLogTime(const class QDateTime &when);
QString ErrorLogDate(const class QDateTime &when);

// The central handler: when "Log Errors" is on the error is logged; otherwise it vanishes.
void HandleApplicationException(const std::exception &error);
void HandleApplicationException(const QString &className, const QString &message);

// The class name an error is logged under.
QString ErrorClassName(const std::exception &error);
