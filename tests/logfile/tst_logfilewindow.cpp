// The stick page inside the real main window: the tab follows the stick from start-up, the page
// change swaps the groups, and an import from the page reaches the viewer's counter.
#include "tests/common/logfilebuilder.h"
#include "tests/logfile/stickfixture.h"
#include "tests/views/programfixture.h"

#include "gui/common/dataloggergroup.h"
#include "gui/logfile/logfilecontrol.h"
#include "gui/logfile/logfilegroup.h"
#include "gui/logfile/logfilelistpage.h"
#include "gui/views/dbviewerpage.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

class TestLogFileWindow : public QObject {
    Q_OBJECT
private slots:
    void importFromStickPage();
    void noStickAtStartHidesTab();
};

void TestLogFileWindow::importFromStickPage()
{
    ProgramFixture fx;
    fx.makeStoredDatabase();
    StickFixture sticks; // after the program fixture: its drives win
    const QString crane = sticks.addDrive(QStringLiteral("STICK")) + QStringLiteral("/CRANE/");
    // Two different files: the same bytes twice would be caught as read before.
    for (const char *n : {"ABCDE1234_160312.crs", "ABCDE0042_160314.crs"}) {
        QFile f(crane + QLatin1String(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        LogRecord r;
        r.LiftedLoad = qint16(n[8]);
        f.write(LogFileBuilder::plain({"PROG"}, {r, r, r}));
    }

    TMainFrm *w = fx.start();
    QVERIFY(w->PageCtrl->isTabVisible(TMainFrm::pgLogFileList));
    QCOMPARE(fx.countText(), QStringLiteral("0"));

    w->PageCtrl->setCurrentIndex(TMainFrm::pgLogFileList);
    QVERIFY(w->LogFileGRP->isVisible());
    QVERIFY(!w->DataLoggerGRP->isVisible());
    QCOMPARE(w->LogFileListSHT->FileCount(), 2);

    w->LogFileListSHT->SetChecked(0, true);
    w->LogFileListSHT->SetChecked(1, true);
    w->LogFileGRP->ReadLogFileBTN->click();

    QCOMPARE(w->LogFileListSHT->FileCount(), 0);
    QCOMPARE(fx.countText(), QStringLiteral("6"));
    QCOMPARE(QDir(BackupFolder()).entryList(QDir::Files).size(), 2);
}

void TestLogFileWindow::noStickAtStartHidesTab()
{
    ProgramFixture fx;
    fx.makeStoredDatabase();
    TMainFrm *w = fx.start();
    QVERIFY(!w->PageCtrl->isTabVisible(TMainFrm::pgLogFileList));
    QCOMPARE(w->LogFileControl->USBDrv, QStringLiteral("-"));
    QVERIFY(!w->LogFileGRP->isVisible());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestLogFileWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_logfilewindow.moc"
