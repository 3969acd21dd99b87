#pragma once
// Stored values as the text the program exports them in, and CSV lines of such texts. The
// command line and the evidence export write the same text for the same row.
#include <QString>
#include <QStringList>
#include <QVariant>

// Text of one stored value in the kind its column declares ("BOOLEAN" True/False, "REAL" as
// the single-precision number a log file held, "DATETIME" in the stored form).
QString StoredValueText(const QVariant &value, const QString &declaredType);

// One CSV field, as every CSV the program writes has it. A text a spreadsheet would run as a
// formula (starting with =, +, -, @, a tab or a carriage return) gets a leading apostrophe,
// unless it is a plain number such as -1.5; the field is quoted when it holds a separator, a
// quote, a line break or edge blanks.
QString CsvField(const QString &text);
// The fields joined, with lineEnd at the end.
QString CsvLine(const QStringList &fields, QStringView lineEnd = u"\n");
