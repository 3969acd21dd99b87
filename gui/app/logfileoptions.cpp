/*
 * Listens to the three option boxes of a TLogFileGroup it does not create, and writes each change
 * to the settings. Checking Delete or Backup clears the other box first. Every change ends with
 * reloadRequested, whose receiver runs the Settings page's reload.
 */
#include "gui/app/logfileoptions.h"

#include "core/app/guard.h"
#include "core/app/info.h"
#include "gui/logfile/logfilegroup.h"

#include <QCheckBox>

// The group must outlive this object, because every handler reads its boxes through m_group.
TLogFileOptions::TLogFileOptions(TLogFileGroup *group, QObject *parent) : QObject(parent), m_group(group)
{
    // toggled fires for clicks and for changes made by the program, and only on a change.
    connect(group->SuppressWarningsCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileOptions::SuppressWarningsCBClick));
    connect(group->DeleteOnReadCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileOptions::DeleteOnReadCBClick));
    connect(group->BackupOnReadCB, &QCheckBox::toggled, this, GuardedSlot(this, &TLogFileOptions::BackupOnReadCBClick));
}

void TLogFileOptions::SuppressWarningsCBClick()
{
    Info().SetVariable(ivSUPPRESSWARNINGS, m_group->SuppressWarningsCB->isChecked());
    emit reloadRequested();
}

void TLogFileOptions::DeleteOnReadCBClick()
{
    // Clearing Backup here changes that box, so BackupOnReadCBClick also runs and calls
    // storeFileOptions for that change.
    if (m_group->DeleteOnReadCB->isChecked())
        m_group->BackupOnReadCB->setChecked(false);
    storeFileOptions();
}

void TLogFileOptions::BackupOnReadCBClick()
{
    if (m_group->BackupOnReadCB->isChecked())
        m_group->DeleteOnReadCB->setChecked(false);
    storeFileOptions();
}

// Shared by both exclusive boxes, so each of them stores the same pair of settings.
void TLogFileOptions::storeFileOptions()
{
    // Both are written, delete first, whichever box was clicked.
    Info().SetVariable(ivDELETEONREADLOGFILE, m_group->DeleteOnReadCB->isChecked());
    Info().SetVariable(ivBACKUPONREADLOGFILE, m_group->BackupOnReadCB->isChecked());
    emit reloadRequested();
}
