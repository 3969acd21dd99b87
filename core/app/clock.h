#pragma once
// The wall clock, replaceable in tests.
#include <QDateTime>
#include <functional>

QDateTime currentDateTime();
// nullptr (an empty function) returns to the system clock.
void setClockForTesting(std::function<QDateTime()> clock);
