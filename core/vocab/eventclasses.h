#pragma once
// The kinds of alarm a safety manager counts per unit and month, each as the event names the
// vocabulary gives it in every table a stored row can have been named from (log files,
// display units of either kind). Kept here so the counting never spells a name itself.
#include <QStringList>

enum class tEventClass {
    ecOverload,     // "Overload"
    ecLoading90,    // ">=90% Loading" / ">=90% Load"
    ecAntiTwoBlock, // the anti-two-block alarms, main and auxiliary / fly (not the wiring faults)
    ecKeySwitch,    // "Key Switch Override"
    ecWindOverLimit // "Maximum WindSpeed" / "Maximum Windspeed"
};

constexpr int kEventClassCount = 5;

// The names of the class, each once.
const QStringList &EventClassNames(tEventClass c);
