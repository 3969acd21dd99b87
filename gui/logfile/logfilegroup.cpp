/*
 * The "Log File" group box: the Read Log File button, a label and progress bar for the file being
 * read, and three option check boxes. ShowReading shows or hides the label and bar together.
 * SetReadingFile sets the label's text. SetProgress maps the file index plus the share of the
 * current file already read onto one bar across the whole walk. The group starts with "---" in the
 * label and the reading line hidden.
 */
#include "gui/logfile/logfilegroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The bar's full range; its fine steps let progress within one file move the bar even when many
// files are read.
constexpr int kProgressSteps = 1000;
}

TLogFileGroup::TLogFileGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("Log File"), parent)
{
    setObjectName(QStringLiteral("LogFileGB"));
    ReadLogFileBTN = new QPushButton(QStringLiteral("R&ead Log File"), this);
    ReadLogFileBTN->setObjectName(QStringLiteral("ReadLogFileBTN"));
    ReadLogFileBTN->setToolTip(QStringLiteral("Download data logger contents"));
    // The width fits the longest text the button shows while loading, plus a margin, so the button
    // keeps its size when the text changes.
    ReadLogFileBTN->setMinimumWidth(ReadLogFileBTN->fontMetrics().horizontalAdvance(QStringLiteral("Loading     Wait!!")) + 24);

    ReadingFileLBL = new QLabel(this);
    ReadingFileLBL->setObjectName(QStringLiteral("ReadingFileLBL"));
    ReadingFileLBL->setTextFormat(Qt::PlainText);
    ReadingFilePB = new QProgressBar(this);
    ReadingFilePB->setObjectName(QStringLiteral("ReadingFilePB"));
    ReadingFilePB->setRange(0, kProgressSteps);
    ReadingFilePB->setTextVisible(true);

    DeleteOnReadCB = new QCheckBox(QStringLiteral("Delete DataFile on Read"), this);
    DeleteOnReadCB->setObjectName(QStringLiteral("DeleteOnReadCB"));
    BackupOnReadCB = new QCheckBox(QStringLiteral("Backup DataFile on Read"), this);
    BackupOnReadCB->setObjectName(QStringLiteral("BackupOnReadCB"));
    SuppressWarningsCB = new QCheckBox(QStringLiteral("Suppress Warnings"), this);
    SuppressWarningsCB->setObjectName(QStringLiteral("SuppressWarningsCB"));

    // Left: the button with what it is doing; right: the options. Fits the window's top panel.
    auto *grid = new QGridLayout(this);
    grid->addWidget(ReadLogFileBTN, 0, 0, Qt::AlignLeft);
    grid->addWidget(ReadingFileLBL, 1, 0);
    grid->addWidget(ReadingFilePB, 2, 0);
    grid->addWidget(BackupOnReadCB, 0, 1);
    grid->addWidget(DeleteOnReadCB, 1, 1);
    grid->addWidget(SuppressWarningsCB, 2, 1);
    grid->setColumnMinimumWidth(0, 300);
    grid->setHorizontalSpacing(16);
    // The empty column 2 and row 3 take the spare space, so the widgets stay packed at the top
    // left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);

    SetReadingFile(QString());
    ShowReading(false);
}

void TLogFileGroup::ShowReading(bool on)
{
    ReadingFileLBL->setVisible(on);
    ReadingFilePB->setVisible(on);
    // Reset clears the bar, so the next read does not start at the last value.
    if (!on)
        ReadingFilePB->reset();
}

void TLogFileGroup::SetReadingFile(const QString &name)
{
    // An empty name shows as "---".
    ReadingFileLBL->setText(QStringLiteral("Reading File : ") + (name.isEmpty() ? QStringLiteral("---") : name));
}

void TLogFileGroup::SetProgress(int fileIndex, int fileCount, qint64 bytesDone, qint64 bytesTotal, qint64 records)
{
    // A zero or negative file count changes nothing and avoids dividing by zero.
    if (fileCount <= 0)
        return;
    // bytesDone is clamped to the range 0 to bytesTotal; an unknown total of 0 counts as the start
    // of the file.
    const double inFile = bytesTotal > 0 ? double(qBound<qint64>(0, bytesDone, bytesTotal)) / double(bytesTotal) : 0.0;
    // For file index 1 of 4 that is half read: 1000 * (1 + 0.5) / 4 = 375.
    ReadingFilePB->setValue(int(kProgressSteps * (fileIndex + inFile) / fileCount));
    // The text shows the file number counted from 1 and the records stored so far.
    ReadingFilePB->setFormat(tr("File %1 of %2: %3 records").arg(fileIndex + 1).arg(fileCount).arg(records));
}
