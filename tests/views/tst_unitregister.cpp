// The unit register: adding with the serial-number dialog (duplicates, letter case, empty),
// deleting with its question, editing a description, and the viewer following the register.
#include "gui/common/dataloggergroup.h"
#include "core/views/equipmentmodel.h"
#include "tests/views/programfixture.h"
#include "gui/views/unitregisterpage.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Collects the serial number of each equipment row in the order EquipmentRows returns it;
// deletingAsksFirst compares this list exactly, so a change in row order would fail that test even
// if the right unit were removed.
QStringList serials(TdmDataBase *dm)
{
    QStringList out;
    for (const auto &u : dm->EquipmentRows())
        out << u.SerialNumber;
    return out;
}

} // namespace

// Each test builds its own ProgramFixture and stored database, so no register contents carry over
// from one test or data row to the next.
class TestUnitRegister : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text in the serial-number box, whether a second unit should exist
    // afterwards, and the expected warning; an empty message means no prompt at all, and "*" means
    // any warning with some text.
    void addingAUnit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("message"); // empty: none
        // The rows show that the duplicate check compares text exactly: "a123" and " A123" both
        // count as new, because no case folding or trimming is done before the comparison with
        // "A123".
        QTest::newRow("new number") << "B777" << true << "";
        QTest::newRow("same number again") << "A123" << false << "Duplicate Unit Serial Number";
        QTest::newRow("other letter case is another unit") << "a123" << true << "";
        QTest::newRow("leading blank is kept as typed") << " A123" << true << "";
        QTest::newRow("empty is refused") << "" << false << "*";
    }
    void addingAUnit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        QFETCH(QString, message);
        // A123 is added through the data module before the Insert click, so every row starts from
        // a register with one unit.
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QVERIFY(f.dm()->AddUnit(QStringLiteral("A123"), QStringLiteral("Tower crane")));
        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        TUnitRegisterPage *page = w->UnitRegisterSHT;
        // On the register page the data-logger group is expected to be hidden.
        QVERIFY(!w->DataLoggerGRP->isVisible());
        QCOMPARE(page->model()->rowCount(), 1);

        // The fixture's serial-number dialog returns the text in its edit box, so setting it here
        // plays the part of the user typing before OK.
        f.serialDlg.SerialNumEDT->setText(typed);
        page->UnitRegisterNavigator->click(TDBNavigator::nbInsert);
        // The dialog opens exactly once per Insert, whether the number is then accepted or
        // refused.
        QCOMPARE(f.serialDlg.shown, 1);
        const QStringList now = serials(f.dm());
        QCOMPARE(now.size(), added ? 2 : 1);
        // Traced for each row: accepted numbers must now be present; a refused "A123" is still
        // present as the first unit; a refused "" must be absent, so the expected value is false.
        QCOMPARE(now.contains(typed), added || typed == QLatin1String("A123"));
        // The page's model must follow the database row count, which checks that the view was
        // refreshed after the insert or refusal.
        QCOMPARE(page->model()->rowCount(), now.size());
        if (message.isEmpty()) {
            // On failure the message joins all shown prompt texts with "|" so the unexpected
            // prompt can be read in the test log.
            QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
            // The new unit is current, with an empty description to type.
            QCOMPARE(page->model()->units().at(page->currentRow()).SerialNumber, typed);
            QCOMPARE(page->DescriptionEDT->text(), QString());
        } else {
            // A refused number gives exactly one prompt, a warning, and never a confirmation or
            // error.
            QCOMPARE(f.prompts.shown.size(), 1);
            QCOMPARE(f.prompts.shown[0].kind, MsgKind::Warning);
            if (message != QLatin1String("*"))
                QCOMPARE(f.prompts.shown[0].text, message);
            else
                QVERIFY(!f.prompts.shown[0].text.isEmpty());
        }
        // The box keeps what was typed, for the next opening.
        QCOMPARE(f.serialDlg.SerialNumEDT->text(), typed);
    }

    // A rejected dialog must add nothing, yet the typed text stays in the box just as it does
    // after OK.
    void cancellingAddsNothing()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        // Setting the result to Rejected makes the dialog report Cancel even though "C9" is in its
        // box.
        f.serialDlg.result = QDialog::Rejected;
        f.serialDlg.SerialNumEDT->setText(QStringLiteral("C9"));
        w->UnitRegisterSHT->UnitRegisterNavigator->click(TDBNavigator::nbInsert);
        // The stored database starts with no units, so any added row would make this list
        // non-empty.
        QVERIFY(serials(f.dm()).isEmpty());
        QCOMPARE(f.serialDlg.SerialNumEDT->text(), QStringLiteral("C9"));
    }

    // Answers are stored as int so they fit a test column; deletingAsksFirst feeds them back to
    // the prompter.
    void deletingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("OK deletes the current unit") << int(mbOK) << QStringList{"U1", "U3"};
        QTest::newRow("Cancel keeps it") << int(mbCancel) << QStringList{"U1", "U2", "U3"};
    }
    // After First then Next the current row is U2, so OK removes the middle unit and leaves U1 and
    // U3.
    void deletingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        for (const char *s : {"U1", "U2", "U3"})
            QVERIFY(f.dm()->AddUnit(QString::fromLatin1(s)));
        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        TUnitRegisterPage *page = w->UnitRegisterSHT;
        page->UnitRegisterNavigator->click(TDBNavigator::nbFirst);
        page->UnitRegisterNavigator->click(TDBNavigator::nbNext);
        // The queued answer is used for the next prompt, which must be the delete confirmation.
        f.prompts.answers = {answer};
        page->UnitRegisterNavigator->click(TDBNavigator::nbDelete);
        // Exactly one prompt is shown, with OK and Cancel buttons, and no other message appears
        // before or after it.
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Confirmation);
        QCOMPARE(f.prompts.shown[0].buttons, mbOK | mbCancel);
        QCOMPARE(serials(f.dm()), left);
        QCOMPARE(page->model()->rowCount(), left.size());
    }

    // A typed description must reach the database by Post, by moving to another unit, or by
    // leaving the page.
    void descriptionIsPostedByPostOrByMoving()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        QVERIFY(f.dm()->AddUnit(QStringLiteral("U1")));
        QVERIFY(f.dm()->AddUnit(QStringLiteral("U2")));
        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        TUnitRegisterPage *page = w->UnitRegisterSHT;
        page->UnitRegisterNavigator->click(TDBNavigator::nbFirst);

        QTest::keyClicks(page->DescriptionEDT, QStringLiteral("Quay crane"));
        // Typing alone switches the page into editing, which is what lets the later navigation
        // post the text.
        QVERIFY(page->editing());
        page->UnitRegisterNavigator->click(TDBNavigator::nbPost);
        QCOMPARE(f.dm()->FindUnit(QStringLiteral("U1"))->Description, QStringLiteral("Quay crane"));

        // Typing, then moving to the next unit, posts as well.
        page->DescriptionEDT->selectAll();
        QTest::keyClicks(page->DescriptionEDT, QStringLiteral("Yard crane"));
        // Next is clicked while an edit is pending; the check below shows U1 received the new text
        // before the cursor moved.
        page->UnitRegisterNavigator->click(TDBNavigator::nbNext);
        QCOMPARE(f.dm()->FindUnit(QStringLiteral("U1"))->Description, QStringLiteral("Yard crane"));
        QCOMPARE(page->DescriptionEDT->text(), QString()); // U2 has none yet
        // Showing a unit does not count as an edit.
        QVERIFY(!page->editing());

        // Leaving the page posts what was typed; nothing is lost.
        QTest::keyClicks(page->DescriptionEDT, QStringLiteral("Gantry"));
        // Switching tabs to the viewer posts U2's pending text; the check reads it straight from
        // the database.
        w->PageCtrl->setCurrentIndex(TMainFrm::pgDatabaseViewer);
        QCOMPARE(f.dm()->FindUnit(QStringLiteral("U2"))->Description, QStringLiteral("Gantry"));
    }

    // With the demo sizes here, the viewer's current download comes from a serial number that is
    // not in the register, so it starts with no unit description.
    void viewerShowsTheDescriptionOfANewlyRegisteredUnit()
    {
        ProgramFixture f;
        DemoDatabaseSize demo;
        demo.downloads = 5; // the last download comes from the unregistered serial number
        demo.eventsPerDownload = 3;
        demo.units = 4;
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());

        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        TUnitRegisterPage *page = w->UnitRegisterSHT;
        // DemoSerialNumber(4) is the number of that unregistered unit, so registering it gives the
        // viewer a description to show.
        f.serialDlg.SerialNumEDT->setText(DemoSerialNumber(4));
        page->UnitRegisterNavigator->click(TDBNavigator::nbInsert);
        QTest::keyClicks(page->DescriptionEDT, QStringLiteral("Harbour crane"));
        page->UnitRegisterNavigator->click(TDBNavigator::nbPost);
        // The viewer must update on Post alone, without a tab change or any navigation in the
        // viewer.
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QStringLiteral("Harbour crane"));

        // Deleting it again leaves the downloads; the description is gone.
        f.prompts.answers = {mbOK};
        page->UnitRegisterNavigator->click(TDBNavigator::nbDelete);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());
        // Deleting the unit removes only the register row; all five demo downloads remain.
        QCOMPARE(int(f.dm()->Downloads().size()), 5);
    }

    // Serial numbers that came in but are not registered are listed with their download
    // count and added with a description in one step; the viewer then names the unit.
    void addingAUnitSeenInDownloads()
    {
        ProgramFixture f;
        DemoDatabaseSize demo;
        demo.downloads = 10; // serial numbers cycle over five; the fifth is not registered
        demo.eventsPerDownload = 2;
        demo.units = 4;
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        // One more download from NEW-9 is added after start-up, so the grid must show two
        // unregistered numbers when the page opens.
        f.dm()->AppendDownload(QStringLiteral("NEW-9"));
        w->PageCtrl->setCurrentIndex(TMainFrm::pgUnitRegister);
        TUnitRegisterPage *page = w->UnitRegisterSHT;
        // With ten downloads cycling over five serial numbers, each number has 10 / 5 = 2
        // downloads; NEW-9 has 1, giving "serial:2" and "NEW-9:1".
        QCOMPARE(page->UnregisteredGrid->rowCount(), 2);
        const QString seen = DemoSerialNumber(4);
        QStringList listed;
        for (int r = 0; r < page->UnregisteredGrid->rowCount(); ++r)
            listed << page->UnregisteredGrid->item(r, 0)->text() + QLatin1Char(':') + page->UnregisteredGrid->item(r, 1)->text();
        QVERIFY2(listed.contains(seen + QStringLiteral(":2")), qPrintable(listed.join(QLatin1Char(' '))));
        QVERIFY2(listed.contains(QStringLiteral("NEW-9:1")), qPrintable(listed.join(QLatin1Char(' '))));

        // listed was built in grid-row order, so its index is also the grid row to select.
        page->UnregisteredGrid->setCurrentCell(int(listed.indexOf(seen + QStringLiteral(":2"))), 0);
        QTest::keyClicks(page->NewDescriptionEDT, QStringLiteral("Harbour crane"));
        // Return in the description box registers the selected number with that text in one step,
        // with no prompt.
        QTest::keyClick(page->NewDescriptionEDT, Qt::Key_Return);
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        QCOMPARE(f.dm()->FindUnit(seen)->Description, QStringLiteral("Harbour crane"));
        // The registered number leaves the grid, the box is cleared for the next entry, and the
        // register moves to the new unit.
        QCOMPARE(page->UnregisteredGrid->rowCount(), 1);
        QCOMPARE(page->UnregisteredGrid->item(0, 0)->text(), QStringLiteral("NEW-9"));
        QVERIFY(page->NewDescriptionEDT->text().isEmpty());
        // The new unit is the register's current one.
        QCOMPARE(page->DescriptionEDT->text(), QStringLiteral("Harbour crane"));
    }
};

// The tests open widgets and click through them, so they run under a QApplication.
JT_TEST_MAIN(QApplication, TestUnitRegister)
#include "tst_unitregister.moc"
