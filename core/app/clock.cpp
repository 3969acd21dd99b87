#include "core/app/clock.h"

namespace {
std::function<QDateTime()> g_clock;
}

QDateTime currentDateTime()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}
