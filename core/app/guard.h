#pragma once
// Every command and event handler of the windows runs through Guarded: an error escaping it
// reaches the central handler (logged when "Log Errors" is on) and the program carries on.
#include "core/app/errorlog.h"

#include <exception>
#include <utility>

template <class F>
void Guarded(F &&f)
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception &e) {
        HandleApplicationException(e);
    } catch (...) {
        HandleApplicationException(QStringLiteral("Exception"), QStringLiteral("Unknown error"));
    }
}

// A slot for connect() that calls obj->method() guarded.
template <class T, class R>
auto GuardedSlot(T *obj, R (T::*method)())
{
    return [obj, method] { Guarded([&] { (obj->*method)(); }); };
}
