/*
 * Sends every event through QApplication::notify and catches anything thrown there, passing it to
 * HandleApplicationException so the program keeps running.
 */
#include "gui/app/jibapplication.h"

#include "core/app/errorlog.h"

TJibApplication::TJibApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TJibApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleApplicationException(e);
    } catch (...) {
        HandleApplicationException(QStringLiteral("Exception"), QStringLiteral("Unknown error"));
    }
    // Reached only after an exception, and reports the event as not handled.
    return false;
}
