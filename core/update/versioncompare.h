#pragma once
// Version texts such as "1.10.0.2": parts compared as numbers, missing parts count as 0.
#include <QString>
#include <optional>

// Negative, zero or positive as a is older than, equal to or newer than b; nothing when
// either text is not a version (empty, or a part that is not a whole number).
std::optional<int> CompareVersions(const QString &a, const QString &b);
bool IsVersionText(const QString &text);
