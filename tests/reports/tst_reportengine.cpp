// The report engine: templates, page breaks, what a printed page says, PDF and CSV output.
#include "core/views/eventformat.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

// Checks the report engine itself: date patterns, template errors as shown to the user, the
// printed pages of both layouts, page breaks, clipping, CSV and PDF output, and the shipped
// templates.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void dateTimePattern_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // The report's own pattern uses a 12-hour clock with am/pm after the seconds: midnight
        // prints as 12:00:00:am and noon as 12:05:07:pm.
        const QString report = QString::fromLatin1(kReportDateTimePattern);
        QTest::newRow("midnight") << QDateTime(QDate(2016, 3, 1), QTime(0, 0)) << report << QStringLiteral("01 Mar 2016 12:00:00:am");
        QTest::newRow("last second") << QDateTime(QDate(2016, 3, 1), QTime(23, 59, 59)) << report
                                     << QStringLiteral("01 Mar 2016 11:59:59:pm");
        QTest::newRow("noon") << QDateTime(QDate(2016, 12, 31), QTime(12, 5, 7)) << report << QStringLiteral("31 Dec 2016 12:05:07:pm");
        QTest::newRow("day") << QDateTime(QDate(2016, 3, 9), QTime(0, 0)) << QStringLiteral("dd mmm yyyy")
                             << QStringLiteral("09 Mar 2016");
        // In these patterns "m" and "mmm" stand for the month and "nn" for minutes. "d" and "yy"
        // give an unpadded day and a two-digit year: 9 March 2016 at 17:04 gives 9/3/16 17:04.
        QTest::newRow("24 hours, month number") << QDateTime(QDate(2016, 3, 9), QTime(17, 4, 2)) << QStringLiteral("d/m/yy hh:nn")
                                                << QStringLiteral("9/3/16 17:04");
    }
    void dateTimePattern()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(FormatDateTimePattern(when, pattern), expected);
    }

    // A template that cannot be used says which file and line, and why.
    void malformedTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("why");
        const QString data = QStringLiteral("band data\n  dataset = EventQueryDataSet\n  height = 10\n");
        QTest::newRow("unknown heading") << QStringLiteral("report\nbnad title\n") << 2 << QStringLiteral("is not report, band");
        QTest::newRow("key before any section") << QStringLiteral("height = 3\n") << 1 << QStringLiteral("comes before");
        QTest::newRow("object outside a band") << QStringLiteral("report\ntext\n") << 2 << QStringLiteral("comes after the band");
        QTest::newRow("bad number") << data + QStringLiteral("text\n  at = 0 0 ten 4\n  text = x\n") << 5 << QStringLiteral("needs a number");
        QTest::newRow("unclosed bracket") << data + QStringLiteral("text\n  at = 0 0 10 4\n  text = [Page\n") << 6
                                          << QStringLiteral("without its");
        QTest::newRow("unknown format") << data + QStringLiteral("text\n  at = 0 0 10 4\n  format = furlongs\n  text = x\n") << 6
                                        << QStringLiteral("unknown format");
        QTest::newRow("bad condition") << data + QStringLiteral("text\n  at = 0 0 10 4\n  visible = [Page] ~ 2\n  text = x\n") << 6
                                       << QStringLiteral("is not a condition");
        QTest::newRow("text without text") << data + QStringLiteral("text\n  at = 0 0 10 4\n") << 4 << QStringLiteral("has no \"text =\"");
        QTest::newRow("band without height") << QStringLiteral("band data\n  dataset = EventQueryDataSet\n") << 1
                                             << QStringLiteral("needs \"height =\"");
        QTest::newRow("no data band") << QStringLiteral("band title\n  height = 5\n") << 0 << QStringLiteral("no data band");
        QTest::newRow("band taller than a page") << QStringLiteral("band data\n  dataset = EventQueryDataSet\n  height = 400\n") << 1
                                                 << QStringLiteral("taller than");
        // Found when the data is bound: names the data does not have.
        QTest::newRow("unknown field") << data + QStringLiteral("text\n  at = 0 0 10 4\n  text = [EventQueryDataSet.\"Nonsense\"]\n")
                                       << 4 << QStringLiteral("has no field \"Nonsense\"");
        QTest::newRow("unknown data set") << data + QStringLiteral("text\n  at = 0 0 10 4\n  text = [Elsewhere.\"X\"]\n") << 4
                                          << QStringLiteral("no data set \"Elsewhere\"");
        QTest::newRow("unknown variable") << data + QStringLiteral("text\n  at = 0 0 10 4\n  text = [Tomorrow]\n") << 4
                                          << QStringLiteral("no variable \"Tomorrow\"");
    }
    void malformedTemplate()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, why);
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), minutes(2));
        const QString path = f.dir.filePath(QStringLiteral("broken.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as UTF-8 to a real file, so the error message can name the path the user gave.
        file.write(text.toUtf8());
        file.close();
        ReportRequest r;
        r.plantId = QStringLiteral("1234");
        r.allDates = true;
        r.templatePath = path;
        QVERIFY(!PrepareUnitReport(f.dm, r));
        QCOMPARE(f.prompts.shown.size(), 1);
        const QString message = f.prompts.shown.first().text;
        // Template errors are shown as one Error prompt that holds the path, "line N:" when there
        // is a line, and the reason.
        QCOMPARE(f.prompts.shown.first().kind, MsgKind::Error);
        QVERIFY2(message.contains(path), qPrintable(message));
        if (line > 0)
            QVERIFY2(message.contains(QStringLiteral("line %1:").arg(line)), qPrintable(message));
        QVERIFY2(message.contains(why), qPrintable(message));
    }

    // The one-unit report as printed: every field of every event with its unit, the header's
    // unit, the page numbers of every page.
    void unitReportPdf()
    {
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane 35 t"));
        // 20 events starting at 23:50:07 on the first day of the two-day range; all 20 must be
        // printed.
        f.importFull(QStringLiteral("1234"), minutes(20, QDateTime(QDate(2016, 3, 1), QTime(23, 50, 7))));
        ReportRequest r;
        r.plantId = QStringLiteral("1234");
        r.from = QDate(2016, 3, 1);
        r.to = QDate(2016, 3, 2);
        auto job = PrepareUnitReport(f.dm, r);
        QVERIFY(job);
        TReport &rep = job->Report();
        // A fixed print time so the footer on every page can be matched exactly.
        rep.SetPrintTime(QDateTime(QDate(2026, 12, 13), QTime(9, 15, 0)));
        const QString pdf = f.dir.filePath(QStringLiteral("unit.pdf"));
        QVERIFY(WriteReportPdf(rep, pdf));
        const int pages = rep.PageCount();
        QVERIFY(pages >= 3);
        const QString text = PdfText(pdf);
        // PdfText separates pages with form feeds, so this gives one entry for each printed page.
        const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);

        // The title appears once, while the header lines appear on every page, as many times as
        // there are pages.
        QCOMPARE(text.count(QStringLiteral("Crane Event Report")), 1); // the title, on the first page only
        QVERIFY(text.contains(QStringLiteral("service@loadsafety.example")));
        QCOMPARE(text.count(QStringLiteral("Equipment Description / Plant ID")), pages);
        QCOMPARE(text.count(QStringLiteral("S/N: 1234")), pages);
        QCOMPARE(text.count(QStringLiteral("Description: Truck crane 35 t")), pages);
        QVERIFY(text.contains(QStringLiteral("Events of 01 Mar 2016 to 02 Mar 2016")));
        for (int p = 1; p <= pages; ++p) {
            // The footer must end its page's text: "Page p of n", with the fixed time before it.
            const QRegularExpression footer(QStringLiteral("Printed on: .+ at 09:15:00 +Page %1 of %2\\s*$").arg(p).arg(pages));
            QVERIFY2(pageTexts[p - 1].contains(footer), qPrintable(pageTexts[p - 1]));
        }
        // Each event exactly once, in time order.
        qsizetype last = -1;
        // Each event appears exactly once, and each name is found after the one before it.
        for (int n = 1; n <= 20; ++n) {
            const QString name = QStringLiteral("Main Boom: Event-%1").arg(n, 4, 10, QLatin1Char('0'));
            QCOMPARE(text.count(name), 1);
            const qsizetype at = text.indexOf(name);
            QVERIFY(at > last);
            last = at;
        }
        // The first event's fields, as the layout writes them.
        const QString first = text.mid(text.indexOf(QStringLiteral("Event-0001")), 2000);
        // Searched within the 2000 characters that follow the first event's name.
        for (const QString &expected :
             {QStringLiteral("Event: Off"), QStringLiteral("Date: 01 Mar 2016 11:50:07:pm"), QStringLiteral("Reeving: 4"),
              QStringLiteral("FlyFitted: No"), QStringLiteral("RatedCapacity: 13.3 t"), QStringLiteral("LiftedLoad: 11.0 t"),
              QStringLiteral("Boom Length: 30.5 m"), QStringLiteral("Jib Length: 0.0 m"), QStringLiteral("Radius: 7.5 m"),
              QStringLiteral("Main Ang.: 45.1°"), QStringLiteral("Aux. Ang.: 0.0°"), QStringLiteral("Key Sw.: Closed"),
              QStringLiteral("Area Sw.: Open"), QStringLiteral("Non Fly Deduction: 0.3 t"), QStringLiteral("Fly Deduction: 1.5 t"),
              QStringLiteral("WindSpeed: 5.5 Km/h"), QStringLiteral("Wind Limit: 20.0 Km/h"), QStringLiteral("OutRigger #1: In"),
              QStringLiteral("OutRigger #2: Out"), QStringLiteral("OutRigger #3: In"), QStringLiteral("OutRigger #4: Out")})
            QVERIFY2(first.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + first));
        // Cut where the second event starts, so the Tele and "-1" checks see only the first event.
        const QString block = first.left(first.indexOf(QStringLiteral("Event-0002")));
        QVERIFY2(block.contains(QRegularExpression(QStringLiteral("Tele #1:\\s+45 %\\s+6\\.5 m"))), qPrintable(block));
        QVERIFY2(block.contains(QRegularExpression(QStringLiteral("Tele #4:\\s+48 %\\s+9\\.5 m"))), qPrintable(block));
        // Sections 5 and 6 do not exist on this crane (-1): their values are hidden.
        QVERIFY(!block.contains(QStringLiteral("-1")));
        // With sections 5 and 6 hidden, only whitespace separates their labels.
        QVERIFY2(block.contains(QRegularExpression(QStringLiteral("Tele #5:\\s+Tele #6:"))), qPrintable(block));
        QCOMPARE(text.count(QStringLiteral("Download No. 1")), 1);
    }

    // A section's values show for any length from 0 (fully retracted) up; a crane without the
    // section logs -1 and its values stay hidden.
    void teleSections_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("shown"); // empty: hidden
        QTest::newRow("extended") << 6.5 << 45 << QStringLiteral("45 %\\s+6\\.5 m");
        QTest::newRow("fully retracted") << 0.0 << 0 << QStringLiteral("0 %\\s+0\\.0 m");
        QTest::newRow("not fitted") << -1.0 << -1 << QString();
    }
    // Index 1 of the Tele arrays is printed as "Tele #2".
    void teleSections()
    {
        QFETCH(double, length);
        QFETCH(int, percent);
        QFETCH(QString, shown);
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        CraneEventRow e = ReportFixture::fullEvent(QStringLiteral("2016-03-01 08:00:00.000"), 1);
        e.TeleLength[1] = length;
        e.TelePerc[1] = qint16(percent);
        // A single event written straight to a new download of 1234, then committed before the
        // report is made.
        auto w = f.dm.BeginEventRows(f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1234")));
        w->append(e);
        w->commit();
        auto job = f.unitReport(QStringLiteral("1234"));
        QVERIFY(job);
        const QString pdf = f.dir.filePath(QStringLiteral("tele.pdf"));
        QVERIFY(WriteReportPdf(job->Report(), pdf));
        const QString text = PdfText(pdf);
        // A hidden value leaves only whitespace between "Tele #2:" and the "Tele #3:" label.
        const QString line = QStringLiteral("Tele #2:\\s+") + (shown.isEmpty() ? QStringLiteral("Tele #3:") : shown);
        QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(text));
    }

    // The all-equipment report heads each unit's events with its serial number and description,
    // also at the top of a page where they continue.
    void allReportGroupsByUnit()
    {
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane 35 t"));
        f.addUnit(QStringLiteral("2000"), QStringLiteral("Tower crane, yard 2"));
        // Unit 2000 is imported first, with events numbered from 100. The report still orders
        // units by serial number.
        f.importFull(QStringLiteral("2000"), minutes(3), 100);
        f.importFull(QStringLiteral("1234"), minutes(12), 1);
        ReportRequest r;
        r.allEquipment = true;
        r.allDates = true;
        auto job = PrepareAllReport(f.dm, r);
        QVERIFY(job);
        const QString pdf = f.dir.filePath(QStringLiteral("all.pdf"));
        QVERIFY(WriteReportPdf(job->Report(), pdf));
        const QString text = PdfText(pdf);
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 2);
        QVERIFY(text.contains(QStringLiteral("Events of all dates")));
        // By serial number: 1234 before 2000; each page shows whose events it holds.
        QVERIFY(text.indexOf(QStringLiteral("S/N: 1234")) < text.indexOf(QStringLiteral("S/N: 2000")));
        for (const QString &page : pages) {
            const qsizetype firstEvent = page.indexOf(QStringLiteral("Main Boom: Event-"));
            const qsizetype header = page.indexOf(QStringLiteral("S/N: "));
            // Every page, including a page where a unit's events continue, shows an "S/N: " header
            // before its first event.
            QVERIFY2(header >= 0 && header < firstEvent, qPrintable(page));
        }
        // Unit 2000's three events have their description heading only once.
        QCOMPARE(text.count(QStringLiteral("Description: Tower crane, yard 2")), 1);
        // The first and last event of each unit are each printed exactly once.
        for (int n : {1, 12, 100, 102})
            QCOMPARE(text.count(QStringLiteral("Event-%1").arg(n, 4, 10, QLatin1Char('0'))), 1);
    }

    // Blocks are never split: each page holds whole events, every event is on exactly one
    // page, and the page count is what fits.
    void pageBreaks_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("pages");
        // 297 mm page, 10 mm margins, 20 mm title on page 1, 10 mm header, 10 mm footer, 30 mm rows:
        // page 1 holds 7 rows (247 mm), the others 8 (267 mm).
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("page one full") << 7 << 1;
        QTest::newRow("one more") << 8 << 2;
        QTest::newRow("two full") << 15 << 2;
        // Pages after the first start at row 7 + 8(p − 1). For 100 events, 12 pages hold 7 + 88 =
        // 95 rows, so a 13th page is needed. With no events there is still one page.
        QTest::newRow("many") << 100 << 13;
    }
    void pageBreaks()
    {
        QFETCH(int, events);
        QFETCH(int, pages);
        QList<QVariantList> rows;
        for (int i = 0; i < events; ++i)
            rows << QVariantList{i};
        TReport r;
        r.SetTemplate(ParseReportTemplate(QStringLiteral("report\n margins = 10 10 10 10\n"
                                                         "band title\n height = 20\n"
                                                         "band pageheader\n height = 10\n"
                                                         "band data\n dataset = D\n height = 30\n"
                                                         "text\n at = 0 0 50 5\n text = row [D.\"N\"]\n"
                                                         "band pagefooter\n height = 10\n"),
                                          QStringLiteral("test")));
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("D"), QStringList{QStringLiteral("N")}, rows));
        // Prepare returns the page count.
        QCOMPARE(r.Prepare(), pages);
        QCOMPARE(r.RowCount(), events);
        QCOMPARE(r.PageFirstRow(0), 0);
        for (int p = 1; p < pages; ++p)
            QCOMPARE(r.PageFirstRow(p), 7 + 8 * (p - 1));
    }

    // A text longer than its box is cut with an ellipsis inside the box; nothing is painted
    // beyond it.
    void longTextStaysInItsBox()
    {
        TReport r;
        r.SetTemplate(ParseReportTemplate(QStringLiteral("report\n margins = 0 0 0 0\n"
                                                         "band data\n dataset = D\n height = 10\n"
                                                         "text\n at = 10 2 30 6\n font = 12\n text = [D.\"T\"]\n"),
                                          QStringLiteral("test")));
        // The box is 30 mm wide at 12 points, far too narrow for this text.
        const QString longText = QStringLiteral("A description far too long for the narrow box it is given here");
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("D"), QStringList{QStringLiteral("T")},
                                                     QList<QVariantList>{{longText}}));
        r.Prepare();
        // A page image at 4 pixels per millimetre, 4000 dots per metre, so millimetres in the
        // template map to 4 pixels each.
        QImage page(int(210 * 4), int(297 * 4), QImage::Format_RGB32); // 4 pixels a millimetre
        page.setDotsPerMeterX(4000);
        page.setDotsPerMeterY(4000);
        page.fill(Qt::white);
        {
            // The painter is scoped so it has finished painting before pixels are read.
            QPainter p(&page);
            r.PaintPage(0, p);
        }
        int inside = 0, outside = 0;
        // Scans the top 12 mm, which covers the 2 to 8 mm band of the box.
        for (int y = 0; y < 12 * 4; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    (x >= 10 * 4 - 1 && x <= 40 * 4 + 1 ? inside : outside)++;
        // More than 50 painted pixels inside shows that the text was drawn at all.
        QVERIFY(inside > 50);
        QCOMPARE(outside, 0);
    }

    // CSV: one line per event in the report's order, the download number once; a value that
    // would split the line or lose its blanks is quoted, quotes inside doubled.
    void csvExport_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("field");
        QTest::newRow("comma and quote") << QStringLiteral("Truck, crane \"A\"") << QStringLiteral("\"Truck, crane \"\"A\"\"\"");
        QTest::newRow("comma only") << QStringLiteral("Truck, crane") << QStringLiteral("\"Truck, crane\"");
        QTest::newRow("quote only") << QStringLiteral("Crane \"A\"") << QStringLiteral("\"Crane \"\"A\"\"\"");
        // The quoted line break is a bare \n, so the split on \r\n below does not divide this row.
        QTest::newRow("line break") << QStringLiteral("Yard 2\nquay 4") << QStringLiteral("\"Yard 2\nquay 4\"");
        QTest::newRow("leading space") << QStringLiteral(" Truck crane") << QStringLiteral("\" Truck crane\"");
        QTest::newRow("plain") << QStringLiteral("Truck crane") << QStringLiteral("Truck crane");
    }
    void csvExport()
    {
        QFETCH(QString, description);
        QFETCH(QString, field);
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), description);
        f.importFull(QStringLiteral("1234"), minutes(3));
        ReportRequest r;
        r.allEquipment = true;
        r.allDates = true;
        auto job = PrepareAllReport(f.dm, r);
        QVERIFY(job);
        const QString csv = f.dir.filePath(QStringLiteral("rows.csv"));
        QVERIFY(WriteReportCsv(job->Report(), csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Records end with \r\n; SkipEmptyParts drops the empty piece after the last one.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One header line and one line for each of the three events.
        QCOMPARE(lines.size(), 4);
        const QStringList header = lines[0].split(QLatin1Char(','));
        QCOMPARE(header.count(QStringLiteral("DownLoad")), 1);
        QCOMPARE(header.last(), QStringLiteral("Description"));
        QVERIFY2(lines[1].contains(QStringLiteral(",2016-03-01 08:00:00,")), qPrintable(lines[1]));
        // Each line ends with the serial number and then the description, quoted exactly as the
        // row expects.
        QVERIFY2(lines[1].endsWith(QStringLiteral(",1234,") + field), qPrintable(lines[1]));
        QVERIFY(lines[3].contains(QStringLiteral("Event-0003")));
    }

    // A cancelled export leaves the file that was there as it was, and no partial file.
    void cancelledPdfKeepsTheOldFile()
    {
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), minutes(40));
        auto job = f.unitReport(QStringLiteral("1234"));
        QVERIFY(job);
        const QString pdf = f.dir.filePath(QStringLiteral("kept.pdf"));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier report");
        old.close();
        int calls = 0;
        // The progress callback returns false on its second call, which cancels the export. total
        // > 2 holds because 40 events fill more than two pages.
        QVERIFY(!WriteReportPdf(job->Report(), pdf, [&](int done, int total) {
            ++calls;
            return !(done == 2 && total > 2);
        }));
        // The export stops right after the callback asks it to: exactly two calls.
        QCOMPARE(calls, 2);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the earlier report"));
        // Besides the old file, no other file starting with "kept" is left in the folder.
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("kept*")}), QStringList{QStringLiteral("kept.pdf")});
        // Writing where no file can be made is an error, not a success.
        QVERIFY_THROWS_EXCEPTION(EInOutError, WriteReportPdf(job->Report(), f.dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }

    // The built-in layout is the shipped one-unit template.
    void builtInLayoutIsTheShippedTemplate()
    {
        // JT_TEST_BIN_DIR names the folder that holds the shipped templates. The built-in text
        // must equal the shipped file character for character.
        QFile shipped(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/DozorUVA Event Dwnl_Report.fr3"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(shipped.readAll()), BuiltInTemplateText());
        const ReportTemplate t = BuiltInReportTemplate();
        // The built-in layout is A4 portrait, 210 by 297 mm, with a 5 mm left margin.
        QCOMPARE(t.pageWidth, 210.0);
        QCOMPARE(t.pageHeight, 297.0);
        QCOMPARE(t.marginLeft, 5.0);
        // The shipped all-equipment template must load and have a group header band, which heads
        // each unit's events.
        QVERIFY(LoadReportTemplate(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/DozorUVA Event All_Report.fr3"))
                    .band(ReportBand::GroupHeader));
    }
};

JT_TEST_MAIN(QGuiApplication, TestReportEngine)
#include "tst_reportengine.moc"
