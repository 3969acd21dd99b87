// The database viewer: row clicks, the navigator, sorting, the unit description and the
// Event Data view of the current download.
#include "gui/common/dataloggergroup.h"
#include "gui/views/dbviewerpage.h"
#include "gui/views/frozencolumn.h"
#include "core/views/downloadsmodel.h"
#include "core/views/eventdatamodel.h"
#include "core/views/eventformat.h"
#include "tests/views/programfixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

namespace {

// Descriptions for serial numbers 0 to 3, the four registered units; descriptionOfDownload() picks
// from them, and the tests expect the unit group to show the same text.
const char *const kDescriptions[] = {"Tower crane, yard 2", "Mobile crane 60 t, fleet no. 7",
                                     "Crawler crane, quay 4", "Truck-mounted crane 35 t"};

// Demo: 7 downloads over 5 serial numbers, the 5th not registered; 4 units registered.
DemoDatabaseSize demoSize()
{
    DemoDatabaseSize d;
    // Seven downloads over five serial numbers means the serials wrap around: downloads 5 and 6
    // reuse serials 0 and 1.
    d.downloads = 7;
    // With 12 events per download the count label expects 7 × 12 = 84 events in all.
    d.eventsPerDownload = 12;
    d.units = 4;
    return d;
}

QString descriptionOfDownload(int index)
{
    // A download's serial is its index modulo 5, so download 6 gives serial 1 and
    // kDescriptions[1], while download 4 gives serial 4, which has no entry and expects an empty
    // description.
    const int serial = index % 5;
    return serial < 4 ? QString::fromLatin1(kDescriptions[serial]) : QString();
}

void clickRow(QTableView *grid, int row)
{
    // Column 2 is a data column (Plant ID in the download list), not the narrow marker column 0.
    // The click lands at the centre of the cell's rectangle, so the row must be in view.
    const QRect r = grid->visualRect(grid->model()->index(row, 2));
    // The click goes to the viewport as a real mouse event, so the page's own click handling runs
    // as it would for a user.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// Each slot builds its own ProgramFixture and stored database, so nothing carries over from one
// test to the next.
class TestDbViewer : public QObject {
    Q_OBJECT
private slots:
    void rowClickSelectsTheDownloadOnlyInDownLoadsView()
    {
        ProgramFixture f;
        const DemoDatabaseSize demo = demoSize();
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        QTableView *grid = w->DatabaseViewerSHT->EventDBGrid;
        // On start the last of the seven downloads, index 6, is current, and the unit group shows
        // serial 1's description.
        QCOMPARE(f.downloads()->Current(), 6);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), descriptionOfDownload(6));

        clickRow(grid, 2); // a real click on the third row
        // The grid is unsorted here, so the clicked view row equals the download's index.
        QCOMPARE(f.downloads()->Current(), 2);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), descriptionOfDownload(2));
        clickRow(grid, 4); // the unregistered unit
        QCOMPARE(f.downloads()->Current(), 4);
        // The unregistered serial leaves the description empty rather than keeping the previous
        // unit's text.
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());

        // Sorted by plant ID, descending: the first row shown is the highest serial number.
        grid->sortByColumn(DownloadsModel::colPlantID, Qt::DescendingOrder);
        // Row 0 is a row of the sorted view. Checking CraneID rather than Current() shows that the
        // click is mapped back to the source row and not taken as a plain index.
        w->DatabaseViewerSHT->EventDBGridClickCell(0, DownloadsModel::colPlantID);
        QCOMPARE(f.downloads()->CurrentRow()->CraneID, DemoSerialNumber(4));

        // With "Event Data" chosen a click moves nothing.
        grid->sortByColumn(-1, Qt::AscendingOrder);
        w->DataLoggerGRP->EventDataRB->click();
        // Current is saved before the click. Row 1 is now an event row, and the click must not
        // move the current download.
        const int before = f.downloads()->Current();
        clickRow(grid, 1);
        QCOMPARE(f.downloads()->Current(), before);
    }

    // Each row lists the buttons pressed in order, starting from the current download of 6, and
    // gives the index they should leave current.
    void navigatorMovesTheCurrentDownload_data()
    {
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("current");
        using N = TDBNavigator;
        QTest::newRow("first") << QList<int>{N::nbFirst} << 0;
        QTest::newRow("first, next, next") << QList<int>{N::nbFirst, N::nbNext, N::nbNext} << 2;
        // Prior at index 0 does not wrap around; it stays at 0.
        QTest::newRow("prior at the start stays") << QList<int>{N::nbFirst, N::nbPrior} << 0;
        // Next at the last index, 6, stays at 6.
        QTest::newRow("next at the end stays") << QList<int>{N::nbLast, N::nbNext} << 6;
        // First, then Last, then Prior gives 6 − 1 = 5; First is pressed before Last to show that
        // Last does not depend on the starting point.
        QTest::newRow("last, prior") << QList<int>{N::nbFirst, N::nbLast, N::nbPrior} << 5;
    }
    void navigatorMovesTheCurrentDownload()
    {
        QFETCH(QList<int>, buttons);
        QFETCH(int, current);
        ProgramFixture f;
        const DemoDatabaseSize demo = demoSize();
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        // The buttons are held as int because the data column is a QList<int>, and each one is
        // cast back to TDBNavigator::Button.
        for (int b : buttons)
            w->DatabaseViewerSHT->MainDBNav->click(TDBNavigator::Button(b));
        QCOMPARE(f.downloads()->Current(), current);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), descriptionOfDownload(current));
        // The count covers every event in the database, 84, and does not change with navigation.
        QCOMPARE(f.countText(), QString::number(demo.downloads * demo.eventsPerDownload));
        // The grid marks and selects the current row.
        const QModelIndex sel = w->DatabaseViewerSHT->EventDBGrid->currentIndex();
        // The grid is unsorted, so the view's current row must equal the download index.
        QCOMPARE(sel.row(), current);
        // Column 0 of the current row carries the marker glyph that flags the current download.
        QCOMPARE(w->DatabaseViewerSHT->EventDBGrid->model()->index(current, 0).data().toString(), QStringLiteral("\u25B6"));
    }

    void eventDataShowsTheCurrentDownloadsEvents()
    {
        ProgramFixture f;
        const DemoDatabaseSize demo = demoSize();
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        TDatabaseViewerPage *page = w->DatabaseViewerSHT;
        // Choosing Event Data swaps the grid's model for the page's event model instead of
        // filtering the download list.
        w->DataLoggerGRP->EventDataRB->click();
        QCOMPARE(page->EventDBGrid->model(), static_cast<QAbstractItemModel *>(page->eventModel()));
        // The event model is keyed by the current download's DownLoad id, not by its row.
        QCOMPARE(page->eventModel()->download(), std::optional<qint32>(f.downloads()->CurrentRow()->DownLoad));
        // All 12 events of one download come back, and none from the other six.
        QCOMPARE(page->EventDBGrid->model()->rowCount(), int(demo.eventsPerDownload));
        QCOMPARE(page->EventDBGrid->model()->columnCount(), int(EventColumns().size()));
        const int timeCol = EventColumnIndex(QStringLiteral("DateTime"));
        const int stateCol = EventColumnIndex(QStringLiteral("EventState"));
        QString previous;
        // Each download's events must be strictly rising in raw DateTime. previous starts empty,
        // so the first row passes whenever it holds a value.
        for (int row = 0; row < demo.eventsPerDownload; ++row) {
            const QString when = page->eventModel()->rawValue(row, timeCol).toString();
            QVERIFY(when > previous);
            previous = when;
        }
        // The state column shows formatted text, "On", not the stored number.
        QCOMPARE(page->EventDBGrid->model()->index(0, stateCol).data().toString(), QStringLiteral("On"));
        // The header shows a display label rather than the field name DateTime.
        QCOMPARE(page->EventDBGrid->model()->headerData(timeCol, Qt::Horizontal).toString(), QStringLiteral("Date / Time"));

        // The navigator still moves the download; the events follow.
        page->MainDBNav->click(TDBNavigator::nbFirst);
        // The event model follows the navigator to download 0 without the radio button being
        // clicked again.
        QCOMPARE(page->eventModel()->download(), std::optional<qint32>(f.dm()->Downloads().first().DownLoad));
        // previous still holds download 6's last time, and the first download's first event must
        // come earlier.
        QVERIFY(page->eventModel()->rawValue(0, timeCol).toString() < previous);

        // Back to the download list with its columns: the record's four, then what it holds.
        w->DataLoggerGRP->DownLoadsRB->click();
        // Seven columns: the marker column 0, then the six headers checked below.
        QCOMPARE(page->EventDBGrid->model()->columnCount(), 7);
        QCOMPARE(page->EventDBGrid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DownLoad"));
        QCOMPARE(page->EventDBGrid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Plant ID"));
        QCOMPARE(page->EventDBGrid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("DownloadDateTime"));
        QCOMPARE(page->EventDBGrid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("First Event"));
        QCOMPARE(page->EventDBGrid->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Last Event"));
        QCOMPARE(page->EventDBGrid->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Events"));
        // Each download's period is its first and last event, as Event Data lists them.
        w->DataLoggerGRP->EventDataRB->click();
        // Display text is read with data(), not rawValue(), because the download list's First and
        // Last Event columns are compared as they are shown.
        const QString firstShown = page->EventDBGrid->model()->index(0, timeCol).data().toString();
        const int lastRow = page->EventDBGrid->model()->rowCount() - 1;
        const QString lastShown = page->EventDBGrid->model()->index(lastRow, timeCol).data().toString();
        w->DataLoggerGRP->DownLoadsRB->click();
        // Sorting was never changed in this test, so the download's index is also its grid row.
        const int row = f.downloads()->Current();
        QCOMPARE(page->EventDBGrid->model()->index(row, 4).data().toString(), firstShown);
        QCOMPARE(page->EventDBGrid->model()->index(row, 5).data().toString(), lastShown);
        // The event count is formatted through the locale, so 12 must match
        // QLocale().toString(12).
        QCOMPARE(page->EventDBGrid->model()->index(row, 6).data().toString(), QLocale().toString(qint64(demo.eventsPerDownload)));
        // The marker column is fixed at 20 pixels, and the Plant ID column is widened to at least
        // 250.
        QCOMPARE(page->EventDBGrid->columnWidth(0), 20);
        QVERIFY(page->EventDBGrid->columnWidth(2) >= 250);
    }

    void emptyDatabase()
    {
        ProgramFixture f;
        // No size is given, so the stored database holds no downloads.
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TDatabaseViewerPage *page = w->DatabaseViewerSHT;
        QCOMPARE(page->EventDBGrid->model()->rowCount(), 0);
        QCOMPARE(f.countText(), QStringLiteral("0"));
        // Every navigator button is pressed on an empty list.
        for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast})
            page->MainDBNav->click(b);
        // -1 means there is no current download; no button invents one.
        QCOMPARE(f.downloads()->Current(), -1);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());
        w->DataLoggerGRP->EventDataRB->click();
        QCOMPARE(page->EventDBGrid->model()->rowCount(), 0);
        // A click on a row that does not exist must show no prompt.
        page->EventDBGridClickCell(0, 1);
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void withoutADatabaseTheViewerStaysEmpty()
    {
        ProgramFixture f;
        // The answers are used in order: OK for the first prompt, No for the second, so the
        // program runs with no database open.
        f.prompts.answers = {mbOK, mbNo}; // nothing found; no new database
        TMainFrm *w = f.start();
        TDatabaseViewerPage *page = w->DatabaseViewerSHT;
        QCOMPARE(page->EventDBGrid->model()->rowCount(), 0);
        // Navigating and switching views with no database leave the grid empty.
        page->MainDBNav->click(TDBNavigator::nbLast);
        w->DataLoggerGRP->EventDataRB->click();
        QCOMPARE(page->EventDBGrid->model()->rowCount(), 0);
        QCOMPARE(w->DataLoggerGRP->unitDescription(), QString());
    }

    // Event Data's filter boxes act on the grid and show with Event Data only; Date / Time
    // stays in view as the grid scrolls sideways.
    void eventDataFilterAndFixedTime()
    {
        ProgramFixture f;
        const DemoDatabaseSize demo = demoSize();
        f.makeStoredDatabase(&demo);
        TMainFrm *w = f.start();
        TDatabaseViewerPage *page = w->DatabaseViewerSHT;
        // The filter boxes stay hidden while the download list is shown.
        QVERIFY(page->EventStateCMB->isHidden());
        w->DataLoggerGRP->EventDataRB->click();
        QVERIFY(!page->EventStateCMB->isHidden());
        QVERIFY(!page->EventFilterCMB->isHidden());
        // The overlay is a second view over the same model. It shows column 0 and hides the
        // others, so that column stays in place while the grid scrolls.
        QTableView *fixed = page->FrozenDateColumn->overlay();
        QVERIFY(!fixed->isHidden());
        QCOMPARE(fixed->model(), page->EventDBGrid->model());
        QVERIFY(!fixed->isColumnHidden(0));
        QVERIFY(fixed->isColumnHidden(1));
        // all is the unfiltered row count, the 12 events of the current download, and is used to
        // check the reset at the end.
        const int all = page->EventDBGrid->model()->rowCount();

        const int stateCol = EventColumnIndex(QStringLiteral("EventState"));
        const int nameCol = EventColumnIndex(QStringLiteral("EventString"));
        // setCurrentIndex() does not emit activated, which Qt sends only on user interaction, so
        // the signal is emitted by hand to run the page's handler.
        page->EventStateCMB->setCurrentIndex(1);
        emit page->EventStateCMB->activated(1);
        // The grid keeps this same model while filters change; the reset check below relies on m
        // still being the model the grid shows.
        QAbstractItemModel *m = page->EventDBGrid->model();
        // Index 1 of the state box selects On: some rows remain, but fewer than all.
        QVERIFY(m->rowCount() > 0 && m->rowCount() < all);
        for (int r = 0; r < m->rowCount(); ++r)
            QCOMPARE(m->index(r, stateCol).data().toString(), QStringLiteral("On"));

        // The name list is filled only when it opens, so it is filled directly here before it is
        // read.
        page->FillEventNames(); // as when the list opens
        QVERIFY(page->EventFilterCMB->count() > 3);
        const int pick = page->EventFilterCMB->count() - 1;
        // The item data holds the name as stored. Each shown cell must equal that name formatted
        // as Text, for example with a trailing line break removed.
        const QString name = page->EventFilterCMB->itemData(pick).toString();
        page->EventFilterCMB->setCurrentIndex(pick);
        emit page->EventFilterCMB->activated(pick);
        for (int r = 0; r < m->rowCount(); ++r)
            QCOMPARE(m->index(r, nameCol).data().toString(), FormatEventValue(EventColumnKind::Text, name));

        // Back to all, and to the download list: the boxes and the fixed column go.
        page->EventFilterCMB->setCurrentIndex(0);
        emit page->EventFilterCMB->activated(0);
        page->EventStateCMB->setCurrentIndex(0);
        emit page->EventStateCMB->activated(0);
        QCOMPARE(m->rowCount(), all);
        w->DataLoggerGRP->DownLoadsRB->click();
        QVERIFY(page->EventStateCMB->isHidden());
        // Going back to the download list hides the fixed column as well as the boxes.
        QVERIFY(fixed->isHidden());
    }
};

// The page needs widgets, so this test runs under a QApplication.
JT_TEST_MAIN(QApplication, TestDbViewer)
#include "tst_dbviewer.moc"
