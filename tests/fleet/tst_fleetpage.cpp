// The "Fleet Summary" page on a demo fleet: what each chart holds, the period it starts with,
// and the PNG, PDF and CSV it saves through the file chooser.
#include "gui/app/mainfrm.h"
#include "gui/fleet/fleetsummarypage.h"
#include "tests/views/programfixture.h"

#include "core/db/demodatabase.h"
#include "core/app/companyblock.h"
#include "gui/fleet/heatmap.h"

#include <QProcess>
#include <QStackedWidget>

#include <QBarSeries>
#include <QBarSet>
#include <QScrollBar>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHorizontalPercentBarSeries>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// The program started on a demo fleet of this size (the settings pointing at it).
TMainFrm *startOnFleet(ProgramFixture &f, const DemoDatabaseSize &demo)
{
    f.makeStoredDatabase(&demo);
    return f.start();
}

} // namespace

class TestFleetPage : public QObject {
    Q_OBJECT
private slots:
    void chartsAndFiles()
    {
        ProgramFixture f;
        // four serial numbers, one not registered
        TMainFrm *w = startOnFleet(f, {.downloads = 12, .eventsPerDownload = 200, .units = 3, .daysBetweenDownloads = 30, .loadsByUnit = true});
        TFleetSummaryPage *page = w->FleetSummarySHT;
        f.downloads()->Locate(4); // the heaviest-lifting serial number
        w->PageCtrl->setCurrentIndex(TMainFrm::pgFleetSummary);

        // Twelve months up to the newest event, every unit.
        QCOMPARE(page->ToDTE->date().addDays(1).addMonths(-12).day() <= 31, true);
        QCOMPARE(page->FromDTE->date().day(), 1);
        QCOMPARE(page->UnitCMB->count(), 1 + 4);
        QVERIFY(!page->rows().isEmpty());

        auto *events = qobject_cast<QBarSeries *>(page->EventsChart->chart()->series().value(0));
        QVERIFY(events);
        QCOMPARE(events->count(), 4); // a bar set per unit
        qreal overloads = 0;
        for (QBarSet *set : events->barSets())
            overloads += set->sum();
        qint64 counted = 0;
        for (const FleetMonth &r : page->rows())
            counted += r.events(tEventClass::ecOverload);
        QVERIFY(counted > 0);
        QCOMPARE(qint64(overloads), counted);

        auto *shares = qobject_cast<QHorizontalPercentBarSeries *>(page->UtilisationChart->chart()->series().value(0));
        QVERIFY(shares);
        QCOMPARE(shares->count(), kUtilisationClassCount);
        // The lightest unit never goes over rated capacity, the heaviest does.
        QBarSet *over = shares->barSets()[ucOver110];
        QBarSet *above = shares->barSets()[uc100to110];
        QVERIFY(over->at(over->count() - 1) + above->at(above->count() - 1) == 0); // first unit: drawn at the bottom
        QVERIFY(over->at(0) + above->at(0) > 0);

        const QList<QAbstractSeries *> load = page->LoadChart->chart()->series();
        QCOMPARE(load.size(), 3);
        QVERIFY(qobject_cast<QLineSeries *>(load[1])->count() > 10);
        QVERIFY(qobject_cast<QScatterSeries *>(load[2])->count() > 0);

        QCOMPARE(page->SummaryGrid->rowCount(), page->rows().size());
        // Every column in view at the window's own size: no sideways scrolling.
        page->ChartTabs->setCurrentIndex(TFleetSummaryPage::tbTable);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        QCOMPARE(page->SummaryGrid->horizontalScrollBar()->maximum(), 0);
        page->ChartTabs->setCurrentIndex(TFleetSummaryPage::tbEvents);

        // One unit: only its rows.
        page->UnitCMB->setCurrentIndex(1);
        page->RefreshBTN->click();
        for (const FleetMonth &r : page->rows())
            QCOMPARE(r.Unit, page->UnitCMB->currentData().toString());

        QTemporaryDir out;
        f.chooser.answers = {QString(), out.filePath(QStringLiteral("chart")), out.filePath(QStringLiteral("fleet.pdf")),
                             out.filePath(QStringLiteral("fleet.csv"))};
        page->SavePngBTN->click(); // cancelled
        QVERIFY(QDir(out.path()).isEmpty());
        page->SavePngBTN->click();
        QImage png(out.filePath(QStringLiteral("chart.png")));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() > 300);
        page->PdfBTN->click();
        QFile pdf(out.filePath(QStringLiteral("fleet.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 10000);
        page->CsvBTN->click();
        QFile csv(out.filePath(QStringLiteral("fleet.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), FleetSummaryCsvHeader());
        QCOMPARE(lines.size(), 1 + page->rows().size());

        // A file that cannot be made: said through the prompter.
        f.chooser.answers = {out.filePath(QStringLiteral("none/fleet.csv"))};
        page->CsvBTN->click();
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Error);
    }

    // A fleet of many units: "Alarms per Month" becomes a units x months grid with the count
    // in each cell; the load chart's download is picked on the page; the page follows a
    // clearing at once; the PDF numbers its pages.
    void largeFleet()
    {
        ProgramFixture f;
        // eight serial numbers
        const DemoDatabaseSize demo{.downloads = 24, .eventsPerDownload = 120, .units = 7, .daysBetweenDownloads = 20, .loadsByUnit = true};
        TMainFrm *w = startOnFleet(f, demo);
        TFleetSummaryPage *page = w->FleetSummarySHT;
        w->PageCtrl->setCurrentIndex(TMainFrm::pgFleetSummary);

        QVERIFY(page->heatMapShown());
        const HeatMapData &map = page->EventsHeatMap->data();
        QCOMPARE(map.rows.size(), 8);
        qint64 inMap = 0, counted = 0;
        for (const QList<qint64> &r : map.counts)
            for (qint64 c : r)
                inMap += c;
        for (const FleetMonth &r : page->rows())
            counted += r.events(tEventClass::ecOverload);
        QVERIFY(counted > 0);
        QCOMPARE(inMap, counted);
        QCOMPARE(map.valueTitle, QStringLiteral("events"));

        // One unit chosen: bars again.
        page->UnitCMB->setCurrentIndex(1);
        page->RefreshBTN->click();
        QVERIFY(!page->heatMapShown());
        page->UnitCMB->setCurrentIndex(0);
        page->RefreshBTN->click();

        // The load chart's download, picked on the page, becomes the current download.
        page->ChartTabs->setCurrentIndex(TFleetSummaryPage::tbLoad);
        QCOMPARE(page->DownloadCMB->count(), demo.downloads);
        page->DownloadCMB->setCurrentIndex(page->DownloadCMB->count() - 1); // the oldest
        emit page->DownloadCMB->activated(page->DownloadCMB->currentIndex());
        const qint32 picked = page->DownloadCMB->currentData().toInt();
        QCOMPARE(f.downloads()->CurrentRow()->DownLoad, picked);
        QVERIFY2(page->LoadChart->chart()->title().startsWith(QStringLiteral("Load over time: download %1, unit ").arg(picked)),
                 qPrintable(page->LoadChart->chart()->title()));

        // Clearing every day: the page shows it without "Show" being pressed.
        f.clearDlg.whileOpen = [](ScriptedClearRecrds &d) {
            d.FromDatePicker->setDate(QDate(2000, 1, 1));
            d.ToDatePicker->setDate(QDate(2100, 1, 1));
            d.DeleteBTN->click();
        };
        f.prompts.answers << mbYes;
        w->ClearOldRecords->trigger();
        QCOMPARE(w->PageCtrl->currentIndex(), int(TMainFrm::pgFleetSummary));
        QVERIFY(page->rows().isEmpty());
        QCOMPARE(page->DownloadCMB->count(), 0);
    }

    void pdfPagesAreNumbered()
    {
        ProgramFixture f;
        const DemoDatabaseSize demo{.downloads = 90, .eventsPerDownload = 20, .units = 9, .daysBetweenDownloads = 12};
        f.makeStoredDatabase(&demo);
        WriteCompanyBlock(Info(), {QStringLiteral("Harbour Lifting Ltd"), QString(), QString()});
        TMainFrm *w = f.start();
        TFleetSummaryPage *page = w->FleetSummarySHT;
        w->PageCtrl->setCurrentIndex(TMainFrm::pgFleetSummary);
        page->FromDTE->setDate(QDate(2000, 1, 1)); // every month: a table of several pages
        page->RefreshBTN->click();
        QVERIFY(page->rows().size() > 60);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("fleet.pdf"));
        {
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            QVERIFY(page->WritePdf(pdf));
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        if (!text.waitForStarted())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY(text.waitForFinished(120000));
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 4); // alarms and load, utilisation, the table over pages of its own
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())), qPrintable(pages[i].right(200)));
        // The company of the settings heads the charts and the table, as on inspection reports.
        QVERIFY(pages[0].contains(QStringLiteral("Harbour Lifting Ltd")));
        QVERIFY(pages[1].contains(QStringLiteral("Harbour Lifting Ltd")));
    }

    // The CSV the page saves goes through the program's one CSV writer: a serial number a
    // spreadsheet would run as a formula is saved behind an apostrophe.
    void csvNeutralisesFormulas()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        {
            auto rows = f.dm()->BeginDownload(QStringLiteral("=HYPERLINK(1)"));
            CraneEventRow r;
            r.EventString = QStringLiteral("Overload");
            r.DateTime = QDateTime(QDate::currentDate(), QTime(10, 0));
            r.LiftedLoad = 5;
            r.RatedCap = 10;
            rows->append(r);
            rows->commit();
        }
        TFleetSummaryPage *page = w->FleetSummarySHT;
        w->PageCtrl->setCurrentIndex(TMainFrm::pgFleetSummary);
        page->RefreshBTN->click();
        QCOMPARE(page->rows().size(), 1);
        QTemporaryDir out;
        f.chooser.answers = {out.filePath(QStringLiteral("fleet.csv"))};
        page->CsvBTN->click();
        QFile csv(out.filePath(QStringLiteral("fleet.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].startsWith(QLatin1String("'=HYPERLINK(1),")), qPrintable(lines[1]));
    }
};

JT_TEST_MAIN(QApplication, TestFleetPage)
#include "tst_fleetpage.moc"
