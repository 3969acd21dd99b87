#pragma once
// The one summary of a read that covered several log files, in place of a message box per
// file: a line per file with its unit, the records stored, what was said about it and where
// the file is now. The GUI shows it as a table, the CLI prints it.
#include "core/logfile/importer.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ImportSummaryRow {
    QString file;    // name without its folder
    QString unit;    // the serial number the events were filed under
    QString records; // event rows stored
    QString message; // the file's own message (the count read, or what went wrong)
    QString outcome; // "backed up", "deleted" or "left"
    bool ok = false; // read cleanly and dealt with as asked
};

QStringList ImportSummaryHeaders();
QList<ImportSummaryRow> ImportSummaryRows(const QList<ImportFileResult> &results);
// "50 log files: 48 read, 2 not or not wholly read; 3104 records stored."
QString ImportSummaryHeadline(const QList<ImportFileResult> &results);
// The headline and the table as plain text with aligned columns (for a console).
QString ImportSummaryText(const QList<ImportFileResult> &results);
