/*
 * Builds the "Log File" group box and keeps its three option boxes in step with the settings. The
 * constructor creates the button, the label and the boxes, lays them out, and connects each box's
 * toggled signal to its handler. Each handler writes the affected settings through Info() and then
 * emits reloadRequested. The Delete and Backup boxes exclude each other.
 */
#include "app/logfilegroup.h"

#include "app/guard.h"
#include "app/info.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TLogFileGroup::TLogFileGroup(QWidget *parent) : QGroupBox(QStringLiteral("Log File"), parent)
{
    setObjectName(QStringLiteral("LogFileGRP"));
    ReadLogFileBTN = new QPushButton(QStringLiteral("R&ead Log File"), this);
    ReadLogFileBTN->setObjectName(QStringLiteral("ReadLogFileBTN"));
    // The minimum width keeps the button's text from being squeezed when the label beside it holds
    // a long path.
    ReadLogFileBTN->setMinimumWidth(130);
    ReadingFileLBL = new QLabel(QStringLiteral("Reading File"), this);
    ReadingFileLBL->setObjectName(QStringLiteral("ReadingFileLBL"));
    // The label can be selected, so the path of the file being read can be copied.
    ReadingFileLBL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DeleteOnReadCB = new QCheckBox(QStringLiteral("Delete DataFile on Read"), this);
    DeleteOnReadCB->setObjectName(QStringLiteral("DeleteOnReadCB"));
    BackupOnReadCB = new QCheckBox(QStringLiteral("Backup DataFile on Read"), this);
    BackupOnReadCB->setObjectName(QStringLiteral("BackupOnReadCB"));
    SuppressWarningsCB = new QCheckBox(QStringLiteral("Suppress Warnings"), this);
    SuppressWarningsCB->setObjectName(QStringLiteral("SuppressWarningsCB"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(ReadLogFileBTN, 0, 0);
    // The label spans columns 1 and 2, so a long path uses the width above both of the right-hand
    // boxes.
    grid->addWidget(ReadingFileLBL, 0, 1, 1, 2);
    grid->addWidget(DeleteOnReadCB, 1, 0);
    grid->addWidget(BackupOnReadCB, 1, 1);
    grid->addWidget(SuppressWarningsCB, 1, 2);
    // Only column 2 stretches, so the spare width goes to the right of the last box.
    grid->setColumnStretch(2, 1);
    // An empty third row takes the spare height, which keeps the two rows of controls at the top
    // of the group.
    grid->setRowStretch(2, 1);

    // toggled fires for clicks and for changes made by the program, and only on a change.
    connect(SuppressWarningsCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileGroup::SuppressWarningsCBClick));
    connect(DeleteOnReadCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileGroup::DeleteOnReadCBClick));
    connect(BackupOnReadCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileGroup::BackupOnReadCBClick));
}

void TLogFileGroup::SuppressWarningsCBClick()
{
    Info().SetVariable(ivSUPPRESSWARNINGS, SuppressWarningsCB->isChecked());
    emit reloadRequested();
}

void TLogFileGroup::DeleteOnReadCBClick()
{
    // When Delete becomes checked, Backup is cleared. That change to Backup fires its own handler
    // as well, which also writes both settings and requests a reload.
    if (DeleteOnReadCB->isChecked())
        BackupOnReadCB->setChecked(false);
    // Both settings are written from the boxes' current states, so the stored pair matches what is
    // on screen after the exclusion above.
    Info().SetVariable(ivDELETEONREADLOGFILE, DeleteOnReadCB->isChecked());
    Info().SetVariable(ivBACKUPONREADLOGFILE, BackupOnReadCB->isChecked());
    emit reloadRequested();
}

void TLogFileGroup::BackupOnReadCBClick()
{
    // This mirrors DeleteOnReadCBClick: checking Backup clears Delete, and Delete's handler then
    // runs for that change too.
    if (BackupOnReadCB->isChecked())
        DeleteOnReadCB->setChecked(false);
    Info().SetVariable(ivDELETEONREADLOGFILE, DeleteOnReadCB->isChecked());
    Info().SetVariable(ivBACKUPONREADLOGFILE, BackupOnReadCB->isChecked());
    emit reloadRequested();
}
