#include "gui/logfile/logfilecontrol.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/logfile/drives.h"
#include "gui/logfile/importsummarydlg.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>

TLogFileControl::TLogFileControl(QTabWidget *PageCtrl, QWidget *viewerPage, TLogFileListPage *page,
                                 TLogFileGroup *group, QWidget *dataLoggerGroup, QObject *parent)
    : QObject(parent)
    , m_pages(PageCtrl)
    , m_viewer(viewerPage)
    , m_page(page)
    , m_group(group)
    , m_dataLogger(dataLoggerGroup)
{
    connect(m_group->ReadLogFileBTN, &QPushButton::clicked, this, &TLogFileControl::ReadLogFileBTNClick);
    m_reader = [this](const QString &path, const ImportProgress &progress) {
        ImportCallbacks callbacks;
        callbacks.progress = [&progress](qsizetype done, qsizetype total, int rows) {
            progress(done, total, rows);
            return true;
        };
        Results.append(Importer.ReadLogFile(path, callbacks));
        return Results.last().ok();
    };
}

TLogFileControl::~TLogFileControl()
{
    FreeNotifier();
}

void TLogFileControl::showLogFileTab(bool on)
{
    m_pages->setTabVisible(m_pages->indexOf(m_page), on);
}

void TLogFileControl::showLogFileGroup(bool on)
{
    // The one going away goes first: both shown at once, even for a moment, would widen the
    // window for good.
    QWidget *hide = on ? m_dataLogger : m_group;
    QWidget *show = on ? static_cast<QWidget *>(m_group) : m_dataLogger;
    if (hide)
        hide->setVisible(false);
    if (show)
        show->setVisible(true);
}

void TLogFileControl::FormCreate()
{
    showLogFileGroup(false);
    USBDrv = GetDiskDrivesText();
    if (USBDrv == kNoDrive) {
        USBAttached = false;
        showLogFileTab(false);
    }
}

void TLogFileControl::CreateNotifier(int sources)
{
    FreeNotifier();
    FUsb = new TUsbClass(this, sources);
    FUsb->OnUsbInsertion = [this](TUsbClass *o, const QString &t, const QString &d, const QString &f) { UsbInserted(o, t, d, f); };
    FUsb->OnUsbRemoval = [this](TUsbClass *o, const QString &t, const QString &d, const QString &f) { UsbRemoved(o, t, d, f); };
}

void TLogFileControl::FreeNotifier()
{
    delete FUsb;
    FUsb = nullptr;
}

void TLogFileControl::UsbInserted(TUsbClass *, const QString &, const QString &, const QString &)
{
    USBAttached = true;
    showLogFileTab(true);
    m_page->RefreshDrives();
    USBDrv = GetDiskDrivesText();
    if (USBDrv != kNoDrive)
        m_page->SelectDrive(USBDrv);
    m_page->ShowDriveLogFolder();
}

void TLogFileControl::UsbRemoved(TUsbClass *, const QString &, const QString &, const QString &)
{
    m_page->SelectLocalDisk();
    m_page->ShowLocalLogFolder();
    USBAttached = false;
    m_pages->setCurrentWidget(m_viewer);
    showLogFileGroup(false);
    showLogFileTab(false);
    USBDrv = kNoDrive;
}

void TLogFileControl::LogFileListPageEntered()
{
    showLogFileGroup(true);
    m_page->SetMask(QStringLiteral("*") + QStringLiteral("crs") + QStringLiteral(";"));
    if (USBAttached || USBDrv != kNoDrive) {
        // Drops drives that went away unnoticed, so the folder rule never points at a stale one.
        m_page->RefreshDrives();
        USBDrv = GetDiskDrivesText();
        if (USBDrv != kNoDrive)
            m_page->SelectDrive(USBDrv);
        m_page->ShowDriveLogFolder();
    } else {
        m_page->SelectLocalDisk();
        m_page->ShowLocalLogFolder();
    }
    loadOptions();
}

void TLogFileControl::loadOptions()
{
    // All three are read before any box is set: a box that changes writes both file options
    // from the boxes, which would overwrite a stored value not yet read. Backup on Read wins
    // when both are stored on, whatever the boxes showed before.
    const bool suppress = Info().IsOn(ivSUPPRESSWARNINGS);
    const bool backup = Info().IsOn(ivBACKUPONREADLOGFILE);
    bool remove = Info().IsOn(ivDELETEONREADLOGFILE);
    if (backup && remove) {
        remove = false;
        Info().SetVariable(ivDELETEONREADLOGFILE, false);
    }
    m_group->SuppressWarningsCB->setChecked(suppress);
    m_group->BackupOnReadCB->setChecked(backup);
    m_group->DeleteOnReadCB->setChecked(remove);
}

void TLogFileControl::LoadFilefromDirectory1Click()
{
    showLogFileGroup(true);
    showLogFileTab(true);
    {
        // Opening the page this way skips the page-change set-up.
        QSignalBlocker block(m_pages);
        m_pages->setCurrentWidget(m_page);
    }
    m_page->SelectLocalDisk();
    m_page->ShowLocalLogFolder();
    // The boxes show what the import will do, even though the set-up did not run.
    loadOptions();
}

void TLogFileControl::keepResponsive()
{
    // Often enough to repaint and to take device notifications, rarely enough not to slow the
    // import; user input waits, so nothing can start a second import or close the window under it.
    if (m_lastEvents != 0 && QDateTime::currentMSecsSinceEpoch() - m_lastEvents < 40)
        return;
    // While the Cancel box is up it is modal to the whole program, so its button is the only
    // input that can reach anything.
    QCoreApplication::processEvents(StopDlg && StopDlg->isVisible() ? QEventLoop::AllEvents
                                                                      : QEventLoop::ExcludeUserInputEvents);
    m_lastEvents = QDateTime::currentMSecsSinceEpoch();
}

void TLogFileControl::failed(const QString &path, const QString &message, bool several)
{
    if (!several) {
        prompter().error(message);
        return;
    }
    ImportFileResult r;
    r.path = path;
    r.message = message;
    Results.append(r);
}

void TLogFileControl::ReadLogFileBTNClick()
{
    if (m_importing)
        return;
    m_importing = true;
    QPushButton *button = m_group->ReadLogFileBTN;
    QListWidget *list = m_page->CheckFileListBox;

    button->setText(QStringLiteral("Loading     Wait!!"));
    button->setEnabled(false);
    button->repaint();
    m_group->SetReadingFile(QString());
    m_group->ShowReading(true);
    list->clearSelection();
    list->setEnabled(false);

    // The walk keeps to the files ticked when it started, even if a device change refills the list.
    const QStringList files = m_page->CheckedFiles();
    // Several files: their messages wait for one summary, and a Cancel stops between files.
    const bool several = files.size() > 1;
    Importer.Summarise = several;
    Results.clear();
    delete SummaryDlg;
    if (several) {
        StopDlg = new QProgressDialog(QString(), QStringLiteral("Cancel"), 0, int(files.size()), m_page->window());
        StopDlg->setObjectName(QStringLiteral("ImportStopDlg"));
        StopDlg->setWindowTitle(QStringLiteral("Read Log File"));
        StopDlg->setWindowModality(Qt::ApplicationModal);
        StopDlg->setAutoReset(false);
        StopDlg->setAutoClose(false);
        StopDlg->setMinimumDuration(0);
        StopDlg->setMinimumWidth(420);
    }
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files[i];
        if (StopDlg) {
            if (StopDlg->wasCanceled()) {
                for (int j = i; j < files.size(); ++j)
                    Results.append(TLogFileImporter::NotStarted(files[j]));
                break;
            }
            StopDlg->setLabelText(QStringLiteral("Reading file %1 of %2: %3\nCancel stops after this file.")
                                      .arg(i + 1)
                                      .arg(files.size())
                                      .arg(QFileInfo(path).fileName()));
            StopDlg->setValue(i);
        }
        const int row = m_page->IndexOfFile(path);
        if (row >= 0)
            list->item(row)->setSelected(true);
        m_group->SetReadingFile(QFileInfo(path).fileName());
        m_group->SetProgress(i, int(files.size()));
        m_lastEvents = 0;
        keepResponsive();
        try {
            if (m_reader)
                m_reader(path, [&](qint64 done, qint64 total, qint64 records) {
                    m_group->SetProgress(i, int(files.size()), done, total, records);
                    keepResponsive();
                });
        } catch (const Exception &e) {
            // One file failing must not stop the others or leave the button disabled.
            HandleApplicationException(e);
            failed(path, e.message(), several);
        } catch (const std::exception &e) {
            HandleApplicationException(e);
            failed(path, QString::fromLocal8Bit(e.what()), several);
        }
        list->clearSelection();
    }
    delete StopDlg;
    Importer.Summarise = false;

    button->setEnabled(true);
    button->setText(QStringLiteral("Read Log File"));
    m_group->ShowReading(false);
    m_page->RefreshFiles();
    list->setEnabled(true);
    m_importing = false;
    emit ImportDone();
    if (several && !Results.isEmpty()) {
        SummaryDlg = new TImportSummaryDlg(Results, m_page->window());
        SummaryDlg->setAttribute(Qt::WA_DeleteOnClose);
        SummaryDlg->open();
    }

    USBDrv = GetDiskDrivesText();
    if (USBDrv == kNoDrive) {
        m_pages->setCurrentWidget(m_viewer);
        showLogFileTab(false);
    }
}
