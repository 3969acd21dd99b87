#pragma once
// Texts from outside (unit descriptions, program names, file names) as printed: a control
// character that reorders text (U+202E RIGHT-TO-LEFT OVERRIDE and its kin) is shown as its
// code, "[U+202E]", instead of being applied, so a description cannot make a printed report
// read backwards or hide what follows it.
#include <QString>

bool HasBidiControls(QStringView text);
QString VisibleBidiControls(const QString &text);
