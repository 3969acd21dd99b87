// The inspection layout: its cover counts the way the fleet summary does, it names the units
// the report leaves out, marks overload lines, and prints and exports one line per event.
#include "core/db/demodatabase.h"
#include "core/fleet/fleetsummary.h"
#include "core/reports/reportsql.h"
#include "core/vocab/eventclasses.h"
#include "tests/common/clirunner.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <sys/stat.h>

namespace {

// One event to import: its time as text, its name, whether it comes on (true) or goes off, and the
// lifted load against the rated capacity. The defaults, 5 against 10, give a line at 50 %
// utilisation that stays under any overload.
struct Ev {
    QString when;
    QString name;
    bool on = true;
    double load = 5, rated = 10;
};

// Writes the events as rows of one download of the serial and returns that download's number. Each
// row starts as fullEvent for the event's time and running index; name, state, load and rated
// capacity are then overwritten, so every other field keeps fullEvent's value. The rows are
// appended between BeginEventRows and commit on the writer that BeginEventRows returned.
qint32 importEvents(ReportFixture &f, const QString &serial, const QList<Ev> &events)
{
    // The number returned here keys every row written below and is what the caller gets back.
    const qint32 n = f.dm.DownloadTableUpdateFileSerialNum(serial);
    auto w = f.dm.BeginEventRows(n);
    // Numbers the events 1, 2, 3 … in list order, passed to fullEvent along with each time.
    int k = 1;
    for (const Ev &e : events) {
        CraneEventRow r = ReportFixture::fullEvent(e.when, k++);
        r.EventString = e.name;
        r.EventState = e.on;
        r.LiftedLoad = e.load;
        r.RatedCap = e.rated;
        w->append(r);
    }
    w->commit();
    return n;
}

// The first name listed for the class. An event named with it is counted under that class on the
// cover, in the summary and by the overload bar.
QString nameOf(tEventClass c)
{
    return EventClassNames(c).first();
}

// Units with their alarms, inside and just outside 15 Feb .. 31 Mar 2016; an overload named
// as a unit's own list names it (capitals, a second line); a unit nobody registered.
void fillFleet(ReportFixture &f)
{
    // Two registered units; 999 below is never added, so it is the unit the all-equipment cover
    // must list as not in the register.
    f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
    f.addUnit(QStringLiteral("555"), QStringLiteral("Tower crane"));
    const QString overload = nameOf(tEventClass::ecOverload);
    // First download of 1234, with events on both edges of the window. The 14 Feb 23:59:59.999
    // overload and the 1 Apr wind alarm fall outside it; the 31 Mar 23:59:59.999 anti-two-block
    // alarm falls inside. Inside are overloads on 28 Feb, 1 Mar and 10 Mar coming on, and the 5
    // Mar one going off; one alarm each of load 90 %, key switch and anti-two-block.
    importEvents(f, QStringLiteral("1234"),
                 {{QStringLiteral("2016-02-14 23:59:59.999"), overload, true, 13, 12},
                  {QStringLiteral("2016-02-28 10:00:00.000"), overload, true, 12.5, 12},
                  {QStringLiteral("2016-03-01 00:00:00.000"), overload, true, 13.04, 12},
                  {QStringLiteral("2016-03-05 09:00:00.000"), overload, false, 11, 12},
                  {QStringLiteral("2016-03-10 09:00:00.000"), overload, true, 12.6, 12},
                  {QStringLiteral("2016-03-15 09:00:00.000"), nameOf(tEventClass::ecLoading90), true, 11, 12},
                  {QStringLiteral("2016-03-20 09:00:00.000"), nameOf(tEventClass::ecKeySwitch), true},
                  {QStringLiteral("2016-03-31 23:59:59.999"), nameOf(tEventClass::ecAntiTwoBlock), true},
                  {QStringLiteral("2016-04-01 00:00:00.000"), nameOf(tEventClass::ecWindOverLimit), true}});
    // Second download of 1234: a wind alarm inside the window, and an overload spelled in capitals
    // with a second line. Its 14 t against 12 t, 116.7 %, is 1234's highest utilisation in the
    // window, above 12.5/12, 13.04/12 and 12.6/12. That makes the cover's 4 overloads, one of each
    // other class, and 116.7.
    importEvents(f, QStringLiteral("1234"),
                 {{QStringLiteral("2016-03-21 08:00:00.000"), nameOf(tEventClass::ecWindOverLimit), true},
                  {QStringLiteral("2016-03-21 08:01:00.000"), QStringLiteral("OVERLOAD\nHOIST UP STOPPED"), true, 14, 12}});
    // Unit 555: one overload, 3 t against 2.5 t, which is 120 %.
    importEvents(f, QStringLiteral("555"), {{QStringLiteral("2016-03-02 08:00:00.000"), overload, true, 3, 2.5}});
    // Unit 999, never registered. In the window it has one download with three events, two of them
    // overloads; the May overload lies outside. That gives the cover's 1, 3, 2.
    importEvents(f, QStringLiteral("999"),
                 {{QStringLiteral("2016-03-03 08:00:00.000"), overload, true, 9, 8},
                  {QStringLiteral("2016-03-03 08:05:00.000"), overload, true, 9, 8},
                  {QStringLiteral("2016-03-03 08:10:00.000"), QStringLiteral("Operator Log On"), true},
                  {QStringLiteral("2016-05-03 08:10:00.000"), overload, true, 9, 8}});
}

// An inspection request over the whole days 15 Feb to 31 Mar 2016. With all set it asks for every
// unit; otherwise it asks for the given plant ID.
ReportRequest inspectionRequest(bool all, const QString &unit = {})
{
    ReportRequest r;
    r.allEquipment = all;
    r.plantId = unit;
    r.from = QDate(2016, 2, 15);
    r.to = QDate(2016, 3, 31);
    r.layout = rlInspection;
    // The covers are checked for the company name and for "Portsmouth", which is on the second
    // line of the address.
    r.company = TCompanyBlock{QStringLiteral("Hoist & Lift Ltd"), QStringLiteral("1 Quay Road\nPortsmouth"), QString()};
    return r;
}

// Reads a CSV file as rows of fields. The text is decoded as UTF-8, split into lines on CRLF with
// empty lines dropped, and each line is split on commas. A file that cannot be opened gives an
// empty list, so comparisons against it then fail rather than crash.
QList<QStringList> csvRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(','));
    return rows;
}

// `jibtracer-cli summary` added up per unit: alarms, then the highest utilisation as printed.
QHash<QString, QStringList> cliSummaryByUnit(const QString &db, const QStringList &filter)
{
    // Runs the CLI summary command over the given database, passing the filter arguments on
    // unchanged.
    const CliResult r = runCli(QStringList{QStringLiteral("summary"), QStringLiteral("--db"), db} + filter);
    // A failing run is only logged. Its output is still parsed, so the failure shows as differing
    // values in the caller's comparisons.
    if (r.exitCode != 0)
        qWarning("%s", qPrintable(r.err));
    // Per unit: one running total for each event class, and the highest utilisation seen.
    QHash<QString, std::array<qint64, kEventClassCount>> counts;
    QHash<QString, double> top;
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // mid(1) drops the header line. A unit can have several lines, one per download for instance,
    // and they are added up.
    for (const QString &line : lines.mid(1)) {
        // Field 0 is the unit, fields 2 to 6 are the class counts (kEventClassCount is 5 here, as
        // field 7 follows them), and field 7 is the utilisation, empty when none was printed.
        const QStringList f = line.split(QLatin1Char(','));
        // QHash::operator[] inserts a value-initialised array on a unit's first line, so its
        // totals start at zero.
        auto &c = counts[f[0]];
        // Example: two lines for 1234 with 3 and 1 overloads give a total of 4.
        for (int i = 0; i < kEventClassCount; ++i)
            c[size_t(i)] += f[2 + i].toLongLong();
        // The -1 default is below any real utilisation, so the first non-empty value always wins.
        // An empty field leaves the unit without a maximum.
        if (!f[7].isEmpty())
            top[f[0]] = std::max(top.value(f[0], -1.0), f[7].toDouble());
    }
    QHash<QString, QStringList> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        QStringList v;
        for (qint64 n : *it)
            v << QString::number(n);
        v << (top.contains(it.key()) ? QString::number(top.value(it.key()), 'f', 1) : QString());
        out.insert(it.key(), v);
    }
    return out;
}

} // namespace

// Tests of the inspection layout and of the report engine's front matter, logos and template
// errors. Most tests build their data through ReportFixture; the data-driven ones run once for
// each row that backendRows adds.
class TestInspection : public QObject {
    Q_OBJECT

private slots:
    // The cover of a one-unit and an all-equipment report, read back from the CLI's cover
    // file, against `jibtracer-cli summary` over the same days, on both kinds of database.
    void coverCountsEqualSummary_data() { backendRows(); }
    void coverCountsEqualSummary()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        fillFleet(f);
        // The CLI opens the same database file the fixture has just filled.
        const QString db = f.dm.Engine().FilePath();
        const QStringList days{QStringLiteral("--from"), QStringLiteral("2016-02-15"), QStringLiteral("--to"),
                               QStringLiteral("2016-03-31")};
        QTemporaryDir dir;
        // First the one-unit report for 1234, then the all-equipment report. Only the
        // all-equipment pass checks 555 and the unregistered unit.
        for (const bool all : {false, true}) {
            const QString out = dir.filePath(all ? QStringLiteral("all.csv") : QStringLiteral("unit.csv"));
            const QStringList which = all ? QStringList{QStringLiteral("--all")} : QStringList{QStringLiteral("--unit"), QStringLiteral("1234")};
            const CliResult r = runCli(QStringList{QStringLiteral("report"), QStringLiteral("--layout"), QStringLiteral("inspection"),
                                                   QStringLiteral("--csv"), out, QStringLiteral("--db"), db}
                                       + which + days);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // The report writes its cover next to the CSV, at ReportCoverCsvPath, and names that
            // file on stderr.
            QVERIFY2(r.err.contains(ReportCoverCsvPath(out)), qPrintable(r.err));
            // The summary gets the same days and, for the one-unit pass, the same unit, so both
            // sides count over the same rows.
            const QHash<QString, QStringList> summary =
                cliSummaryByUnit(db, days + (all ? QStringList{} : QStringList{QStringLiteral("--unit"), QStringLiteral("1234")}));
            QHash<QString, QStringList> cover;
            QHash<QString, QStringList> missing;
            // Field 0 of a cover row names its data set and field 1 the unit. A unit row has its
            // class counts in fields 4 to 8 and its utilisation in field 9. An unregistered row
            // has its downloads, events and overloads after the serial.
            for (const QStringList &row : csvRows(ReportCoverCsvPath(out))) {
                if (row[0] == QLatin1String("CoverUnitDataSet")) {
                    QStringList v = row.mid(4, kEventClassCount);
                    // Reformatted to one decimal to match cliSummaryByUnit; an empty field stays
                    // empty.
                    v << (row[9].isEmpty() ? QString() : QString::number(row[9].toDouble(), 'f', 1));
                    cover.insert(row[1], v);
                } else if (row[0] == QLatin1String("CoverUnregisteredDataSet")) {
                    missing.insert(row[1], row.mid(2));
                }
            }
            // Feb 15 .. Mar 31 whole days: four overloads coming on (one off, one the unit's own
            // capitals with a second line), one of each other class.
            QCOMPARE(cover.value(QStringLiteral("1234")),
                     QStringList({QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                  QStringLiteral("1"), QStringLiteral("116.7")}));
            // The cover must agree with the summary as well as with the numbers worked out by hand
            // above.
            QCOMPARE(cover.value(QStringLiteral("1234")), summary.value(QStringLiteral("1234")));
            // A one-unit cover lists only that unit and no unregistered units; the all-equipment
            // checks below are skipped.
            if (!all) {
                QCOMPARE(cover.keys(), QStringList{QStringLiteral("1234")});
                QVERIFY(missing.isEmpty());
                continue;
            }
            QCOMPARE(cover.value(QStringLiteral("555")), summary.value(QStringLiteral("555")));
            QCOMPARE(cover.size(), 2);
            // The unit nobody registered: its downloads, its events and overloads in the days.
            QCOMPARE(missing.value(QStringLiteral("999")), QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));
            // The last cover figure for 999 and the first summary figure, both its overload count
            // (2), must agree.
            QCOMPARE(missing.value(QStringLiteral("999")).last(), summary.value(QStringLiteral("999")).first());
        }
    }

    // The program's demo fleet: unit 1109 is not registered and has the most overloads; the
    // all-equipment inspection PDF names it with that count instead of leaving it out unseen.
    void demoFleetNamesUnitNotInRegister()
    {
        // Builds a fresh demo database with 15 downloads. It does not use the program's demo
        // database of the other test file.
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("demo.mdb"));
        CreateEmptyDatabase(db);
        DemoDatabaseSize size;
        size.downloads = 15;
        size.loadsByUnit = true;
        FillDemoDatabase(db, size);
        // The serial that follows the registered units; the next line pins it to 1109.
        const QString missing = DemoSerialNumber(size.units);
        QCOMPARE(missing, QStringLiteral("1109"));
        // The summary's first figure for the unit is its overload count; the test needs at least
        // one, or the PDF check below would prove little.
        const QStringList overloads = cliSummaryByUnit(db, {QStringLiteral("--unit"), missing}).value(missing);
        QVERIFY(overloads.value(0).toInt() > 0);

        const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("--all"), QStringLiteral("--layout"),
                                    QStringLiteral("inspection"), QStringLiteral("--pdf"), pdf, QStringLiteral("--db"), db});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // No box per download: the cover says it.
        QVERIFY2(!r.err.contains(QStringLiteral("not Setup")), qPrintable(r.err));
        const QString text = PdfText(pdf);
        const qsizetype at = text.indexOf(QStringLiteral("Units not in the register"));
        QVERIFY2(at >= 0, qPrintable(text.left(3000)));
        // A line holding just the serial and three numbers, searched for from the heading onwards.
        // The third number is the overload count, as on the CSV cover.
        const QRegularExpression line(QStringLiteral("\\n\\s*1109\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*\\n"));
        const QRegularExpressionMatch m = line.match(text, at);
        QVERIFY2(m.hasMatch(), qPrintable(text.mid(at, 800)));
        QCOMPARE(m.captured(3), overloads.value(0));
    }

    // Every overload line, and only those, has the bar in the left margin; the bar sits where
    // the counted overloads are (the same classification as the cover).
    void overloadLinesCarryTheBar_data() { backendRows(); }
    // Builds 90 events, one a minute, to check the overload bar against AlarmClass on each painted
    // line.
    void overloadLinesCarryTheBar()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        QList<Ev> events;
        const QStringList times = minutes(90);
        for (int i = 0; i < times.size(); ++i)
            events << Ev{times[i], i % 7 == 3 ? nameOf(tEventClass::ecOverload) : QStringLiteral("Operator Log On"), i % 14 != 10,
                         12, 10};
        importEvents(f, QStringLiteral("1234"), events);
        ReportRequest request = inspectionRequest(false, QStringLiteral("1234"));
        // All dates, so the minutes' own dates do not matter for the window.
        request.allDates = true;
        auto job = PrepareUnitReport(f.dm, request);
        QVERIFY(job);
        TReport &r = job->Report();
        QCOMPARE(r.RowCount(), 90);
        ReportDataSet *rows = r.MasterDataSet();
        // AlarmClass 1 marks a row counted as an overload; the bar must follow this field.
        const int alarm = rows->fieldIndex(QStringLiteral("AlarmClass"));
        QVERIFY(alarm >= 0);
        // Pages are painted at 150 dpi on an A4-sized image; mm converts millimetres to pixels,
        // about 5.9 per millimetre.
        const double dpi = 150, mm = dpi / 25.4;
        int marked = 0, overloadRows = 0;
        for (int page = 0; page < r.PageCount(); ++page) {
            QImage image(int(210 * mm), int(297 * mm), QImage::Format_RGB32);
            // The image's resolution is set to match, so PaintPage lays out in the same
            // millimetres the sampling below uses.
            image.setDotsPerMeterX(int(dpi / 0.0254));
            image.setDotsPerMeterY(int(dpi / 0.0254));
            image.fill(Qt::white);
            {
                QPainter p(&image);
                r.PaintPage(page, p);
            }
            // The rows on this page run from first up to, but not including, the next page's first
            // row.
            const qint64 first = r.PageFirstRow(page), end = r.PageFirstRow(page + 1);
            // A page other than the last with no rows of its own is the cover. Skipping it keeps
            // the line arithmetic below from sampling cover text.
            if (page + 1 < r.PageCount() && end == first)
                continue; // the cover
            rows->seek(first);
            // Lines start under the page header (9 mm) and the column titles (7 mm), 6 mm apart.
            for (qint64 row = first; row < end && rows->next(); ++row) {
                const bool overload = rows->value(alarm).toInt() == 1;
                // Middle of the row's line: 10 mm margin, 9 mm page header, 7 mm column titles,
                // then 6 mm per line plus half of one. The third row on a page sits at 10+9+7+12+3
                // = 41 mm.
                const double y = 10 + 9 + 7 + double(row - first) * 6 + 3;
                // The bar is sampled 12.6 mm from the left edge; a grey below 80 counts as dark.
                const bool bar = qGray(image.pixel(int((12 + 0.6) * mm), int(y * mm))) < 80;
                QVERIFY2(bar == overload, qPrintable(QStringLiteral("page %1, row %2").arg(page + 1).arg(row)));
                marked += bar;
                overloadRows += overload;
            }
        }
        // Overloads coming on only: every 7th row from the 4th, less every other one (going off).
        QCOMPARE(overloadRows, 7);
        // Every counted overload has a bar and every bar is an overload, so no other line carries
        // one.
        QCOMPARE(marked, overloadRows);
    }

    // The lines as printed, in the PDF and as CSV: column titles on every page, about forty lines
    // a page, "Page N of M" with the unit and days in every footer, the sign-off at the end, and
    // CSV rows that hold what the lines show (one decimal, names on one line).
    void linesPrintedAndExported_data() { backendRows(); }
    void linesPrintedAndExported()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        fillFleet(f);
        QList<Ev> many;
        // A third download of 1234: 150 log-on lines, one a minute from 22 Mar 06:00, enough for
        // several pages of lines.
        const QStringList times = minutes(150, QDateTime(QDate(2016, 3, 22), QTime(6, 0)));
        for (const QString &t : times)
            many << Ev{t, QStringLiteral("Operator Log On"), true, 4.26, 10};
        importEvents(f, QStringLiteral("1234"), many);
        auto job = PrepareUnitReport(f.dm, inspectionRequest(false, QStringLiteral("1234")));
        QVERIFY(job);
        TReport &r = job->Report();
        const qint64 events = r.RowCount();
        // The 9 events of 1234 inside the window (7 from the first download, 2 from the second)
        // plus the 150 added here.
        QCOMPARE(events, 9 + 150);
        QCOMPARE(job->SuggestedName, QStringLiteral("Crane Inspection Report 1234 2016-02-15 to 2016-03-31"));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(WriteReportPdf(r, pdf));
        // PdfText separates pages with form feeds, so each entry is one page's text.
        const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), r.PageCount());
        // Page 0 is the cover; lines start on page 1.
        const int front = 1;
        QVERIFY(pages[0].contains(QStringLiteral("Hoist & Lift Ltd")));
        QVERIFY(pages[0].contains(QStringLiteral("Portsmouth")));
        QVERIFY(pages[0].contains(QStringLiteral("Downloads and log files covered")));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())), qPrintable(pages[p]));
            QVERIFY(pages[p].contains(QStringLiteral("S/N 1234, Truck crane")));
            QVERIFY(pages[p].contains(QStringLiteral("15 Feb 2016 to 31 Mar 2016")));
            // Column titles are only required on pages past the cover that hold rows; a last page
            // holding only the sign-off is exempt.
            if (p >= front && r.PageFirstRow(p + 1) > r.PageFirstRow(p))
                QVERIFY2(pages[p].contains(QStringLiteral("Rated t")), qPrintable(pages[p]));
        }
        // The last page is left out, as it may hold only the rest of the lines and the sign-off.
        for (int p = front; p + 1 < r.PageCount(); ++p) {
            const qint64 lines = r.PageFirstRow(p + 1) - r.PageFirstRow(p);
            QVERIFY2(lines >= 38 && lines <= 42, qPrintable(QString::number(lines)));
        }
        QVERIFY(pages.last().contains(QStringLiteral("Reviewed by:")));
        QVERIFY(pages.last().contains(QStringLiteral("Signature:")));

        const QString csv = dir.filePath(QStringLiteral("r.csv"));
        QVERIFY(WriteReportCsv(r, csv));
        const QList<QStringList> rows = csvRows(csv);
        // One header row plus one row per event.
        QCOMPARE(rows.size(), events + 1);
        QCOMPARE(rows[0], QStringList({QStringLiteral("Time"), QStringLiteral("Event"), QStringLiteral("On/Off"),
                                       QStringLiteral("Load t"), QStringLiteral("Rated t"), QStringLiteral("Util. %"),
                                       QStringLiteral("Radius m"), QStringLiteral("Boom m"), QStringLiteral("Angle \u00b0"),
                                       QStringLiteral("Wind")}));
        // Time order within a download: the second download's overload with its second line.
        const auto own = std::find_if(rows.cbegin(), rows.cend(), [](const QStringList &row) { return row.value(1).startsWith(QLatin1String("OVERLOAD")); });
        QVERIFY(own != rows.cend());
        // The line break in the event name is printed as a space. Numbers have one decimal, and
        // 14/12 gives 116.7. Radius, boom, angle and wind come from fullEvent.
        QCOMPARE(*own, QStringList({QStringLiteral("21 Mar 2016 08:01:00"), QStringLiteral("OVERLOAD HOIST UP STOPPED"), QStringLiteral("On"),
                                    QStringLiteral("14.0"), QStringLiteral("12.0"), QStringLiteral("116.7"), QStringLiteral("7.5"),
                                    QStringLiteral("30.5"), QStringLiteral("45.1"), QStringLiteral("5.5 Km/h")}));
        // The last row is the last log-on; 4.26 is rounded to 4.3.
        QCOMPARE(rows.last()[3], QStringLiteral("4.3"));
        QVERIFY(QFileInfo::exists(ReportCoverCsvPath(csv)));
    }

    // The cover says of each download whether its rows are still those that were read.
    void coverSaysWhetherRowsChanged_data() { backendRows(); }
    void coverSaysWhetherRowsChanged()
    {
        ReportFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        fillFleet(f);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        // Prepares the report afresh and returns only the cover, the text before the first form
        // feed. A failed preparation or write gives an empty string, which fails both checks.
        auto cover = [&] {
            auto job = PrepareUnitReport(f.dm, inspectionRequest(false, QStringLiteral("1234")));
            return job && WriteReportPdf(job->Report(), pdf) ? PdfText(pdf).section(QLatin1Char('\f'), 0, 0) : QString();
        };
        const QString before = cover();
        QVERIFY2(before.contains(QStringLiteral("rows unchanged")), qPrintable(before));
        QVERIFY(!before.contains(QStringLiteral("ROWS CHANGED")));

        // One load altered behind the program's back.
        f.dm.Engine().Execute(QStringLiteral(R"(UPDATE "EventTable" SET "LiftedLoad" = "LiftedLoad" + 1 WHERE "DownLoad" = )"
                                             R"((SELECT min("DownLoad") FROM "DownloadReqTable" WHERE "CraneID" = ?))"),
                              {QStringLiteral("1234")});
        const QString after = cover();
        QVERIFY2(after.contains(QStringLiteral("ROWS CHANGED")), qPrintable(after));
    }

    // Front matter: a list longer than a page goes on under its header again; an empty list
    // prints neither; the data starts on a page of its own. No database.
    void frontMatterPages()
    {
        // A hand-written template with two lists before the cover. Things has 40 rows; None is
        // empty, so neither its header nor its lines may print. The data band reads Rows.
        const QString layout = QStringLiteral(
            "report\n  page = A4 portrait\n  margins = 10 10 10 10\n"
            "band listheader\n  dataset = Things\n  height = 10\ntext\n  at = 0 0 100 10\n  text = THINGS HEADER\n"
            "band list\n  dataset = Things\n  height = 10\ntext\n  at = 0 0 100 10\n  text = thing [Things.\"N\"]\n"
            "band listheader\n  dataset = None\n  height = 10\ntext\n  at = 0 0 100 10\n  text = NONE HEADER\n"
            "band list\n  dataset = None\n  height = 10\ntext\n  at = 0 0 100 10\n  text = none [None.\"N\"]\n"
            "band cover\n  height = 10\ntext\n  at = 0 0 100 10\n  text = COVER END\n"
            "band columnheader\n  height = 10\ntext\n  at = 0 0 100 10\n  text = COLUMNS\n"
            "band data\n  dataset = Rows\n  height = 10\ntext\n  at = 0 0 100 10\n  text = row [Rows.\"N\"]\n"
            "band summary\n  height = 100\ntext\n  at = 0 0 100 10\n  text = SIGN OFF\n"
            "band pagefooter\n  height = 10\ntext\n  at = 0 0 100 10\n  text = Page [Page] of [TotalPages]\n");
        TReport r;
        // Parsing needs no database; the data sets below are held in memory.
        r.SetTemplate(ParseReportTemplate(layout, QStringLiteral("test")));
        QList<QVariantList> things, rows;
        for (int i = 0; i < 40; ++i)
            things << QVariantList{i};
        for (int i = 0; i < 30; ++i)
            rows << QVariantList{i};
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("Things"), QStringList{QStringLiteral("N")}, things));
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("None"), QStringList{QStringLiteral("N")}));
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("Rows"), QStringList{QStringLiteral("N")}, rows));
        // 267 mm a page between the margins and the footer: a header and 25 things, then a header,
        // 15 things and the cover band; then the column titles and 25 rows; 5 rows and the
        // summary (100 mm).
        QCOMPARE(r.Prepare(), 4);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("f.pdf"));
        QVERIFY(WriteReportPdf(r, pdf));
        const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages[0].count(QStringLiteral("THINGS HEADER")), 1);
        QCOMPARE(pages[0].count(QStringLiteral("thing ")), 25);
        QCOMPARE(pages[1].count(QStringLiteral("THINGS HEADER")), 1);
        QVERIFY(pages[1].contains(QStringLiteral("thing 39")));
        QVERIFY(pages[1].contains(QStringLiteral("COVER END")));
        // No data row shares a page with the cover.
        QVERIFY(!pages[1].contains(QStringLiteral("row ")));
        for (const QString &p : pages)
            QVERIFY(!p.contains(QStringLiteral("NONE HEADER")));
        QVERIFY(pages[2].contains(QStringLiteral("COLUMNS")));
        QCOMPARE(pages[2].count(QStringLiteral("row ")), 25);
        QVERIFY(pages[3].contains(QStringLiteral("row 29")));
        QVERIFY(pages[3].contains(QStringLiteral("SIGN OFF")));
        QVERIFY(pages[3].contains(QStringLiteral("Page 4 of 4")));
    }

    // A logo is drawn from a picture file; anything else named there (a pipe that would never
    // end, a folder, nothing) leaves the box empty and the report goes on.
    void logoFromFileOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drawn");
        // Each row names what is put at the logo path and whether a picture should appear.
        QTest::newRow("png") << "png" << true;
        QTest::newRow("svg") << "svg" << true;
        QTest::newRow("named pipe") << "fifo" << false;
        QTest::newRow("folder") << "dir" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("not a picture") << "text" << false;
    }
    void logoFromFileOnly()
    {
        QFETCH(QString, kind);
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo"));
        if (kind == QLatin1String("png")) {
            QImage logo(40, 20, QImage::Format_RGB32);
            logo.fill(Qt::black);
            QVERIFY(logo.save(path, "PNG"));
        } else if (kind == QLatin1String("svg")) {
            if (!QImageReader::supportedImageFormats().contains("svg"))
                QSKIP("Qt reads no SVG here (the libqt6svg6 package brings its picture plug-in)");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
                    "<rect width=\"40\" height=\"20\" fill=\"black\"/></svg>");
        } else if (kind == QLatin1String("fifo")) {
            // A named pipe with no writer. Reading it would block, so the report must not open it
            // as a picture.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logo")));
        } else if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture");
        }
        // A cover band with an image box 40 by 20 mm whose file comes from the Logo variable, and
        // an empty data set.
        TReport r;
        r.SetTemplate(ParseReportTemplate(QStringLiteral("report\n  margins = 10 10 10 10\nband cover\n  height = 20\nimage\n"
                                                         "  at = 0 0 40 20\n  file = [Logo]\nband data\n  dataset = Rows\n"
                                                         "  height = 5\n"),
                                          QStringLiteral("t")));
        r.SetVariable(QStringLiteral("Logo"), path);
        r.AddDataSet(std::make_shared<MemoryDataSet>(QStringLiteral("Rows"), QStringList{QStringLiteral("N")}));
        // The cover and the data on a page of its own make two pages, even with no rows.
        QCOMPARE(r.Prepare(), 2);
        // Two pixels a millimetre; 2000 dots a metre gives the painter that same scale.
        QImage page(210 * 2, 297 * 2, QImage::Format_RGB32); // 2 pixels a millimetre
        page.setDotsPerMeterX(2000);
        page.setDotsPerMeterY(2000);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            r.PaintPage(0, p);
        }
        // The picture keeps its proportions: 40 x 20 mm from the band's corner.
        QCOMPARE(qGray(page.pixel(2 * 30, 2 * 20)) < 50, drawn);
        // 40 mm down lies below the 20 mm box; it stays white in every case, so the drawing never
        // spills out of its box.
        QCOMPARE(qGray(page.pixel(2 * 30, 2 * 40)), 255);
    }

    // What the extension of the format refuses, naming the line.
    void frontMatterErrors_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("message");
        // Each row adds a band text and gives a piece of the expected error message.
        QTest::newRow("list without data set") << QStringLiteral("band list\n  height = 5\n") << QStringLiteral("needs \"dataset =\"");
        QTest::newRow("two summaries") << QStringLiteral("band summary\n  height = 5\nband summary\n  height = 5\n")
                                       << QStringLiteral("one band of each kind");
        QTest::newRow("image without file") << QStringLiteral("band cover\n  height = 5\nimage\n  at = 0 0 10 5\n")
                                            << QStringLiteral("no \"file =\"");
        // No extra band; instead the report header gets an unknown csv value, so the error comes
        // from the report section.
        QTest::newRow("csv mode") << QStringLiteral("") << QStringLiteral("csv is printed or fields");
    }
    void frontMatterErrors()
    {
        QFETCH(QString, band);
        QFETCH(QString, message);
        // Every template gets a valid data band after the band under test, so the only fault is
        // the one in the row.
        const QString head = band.isEmpty() ? QStringLiteral("report\n  csv = everything\n") : QStringLiteral("report\n");
        const QString text = head + band + QStringLiteral("band data\n  dataset = Rows\n  height = 5\n");
        try {
            ParseReportTemplate(text, QStringLiteral("t"));
            QFAIL("no error");
        } catch (const ETemplateError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The error must name the line it was found on.
            QVERIFY(e.line > 0);
        }
    }
};

// A QGuiApplication and not a QApplication: these tests paint and write reports but open no
// widgets.
JT_TEST_MAIN(QGuiApplication, TestInspection)
#include "tst_reviewlayout.moc"
