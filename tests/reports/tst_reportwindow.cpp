// The "Select Report" dialog behind "&Print" and the report preview.
#include "core/app/clock.h"
#include "core/reports/reportjob.h"
#include "core/views/equipmentmodel.h"
#include "gui/common/dataloggergroup.h"
#include "gui/reports/reportpreview.h"
#include "gui/reports/reportselectcr.h"
#include "gui/views/unitregisterpage.h"
#include "tests/reports/reportfixture.h"
#include "tests/views/programfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPrinter>
#include <QTimer>
#include <QPushButton>
#include <QLabel>
#include <QToolButton>
#include <QScrollArea>

class TestReportWindow : public QObject {
    Q_OBJECT

    // The program on a demo database (6 downloads of 40 events; units 1041, 1058, 1075, 1092
    // registered, 1109 not), the templates in the program's folder.
    struct Fixture : ProgramFixture {
        QList<std::shared_ptr<ReportJob>> shown;
        TReportSelectCR *dlg = nullptr;
        Fixture()
        {
            for (const QString &name : {kUnitReportTemplate, kAllReportTemplate, kUnitInspectionTemplate, kAllInspectionTemplate})
                QFile::copy(qEnvironmentVariable("JT_TEST_BIN_DIR") + QLatin1Char('/') + name, QDir(appDir.path()).filePath(name));
            DemoDatabaseSize size;
            makeStoredDatabase(&size);
            start();
            dlg = program->ReportSelect();
            dlg->ShowReport = [this](std::unique_ptr<ReportJob> job) { shown.append(std::shared_ptr<ReportJob>(std::move(job))); };
        }
    };

private slots:
    void cleanup() { setClockForTesting(nullptr); }

    // "&Print": pickers on today, the grouping "..all Equipment" at first and as left after.
    void printButtonOpensTheDialog()
    {
        Fixture f;
        const QDateTime now(QDate(2026, 12, 13), QTime(10, 0));
        setClockForTesting([&] { return now; });
        QCOMPARE(f.dlg->grouping(), TReportSelectCR::grAllEquipment);
        int opened = 0;
        auto whileOpen = [&](auto check) {
            QTimer::singleShot(0, f.dlg, [&, check] {
                ++opened;
                check();
                f.dlg->reject();
            });
            f.w()->DataLoggerGRP->PrintBtn->click();
        };
        whileOpen([&] {
            QVERIFY(f.dlg->isVisible());
            QCOMPARE(f.dlg->FromDatePicker->date(), now.date());
            QCOMPARE(f.dlg->ToDatePicker->date(), now.date());
            QVERIFY(!f.dlg->SelectDownloadGRP->isVisible());
            QVERIFY(!f.dlg->UnitNavigator->isVisible());
            f.dlg->EquipmentIdRB->click();
            QVERIFY(f.dlg->SelectDownloadGRP->isVisible());
            QVERIFY(f.dlg->UnitNavigator->isVisible());
            f.dlg->NoDateCB->click();
            QVERIFY(!f.dlg->FromDatePicker->isEnabled());
            QVERIFY(!f.dlg->ToDatePicker->isEnabled());
            f.dlg->FromDatePicker->setDate(QDate(2020, 1, 1));
        });
        whileOpen([&] {
            // Dates are today again; the grouping and "No Date (All)" are as left.
            QCOMPARE(f.dlg->FromDatePicker->date(), now.date());
            QCOMPARE(f.dlg->grouping(), TReportSelectCR::grEquipmentID);
            QVERIFY(f.dlg->SelectDownloadGRP->isVisible());
            QVERIFY(f.dlg->NoDateCB->isChecked());
            // The register's current unit is offered.
            QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1041"));
            QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QStringLiteral("Tower crane, yard 2"));
        });
        QCOMPARE(opened, 2);
    }

    // The navigator walks the register and fills "Plant ID" and "Unit Description".
    void navigatorPicksUnits()
    {
        Fixture f;
        f.dlg->setGrouping(TReportSelectCR::grEquipmentID);
        f.dlg->FormShow();
        f.dlg->UnitNavigator->click(TDBNavigator::nbNext);
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1058"));
        QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QStringLiteral("Mobile crane 60 t, fleet no. 7"));
        f.dlg->UnitNavigator->click(TDBNavigator::nbLast);
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1092"));
        f.dlg->UnitNavigator->click(TDBNavigator::nbFirst);
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1041"));
        // A typed plant ID is looked up as it is typed; an unknown one has no description.
        f.dlg->PlantID_EDT->setText(QStringLiteral("1075"));
        QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QStringLiteral("Crawler crane, quay 4"));
        f.dlg->PlantID_EDT->setText(QStringLiteral("9999"));
        QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QString());
        // Shown again with the register still on 1041: the description is 1041's, not that of
        // the current download's unit.
        f.dlg->UnitNavigator->click(TDBNavigator::nbFirst);
        f.downloads()->Last();
        f.downloads()->Prior();
        QVERIFY(f.downloads()->CurrentRow()->CraneID != QStringLiteral("1041"));
        f.dlg->FormShow();
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1041"));
        QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QStringLiteral("Tower crane, yard 2"));
    }

    // The dialog offers the unit chosen on the register page, also after the pages were given
    // the data module again (the fixture attaches its own dialogs after the program did): the
    // register it holds on to stays the page's.
    void offersTheRegistersCurrentUnit()
    {
        Fixture f;
        const QPointer<EquipmentModel> units = f.w()->UnitRegisterSHT->model();
        f.w()->Attach(f.dm(), &f.clearDlg, &f.serialDlg, f.program->ShutdownNotice());
        QVERIFY2(units, "the unit register the report dialog holds was destroyed");
        QCOMPARE(f.w()->UnitRegisterSHT->model(), units.data());
        f.w()->UnitRegisterSHT->SelectUnit(2);
        f.dlg->setGrouping(TReportSelectCR::grEquipmentID);
        f.dlg->FormShow();
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1075"));
        QCOMPARE(f.dlg->UnitDescriptionEDT->text(), QStringLiteral("Crawler crane, quay 4"));
        f.dlg->UnitNavigator->click(TDBNavigator::nbNext);
        QCOMPARE(f.w()->UnitRegisterSHT->currentRow(), 3);
        QCOMPARE(f.dlg->PlantID_EDT->text(), QStringLiteral("1092"));
    }

    // "Print" for one unit: the report of the typed unit, then an empty "Plant ID"; without a
    // plant ID only the message; a missing template still empties the box.
    void printOneUnit()
    {
        Fixture f;
        f.dlg->setGrouping(TReportSelectCR::grEquipmentID);
        f.dlg->NoDateCB->setChecked(true);
        f.dlg->PlantID_EDT->clear();
        f.dlg->PrintGBClick();
        QCOMPARE(f.prompts.texts().last(), QStringLiteral("Please Enter a Plant ID\n\r\n\rEnter an Number or Use Arrow Buttons"));
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Information);
        QVERIFY(f.shown.isEmpty());

        f.dlg->PlantID_EDT->setText(QStringLiteral("1058"));
        f.dlg->PrintGBClick();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown[0]->Report().RowCount(), 40);
        QCOMPARE(f.shown[0]->Report().Variable(QStringLiteral("FromDate")).toInt(), 0);
        QCOMPARE(f.dlg->PlantID_EDT->text(), QString());

        QFile::remove(QDir(f.appDir.path()).filePath(kUnitReportTemplate));
        f.dlg->PlantID_EDT->setText(QStringLiteral("1058"));
        f.dlg->PrintGBClick();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.prompts.texts().last(), TemplateMissingText(kUnitReportTemplate));
        QCOMPARE(f.dlg->PlantID_EDT->text(), QString());
    }

    // "..all Equipment": a box for the download of the unregistered unit, then the report.
    void printAllEquipment()
    {
        Fixture f;
        f.dlg->setGrouping(TReportSelectCR::grAllEquipment);
        f.dlg->NoDateCB->setChecked(true);
        f.prompts.shown.clear();
        f.dlg->PrintGBClick();
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Unit Serial Number 1109 not Setup and Won't be printed!")});
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown[0]->Report().RowCount(), 200);
        QCOMPARE(f.shown[0]->Report().Variable(QStringLiteral("PrintDownloadDate")).toInt(), 0);
    }

    // "Layout: Inspection": the inspection report of the same choice, the unregistered unit on
    // its cover instead of a box; the layout stays as chosen. Export suggests a name from the
    // report and says where the file went.
    void printInspectionLayout()
    {
        Fixture f;
        QVERIFY(f.dlg->OriginalLayoutRB->isChecked());
        f.dlg->InspectionLayoutRB->setChecked(true);
        f.dlg->setGrouping(TReportSelectCR::grAllEquipment);
        f.dlg->NoDateCB->setChecked(true);
        f.prompts.shown.clear();
        f.dlg->PrintGBClick();
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));
        QCOMPARE(f.shown.size(), 1);
        TReport &r = f.shown[0]->Report();
        QCOMPARE(r.RowCount(), 200);
        QCOMPARE(f.shown[0]->TemplateFile, QDir(f.appDir.path()).filePath(kAllInspectionTemplate));
        ReportDataSet *missing = r.DataSet(QStringLiteral("CoverUnregisteredDataSet"));
        missing->seek(0);
        QVERIFY(missing->next());
        QCOMPARE(missing->value(0).toString(), QStringLiteral("1109"));
        QVERIFY(f.dlg->InspectionLayoutRB->isChecked());

        f.dlg->setGrouping(TReportSelectCR::grEquipmentID);
        f.dlg->NoDateCB->setChecked(false);
        f.dlg->FromDatePicker->setDate(QDate(2026, 11, 1));
        f.dlg->ToDatePicker->setDate(QDate(2026, 11, 30));
        f.dlg->PlantID_EDT->setText(QStringLiteral("1058"));
        f.dlg->PrintGBClick();
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown[1]->SuggestedName, QStringLiteral("Crane Inspection Report 1058 2026-11-01 to 2026-11-30"));

        ReportRequest request;
        request.plantId = QStringLiteral("1058");
        request.allDates = true;
        request.layout = rlInspection;
        TReportPreview preview(PrepareUnitReport(*dmDataBase(), request));
        ScriptedFileChooser chooser;
        installFileChooser(&chooser);
        const QString pdf = QDir(f.appDir.path()).filePath(QStringLiteral("inspection.pdf"));
        chooser.answers << pdf;
        QVERIFY(preview.ExportPdfClick());
        installFileChooser(nullptr);
        QCOMPARE(QFileInfo(chooser.startFiles.value(0)).fileName(), QStringLiteral("Crane Inspection Report 1058 all dates.pdf"));
        QCOMPARE(preview.SavedLBL->text(), QStringLiteral("Saved as ") + QDir::toNativeSeparators(pdf));
        QVERIFY(PdfText(pdf).contains(QStringLiteral("Reviewed by:")));
    }

    // The preview of a long report paints only what is in view; pages far on are painted when
    // asked for; export writes every page.
    void previewPaintsWhatIsSeen()
    {
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), minutes(1500, QDateTime(QDate(2016, 3, 1), QTime(0, 0))));
        auto job = f.unitReport(QStringLiteral("1234"));
        QVERIFY(job);
        const int pages = job->Report().PageCount();
        QVERIFY(pages > 150);
        TReportPreview preview(std::move(job));
        preview.show();
        QApplication::processEvents();
        preview.repaint();
        QVERIFY(preview.paintedPages() >= 1);
        QVERIFY2(preview.paintedPages() <= 3, qPrintable(QString::number(preview.paintedPages())));
        QCOMPARE(preview.PageCountLBL->text(), QStringLiteral("of %1").arg(pages));
        preview.LastBTN->click();
        QApplication::processEvents();
        preview.repaint();
        QCOMPARE(preview.currentPage(), pages - 1);
        QVERIFY(preview.paintedPages() <= 6);
        QVERIFY(!preview.NextBTN->isEnabled());

        ScriptedFileChooser chooser;
        installFileChooser(&chooser);
        const QString pdf = f.dir.filePath(QStringLiteral("export.pdf"));
        chooser.answers << pdf << QString();
        QVERIFY(preview.ExportPdfClick());
        QVERIFY(!preview.ExportCsvClick()); // cancelled in the file dialog
        installFileChooser(nullptr);
        const QString text = PdfText(pdf);
        QCOMPARE(text.count(QLatin1Char('\f')), pages);
        QCOMPARE(text.count(QStringLiteral("Main Boom: Event-")), 1500);
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));

        // A page range printed: those pages, numbered as in the whole report.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = f.dir.filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(printed);
        printer.setFullPage(true);
        QVERIFY(preview.PrintPages(printer, 2, 4));
        const QString printedText = PdfText(printed);
        QCOMPARE(printedText.count(QLatin1Char('\f')), 3);
        for (int p = 3; p <= 5; ++p)
            QVERIFY(printedText.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages)));
        QVERIFY(!printedText.contains(QStringLiteral("Crane Event Report")));

        // On smaller paper the whole page is printed, footer included.
        printer.setPageSize(QPageSize(QPageSize::A5));
        const QString small = f.dir.filePath(QStringLiteral("a5.pdf"));
        printer.setOutputFileName(small);
        QVERIFY(preview.PrintPages(printer, 0, 0));
        QVERIFY(PdfText(small).contains(QStringLiteral("Page 1 of %1").arg(pages)));
    }
};

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    TestReportWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_reportwindow.moc"
