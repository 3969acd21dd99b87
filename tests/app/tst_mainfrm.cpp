// The main window: what the creation and first showing leave on screen, the Settings page
// with its lock, passwords and database file dialog, the import option boxes, and "Clear Old
// Records" with the counter after it.
#include "core/app/clock.h"
#include "core/update/splashcheck.h"
#include "gui/common/dataloggergroup.h"
#include "gui/app/shutdownnotice.h"
#include "core/app/errorlog.h"
#include "gui/app/settingspage.h"
#include "core/app/companyblock.h"
#include <QGroupBox>
#include <QPlainTextEdit>
#include "core/app/version.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/reports/reportselectcr.h"
#include "gui/views/dbviewerpage.h"
#include "tests/common/filesizelimit.h"
#include "tests/views/programfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Runs one counting query straight against the database file, apart from the program's own
// connection, and returns the first column of the first row, or -1 when the statement yields no
// row; tests use it as the independent figure that counters and grids must match.
qint64 sqlCount(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Read-only, so a count taken while the program has the same file open cannot change what is
    // being measured.
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    // A length of -1 makes SQLite read the statement up to its terminating zero byte.
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    qint64 n = -1;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// The settings file, with every value name written kept in order.
class RecordingRegistry : public FileRegistry {
public:
    // Names passed to setValue, in call order; the import tests compare the tail of this list with
    // the writes they expect.
    QStringList written;
    // Names passed to value(); the typing test checks that no password value is read while
    // characters go into the box.
    QStringList read;
    // Records the name and then forwards to the base class, so stored values behave exactly as
    // with a plain registry.
    std::optional<RegValue> value(const QString &name) override
    {
        read << name;
        return FileRegistry::value(name);
    }
    // Same as value(): record first, then write through, so the recording never changes what is
    // stored.
    void setValue(const QString &name, const RegValue &value) override
    {
        written << name;
        FileRegistry::setValue(name, value);
    }
};

// Goes to the Settings page through its menu action, as a user would; a failed QCOMPARE here
// returns from this helper only, and the calling test goes on.
void openSettings(TMainFrm *w)
{
    w->SettingsOptions1->trigger();
    QCOMPARE(w->PageCtrl->currentIndex(), int(TMainFrm::pgSettings));
}

// Types a password and presses "&Login". The default is the master password from the login table
// below, which opens the lock whatever supervisor password is stored.
void login(TMainFrm *w, const QString &password = QStringLiteral("bravo7"))
{
    w->SettingsSHT->PasswordEDT->setText(password);
    QVERIFY(w->SettingsSHT->LoginBTN->isEnabled());
    w->SettingsSHT->LoginBTN->click();
    QVERIFY(TSettingsPage::LockOpen());
}

} // namespace

// Each test builds its own ProgramFixture with a stored database before calling start(), so no
// window, setting or database carries over from one test to the next.
class TestMainFrm : public QObject {
    Q_OBJECT
private slots:
    // Menus and keys as on every desktop: a File menu with Ctrl+O, Ctrl+P and Ctrl+Q, an
    // &-letter on every menu, and dialogs with a title bar, a default button for Enter and
    // Escape to leave.
    void menusKeysAndDialogs()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QStringList titles;
        // Only actions that carry a menu count as menu titles; plain actions and separators on the
        // bar are skipped.
        for (QAction *a : w->menuBar()->actions())
            if (a->menu()) {
                titles << a->text();
                QVERIFY2(a->text().contains(QLatin1Char('&')), qPrintable(a->text()));
            }
        QCOMPARE(titles.first(), QStringLiteral("&File"));
        QCOMPARE(w->ImportFiles1->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(w->Print1->shortcut(), QKeySequence(QKeySequence::Print));
        // Ctrl+Q is compared as an explicit key combination, while Open and Print are compared
        // with the standard keys.
        QCOMPARE(w->Quit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        // "Import Files..." opens the log files of a folder, as the viewer's right-click does.
        w->ImportFiles1->trigger();
        // Triggering the action both shows the log file page's tab and makes that page current.
        QVERIFY(w->tabVisible(TMainFrm::pgLogFileList));
        QCOMPARE(w->PageCtrl->currentIndex(), int(TMainFrm::pgLogFileList));

        // A local report selection dialog is checked next to the two dialogs the fixture owns.
        TReportSelectCR select;
        for (QDialog *d : std::initializer_list<QDialog *>{&f.clearDlg, &f.serialDlg, &select}) {
            // The dialog's object name is the failure message, so a failing dialog can be told
            // apart.
            QVERIFY2(!(d->windowFlags() & Qt::FramelessWindowHint), d->objectName().toLatin1());
            bool hasDefault = false;
            // Any one default button among the dialog's push buttons is enough for Enter to act.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                hasDefault = hasDefault || b->isDefault();
            QVERIFY2(hasDefault, d->objectName().toLatin1());
        }
        // Escape closes a dialog without doing anything.
        f.clearDlg.show();
        // Escape on a QDialog calls reject(), which hides it and leaves Rejected as the result.
        QTest::keyClick(&f.clearDlg, Qt::Key_Escape);
        QVERIFY(!f.clearDlg.isVisible());
        QCOMPARE(f.clearDlg.result(), int(QDialog::Rejected));

        // Ctrl+Q ends the program as closing the window does.
        w->Quit1->trigger();
        QVERIFY(!w->isVisible());
    }

    // A laptop's screen: the window asks for no more height than 1280x720 leaves, the pages
    // scrolling instead, with the display-unit link on as well.
    void fitsALaptopScreen_data()
    {
        // Every test row runs the whole test again, once with the display-unit link off and once
        // with it on.
        QTest::addColumn<bool>("usbLink");
        QTest::newRow("link off") << false;
        QTest::newRow("link on") << true;
    }
    void fitsALaptopScreen()
    {
        QFETCH(bool, usbLink);
        ProgramFixture f;
        DemoDatabaseSize demo;
        f.makeStoredDatabase(&demo);
        // The link is set before start(), so the window is built with the link already on.
        Info().SetVariable(ivUSBLINK, usbLink);
        TMainFrm *w = f.start();
        // 720 less a title bar, a panel and the margins of a desktop.
        QVERIFY2(w->minimumSizeHint().height() <= 620, qPrintable(QString::number(w->minimumSizeHint().height())));
        QVERIFY2(w->minimumSizeHint().width() <= 1000, qPrintable(QString::number(w->minimumSizeHint().width())));
        // The page control is the scroll area's widget, so any height the pages need beyond the
        // window scrolls rather than stretching the window.
        QCOMPARE(w->PageScrollArea->widget(), static_cast<QWidget *>(w->PageCtrl));

        // At the size a 1280x720 screen leaves it, no page needs the scrolling: grids and memos
        // give up height, nothing below them is cut.
        w->resize(1200, 690);
        // Waiting for exposure and then processing events lets the layouts settle to real sizes
        // before any height is read.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        QString needs;
        for (int i = 0; i < w->PageCtrl->count(); ++i) {
            const QWidget *page = w->PageCtrl->widget(i);
            // A page's least height is its explicit minimum when one is set, else its size hint;
            // these figures only go into the failure message.
            const int least = page->minimumHeight() > 0 ? page->minimumHeight() : page->minimumSizeHint().height();
            needs += QStringLiteral(" %1 %2").arg(page->objectName()).arg(least);
        }
        // The page control must be no taller than the viewport, meaning no page needs the scroll
        // bar at this size.
        QVERIFY2(w->PageCtrl->height() <= w->PageScrollArea->viewport()->height(),
                 qPrintable(QStringLiteral("pages %1 high in %2:%3").arg(w->PageCtrl->height()).arg(w->PageScrollArea->viewport()->height()).arg(needs)));
    }

    // Runs after every test function, so a fixed clock set by one test never reaches the next.
    void cleanup() { setClockForTesting(nullptr); }

    void creationAndFirstShowing()
    {
        ProgramFixture f;
        DemoDatabaseSize demo;
        demo.downloads = 5;
        demo.eventsPerDownload = 30;
        const QString file = f.makeStoredDatabase(&demo);
        // The clock is fixed before start(), so the first showing stores a version-check text
        // derived from that moment, as checked further down.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 15, 0)); });
        TMainFrm *w = f.start();

        // The first showing must raise no prompt at all; any texts that do appear are joined with
        // '|' as the failure message.
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        QCOMPARE(w->windowTitle(), QStringLiteral("Jib Data Tracer (USB Stick)"));
        QCOMPARE(w->PageCtrl->currentIndex(), int(TMainFrm::pgDatabaseViewer));
        QVERIFY(w->tabVisible(TMainFrm::pgDatabaseViewer));
        QVERIFY(w->tabVisible(TMainFrm::pgUnitRegister));
        QVERIFY(!w->tabVisible(TMainFrm::pgSettings));
        QVERIFY(!w->tabVisible(TMainFrm::pgDebug));
        // Without a stick the log file page stays hidden; it only appears through "Import
        // Files...".
        QVERIFY(!w->tabVisible(TMainFrm::pgLogFileList)); // no stick
        QVERIFY(w->DataLoggerGRP->isVisible());
        QVERIFY(!w->LogFileGRP->isVisible());
        QVERIFY(w->LogFileGRP->SuppressWarningsCB->isHidden());
        QVERIFY(!w->ClearDisplayUnit->isVisible() && !w->ClearDisplayUnit->isEnabled());
        QVERIFY(!w->ShowDatabaseVersion1->isVisible());
        QVERIFY(w->ClearOldRecords->isVisible() && w->LoadDatabaseFile1->isVisible());
        QVERIFY(w->BottomPNL->isHidden());
        QVERIFY(w->DataLoggerGRP->DownloadBtn->isHidden() && w->DataLoggerGRP->ConnectBtn->isHidden());
        QVERIFY(w->DataLoggerGRP->PrintBtn->isVisible());
        QCOMPARE(w->statusPanelText(2), QStringLiteral("V") + QStringLiteral(JT_FILE_VERSION));
        QCOMPARE(w->statusPanelText(4), QStringLiteral("Ver: ") + QStringLiteral(JT_VERSION_COMMENTS));
        QCOMPARE(w->LogoTitleLBL->text(), QStringLiteral("Jib Tracer (USB)"));
        QVERIFY(!TSettingsPage::LockOpen());
        // The first showing leaves a "__backup" folder inside the data folder.
        QVERIFY(QFileInfo(f.dataFolder() + QStringLiteral("__backup")).isDir());
        QCOMPARE(Info().Text(ivLASTVERSIONCHECK), VersionCheckText(currentDateTime()));

        // The newest download is current; the counter shows every event.
        QCOMPARE(f.countText(), QString::number(sqlCount(file, QStringLiteral("select count(*) from EventTable"))));
        // With five downloads the newest one, which becomes current, gives Current() 4.
        QCOMPARE(f.downloads()->Current(), 4);
        // The viewer grid holds one row per download: 5 here.
        QCOMPARE(w->DatabaseViewerSHT->EventDBGrid->model()->rowCount(), 5);
        // Download 5 comes from serial number index 4 of 5: the unregistered one.
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());

        // A second showing does not run the first-showing steps again.
        w->hide();
        f.prompts.shown.clear();
        w->show();
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void closingShowsTheNotice()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        // Where the notice stood when it was shown, seen from inside the closing.
        struct ShowSpy : QObject {
            int shown = 0;
            QPoint centre;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show) {
                    ++shown;
                    centre = static_cast<QWidget *>(o)->geometry().center();
                }
                // Returning false lets the Show event reach the notice as usual.
                return false;
            }
        } spy;
        TShutdownNotice *notice = f.program->ShutdownNotice();
        notice->installEventFilter(&spy);
        // The window centre is read before close(), since closing may hide or move the window.
        const QPoint windowCentre = w->geometry().center();
        QVERIFY(w->close());
        QCOMPARE(spy.shown, 1);
        // A Manhattan distance of up to 2 pixels allows for rounding when either centre falls on
        // an odd width or height.
        QVERIFY2((spy.centre - windowCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(spy.centre.x()).arg(spy.centre.y())));
        const QLabel *text = notice->findChild<QLabel *>();
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Shutting down......"));
        // The notice is visible only during the closing; afterwards it is hidden.
        QVERIFY(!notice->isVisible());
    }

    void loginOpensOnlyForAKnownPassword_data()
    {
        // An empty stored supervisor leaves the default one in force; a non-empty value replaces
        // it before the program starts.
        QTest::addColumn<QString>("storedSupervisor"); // empty: the default one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("master") << QString() << "bravo7" << true;
        // Rows 250 to 253 show the check is exact: case matters and a trailing blank is refused.
        QTest::newRow("master in other case") << QString() << "BRAVO7" << false;
        QTest::newRow("master, one letter off case") << QString() << "Bravo7" << false;
        QTest::newRow("default supervisor") << QString() << "kovel" << true;
        QTest::newRow("supervisor with a blank") << QString() << "kovel " << false;
        // A changed supervisor password replaces the default, while the master password keeps
        // opening the lock.
        QTest::newRow("changed supervisor: old one refused") << "crane1" << "kovel" << false;
        QTest::newRow("changed supervisor: new one") << "crane1" << "crane1" << true;
        QTest::newRow("changed supervisor: master still opens") << "crane1" << "bravo7" << true;
    }
    void loginOpensOnlyForAKnownPassword()
    {
        QFETCH(QString, storedSupervisor);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        ProgramFixture f;
        f.makeStoredDatabase();
        // Stored before start() so the settings page reads the changed supervisor password from
        // the start.
        if (!storedSupervisor.isEmpty())
            Info().SetVariable(ivSUPERVISORPASSWORD, storedSupervisor);
        TMainFrm *w = f.start();
        openSettings(w);
        TSettingsPage *s = w->SettingsSHT;
        // "&Login" is disabled while the password box is empty.
        QVERIFY(!s->LoginBTN->isEnabled());
        s->PasswordEDT->setText(typed);
        QVERIFY(s->LoginBTN->isEnabled());
        s->LoginBTN->click();
        QCOMPARE(TSettingsPage::LockOpen(), opens);
        QCOMPARE(s->SaveBTN->isEnabled(), opens);
        // The box is emptied after every attempt, whether it opened the lock or not.
        QCOMPARE(s->PasswordEDT->text(), QString());
        if (opens) {
            QVERIFY(f.prompts.shown.isEmpty());
        } else {
            // A refusal gives exactly one message, a warning.
            QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Incorrect password.")});
            QCOMPARE(f.prompts.shown[0].kind, MsgKind::Warning);
        }
        // An emptied box disables "&Login" again.
        s->PasswordEDT->setText(QStringLiteral("x"));
        // setText then clear ensures a change back to empty fires, so the disabling is driven by
        // the box becoming empty.
        s->PasswordEDT->clear();
        QVERIFY(!s->LoginBTN->isEnabled());
    }

    // The password check is a slow hash: typing runs none; "&Login" and Enter run it once.
    void typingDoesNotCheckThePassword()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        // The raw pointer is kept before ownership moves into tInfo, so the test can still read
        // the recorded names; it stays valid while that tInfo is the one installed.
        auto recording = std::make_unique<RecordingRegistry>();
        RecordingRegistry *reg = recording.get();
        setInfoForTesting(std::make_unique<tInfo>(std::move(recording)));
        // RegPath is set on the new tInfo so reads and writes use the key path the program
        // expects.
        Info().RegPath = tInfo::kKeyPath;
        TMainFrm *w = f.start();
        openSettings(w);
        TSettingsPage *s = w->SettingsSHT;
        // Reads made while starting and opening the page are dropped, so only reads caused by
        // typing are measured.
        reg->read.clear();
        // keyClicks sends one key event per character, so any handler tied to each text change
        // runs five times.
        QTest::keyClicks(s->PasswordEDT, QStringLiteral("kovel"));
        QCOMPARE(s->PasswordEDT->text(), QStringLiteral("kovel"));
        QVERIFY(s->LoginBTN->isEnabled());
        QVERIFY2(!reg->read.contains(QStringLiteral("Supervisor Password")) && !reg->read.contains(QStringLiteral("Master Password")),
                 qPrintable(reg->read.join(QLatin1Char('|'))));
        // Return in the box runs the same login as the button, and that one check opens the lock.
        QTest::keyClick(s->PasswordEDT, Qt::Key_Return);
        QVERIFY(TSettingsPage::LockOpen());
    }

    void lockOpensOnLoginAndClosesOnlyForTheDebugPage()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TSettingsPage *s = w->SettingsSHT;
        openSettings(w);
        // Before login the grid, "&Save", reload and browse are all disabled.
        for (QWidget *c : {static_cast<QWidget *>(s->SettingsGrid), static_cast<QWidget *>(s->SaveBTN),
                           static_cast<QWidget *>(s->ReloadBTN), static_cast<QWidget *>(s->BrowseBTN)})
            QVERIFY(!c->isEnabled());
        login(w);
        QCOMPARE(s->PasswordEDT->text(), QString());
        QVERIFY(s->SettingsGrid->isEnabled() && s->SaveBTN->isEnabled() && s->BrowseBTN->isEnabled());

        // Leaving for the viewer and coming back keeps it open; the box is cleared again.
        s->PasswordEDT->setText(QStringLiteral("typed"));
        // Leaving for the viewer and returning runs the page's entering steps again, which clear
        // the box but keep the lock.
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
        w->PageCtrl->setCurrentIndex(TMainFrm::pgSettings);
        QVERIFY(TSettingsPage::LockOpen());
        QCOMPARE(s->PasswordEDT->text(), QString());
        QVERIFY(s->SaveBTN->isEnabled());

        // The debug page closes it, but only with a password typed.
        w->PageCtrl->setTabVisible(TMainFrm::pgDebug, true);
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDebug);
        // Entering the debug page with an empty box leaves the lock open.
        QVERIFY(TSettingsPage::LockOpen());
        w->PageCtrl->setCurrentIndex(TMainFrm::pgSettings);
        s->PasswordEDT->setText(QStringLiteral("x"));
        // With a password typed, entering the debug page closes the lock.
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDebug);
        QVERIFY(!TSettingsPage::LockOpen());
        w->PageCtrl->setCurrentIndex(TMainFrm::pgSettings);
        // A closed lock disables "&Save" again when the Settings page returns.
        QVERIFY(!s->SaveBTN->isEnabled());
    }

    // The company block of inspection reports: behind the lock like the grid, stored by
    // "&Save" (an address of several lines kept as typed) and read back by the reports.
    void companyBlockIsSavedWithTheSettings()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TSettingsPage *s = w->SettingsSHT;
        openSettings(w);
        // The company group is disabled until login, like the grid.
        QVERIFY(!s->CompanyGRP->isEnabled());
        login(w);
        QVERIFY(s->CompanyGRP->isEnabled());
        QCOMPARE(s->CompanyNameEDT->text(), QString());
        // Leading and trailing blanks in the name are trimmed when stored, as the check after
        // "&Save" shows.
        s->CompanyNameEDT->setText(QStringLiteral(" Harbour Lifting Ltd "));
        s->CompanyAddressEDT->setPlainText(QStringLiteral("Unit 4, Quay Road\nPortsmouth"));
        s->CompanyLogoEDT->setText(QStringLiteral("/srv/logo.png"));
        // ReadCompanyBlock reads stored settings, so edits in the boxes are invisible to reports
        // until "&Save".
        QCOMPARE(ReadCompanyBlock(Info()).Name, QString()); // not before "&Save"
        s->SaveBTN->click();
        const TCompanyBlock stored = ReadCompanyBlock(Info());
        QCOMPARE(stored.Name, QStringLiteral("Harbour Lifting Ltd"));
        QCOMPARE(stored.Address, QStringLiteral("Unit 4, Quay Road\nPortsmouth"));
        QCOMPARE(stored.Logo, QStringLiteral("/srv/logo.png"));
        // Clearing the box and pressing reload shows that reload refills the boxes from the stored
        // settings.
        s->CompanyNameEDT->clear();
        s->ReloadBTN->click();
        QCOMPARE(s->CompanyNameEDT->text(), QStringLiteral("Harbour Lifting Ltd"));
        QCOMPARE(s->CompanyAddressEDT->toPlainText(), stored.Address);
    }

    void passwordIsNeverShownAndOnlyAChangeIsSaved()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TSettingsPage *s = w->SettingsSHT;
        // Grid rows in these calls are the variable's index plus one.
        const int row = ivSUPERVISORPASSWORD + 1;
        openSettings(w);
        // The password cell shows six asterisks and is not editable before login, and still shows
        // them afterwards.
        QCOMPARE(s->cellText(row), QStringLiteral("******"));
        QVERIFY(!s->cellEditable(row));
        login(w, QStringLiteral("kovel"));
        QCOMPARE(s->cellText(row), QStringLiteral("******"));

        // "&Save" without a new password leaves the stored one exactly as it was.
        const QString storedBefore = Info().Text(ivSUPERVISORPASSWORD);
        s->SaveBTN->click();
        QCOMPARE(Info().Text(ivSUPERVISORPASSWORD), storedBefore);
        QVERIFY(Info().VerifySupervisorPassword(QStringLiteral("kovel")));

        // Mismatched or empty entries are refused with a message.
        QVERIFY(!s->SetNewPassword(QStringLiteral("hoist9"), QStringLiteral("hoist8")));
        QVERIFY(!s->SetNewPassword(QString(), QString()));
        QCOMPARE(f.prompts.texts(), (QStringList{QStringLiteral("The two passwords differ."),
                                                 QStringLiteral("The password cannot be empty.")}));
        // A matching pair is only staged: the stored password changes at the next "&Save".
        QVERIFY(s->SetNewPassword(QStringLiteral("hoist9"), QStringLiteral("hoist9")));
        QVERIFY(Info().VerifySupervisorPassword(QStringLiteral("kovel"))); // not before "&Save"
        s->SaveBTN->click();
        QVERIFY(Info().VerifySupervisorPassword(QStringLiteral("hoist9")));
        QVERIFY(!Info().VerifySupervisorPassword(QStringLiteral("kovel")));
        QCOMPARE(s->cellText(row), QStringLiteral("******"));
        // The settings file must not hold the new password as plain text.
        QFile settings(f.home.configFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("hoist9"));
    }

    void saveWritesRowsInOrderUntilABadValue()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TSettingsPage *s = w->SettingsSHT;
        openSettings(w);
        login(w);
        // The database path row is not editable in the grid; it changes through "Load Database
        // File" instead.
        QVERIFY(s->cellEditable(ivLASTVERSIONCHECK + 1));
        QVERIFY(s->cellEditable(ivLOGFILE + 1));
        QVERIFY(!s->cellEditable(ivDATABASEPATH + 1));
        s->setCellText(ivLASTVERSIONCHECK + 1, QStringLiteral("01/12/2026 08:00:00"));
        s->setCellText(ivLOGFILE + 1, QStringLiteral("True"));
        // "maybe" cannot convert to a boolean, so this row stops the save.
        s->setCellText(ivSUPPRESSWARNINGS + 1, QStringLiteral("maybe"));
        s->setCellText(ivDELETEONREADLOGFILE + 1, QStringLiteral("True"));
        // Rows are written in grid order: the two rows before the bad one are stored, the bad row
        // and every row after it are not.
        s->SaveBTN->click(); // the error goes to the central handler, not out of the click

        QCOMPARE(Info().Text(ivLASTVERSIONCHECK), QStringLiteral("01/12/2026 08:00:00"));
        QVERIFY(Info().IsOn(ivLOGFILE));
        QVERIFY(!Info().IsOn(ivSUPPRESSWARNINGS));
        QVERIFY(!Info().IsOn(ivDELETEONREADLOGFILE)); // after the bad row: not written
        QFile log(ErrorLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The conversion error is written to the error log with its class name.
        QVERIFY(log.readAll().contains("Error Class: EConvertError"));
    }

    // "&Save" on a full disk: one clear message naming the setting, and the settings file
    // as it was.
    void saveOnAFullDiskIsReported()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        openSettings(w);
        login(w);
        // The settings file's bytes are captured before the save so they can be compared
        // afterwards.
        QFile cfg(f.home.configFile());
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        const QByteArray before = cfg.readAll();
        cfg.close();
        w->SettingsSHT->setCellText(ivLOGFILE + 1, QStringLiteral("True"));
        {
            // A size limit of 0 makes every file write inside this block fail; leaving the block
            // lifts the limit before the file is read back.
            FileSizeLimit full(0);
            w->SettingsSHT->SaveBTN->click();
        }
        // Exactly one error prompt; it names "DataBase Path" even though the row edited was the
        // log file one.
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Error);
        QVERIFY2(f.prompts.shown[0].text.contains(QLatin1String("DataBase Path")), qPrintable(f.prompts.shown[0].text));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        // Neither the file nor the in-memory setting changed: the log file option is still off.
        QCOMPARE(cfg.readAll(), before);
        QVERIFY(!Info().IsOn(ivLOGFILE));
    }

    void loadDatabaseFile_data()
    {
        QTest::addColumn<QString>("choice"); // cancel, other, garbage
        QTest::newRow("cancel changes nothing") << "cancel";
        QTest::newRow("another database is stored and opened") << "other";
        QTest::newRow("a file that is no database is refused") << "garbage";
    }
    void loadDatabaseFile()
    {
        QFETCH(QString, choice);
        ProgramFixture f;
        // The first database is the stored one; the other sits in a separate folder with 3
        // downloads of 7 events, and the "garbage" file has an .mdb name but plain text in it.
        const QString first = f.makeStoredDatabase();
        const QString otherFolder = f.home.path() + QStringLiteral("/elsewhere");
        DemoDatabaseSize demo;
        demo.downloads = 3;
        demo.eventsPerDownload = 7;
        const QString other = MakeDatabase(otherFolder, &demo, QStringLiteral("Fleet2026.mdb"));
        const QString garbage = otherFolder + QStringLiteral("/notes.mdb");
        {
            QFile g(garbage);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write("these are not the tables you are looking for");
        }
        TMainFrm *w = f.start();
        // For "cancel" no answer is queued for the file chooser.
        if (choice == QLatin1String("other"))
            f.chooser.answers = {other};
        else if (choice == QLatin1String("garbage"))
            f.chooser.answers = {garbage};
        w->LoadDatabaseFile1->trigger();

        // The chooser opens at the database in use and offers both an .mdb filter and an all-files
        // filter.
        QCOMPARE(f.chooser.startFiles, QStringList{first});
        QVERIFY(f.chooser.lastFilters.contains(QStringLiteral("(*.mdb)")));
        QVERIFY(f.chooser.lastFilters.contains(QStringLiteral("(*)")));
        if (choice == QLatin1String("other")) {
            // The folder is stored with a trailing slash, and the file name separately.
            QCOMPARE(Info().Text(ivDATABASEPATH), otherFolder + QLatin1Char('/'));
            QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("Fleet2026.mdb"));
            QCOMPARE(f.dm()->Engine().FilePath(), other);
            // 21 is 3 downloads times 7 events.
            QCOMPARE(f.countText(), QStringLiteral("21"));
            QCOMPARE(w->DatabaseViewerSHT->EventDBGrid->model()->rowCount(), 3);
            QCOMPARE(w->SettingsSHT->cellText(ivDATABASENAME + 1), QStringLiteral("Fleet2026.mdb"));
        } else {
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
            QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
            // The database in use stays open, with what it shows.
            QVERIFY(f.dm()->Connected());
            // Canonical paths are compared because the same file can be spelled in different ways.
            QCOMPARE(QFileInfo(f.dm()->Engine().FilePath()).canonicalFilePath(), QFileInfo(first).canonicalFilePath());
            // The stored database starts with no events, so the counter still reads "0".
            QCOMPARE(f.countText(), QStringLiteral("0"));
            // The connection is still usable: an update affects rows.
            QVERIFY(f.dm()->DownloadTableUpdateFileSerialNum(QStringLiteral("1234")) > 0);
        }
        if (choice == QLatin1String("garbage")) {
            // Only the garbage file gives a prompt, a single error; cancel and a good database
            // give none.
            QCOMPARE(f.prompts.shown.size(), 1);
            QCOMPARE(f.prompts.shown[0].kind, MsgKind::Error);
        } else {
            QVERIFY(f.prompts.shown.isEmpty());
        }
    }

    void importOptionBoxes_data()
    {
        QTest::addColumn<bool>("deleteBefore");
        QTest::addColumn<bool>("backupBefore");
        QTest::addColumn<QString>("box"); // delete, backup, suppress
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("deleteAfter");
        QTest::addColumn<bool>("backupAfter");
        QTest::addColumn<QStringList>("lastWrites");
        const QString del = QStringLiteral("Delete On Read"), bak = QStringLiteral("Backup On Read");
        // Delete and backup exclude each other: ticking one unticks the other, and each change
        // writes both names, delete first then backup.
        QTest::newRow("delete on unticks backup") << false << true << "delete" << true << true << false << QStringList{del, bak};
        QTest::newRow("backup on unticks delete") << true << false << "backup" << true << false << true << QStringList{del, bak};
        QTest::newRow("backup off leaves both off") << false << true << "backup" << false << false << false << QStringList{del, bak};
        QTest::newRow("delete off with backup off") << true << false << "delete" << false << false << false << QStringList{del, bak};
        // The suppress box writes only its own name.
        QTest::newRow("suppress warnings on") << false << true << "suppress" << true << false << true << QStringList{"Suppress Warnings"};
        // Backup is already ticked, so setChecked(true) emits no toggle and nothing is written.
        QTest::newRow("same state writes nothing") << false << true << "backup" << true << false << true << QStringList{};
    }
    void importOptionBoxes()
    {
        QFETCH(bool, deleteBefore);
        QFETCH(bool, backupBefore);
        QFETCH(QString, box);
        QFETCH(bool, state);
        QFETCH(bool, deleteAfter);
        QFETCH(bool, backupAfter);
        QFETCH(QStringList, lastWrites);
        ProgramFixture f;
        f.makeStoredDatabase();
        auto recording = std::make_unique<RecordingRegistry>();
        RecordingRegistry *reg = recording.get();
        setInfoForTesting(std::make_unique<tInfo>(std::move(recording)));
        Info().RegPath = tInfo::kKeyPath;
        TMainFrm *w = f.start();
        TLogFileGroup *g = w->LogFileGRP;
        {
            // The signal blockers keep the initial ticks from running the box handlers; they end
            // with the block, before the change under test.
            const QSignalBlocker b1(g->DeleteOnReadCB), b2(g->BackupOnReadCB);
            g->DeleteOnReadCB->setChecked(deleteBefore);
            g->BackupOnReadCB->setChecked(backupBefore);
        }
        // The stored settings are aligned with the boxes so each row starts from a matching state.
        Info().SetVariable(ivSUPPRESSWARNINGS, false);
        Info().SetVariable(ivDELETEONREADLOGFILE, deleteBefore);
        Info().SetVariable(ivBACKUPONREADLOGFILE, backupBefore);
        // Reading every variable once stores any defaults now, so those writes are cleared before
        // the change is measured.
        for (int v = 0; v < kInfoVariableCount; ++v)
            Info().Text(tINFOVARIABLE(v)); // first reads store defaults: not what is measured
        reg->written.clear();
        QCheckBox *target = box == QLatin1String("delete") ? g->DeleteOnReadCB
                          : box == QLatin1String("backup") ? g->BackupOnReadCB : g->SuppressWarningsCB;
        target->setChecked(state);

        QCOMPARE(g->DeleteOnReadCB->isChecked(), deleteAfter);
        QCOMPARE(g->BackupOnReadCB->isChecked(), backupAfter);
        QCOMPARE(Info().IsOn(ivDELETEONREADLOGFILE), deleteAfter);
        QCOMPARE(Info().IsOn(ivBACKUPONREADLOGFILE), backupAfter);
        QCOMPARE(Info().IsOn(ivSUPPRESSWARNINGS), box == QLatin1String("suppress") && state);
        // Compares the last writes with the expected names; with two names expected, the last two
        // written names must be delete then backup.
        QCOMPARE(reg->written.mid(qMax(0, int(reg->written.size()) - int(lastWrites.size()))), lastWrites);
        // A tail of length zero always matches, so an empty expectation is checked on its own:
        // nothing may have been written.
        if (lastWrites.isEmpty())
            QVERIFY(reg->written.isEmpty());
    }

    void clearOldRecordsAndTheCounter_data()
    {
        // Offsets in days from the fixed today; "from after to" gives a reversed range, and +30 a
        // day without events.
        QTest::addColumn<int>("fromOffset"); // days from "today"
        QTest::addColumn<int>("toOffset");
        QTest::addColumn<bool>("answerYes"); // to the question before deleting
        QTest::newRow("today only") << 0 << 0 << true;
        QTest::newRow("a week") << -1 << 5 << true;
        QTest::newRow("a week, answered No") << -1 << 5 << false;
        QTest::newRow("a day without events") << 30 << 30 << true;
        QTest::newRow("from after to") << 3 << 0 << true;
    }
    void clearOldRecordsAndTheCounter()
    {
        QFETCH(int, fromOffset);
        QFETCH(int, toOffset);
        QFETCH(bool, answerYes);
        ProgramFixture f;
        DemoDatabaseSize demo;
        demo.downloads = 8;
        demo.eventsPerDownload = 25;
        const QDate today(2026, 11, 3);
        const QString file = f.makeStoredDatabase(&demo);
        // Fixed to 16:45 on today, so the dialog opens with today in both pickers.
        setClockForTesting([today] { return QDateTime(today, QTime(16, 45)); });
        TMainFrm *w = f.start();

        const QDate from = today.addDays(fromOffset), to = today.addDays(toOffset);
        // Compares the first ten characters of DateTime, its date part, with ISO dates; for "today
        // only" both ends are the same day.
        const QString inRange = QStringLiteral("substr(DateTime,1,10) between '%1' and '%2'")
                                    .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        const qint64 events = sqlCount(file, QStringLiteral("select count(*) from EventTable where ") + inRange);
        // Downloads that would become empty: those with no event outside the range, which also
        // counts downloads that have no events at all.
        const qint64 downloads = sqlCount(file, QStringLiteral("select count(*) from DownloadReqTable d where not exists "
                                                               "(select 1 from EventTable e where e.DownLoad = d.DownLoad and not (")
                                                    + inRange + QStringLiteral("))"));
        const qint64 total = sqlCount(file, QStringLiteral("select count(*) from EventTable"));
        // Guards the "today only" row: without events today it would test nothing.
        QVERIFY(fromOffset != 0 || events > 0); // the fixture has events today

        // Runs while the dialog is open: sets both dates and presses delete.
        f.clearDlg.whileOpen = [&](ScriptedClearRecrds &d) {
            d.FromDatePicker->setDate(from);
            d.ToDatePicker->setDate(to);
            d.DeleteBTN->click();
        };
        // One answer is queued, for the confirmation question.
        f.prompts.answers << (answerYes ? mbYes : mbNo);
        w->ClearOldRecords->trigger();

        QCOMPARE(f.clearDlg.shown, 1);
        QCOMPARE(f.clearDlg.fromWhenShown, today);
        QCOMPARE(f.clearDlg.toWhenShown, today);
        // Days with events are shown with their count and asked about first.
        QStringList expected;
        if (events > 0) {
            QCOMPARE(f.prompts.shown.first().kind, MsgKind::Confirmation);
            // The question defaults to No, so Enter alone deletes nothing.
            QCOMPARE(f.prompts.shown.first().defaultButton, int(mbNo));
            QVERIFY2(f.prompts.texts().first().startsWith(QStringLiteral("Delete %1 event").arg(events)),
                     qPrintable(f.prompts.texts().first()));
            expected << f.prompts.texts().first();
        }
        // Expected prompts: no events gives only "0 Event Records Deleted!"; No gives only the
        // question; Yes gives the question, the event count, then the download count.
        const qint64 gone = answerYes ? events : 0;
        if (answerYes || events == 0)
            expected << QString::number(events) + QStringLiteral(" Event Records Deleted!");
        if (events > 0 && answerYes)
            expected << QString::number(downloads) + QStringLiteral(" Downloads Records Deleted!");
        QCOMPARE(f.prompts.texts(), expected);
        // The counter and the file must both show the total less what was deleted.
        QCOMPARE(f.countText(), QString::number(total - gone));
        QCOMPARE(sqlCount(file, QStringLiteral("select count(*) from EventTable")), total - gone);
        // The grid loses one row for each download left empty, but only when something was
        // deleted.
        QCOMPARE(w->DatabaseViewerSHT->EventDBGrid->model()->rowCount(), demo.downloads - (gone > 0 ? downloads : 0));
    }
};

JT_TEST_MAIN(QApplication, TestMainFrm)
#include "tst_mainfrm.moc"
