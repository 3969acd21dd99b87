#include "gui/app/screenshots.h"

#include "gui/app/dataloggergroup.h"
#include "gui/app/mainfrm.h"
#include "gui/app/program.h"
#include "gui/app/settingspage.h"
#include "gui/app/shutdownnotice.h"
#include "gui/app/splashfrm.h"
#include "gui/db/clearrecrds.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"
#include "gui/views/dbviewerpage.h"
#include "gui/views/serialnumberfrm.h"
#include "gui/views/unitregisterpage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(QWidget *w, const QString &folder, const QString &name)
{
    settle();
    return w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int SaveScreenshots(TProgram &program, const QString &folder)
{
    QDir().mkpath(folder);
    TMainFrm *w = program.MainFrm();
    int saved = 0;
    auto shot = [&](QWidget *widget, const QString &name) { saved += save(widget, folder, name) ? 1 : 0; };

    w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    shot(w, QStringLiteral("01-database-viewer"));

    w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvEventData);
    w->DBGridDataSetRGClick();
    shot(w, QStringLiteral("02-event-data"));
    // The columns further right: switches, telescopic sections, wind.
    QScrollBar *across = w->DatabaseViewerSHT->EventDBGrid->horizontalScrollBar();
    across->setValue(across->maximum() * 11 / 20);
    shot(w, QStringLiteral("02-event-data-middle"));
    across->setValue(across->maximum());
    shot(w, QStringLiteral("02-event-data-right"));
    across->setValue(0);
    w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvDownLoads);
    w->DBGridDataSetRGClick();

    w->SettingsOptions1Click();
    shot(w, QStringLiteral("03-settings-locked"));
    w->SettingsSHT->LoginBTNClick();
    shot(w, QStringLiteral("04-settings-open"));

    w->PageCtrl->setTabVisible(TMainFrm::pgLogFileList, true);
    w->PageCtrl->setCurrentIndex(TMainFrm::pgLogFileList);
    shot(w, QStringLiteral("05-log-file-list"));
    // The same page while an import runs (two files ticked, the first being read).
    for (int i = 0; i < w->LogFileListSHT->FileCount(); i += 2)
        w->LogFileListSHT->SetChecked(i, true);
    w->LogFileGRP->ReadLogFileBTN->setText(QStringLiteral("Loading     Wait!!"));
    w->LogFileGRP->ReadLogFileBTN->setEnabled(false);
    w->LogFileGRP->SetReadingFile(w->LogFileListSHT->FileCount() > 0 ? w->LogFileListSHT->FileName(0) : QString());
    w->LogFileGRP->SetProgress(0, 2, 1, 3, 120);
    w->LogFileGRP->ShowReading(true);
    w->LogFileListSHT->CheckFileListBox->setEnabled(false);
    shot(w, QStringLiteral("05-log-file-list-reading"));
    w->LogFileListSHT->CheckFileListBox->setEnabled(true);
    w->LogFileGRP->ShowReading(false);
    w->LogFileGRP->ReadLogFileBTN->setEnabled(true);
    w->LogFileGRP->ReadLogFileBTN->setText(QStringLiteral("Read Log File"));

    w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
    shot(w, QStringLiteral("06-unit-register"));
    w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);

    if (TClearRecrds *clear = program.ClearRecrds()) {
        clear->ResetDates(QDate::currentDate());
        clear->adjustSize();
        clear->show();
        shot(clear, QStringLiteral("07-clear-records"));
        clear->hide();
    }
    if (TSerialNumberFRM *serial = program.SerialNumberFRM()) {
        serial->adjustSize();
        serial->show();
        shot(serial, QStringLiteral("08-serial-number-entry"));
        serial->hide();
    }
    if (TShutdownNotice *notice = program.ShutdownNotice()) {
        notice->ShowOver(w);
        shot(notice, QStringLiteral("09-shutting-down"));
        notice->hide();
    }
    // The splash screen with each message of its update check (the check itself is over).
    if (TSplashFrm *splash = program.Splash()) {
        splash->Timer().stop();
        splash->show();
        const std::pair<QString, QString> messages[] = {
            {QStringLiteral("10-splash-checking"), SplashText::Checking},
            {QStringLiteral("11-splash-offline"), SplashText::Offline},
            {QStringLiteral("12-splash-new-version"), SplashText::NewVersion},
            {QStringLiteral("13-splash-no-new-version"), SplashText::NoNewVersion},
            {QStringLiteral("14-splash-checked-recently"), SplashText::CheckedRecently},
        };
        for (const auto &[name, text] : messages) {
            splash->StatusLBL->setText(text);
            splash->DownloadPB->setVisible(text == SplashText::NewVersion);
            splash->DownloadPB->setValue(45);
            shot(splash, name);
        }
        splash->hide();
    }
    return saved;
}
