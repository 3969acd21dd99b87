#pragma once
// The main window's reactions to USB sticks and the "Log File List" page: which drive and folder
// the page shows, when its tab is visible, the "Log File" group's options, and the import walk
// over the ticked files. The main window owns the widgets and hands them in; it forwards its
// page change, the "Load File from Directory" command and its showing and closing here.
#include "core/logfile/importer.h"
#include "core/logfile/usbnotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QTabWidget;
class TImportSummaryDlg;
class TLogFileGroup;
class TLogFileListPage;

// Reads one log file into the database and backs it up or deletes it as the options say;
// returns whether it was read cleanly. progress(bytesDone, bytesTotal, records) reports how far
// into the file the read is and the records stored so far.
using ImportProgress = std::function<void(qint64 bytesDone, qint64 bytesTotal, qint64 records)>;
using ReadOneLogFile = std::function<bool(const QString &path, const ImportProgress &progress)>;

class TLogFileControl : public QObject {
    Q_OBJECT
public:
    TLogFileControl(QTabWidget *PageCtrl, QWidget *viewerPage, TLogFileListPage *page, TLogFileGroup *group,
                    QWidget *dataLoggerGroup, QObject *parent = nullptr);
    ~TLogFileControl() override;

    // Window state: a stick was reported and not yet removed; the first removable drive's mount
    // point, or "-".
    bool USBAttached = false;
    QString USBDrv = QStringLiteral("-");
    TUsbClass *FUsb = nullptr;

    // Window creation: the "Log File" group hidden, and without a removable drive the page's tab.
    void FormCreate();
    // First showing: the notifier starts (tests pass NoSystemSources); closing frees it.
    void CreateNotifier(int sources = TUsbClass::SystemSources);
    void FreeNotifier();

    void UsbInserted(TUsbClass *AObject, const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName);
    void UsbRemoved(TUsbClass *AObject, const QString &ADevType, const QString &ADriverName, const QString &AFriendlyName);
    // The "Log File List" branch of the page change.
    void LogFileListPageEntered();
    void LoadFilefromDirectory1Click();
    void ReadLogFileBTNClick();

    // The import driver the walk calls for each ticked file: Importer's, unless replaced.
    void SetReader(ReadOneLogFile reader) { m_reader = std::move(reader); }
    // Its parse state stays after the walk (the equipment type of the last file read).
    TLogFileImporter Importer;
    bool Importing() const { return m_importing; }
    // What the last walk did with each file (the reader of Importer fills it), and the summary
    // shown after a walk over several files (not modal to the program: the walk has ended).
    QList<ImportFileResult> Results;
    QPointer<TImportSummaryDlg> SummaryDlg;
    // The Cancel of a walk over several files; it takes effect between files.
    QPointer<QProgressDialog> StopDlg;

signals:
    // The walk has ended: downloads and events may have been added (before the drive query,
    // so a switch to the viewer shows them).
    void ImportDone();

private:
    void showLogFileTab(bool on);
    void showLogFileGroup(bool on);
    void loadOptions();
    void keepResponsive();
    void failed(const QString &path, const QString &message, bool several);

    QTabWidget *m_pages;
    QWidget *m_viewer;
    TLogFileListPage *m_page;
    TLogFileGroup *m_group;
    QWidget *m_dataLogger;
    ReadOneLogFile m_reader;
    bool m_importing = false;
    qint64 m_lastEvents = 0;
};
