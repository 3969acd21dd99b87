/*
 * Drives the running program through its pages and dialogs and saves each view as a PNG in the
 * given folder, returning how many were written. Each picture passes through settle first, so
 * queued layouts and repaints run before the grab. A handler that opens a modal dialog blocks in
 * that dialog's exec, so ModalWatch polls from a timer that still fires inside the nested loop; it
 * pictures the dialog and then answers or closes it. Steps that need a connected database, the
 * simulated unit, a password, an import folder or the manual are skipped when these are missing.
 */
#include "gui/app/screenshots.h"

#include "gui/common/dataloggergroup.h"
#include "gui/app/mainfrm.h"
#include "gui/fleet/fleetsummarypage.h"
#include "gui/app/program.h"
#include "gui/app/settingspage.h"
#include "gui/app/shutdownnotice.h"
#include "gui/app/splashfrm.h"
#include "core/help/helptopics.h"
#include "gui/help/aboutbox.h"
#include "gui/help/helpkey.h"
#include "gui/help/helpwindow.h"
#include "gui/db/clearrecrds.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"
#include "gui/logfile/importsummarydlg.h"
#include "gui/logfile/logfilecontrol.h"
#include "core/views/downloadlist.h"
#include "gui/views/dbviewerpage.h"
#include "gui/views/serialnumberfrm.h"
#include "gui/usblink/debugsheet.h"
#include "gui/usblink/usblinkcontrol.h"
#include "gui/views/unitregisterpage.h"
#include "core/app/info.h"
#include "core/db/datamodule.h"
#include "core/reports/reportjob.h"
#include "gui/reports/reportpreview.h"
#include "gui/reports/reportselectcr.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>

namespace {

// Five rounds of event processing with 20 ms pauses, about 100 ms in all, so that work queued by
// the last change runs before a grab.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// Lets the program work until done() or ten seconds have passed.
template <typename Done>
void runUntil(Done done)
{
    // The ten-second cap stops a condition that never comes true from hanging the whole run;
    // events are processed in slices of at most 50 ms between checks.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Grabs only the widget's own pixels, without the window frame; false means the PNG was not
// written, and callers count only true.
bool save(QWidget *w, const QString &folder, const QString &name)
{
    settle();
    return w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The whole screen as the user sees it, window manager frames included: whether a window
// fits a laptop's screen shows only here.
bool saveScreen(const QString &folder, const QString &name)
{
    settle();
    // grabWindow(0) takes the whole primary screen; with no screen the picture counts as not
    // saved.
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Watches for the next modal window a handler opens and hands it to `seen` until that says it
// is done with it (pictured, and closed or left to finish): the pictures of what a handler
// asks or shows on its way. The watch ends with its scope.
class ModalWatch {
public:
    // QTimer fires from any event loop, including a modal dialog's nested exec, so the check runs
    // while the handler that opened the dialog is still blocked. A modal that seen returns false
    // for is offered again on the next 100 ms tick; true stops the timer.
    explicit ModalWatch(std::function<bool(QWidget *)> seen)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this, seen] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && seen(modal))
                m_timer.stop();
        });
        m_timer.start();
    }
    // True until seen has accepted a modal window; runUntil uses this to wait for a question that
    // appears late.
    bool waiting() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

// The steps change pages, data views and settings on the live window, so their order matters where
// a later step relies on an earlier one, such as the login before the settings dialogs.
int SaveScreenshots(TProgram &program, const QString &folder)
{
    QDir().mkpath(folder);
    TMainFrm *w = program.MainFrm();
    int saved = 0;
    auto shot = [&](QWidget *widget, const QString &name) { saved += save(widget, folder, name) ? 1 : 0; };
    auto screenShot = [&](const QString &name) { saved += saveScreen(folder, QStringLiteral("screen-") + name) ? 1 : 0; };
    // A modal window pictured alone and on the screen, then answered: No for a question,
    // Cancel for a dialog.
    auto answered = [&](const QString &name) {
        // The callback captures shot and screenShot by reference, so it is valid only while
        // SaveScreenshots runs. name is copied because the outer lambda's argument is gone by the
        // time the timer calls it.
        return [&, name](QWidget *modal) {
            shot(modal, name);
            screenShot(name);
            // A message box with a No button is answered No; any other dialog is rejected, as
            // Cancel would do. Returning true ends the watch after its first modal.
            if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return true;
        };
    };

    w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    shot(w, QStringLiteral("01-database-viewer"));
    screenShot(QStringLiteral("01-database-viewer"));

    w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvEventData);
    // The handler is run directly after the view is set, as a click on the group would do.
    w->DBGridDataSetRGClick();
    shot(w, QStringLiteral("02-event-data"));
    screenShot(QStringLiteral("02-event-data"));
    // The columns further right: switches, telescopic sections, wind.
    QScrollBar *across = w->DatabaseViewerSHT->EventDBGrid->horizontalScrollBar();
    // Scrolls to 11/20 of the range: a maximum of 2000, for example, scrolls to 1100, which shows
    // the middle columns.
    across->setValue(across->maximum() * 11 / 20);
    shot(w, QStringLiteral("02-event-data-middle"));
    across->setValue(across->maximum());
    shot(w, QStringLiteral("02-event-data-right"));
    // The scroll position and the data view are put back, so the later pictures show the download
    // list.
    across->setValue(0);
    w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvDownLoads);
    w->DBGridDataSetRGClick();

    w->SettingsOptions1Click();
    shot(w, QStringLiteral("03-settings-locked"));
    // A real login: tools/screenshots works in a throw-away home and names a password for it.
    const QString password = qEnvironmentVariable("JT_SCREENSHOT_PASSWORD");
    if (!password.isEmpty()) {
        // The master password is set first, so the login typed next matches it.
        Info().SetMasterPassword(password);
        w->SettingsSHT->PasswordEDT->setText(password);
        w->SettingsSHT->LoginBTNClick();
    } else {
        qWarning("JT_SCREENSHOT_PASSWORD is not set: the settings are pictured locked twice");
    }
    shot(w, QStringLiteral("04-settings-open"));
    screenShot(QStringLiteral("04-settings-open"));
    {
        // The watch exists only for this block; its timer stops when the watch is destroyed, after
        // the handler has returned from the answered dialog.
        ModalWatch watch(answered(QStringLiteral("04-settings-change-password")));
        w->SettingsSHT->ChangePasswordBTNClick();
    }
    {
        ModalWatch watch(answered(QStringLiteral("04-settings-server")));
        w->SettingsSHT->ServerBTNClick();
    }

    // The log file list tab is made visible in case it is hidden.
    w->PageCtrl->setTabVisible(TMainFrm::pgLogFileList, true);
    w->PageCtrl->setCurrentIndex(TMainFrm::pgLogFileList);
    shot(w, QStringLiteral("05-log-file-list"));
    screenShot(QStringLiteral("05-log-file-list"));
    // The same page while an import runs (two files ticked, the first being read).
    for (int i = 0; i < w->LogFileListSHT->FileCount(); i += 2)
        w->LogFileListSHT->SetChecked(i, true);
    // The reading state is staged by hand rather than by running an import; the caption, file
    // name, progress and disabled list are undone right after the picture.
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
    screenShot(QStringLiteral("06-unit-register"));
    w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);

    // The fleet summary with each chart; the load over time of the heaviest unit's first download.
    if (TdmDataBase *dm = program.DataModule(); dm && dm->Connected()) {
        TDownloadList *downloads = w->DatabaseViewerSHT->downloadList();
        // The current download is remembered and restored below, so later steps see the same
        // selection as before the move made by Locate(5).
        const int keep = downloads->Current();
        downloads->Locate(5);
        w->PageCtrl->setCurrentIndex(TMainFrm::pgFleetSummary);
        static const char *const tabs[] = {"16-fleet-summary-alarms", "16-fleet-summary-utilisation", "16-fleet-summary-load",
                                           "16-fleet-summary-table"};
        for (int i = 0; i < 4; ++i) {
            w->FleetSummarySHT->ChartTabs->setCurrentIndex(i);
            if (i == TFleetSummaryPage::tbLoad)
                w->FleetSummarySHT->RefreshLoadChart(); // thinned to the width now shown
            shot(w, QString::fromLatin1(tabs[i]));
        }
        screenShot(QStringLiteral("16-fleet-summary"));
        // The page as exported, to be looked at as rendered pages.
        QFile pdf(QDir(folder).filePath(QStringLiteral("16-fleet-summary.pdf")));
        // A file that cannot be opened is skipped; the PDF is never counted in saved.
        if (pdf.open(QIODevice::WriteOnly))
            w->FleetSummarySHT->WritePdf(pdf);
        w->FleetSummarySHT->ChartTabs->setCurrentIndex(0);
        downloads->SetCurrent(keep);
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    }

    if (TClearRecrds *clear = program.ClearRecrds()) {
        // Today's dates give the dialog a fixed starting state before it is pictured.
        clear->ResetDates(QDate::currentDate());
        clear->adjustSize();
        clear->show();
        shot(clear, QStringLiteral("07-clear-records"));
        screenShot(QStringLiteral("07-clear-records"));
        // The question before deleting, pictured over the dialog and answered No.
        clear->FromDatePicker->setDate(QDate(2000, 1, 1));
        // The watch starts before the click, so it is polling when the handler opens its question,
        // and it answers that question No.
        ModalWatch watch(answered(QStringLiteral("07-clear-records-question")));
        clear->DeleteBTN->click();
        clear->hide();
    }
    if (TSerialNumberFRM *serial = program.SerialNumberFRM()) {
        serial->adjustSize();
        serial->show();
        shot(serial, QStringLiteral("08-serial-number-entry"));
        screenShot(QStringLiteral("08-serial-number-entry"));
        serial->hide();
    }
    // "Select Report" in both groupings, the preview of a unit's report, and a page as printed.
    if (TReportSelectCR *select = program.ReportSelect()) {
        select->ResetDates(QDate::currentDate());
        select->setGrouping(TReportSelectCR::grAllEquipment);
        select->show();
        select->adjustSize();
        shot(select, QStringLiteral("14-select-report-all"));
        select->setGrouping(TReportSelectCR::grEquipmentID);
        // The dialog is already visible, so FormShow is run directly to refresh it for the new
        // grouping before it is pictured.
        select->FormShow();
        select->adjustSize();
        shot(select, QStringLiteral("14-select-report-unit"));
        screenShot(QStringLiteral("14-select-report-unit"));
        ReportRequest request;
        // The request is built before the dialog is hidden: the plant ID the dialog shows, all
        // dates, and the download selected in the viewer.
        request.plantId = select->PlantID_EDT->text();
        request.allDates = true;
        request.download = w->DatabaseViewerSHT->downloadList()->CurrentValue();
        select->hide();
        if (TdmDataBase *dm = program.DataModule(); dm && dm->Connected()) {
            if (auto job = PrepareUnitReport(*dm, request)) {
                TReport &report = job->Report();
                // Page size at 120 dots per inch: dividing millimetres by 25.4 gives inches, so a
                // 210 × 297 mm page becomes 992 × 1403 pixels.
                QImage page(int(report.PageWidthMm() / 25.4 * 120), int(report.PageHeightMm() / 25.4 * 120), QImage::Format_RGB32);
                // 120 dpi expressed per metre (120 / 0.0254 ≈ 4724), so the PNG records the
                // resolution the page was drawn at.
                page.setDotsPerMeterX(qRound(120 / 0.0254));
                page.setDotsPerMeterY(qRound(120 / 0.0254));
                page.fill(Qt::white);
                {
                    // The painter is destroyed at the end of its block, before the save, so all
                    // painting has finished.
                    QPainter p(&page);
                    p.setRenderHint(QPainter::Antialiasing);
                    report.PaintPage(0, p);
                }
                saved += page.save(QDir(folder).filePath(QStringLiteral("16-report-page.png"))) ? 1 : 0;
                // job is moved into the preview and is not used again.
                TReportPreview preview(std::move(job), w);
                // As "Print" opens it: as large as the screen allows.
                if (const QScreen *screen = QGuiApplication::primaryScreen())
                    preview.resize(qMin(screen->availableGeometry().width() - 40, 1000), screen->availableGeometry().height() - 60);
                preview.show();
                shot(&preview, QStringLiteral("15-report-preview"));
                screenShot(QStringLiteral("15-report-preview"));
                preview.SetZoomMode(TReportPreview::WholePage);
                shot(&preview, QStringLiteral("15-report-preview-whole-page"));
                preview.hide();
            }
        }
    }
    // The display-unit link, switched on, against the simulated unit.
    if (TUsbLinkControl::SimulatedUnit()) {
        TUsbLinkControl *c = w->UsbLinkControl;
        TUsbLink &link = c->Link;
        // The USB link setting is switched on and applied before connecting.
        Info().SetVariable(ivUSBLINK, true);
        c->ApplySetting();
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
        c->ConnectBtnClick();
        c->GetCraneIDBtnClick();
        // The crane ID read finishes asynchronously; this waits until the read is over and the
        // board type caption is filled, or ten seconds.
        runUntil([&] { return !link.ReadingCraneId() && !link.BoardTypeCaption().isEmpty(); });
        shot(w, QStringLiteral("10-usb-link"));
        screenShot(QStringLiteral("10-usb-link"));
        // The question at the end of the download is pictured and answered No.
        ModalWatch watch(answered(QStringLiteral("12-usb-link-question")));
        c->DownloadBtnClick();
        // Pictured partway through: once the session has 400 answers, or earlier if the download
        // has already ended.
        runUntil([&] { return link.Session().Answers() >= 400 || !link.Downloading(); });
        shot(w, QStringLiteral("11-usb-link-downloading"));
        // Waits until the download has ended and the watch has answered its question.
        runUntil([&] { return !link.Downloading() && !watch.waiting(); });
        w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvEventData);
        w->DBGridDataSetRGClick();
        shot(w, QStringLiteral("12-usb-link-downloaded"));
        w->DataLoggerGRP->setDataView(TDataLoggerGroup::dvDownLoads);
        w->DBGridDataSetRGClick();
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDebug);
        w->DebugSHT->USBData1EDT->setValue(32769);
        w->DebugSHT->GetLogEventBTNClick();
        shot(w, QStringLiteral("13-debug-sheet"));
        screenShot(QStringLiteral("13-debug-sheet"));
        // The first swap pictures the transmit side; the second puts the sheet back.
        w->DebugSHT->SwapMemos();
        shot(w, QStringLiteral("13-debug-sheet-transmit"));
        w->DebugSHT->SwapMemos();
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    }

    // A read of many log files from one folder (tools/screenshots names it): the Cancel box
    // while it reads, and the one summary at its end.
    if (const QString many = qEnvironmentVariable("JT_SCREENSHOT_IMPORT"); !many.isEmpty()) {
        w->PageCtrl->setTabVisible(TMainFrm::pgLogFileList, true);
        w->PageCtrl->setCurrentIndex(TMainFrm::pgLogFileList);
        w->LogFileListSHT->ShowFolder(many);
        for (int i = 0; i < w->LogFileListSHT->FileCount(); ++i)
            w->LogFileListSHT->SetChecked(i, true);
        // Only a progress dialog that has reached 10 is pictured, so the picture shows a read
        // under way. Other modals and lower values return false and are checked again on the next
        // tick. The dialog is left open so the read continues.
        ModalWatch reading([&](QWidget *modal) {
            auto *stop = qobject_cast<QProgressDialog *>(modal);
            if (!stop || stop->value() < 10)
                return false;
            shot(stop, QStringLiteral("17-import-reading"));
            screenShot(QStringLiteral("17-import-reading"));
            return true;
        });
        w->LogFileControl->ReadLogFileBTNClick();
        // A summary left in SummaryDlg is pictured and then accepted; none means the read ended
        // without one.
        if (TImportSummaryDlg *summary = w->LogFileControl->SummaryDlg) {
            shot(summary, QStringLiteral("17-import-summary"));
            screenShot(QStringLiteral("17-import-summary"));
            summary->accept();
        } else {
            qWarning("The read of %s ended without a summary", qPrintable(many));
        }
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    }

    if (TShutdownNotice *notice = program.ShutdownNotice()) {
        notice->ShowOver(w);
        shot(notice, QStringLiteral("09-shutting-down"));
        notice->hide();
    }
    // The splash screen with each message of its update check (the check itself is over).
    if (TSplashFrm *splash = program.Splash()) {
        // The splash's timer is stopped so that it does not act while the messages are set by
        // hand.
        splash->Timer().stop();
        splash->show();
        const std::pair<QString, QString> messages[] = {
            {QStringLiteral("20-splash-checking"), SplashText::Checking},
            {QStringLiteral("21-splash-offline"), SplashText::Offline},
            {QStringLiteral("22-splash-new-version"), SplashText::NewVersion},
            {QStringLiteral("23-splash-no-new-version"), SplashText::NoNewVersion},
            {QStringLiteral("24-splash-checked-recently"), SplashText::CheckedRecently},
        };
        for (const auto &[name, text] : messages) {
            splash->StatusLBL->setText(text);
            // The progress bar is shown only with the new-version message, at a fixed 45 so that
            // it shows as partly full.
            splash->DownloadPB->setVisible(text == SplashText::NewVersion);
            splash->DownloadPB->setValue(45);
            shot(splash, name);
        }
        splash->hide();
    }
    // The user manual: its contents, a page opened by F1 on the settings grid, and About.
    // A missing manual is said here instead of in a message box nobody would answer.
    if (!QFileInfo(HelpTopicUrl(HelpFolder(), hcNone).toLocalFile()).isFile()) {
        qWarning("The user manual was not found in %s", qPrintable(HelpFolder()));
    } else {
        THelpWindow *help = w->HelpKey->Window();
        help->ShowTopic(hcNone);
        shot(help, QStringLiteral("30-help-contents"));
        w->SettingsOptions1Click();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // The F1 press is delivered straight to the settings grid, so the help window shows the
        // page for that control.
        QApplication::sendEvent(w->SettingsSHT->SettingsGrid, &f1);
        shot(help, QStringLiteral("31-help-settings-grid"));
        help->ShowTopic(hcEventGrid);
        shot(help, QStringLiteral("32-help-event-data"));
        help->close();
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
    }
    {
        // Made on the stack, so the box is destroyed when its block ends, after its pictures.
        TAboutBox about(w);
        about.adjustSize();
        about.show();
        shot(&about, QStringLiteral("33-about"));
        screenShot(QStringLiteral("33-about"));
    }
    // Counts the PNG files written, including the report page; the PDF is not included.
    return saved;
}
