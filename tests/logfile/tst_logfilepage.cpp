// The "Log File List" page and the window's stick handling: the file list and its popup menu,
// insertion, removal, entering the page, and the import walk over the ticked files.
#include "tests/common/logfilebuilder.h"
#include "tests/logfile/stickfixture.h"
#include "tests/testhome.h"

#include "core/app/errors.h"
#include "core/app/info.h"
#include "gui/app/logfileoptions.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "gui/logfile/importsummarydlg.h"
#include "gui/logfile/logfilecontrol.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

// Writes bytes to path, making the parent folders first, so a nested name such as l/a.crs needs no
// folder set up beforehand; the default content is the single byte "x". A failed open or a short
// write stops the whole run with qFatal, so no test goes on without its file.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The names the page shows, in the page's own order, read back through FileCount and FileName;
// tests compare this list whole, so both the content and the order count.
QStringList listed(const TLogFileListPage &page)
{
    QStringList names;
    for (int i = 0; i < page.FileCount(); ++i)
        names << page.FileName(i);
    return names;
}

// The parts of the main window the stick handling works on.
struct Window {
    // The three tabs are added in the constructor as viewer, log file page, unit register, so the
    // log file page's tab index sits between the other two.
    QTabWidget pages;
    // The three pages are created with new and handed to addTab, which reparents them, so the tab
    // widget deletes them with itself.
    QWidget *viewer = new QWidget;
    TLogFileListPage *page = new TLogFileListPage;
    QWidget *units = new QWidget;
    // The tests expect this widget hidden while the log file group is shown and shown again when
    // the stick goes away.
    QWidget dataLogger;
    // Holds the Read Log File button, the option boxes and the reading label; it is hidden after
    // start up with or without a stick.
    TLogFileGroup group;
    TLogFileOptions options{&group}; // the window's handlers of the option boxes
    // Declared last because members are built in declaration order and the control takes pointers
    // to all those above it.
    TLogFileControl control{&pages, viewer, page, &group, &dataLogger};

    Window()
    {
        pages.addTab(viewer, QStringLiteral("Database Viewer"));
        pages.addTab(page, QStringLiteral("Log File List"));
        pages.addTab(units, QStringLiteral("Unit Register"));
        // Runs after the tabs exist, so start up can hide the log file tab when no stick is found.
        control.FormCreate();
    }
    // Looks the page's tab up by widget each time, so it keeps working whatever the tab order.
    bool tabVisible() const { return pages.isTabVisible(pages.indexOf(page)); }
    // What the window's page change does before the log file branch.
    void enterPage()
    {
        // The page is made current first, then the log file handler runs, in that order.
        pages.setCurrentWidget(page);
        control.LogFileListPageEntered();
    }
};

} // namespace

// The tests fall in three groups: the page alone (its list and popup menu), the stick handling
// through Window and StickFixture, and the import walk, where SetReader puts a lambda in place of
// the file reader.
class TestLogFilePage : public QObject {
    Q_OBJECT
private slots:
    // Points the settings at the test key for every test; tests that change stored options also
    // reset Info with setInfoForTesting first.
    void initTestCase() { Info().RegPath = tInfo::kKeyPath; }
    void maskShowsNamesEndingInCrs();
    void popupCaptionFollowsTickedCount_data();
    void popupCaptionFollowsTickedCount();
    void selectAndDeselectAll_data();
    void selectAndDeselectAll();
    void deleteAsksForEachTickedFile();

    void startUpHidesTabWithoutStick_data();
    void startUpHidesTabWithoutStick();
    void insertionPointsAtCraneFolder_data();
    void insertionPointsAtCraneFolder();
    void anyRemovalReturnsToViewer();
    void enteringPageWithoutStickShowsLocalFolder();
    void loadFileFromDirectorySkipsPageSetUp();
    void enteringPageLoadsOptions_data();
    void enteringPageLoadsOptions();

    void walkReadsTickedFilesInOrder();
    void walkEndsOnViewerWhenStickWentAway();
    void importFromStick_data();
    void importFromStick();
    void cancelStopsBetweenFiles();
};

// The mask keeps names ending in crs in either case, including a name with no dot at all, and
// drops other endings, the backup ending c~s, a trailing .bak and a folder named like a log file.
void TestLogFilePage::maskShowsNamesEndingInCrs()
{
    TestHome home;
    const QString dir = home.path() + QStringLiteral("/logs");
    for (const char *n : {"b_160312.crs", "A_160312.CRS", "notes.txt", "plaincrs", "old.c~s", "x.crs.bak"})
        touch(dir + QLatin1Char('/') + QLatin1String(n));
    QDir().mkpath(dir + QStringLiteral("/sub.crs")); // a folder is no file to read

    TLogFileListPage page;
    // The drive is chosen before the folder is shown, as in use.
    page.SelectDrive(home.path());
    page.ShowFolder(dir);
    QCOMPARE(page.Mask(), QStringLiteral("*crs;"));
    QCOMPARE(listed(page), (QStringList{"A_160312.CRS", "b_160312.crs", "plaincrs"}));
    // FilePath gives the full path of the listed entry, here the second, b_160312.crs.
    QCOMPARE(page.FilePath(1), dir + QStringLiteral("/b_160312.crs"));
    QVERIFY(!page.CheckFileListBox->item(0)->icon().isNull());
    QCOMPARE(page.CheckFileListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The delete item is disabled with nothing ticked and its caption is singular only for exactly one
// ticked file; the ampersand marks the shortcut letter.
void TestLogFilePage::popupCaptionFollowsTickedCount_data()
{
    QTest::addColumn<int>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("caption");
    QTest::newRow("none") << 0 << false << "De&lete Selected Files";
    QTest::newRow("one") << 1 << true << "De&lete Selected File";
    QTest::newRow("two") << 2 << true << "De&lete Selected Files";
}

void TestLogFilePage::popupCaptionFollowsTickedCount()
{
    QFETCH(int, ticked);
    QFETCH(bool, enabled);
    QFETCH(QString, caption);
    TestHome home;
    for (const char *n : {"a.crs", "b.crs", "c.crs"})
        touch(home.path() + QStringLiteral("/l/") + QLatin1String(n));
    TLogFileListPage page;
    page.ShowFolder(home.path() + QStringLiteral("/l"));
    // The caption must follow the count both ways, so start from the other extreme.
    for (int i = 0; i < 3; ++i)
        page.SetChecked(i, ticked != 2);
    // The menu is first refreshed in the opposite state (all three ticked, or none for the
    // two-file row), so a caption that never changed would fail the test.
    page.CheckFilePopupMenuPopup();
    for (int i = 0; i < 3; ++i)
        page.SetChecked(i, i < ticked);

    // Emitting aboutToShow runs the menu's refresh without opening a popup.
    emit page.CheckFilePopupMenu->aboutToShow();
    QCOMPARE(page.DeleteSelectedFile1->isEnabled(), enabled);
    QCOMPARE(page.DeleteSelectedFile1->text(), caption);
    // Four actions: select all, deselect all, a separator, then the delete item.
    const QList<QAction *> items = page.CheckFilePopupMenu->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->text(), QStringLiteral("&Select All Files"));
    QCOMPARE(items[1]->text(), QStringLiteral("&DeSelect All Files"));
    QVERIFY(items[2]->isSeparator());
}

// The empty list checks that select all and deselect all still report a count, zero.
void TestLogFilePage::selectAndDeselectAll_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("empty list") << 0;
    QTest::newRow("three files") << 3;
}

void TestLogFilePage::selectAndDeselectAll()
{
    QFETCH(int, files);
    TestHome home;
    const QString dir = home.path() + QStringLiteral("/l");
    QDir().mkpath(dir);
    for (int i = 0; i < files; ++i)
        touch(dir + QStringLiteral("/f%1.crs").arg(i));
    TLogFileListPage page;
    page.ShowFolder(dir);
    // While scope lives, messages go to prompts, whose texts and kinds the test reads back
    // afterwards.
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);

    page.CheckAllFiles->trigger();
    QCOMPARE(page.CheckedCount(), files);
    // After select all the first row is current, or row -1 when the list is empty.
    QCOMPARE(page.CheckFileListBox->currentRow(), files > 0 ? 0 : -1);
    page.UnCheckAllFiles->trigger();
    QCOMPARE(page.CheckedCount(), 0);

    // One Information message per action, with the count, so the empty list gives "0 Files
    // Selected" and "0 Files De-Selected".
    QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("%1 Files Selected").arg(files),
                                           QStringLiteral("%1 Files De-Selected").arg(files)}));
    QCOMPARE(prompts.shown[0].kind, MsgKind::Information);
}

// Only ticked files are asked about, one question each in list order; c.crs is never asked about.
void TestLogFilePage::deleteAsksForEachTickedFile()
{
    TestHome home;
    const QString dir = home.path() + QStringLiteral("/l");
    for (const char *n : {"a.crs", "b.crs", "c.crs", "d.crs"})
        touch(dir + QLatin1Char('/') + QLatin1String(n));
    TLogFileListPage page;
    page.ShowFolder(dir);
    page.SetChecked(0, true);
    page.SetChecked(1, true);
    page.SetChecked(3, true);

    ScriptedPrompter prompts;
    // Answers are used in the order of the questions: a is deleted, b kept, d deleted.
    prompts.answers = {mbYes, mbNo, mbYes};
    PrompterScope scope(&prompts);
    page.DeleteSelectedFile1->trigger();

    QCOMPARE(prompts.texts(), (QStringList{"Delete :- a.crs\n\rAre you sure?", "Delete :- b.crs\n\rAre you sure?",
                                           "Delete :- d.crs\n\rAre you sure?"}));
    for (const PromptRecord &p : std::as_const(prompts.shown)) {
        QCOMPARE(p.kind, MsgKind::Confirmation);
        // Every question offers Yes and No with No as default, so a plain Enter keeps the file.
        QCOMPARE(p.buttons, mbYes | mbNo);
        QCOMPARE(p.defaultButton, int(mbNo));
    }
    QCOMPARE(listed(page), (QStringList{"b.crs", "c.crs"}));
    // The files go from the disk as well as from the list.
    QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{"b.crs", "c.crs"}));
}

void TestLogFilePage::startUpHidesTabWithoutStick_data()
{
    QTest::addColumn<bool>("stick");
    QTest::newRow("no stick") << false;
    QTest::newRow("stick") << true;
}

// USBDrv holds the stick's mount point, or "-" when there is none.
void TestLogFilePage::startUpHidesTabWithoutStick()
{
    QFETCH(bool, stick);
    TestHome home;
    // The drive is added before Window is built, so FormCreate already sees it.
    StickFixture fx;
    const QString mp = stick ? fx.addDrive(QStringLiteral("STICK")) : QStringLiteral("-");
    Window w;
    QCOMPARE(w.tabVisible(), stick);
    QCOMPARE(w.control.USBDrv, mp);
    QVERIFY(w.group.isHidden());
}

void TestLogFilePage::insertionPointsAtCraneFolder_data()
{
    QTest::addColumn<bool>("crane");
    QTest::newRow("stick with CRANE") << true;
    QTest::newRow("stick without CRANE") << false;
}

// An internal disk present from the start does not show the tab; a stick added later does, and the
// page then points at its CRANE folder when there is one, else at its root.
void TestLogFilePage::insertionPointsAtCraneFolder()
{
    QFETCH(bool, crane);
    TestHome home;
    StickFixture fx;
    fx.addDrive(QStringLiteral("OTHER"), StickFixture::InternalDisk);
    Window w;
    // The test then calls FUsb's handlers itself, as with MountTableChanged below.
    w.control.CreateNotifier(TUsbClass::NoSystemSources);
    QVERIFY(!w.tabVisible());

    const QString mp = fx.addDrive(QStringLiteral("STICK"), StickFixture::UsbStick, crane);
    // The file is written before the notification, so the listing made on insertion includes it.
    touch(mp + (crane ? QStringLiteral("/CRANE/") : QStringLiteral("/")) + QStringLiteral("ABCDE1234_160312.crs"));
    w.control.FUsb->MountTableChanged();

    QVERIFY(w.tabVisible());
    QVERIFY(w.control.USBAttached);
    QCOMPARE(w.control.USBDrv, mp);
    QCOMPARE(w.page->CurrentDrive(), mp);
    QCOMPARE(w.page->Folder(), crane ? mp + QStringLiteral("/CRANE") : mp);
    QCOMPARE(listed(*w.page), QStringList{"ABCDE1234_160312.crs"});
}

// Any removal, even of a mouse while the stick stays in, takes the window back to the viewer,
// hides the tab and the group, shows the data logger again and points the page at the local CRANE
// folder.
void TestLogFilePage::anyRemovalReturnsToViewer()
{
    TestHome home;
    // The local CRANE folder must exist for the page to fall back to it after the removal.
    QDir().mkpath(home.documents() + QStringLiteral("/JibTracer/CRANE"));
    StickFixture fx;
    Window w;
    w.control.CreateNotifier(TUsbClass::NoSystemSources);
    fx.addDrive(QStringLiteral("STICK"));
    w.control.FUsb->DeviceArrived({}, {}, {});
    w.enterPage();
    QVERIFY(!w.group.isHidden());
    QVERIFY(w.dataLogger.isHidden());

    // A mouse unplugged while the stick stays in.
    w.control.FUsb->DeviceRemoved(QStringLiteral("USB Optical Mouse"), QStringLiteral("usb"), QString());
    QCOMPARE(w.pages.currentWidget(), w.viewer);
    QVERIFY(!w.tabVisible());
    QVERIFY(!w.control.USBAttached);
    QCOMPARE(w.control.USBDrv, QStringLiteral("-"));
    QVERIFY(w.group.isHidden());
    QVERIFY(!w.dataLogger.isHidden());
    QCOMPARE(w.page->CurrentDrive(), home.path());
    QCOMPARE(w.page->Folder(), home.documents() + QStringLiteral("/JibTracer/CRANE"));
}

// Entering the page with no stick resets the mask to "*crs;" even if it was changed, and shows the
// local CRANE folder, or the JibTracer folder when CRANE is gone.
void TestLogFilePage::enteringPageWithoutStickShowsLocalFolder()
{
    TestHome home;
    touch(home.documents() + QStringLiteral("/JibTracer/CRANE/ABCDE0007_160312.crs"));
    StickFixture fx;
    Window w;
    w.page->SetMask(QStringLiteral("*"));
    w.enterPage();
    QCOMPARE(w.page->Mask(), QStringLiteral("*crs;"));
    QCOMPARE(w.page->CurrentDrive(), home.path());
    QCOMPARE(w.page->Folder(), home.documents() + QStringLiteral("/JibTracer/CRANE"));
    QCOMPARE(listed(*w.page), QStringList{"ABCDE0007_160312.crs"});

    // Without a CRANE folder the program's own folder is shown.
    QVERIFY(QDir(home.documents() + QStringLiteral("/JibTracer/CRANE")).removeRecursively());
    w.enterPage();
    QCOMPARE(w.page->Folder(), home.documents() + QStringLiteral("/JibTracer"));
}

// The page ends current with its tab and group shown, yet currentChanged must not fire, so the
// set-up that a page change runs is left out on this path.
void TestLogFilePage::loadFileFromDirectorySkipsPageSetUp()
{
    TestHome home;
    QDir().mkpath(home.documents() + QStringLiteral("/JibTracer/CRANE"));
    StickFixture fx;
    Window w;
    QSignalSpy pageChanges(&w.pages, &QTabWidget::currentChanged);
    w.control.LoadFilefromDirectory1Click();
    QCOMPARE(pageChanges.count(), 0);
    QCOMPARE(w.pages.currentWidget(), w.page);
    QVERIFY(w.tabVisible());
    QVERIFY(!w.group.isHidden());
    QVERIFY(w.dataLogger.isHidden());
    QCOMPARE(w.page->CurrentDrive(), home.path());
}

// The stored values decide, not the boxes shown before; with both stored on, backup is kept and
// delete is turned off, and the result is written back.
void TestLogFilePage::enteringPageLoadsOptions_data()
{
    QTest::addColumn<bool>("storedBackup");
    QTest::addColumn<bool>("storedDelete");
    QTest::addColumn<int>("boxesBefore"); // 0 neither ticked, 1 backup, 2 delete
    QTest::addColumn<bool>("backup");     // shown and stored after
    QTest::addColumn<bool>("remove");

    QTest::newRow("both stored on: backup wins") << true << true << 0 << true << false;
    QTest::newRow("both stored on, delete shown before") << true << true << 2 << true << false;
    QTest::newRow("both stored on, backup shown before") << true << true << 1 << true << false;
    QTest::newRow("delete only, backup shown before") << false << true << 1 << false << true;
    QTest::newRow("backup only, delete shown before") << true << false << 2 << true << false;
    QTest::newRow("neither, backup shown before") << false << false << 1 << false << false;
}

void TestLogFilePage::enteringPageLoadsOptions()
{
    QFETCH(bool, storedBackup);
    QFETCH(bool, storedDelete);
    QFETCH(int, boxesBefore);
    QFETCH(bool, backup);
    QFETCH(bool, remove);
    TestHome home;
    setInfoForTesting(nullptr);
    Info().RegPath = tInfo::kKeyPath;
    StickFixture fx;
    Window w;
    // Ticked through the window's handlers, as the user would have left them.
    if (boxesBefore == 1)
        w.group.BackupOnReadCB->setChecked(true);
    if (boxesBefore == 2)
        w.group.DeleteOnReadCB->setChecked(true);
    // Then changed elsewhere (the Settings page).
    Info().SetVariable(ivBACKUPONREADLOGFILE, storedBackup);
    Info().SetVariable(ivDELETEONREADLOGFILE, storedDelete);
    // Stored on so the test can see it loaded into its box on entry.
    Info().SetVariable(ivSUPPRESSWARNINGS, true);

    // Entering reads the stored options into the boxes and stores them back, so Info afterwards
    // matches the boxes.
    w.enterPage();
    QCOMPARE(w.group.BackupOnReadCB->isChecked(), backup);
    QCOMPARE(w.group.DeleteOnReadCB->isChecked(), remove);
    QVERIFY(w.group.SuppressWarningsCB->isChecked());
    QCOMPARE(Info().IsOn(ivBACKUPONREADLOGFILE), backup);
    QCOMPARE(Info().IsOn(ivDELETEONREADLOGFILE), remove);
}

// The reader lambda records the window's state while each file is read, so the test can check what
// the user sees during the walk.
void TestLogFilePage::walkReadsTickedFilesInOrder()
{
    TestHome home;
    StickFixture fx;
    const QString mp = fx.addDrive(QStringLiteral("STICK"));
    for (const char *n : {"a.crs", "b.crs", "c.crs", "d.crs"})
        touch(mp + QStringLiteral("/CRANE/") + QLatin1String(n));
    Window w;
    w.enterPage();
    w.page->SetChecked(0, true);
    w.page->SetChecked(1, true);
    w.page->SetChecked(3, true);

    struct Seen {
        QString path, label, caption, selected;
        bool buttonEnabled, listEnabled, labelShown;
    };
    QList<Seen> seen;
    w.control.SetReader([&](const QString &path, const ImportProgress &progress) {
        // During a read the file being read is the only selected item; otherwise the count of
        // selected items is recorded.
        const QList<QListWidgetItem *> sel = w.page->CheckFileListBox->selectedItems();
        seen << Seen{path, w.group.ReadingFileLBL->text(), w.group.ReadLogFileBTN->text(),
                     sel.size() == 1 ? sel.first()->text() : QStringLiteral("%1 selected").arg(sel.size()),
                     w.group.ReadLogFileBTN->isEnabled(), w.page->CheckFileListBox->isEnabled(),
                     !w.group.ReadingFileLBL->isHidden()};
        // The progress callback is called once per file, so reporting during the walk is
        // exercised.
        progress(5, 10, 1);
        // The second ticked file throws; the walk must still go on to d.crs.
        if (path.endsWith(QLatin1String("b.crs")))
            throw EInOutError(QStringLiteral("Cannot open b.crs"));
        return true;
    });
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);
    w.group.ReadLogFileBTN->click();

    // Three ticked files read in list order a, b, d; the unticked c is skipped.
    QCOMPARE(seen.size(), 3);
    const QStringList names{"a.crs", "b.crs", "d.crs"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(seen[i].path, mp + QStringLiteral("/CRANE/") + names[i]);
        QCOMPARE(seen[i].label, QStringLiteral("Reading File : ") + names[i]);
        QCOMPARE(seen[i].caption, QStringLiteral("Loading     Wait!!"));
        QCOMPARE(seen[i].selected, names[i]);
        QVERIFY(!seen[i].buttonEnabled);
        QVERIFY(!seen[i].listEnabled);
        QVERIFY(seen[i].labelShown);
    }
    // A file that fails is reported (several files: in the summary) and the walk goes on.
    QVERIFY(prompts.texts().isEmpty());
    // Only the failed file leaves a result, holding the exception's message, and the summary is
    // shown instead of a message box.
    QCOMPARE(w.control.Results.size(), 1);
    QCOMPARE(w.control.Results[0].path, mp + QStringLiteral("/CRANE/b.crs"));
    QCOMPARE(w.control.Results[0].message, QStringLiteral("Cannot open b.crs"));
    QVERIFY(w.control.SummaryDlg);
    QVERIFY(!w.control.StopDlg);
    // After the walk the button caption comes back, the list and button are enabled again, the
    // label is hidden and every tick is cleared.
    QCOMPARE(w.group.ReadLogFileBTN->text(), QStringLiteral("Read Log File"));
    QVERIFY(w.group.ReadLogFileBTN->isEnabled());
    QVERIFY(w.page->CheckFileListBox->isEnabled());
    QVERIFY(w.group.ReadingFileLBL->isHidden());
    QCOMPARE(w.page->CheckedCount(), 0);
    QCOMPARE(w.pages.currentWidget(), w.page);
    QVERIFY(w.tabVisible());
}

void TestLogFilePage::walkEndsOnViewerWhenStickWentAway()
{
    TestHome home;
    StickFixture fx;
    const QString mp = fx.addDrive(QStringLiteral("STICK"));
    touch(mp + QStringLiteral("/CRANE/a.crs"));
    Window w;
    w.enterPage();
    w.page->SetChecked(0, true);
    w.control.SetReader([&](const QString &, const ImportProgress &) {
        fx.unmount(mp); // pulled out while the file was read
        return true;
    });
    // Called directly rather than through a click; the outcome is the same end on the viewer.
    w.control.ReadLogFileBTNClick();
    QCOMPARE(w.control.USBDrv, QStringLiteral("-"));
    QCOMPARE(w.pages.currentWidget(), w.viewer);
    QVERIFY(!w.tabVisible());
}

void TestLogFilePage::importFromStick_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("remove");
    QTest::newRow("backup on read") << true << false;
    QTest::newRow("delete on read") << false << true;
}

void TestLogFilePage::importFromStick()
{
    QFETCH(bool, backup);
    QFETCH(bool, remove);
    TestHome home;
    setInfoForTesting(nullptr); // settings of this home
    Info().RegPath = tInfo::kKeyPath;
    Info().SetVariable(ivBACKUPONREADLOGFILE, backup);
    Info().SetVariable(ivDELETEONREADLOGFILE, remove);
    // A fresh empty database in this home, made global with setDmDataBase for the import to use.
    const QString dbFile = home.path() + QStringLiteral("/JibTrcrDB.mdb");
    CreateEmptyDatabase(dbFile);
    TdmDataBase dm;
    dm.OpenDBConnection(dbFile);
    setDmDataBase(&dm);

    StickFixture fx;
    const QString crane = fx.addDrive(QStringLiteral("STICK")) + QStringLiteral("/CRANE/");
    // The second file has one good record, the broken one, twelve filler bytes and one more good
    // record.
    LogRecord broken;
    broken.Termination = 0;
    touch(crane + QStringLiteral("ABCDE1234_160312.crs"), LogFileBuilder::plain({"PROG"}, {LogRecord(), LogRecord(), LogRecord()}));
    touch(crane + QStringLiteral("ABCDE1234_160313.crs"),
          LogFileBuilder().entry("PROG", 34).marker().record(LogRecord()).record(broken).fill(12, 0x22).record(LogRecord()).bytes);
    touch(crane + QStringLiteral("ABCDE0042_160314.crs"), LogFileBuilder::plain({"PROG"}, {LogRecord(), LogRecord()}));

    Window w;
    w.enterPage();
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);
    // Select all shows "3 Files Selected", cleared next so only the import's messages are
    // compared.
    w.page->CheckAllFilesClick();
    prompts.shown.clear(); // "3 Files Selected"
    w.group.ReadLogFileBTN->click();

    // The damaged file is backed up as the clean ones are, but not deleted unasked (the
    // question's default is Cancel): then it stays on the stick, unticked.
    QCOMPARE(listed(*w.page), backup ? QStringList{} : QStringList{"ABCDE1234_160313.crs"});
    QCOMPARE(w.page->CheckedCount(), 0);
    // Backups keep their names with the ending c~s, listed here by name.
    const QStringList backedUp = QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(backedUp, backup ? (QStringList{"ABCDE0042_160314.c~s", "ABCDE1234_160312.c~s", "ABCDE1234_160313.c~s"}) : QStringList{});

    // One download record per file, in list order, and the clean files' rows.
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 3);
    // The crane number and event count of the n-th download by DownLoad number; offset 0 gives the
    // 0042 file, read first because it is listed first.
    const QString perFile = QStringLiteral("SELECT CraneID || ':' || (SELECT count(*) FROM EventTable e WHERE e.DownLoad = d.DownLoad) "
                                           "FROM DownloadReqTable d ORDER BY DownLoad LIMIT 1 OFFSET ?");
    QCOMPARE(dm.Engine().Scalar(perFile, {0}).toString(), QStringLiteral("0042:2"));
    QCOMPARE(dm.Engine().Scalar(perFile, {1}).toString(), QStringLiteral("1234:3"));
    // On the way only the warning (and before deleting the damaged file, the question); the
    // counts wait for the one summary.
    QStringList asked{QStringLiteral("Error Reading Data in Record 1")};
    // The question comes only when the file would be deleted after reading.
    if (remove)
        asked << QStringLiteral("Some Records Corrupt - Continue with Delete?");
    QCOMPARE(prompts.texts(), asked);
    QVERIFY(w.control.SummaryDlg);
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->rowCount(), 3);
    // The file not read cleanly comes first.
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->item(0, 0)->text(), QStringLiteral("ABCDE1234_160313.crs"));
    // Column 4 tells what became of the file: backed up, left, or deleted.
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->item(0, 4)->text(), backup ? QStringLiteral("backed up") : QStringLiteral("left"));
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->item(1, 3)->text(), QStringLiteral("2 Records were read into Database from Hydraulic Crane"));
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->item(1, 4)->text(), backup ? QStringLiteral("backed up") : QStringLiteral("deleted"));
    // The clean files give 2 and 3 records, so the other 3 of the 8 stored come from the damaged
    // file.
    QCOMPARE(w.control.SummaryDlg->HeadlineLBL->text(), QStringLiteral("3 log files: 2 read, 1 not or not wholly read; 8 records stored."));
    QCOMPARE(w.group.ReadLogFileBTN->text(), QStringLiteral("Read Log File"));
    // Cleared because dm is local and is destroyed when this test returns.
    setDmDataBase(nullptr);
}

void TestLogFilePage::cancelStopsBetweenFiles()
{
    TestHome home;
    StickFixture fx;
    const QString mp = fx.addDrive(QStringLiteral("STICK"));
    for (const char *n : {"a.crs", "b.crs", "c.crs"})
        touch(mp + QStringLiteral("/CRANE/") + QLatin1String(n));
    Window w;
    w.enterPage();
    w.page->CheckAllFilesClick();
    QStringList read;
    w.control.SetReader([&](const QString &path, const ImportProgress &) {
        // Wrapped in a void lambda because QVERIFY returns from its function on failure, and the
        // reader must return bool.
        [&] { QVERIFY(w.control.StopDlg && w.control.StopDlg->isVisible()); }();
        read << QFileInfo(path).fileName();
        w.control.StopDlg->cancel(); // pressed while the first file is read
        ImportFileResult r;
        r.path = path;
        r.message = QStringLiteral("read");
        // The reader adds its own result for a.crs; the walk adds one not-started result for each
        // file left, making three.
        w.control.Results.append(r);
        return true;
    });
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);
    w.group.ReadLogFileBTN->click();
    // The file being read is finished, the rest are left and listed as not read.
    QCOMPARE(read, QStringList{"a.crs"});
    QCOMPARE(w.control.Results.size(), 3);
    QVERIFY(w.control.Results[1].notStarted && w.control.Results[2].notStarted);
    QVERIFY(w.control.SummaryDlg);
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->rowCount(), 3);
    QCOMPARE(w.control.SummaryDlg->SummaryGRD->item(1, 3)->text(), QStringLiteral("Not read: the import was stopped before this file."));
    QVERIFY(!w.control.StopDlg);
    QVERIFY(w.group.ReadLogFileBTN->isEnabled());
    // The stop leaves every file on the stick and in the list.
    QCOMPARE(listed(*w.page), (QStringList{"a.crs", "b.crs", "c.crs"}));
}

// Built on QApplication because the tests create widgets.
JT_TEST_MAIN(QApplication, TestLogFilePage)
#include "tst_logfilepage.moc"
