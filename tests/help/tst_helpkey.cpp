// F1 and the Help menu in the running program: the manual page of the focused control.
#include "core/help/helptopics.h"
#include "gui/common/dataloggergroup.h"
#include "gui/app/settingspage.h"
#include "gui/help/helpkey.h"
#include "gui/help/helpwindow.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/usblink/debugsheet.h"
#include "gui/views/unitregisterpage.h"
#include "tests/views/programfixture.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// The manual the build placed beside the program, linked into the test's program folder.
void LinkManual(ProgramFixture &f)
{
    // The manual is found under the folder named by JT_TEST_BIN_DIR and linked, not copied, as
    // help/ in the program folder. A failed QVERIFY here only returns from this function, so the
    // calling test goes on without the manual.
    const QString built = qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/help");
    QVERIFY2(QFileInfo(built + QStringLiteral("/index.html")).isFile(), qPrintable(built));
    QVERIFY(QFile::link(built, QDir(f.appDir.path()).filePath(QStringLiteral("help"))));
}

// Reduces an address to file name and section, e.g. a local .../help/settings.html#grid becomes
// "settings.html#grid", so rows compare without the folder.
QString PageOf(const QUrl &url)
{
    const QString file = QFileInfo(url.toLocalFile()).fileName();
    return url.hasFragment() ? file + QLatin1Char('#') + url.fragment() : file;
}

} // namespace

class TestHelpKey : public QObject {
    Q_OBJECT
private slots:
    void f1OpensTopicOfFocusedControl_data();
    void f1OpensTopicOfFocusedControl();
    void contentsMenuOpensContentsWhateverHasFocus();
    void missingManualIsReportedNotShownEmpty();
    void dialogControlsHaveTheirTopics();
};

void TestHelpKey::f1OpensTopicOfFocusedControl_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("topic");
    QTest::newRow("event grid") << int(TMainFrm::pgDatabaseViewer) << "EventDBGrid" << "viewer.html#event-data";
    QTest::newRow("viewer navigator") << int(TMainFrm::pgDatabaseViewer) << "MainDBNav" << "viewer.html";
    QTest::newRow("settings grid") << int(TMainFrm::pgSettings) << "SettingsGrid" << "settings.html#grid";
    QTest::newRow("settings password box") << int(TMainFrm::pgSettings) << "PasswordEDT" << "settings.html#password";
    QTest::newRow("settings page button") << int(TMainFrm::pgSettings) << "ReloadBTN" << "settings.html";
    QTest::newRow("unit register") << int(TMainFrm::pgUnitRegister) << "UnitRegisterSHT" << "units.html";
    QTest::newRow("log file list") << int(TMainFrm::pgLogFileList) << "LogFileListSHT" << "importing.html";
    QTest::newRow("debug sheet") << int(TMainFrm::pgDebug) << "DebugSHT" << "display-unit.html#debug-sheet";
    QTest::newRow("fleet summary table") << int(TMainFrm::pgFleetSummary) << "SummaryGrid" << "fleet.html";
    // A control with no topic of its own falls back to the contents page.
    QTest::newRow("tab bar, no topic") << int(TMainFrm::pgDatabaseViewer) << "qt_tabwidget_tabbar" << "index.html";
}

void TestHelpKey::f1OpensTopicOfFocusedControl()
{
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(QString, topic);
    ProgramFixture f;
    LinkManual(f);
    f.makeStoredDatabase();
    TMainFrm *w = f.start();
    w->PageCtrl->setTabVisible(page, true);
    w->PageCtrl->setCurrentIndex(page);
    QWidget *target = w->findChild<QWidget *>(control);
    QVERIFY2(target, qPrintable(control));

    // F1 goes to the control itself, so the topic must come from it or its parents.
    QTest::keyClick(target, Qt::Key_F1);

    THelpWindow *help = w->HelpKey->Window();
    QVERIFY(help->isVisible());
    QCOMPARE(PageOf(help->currentPage()), topic);
    // The page really is the manual's page (it has a title), not an empty browser.
    QVERIFY(!help->Browser->documentTitle().isEmpty());
    // No prompt means the manual was found; a missing manual is reported through the prompter
    // instead.
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestHelpKey::contentsMenuOpensContentsWhateverHasFocus()
{
    ProgramFixture f;
    LinkManual(f);
    f.makeStoredDatabase();
    TMainFrm *w = f.start();
    w->SettingsOptions1Click();
    w->SettingsSHT->SettingsGrid->setFocus();

    // Contents is triggered while the settings grid has focus, yet it must open index.html, not
    // settings.html#grid.
    w->Contents1->trigger();
    THelpWindow *help = w->HelpKey->Window();
    QCOMPARE(PageOf(help->currentPage()), QStringLiteral("index.html"));

    // The window's own buttons move through the manual and back.
    help->Browser->setSource(HelpTopicUrl(HelpFolder(), hcSettingsGrid));
    QVERIFY(help->BackBTN->isEnabled());
    help->BackBTN->click();
    QCOMPARE(PageOf(help->currentPage()), QStringLiteral("index.html"));
    help->ForwardBTN->click();
    QCOMPARE(PageOf(help->currentPage()), QStringLiteral("settings.html#grid"));
    // F1 inside the help does not open another page over the one being read.
    QTest::keyClick(help->Browser, Qt::Key_F1);
    QCOMPARE(PageOf(help->currentPage()), QStringLiteral("settings.html#grid"));
}

void TestHelpKey::missingManualIsReportedNotShownEmpty()
{
    // LinkManual is not called, so help/ is absent. Exactly one prompt must name the page asked
    // for, and the help window stays hidden.
    ProgramFixture f; // a program folder without help/
    f.makeStoredDatabase();
    TMainFrm *w = f.start();
    w->SettingsOptions1Click();

    QTest::keyClick(w->SettingsSHT->SettingsGrid, Qt::Key_F1);

    QCOMPARE(f.prompts.shown.size(), 1);
    QVERIFY2(f.prompts.shown.first().text.startsWith(QStringLiteral("The user manual was not found: ")),
             qPrintable(f.prompts.shown.first().text));
    QVERIFY(f.prompts.shown.first().text.contains(QStringLiteral("settings.html")));
    QVERIFY(!w->HelpKey->Window()->isVisible());
}

void TestHelpKey::dialogControlsHaveTheirTopics()
{
    ProgramFixture f;
    f.makeStoredDatabase();
    f.start(false);
    // Dialogs made apart from the main window find their topics by their names too.
    const QList<QWidget *> clearing = f.clearDlg.findChildren<QWidget *>();
    QVERIFY(!clearing.isEmpty());
    for (QWidget *c : clearing)
        QCOMPARE(HelpContextOf(c), int(hcClearRecords));
    QCOMPARE(HelpContextOf(&f.serialDlg), int(hcUnitRegister));
    // A context set on a control wins over its parent's.
    auto *button = new QWidget(&f.clearDlg);
    SetHelpContext(button, hcReports);
    QCOMPARE(HelpContextOf(button), int(hcReports));
}

JT_TEST_MAIN(QApplication, TestHelpKey)
#include "tst_helpkey.moc"
