#pragma once
// The one summary shown after a read of several log files: the headline and a line per file
// (file, unit, records, its message, where the file is now). Files that were not read cleanly
// carry a warning sign and come first, so they are seen without scrolling.
#include "core/logfile/importer.h"

#include <QDialog>

class QLabel;
class QTableWidget;

class TImportSummaryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImportSummaryDlg(const QList<ImportFileResult> &results, QWidget *parent = nullptr);

    QLabel *HeadlineLBL;
    QTableWidget *SummaryGRD;
};
