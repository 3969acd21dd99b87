// The crane event report on a fleet's database: 1,000,000 events in 400 downloads of 40 units
// (kept in /tmp between runs). For a one-unit report of 10,000 events and for the all-equipment
// report of one month it prints the time of the query alone, the time until the first page is
// laid out and painted (what the preview shows first), and the PDF rate; then the same layout
// made by ReportLab (the yardstick script, run beside ours when it is there) and the memory
// the PDF writer holds as pages go by. The same for the inspection layout (one line per event),
// against bench/reportlab_lines.py, that layout made the yardstick's way.
//   bench_report [RUNS]   (default 3; each figure keeps its best run)
// The yardstick is found through JT_REPORTLAB_ANCHOR, else ../shared/anchors/reportlab_report.py
// beside the source tree; without it that comparison is skipped with a message.
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/reports/reportjob.h"
#include "core/reports/reportsql.h"
#include "core/db/demodatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

const char *const kFile = "/tmp/jt-bench-report-1M.mdb";
constexpr int kDownloads = 400;
constexpr qint64 kEventsPerDownload = 2500;
constexpr int kRegistered = 39; // downloads cycle over these and one unregistered unit: 40 units

qint64 countRows(const QString &file)
{
    sqlite3 *db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM EventTable", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

QString database()
{
    const QString file = QString::fromLatin1(kFile);
    if (QFileInfo::exists(file) && countRows(file) == kDownloads * kEventsPerDownload)
        return file;
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    std::printf("building %s (%lld events)...\n", kFile, static_cast<long long>(kDownloads * kEventsPerDownload));
    std::fflush(stdout);
    CreateEmptyDatabase(file);
    DemoDatabaseSize size;
    size.downloads = kDownloads;
    size.eventsPerDownload = kEventsPerDownload;
    size.units = kRegistered;
    FillDemoDatabase(file, size);
    return file;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Figures {
    qint64 events = 0;
    int pages = 0;
    double queryMs = 1e18, firstPageMs = 1e18, pdfMs = 1e18;
    long rssGrowthKb = 0; // from the tenth page to the last
};

// The query alone: every row and every value read, as a report reads them.
double queryTime(const QString &file, const ReportStatement &st, qint64 *rows)
{
    DbEngine engine;
    engine.OpenFile(file);
    QElapsedTimer t;
    t.start();
    QSqlQuery q = engine.Query(st.sql, st.params);
    const int columns = q.record().count();
    qint64 n = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            q.value(i);
        ++n;
    }
    const double took = ms(t);
    *rows = n;
    return took;
}

void measure(Figures &f, TdmDataBase &dm, const ReportRequest &request, const ReportStatement &st, const QString &pdf)
{
    qint64 rows = 0;
    f.queryMs = std::min(f.queryMs, queryTime(dm.Engine().FilePath(), st, &rows));

    QElapsedTimer t;
    t.start();
    auto job = request.allEquipment ? PrepareAllReport(dm, request) : PrepareUnitReport(dm, request);
    if (!job) {
        std::printf("no report (%s)\n", qPrintable(static_cast<ScriptedPrompter &>(prompter()).texts().join(QLatin1Char(' '))));
        std::exit(1);
    }
    {
        // The preview's first page: an A4 page at 100 % on a 96-dpi screen.
        QImage page(794, 1123, QImage::Format_RGB32);
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        QPainter p(&page);
        job->Report().PaintPage(0, p);
    }
    f.firstPageMs = std::min(f.firstPageMs, ms(t));
    f.events = job->Report().RowCount();
    f.pages = job->Report().PageCount();
    if (f.events != rows) {
        std::printf("the report holds %lld events, the query %lld\n", static_cast<long long>(f.events), static_cast<long long>(rows));
        std::exit(1);
    }

    long rssAtTen = 0;
    t.restart();
    WriteReportPdf(job->Report(), pdf, [&](int done, int) {
        if (done == 10)
            rssAtTen = rssKb();
        return true;
    });
    f.pdfMs = std::min(f.pdfMs, ms(t));
    f.rssGrowthKb = rssKb() - rssAtTen;
}

// The yardstick's events per second for n events, or 0 when it cannot run. lines: the
// inspection layout's yardstick, kept beside this file.
double anchorRate(int n, const QString &out, bool lines = false)
{
    QString script = lines ? QStringLiteral(JT_SOURCE_DIR "/bench/reportlab_lines.py") : qEnvironmentVariable("JT_REPORTLAB_ANCHOR");
    if (script.isEmpty()) {
        for (const char *rel : {"/../shared/anchors/reportlab_report.py", "/../../shared/anchors/reportlab_report.py"}) {
            const QString candidate = QDir::cleanPath(QStringLiteral(JT_SOURCE_DIR) + QLatin1String(rel));
            if (QFileInfo::exists(candidate)) {
                script = candidate;
                break;
            }
        }
    }
    if (script.isEmpty() || !QFileInfo::exists(script)) {
        std::printf("reportlab yardstick not found (set JT_REPORTLAB_ANCHOR): comparison skipped\n");
        return 0;
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(n), out});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::printf("reportlab yardstick failed: %s\n", p.readAllStandardError().constData());
        return 0;
    }
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    std::printf("%s\n", qPrintable(text));
    const auto m = QRegularExpression(QStringLiteral("= ([0-9.]+) events/s")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

void print(const char *name, const Figures &f)
{
    std::printf("%s: %lld events, %d pages\n", name, static_cast<long long>(f.events), f.pages);
    std::printf("  query alone          %8.1f ms\n", f.queryMs);
    std::printf("  first page laid out  %8.1f ms  (%.2f x the query; target <= 1.5 x query + 50 ms = %.1f ms)\n", f.firstPageMs,
                f.firstPageMs / f.queryMs, 1.5 * f.queryMs + 50);
    std::printf("  PDF                  %8.1f ms  = %.0f events/s, %.0f pages/s\n", f.pdfMs, double(f.events) / f.pdfMs * 1000,
                double(f.pages) / f.pdfMs * 1000);
    std::printf("  memory from page 10 to page %d: %+ld kB\n", f.pages, f.rssGrowthKb);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    Info().RegPath = tInfo::kKeyPath;
    ScriptedPrompter quiet;
    PrompterScope scope(&quiet);

    const QString file = database();
    TdmDataBase dm;
    dm.OpenDBConnection(file);
    // The program's folder holds the templates: the bench runs from the build's bin folder.
    const QString bin = QCoreApplication::applicationDirPath();

    // One unit: the first four downloads of unit 2 are 10,000 events; their days, from the data.
    const QString serial = DemoSerialNumber(2);
    QSqlQuery q = dm.Engine().Query(
        QStringLiteral("SELECT min(e.DateTime), max(e.DateTime) FROM EventTable e WHERE e.DownLoad IN "
                       "(SELECT DownLoad FROM DownloadReqTable WHERE CraneID = ? ORDER BY DownLoad LIMIT 4)"),
        {serial});
    q.next();
    ReportRequest unit;
    unit.plantId = serial;
    unit.from = ParseStoredTime(q.value(0)).date();
    unit.to = ParseStoredTime(q.value(1)).date();
    unit.templatePath = bin + QLatin1Char('/') + kUnitReportTemplate;
    q = QSqlQuery();

    ReportRequest month;
    month.allEquipment = true;
    month.from = DemoDatabaseSize{}.firstEvent.date().addDays(60);
    month.to = month.from.addMonths(1).addDays(-1);
    month.templatePath = bin + QLatin1Char('/') + kAllReportTemplate;

    // The inspection layout of the same unit and month (its own template files).
    ReportRequest unitLines = unit;
    unitLines.layout = rlInspection;
    unitLines.templatePath = bin + QLatin1Char('/') + kUnitInspectionTemplate;
    ReportRequest monthLines = month;
    monthLines.layout = rlInspection;
    monthLines.templatePath = bin + QLatin1Char('/') + kAllInspectionTemplate;

    QTemporaryDir out;
    Figures one, all, oneLines, allLines;
    for (int run = 0; run < runs; ++run) {
        measure(one, dm, unit, UnitEventsStatement(unit.plantId, false, unit.from, unit.to), out.filePath(QStringLiteral("unit.pdf")));
        measure(all, dm, month, AllEventsStatement(false, month.from, month.to), out.filePath(QStringLiteral("all.pdf")));
        measure(oneLines, dm, unitLines, UnitEventsStatement(unit.plantId, false, unit.from, unit.to),
                out.filePath(QStringLiteral("unit-inspection.pdf")));
        measure(allLines, dm, monthLines, AllEventsStatement(false, month.from, month.to),
                out.filePath(QStringLiteral("all-inspection.pdf")));
    }
    std::printf("database: %lld events in %d downloads of 40 units (%s)\n", static_cast<long long>(kDownloads * kEventsPerDownload),
                kDownloads, kFile);
    print(qPrintable(QStringLiteral("one unit %1, %2 to %3").arg(serial, unit.from.toString(Qt::ISODate), unit.to.toString(Qt::ISODate))),
          one);
    print(qPrintable(QStringLiteral("all equipment, %1 to %2").arg(month.from.toString(Qt::ISODate), month.to.toString(Qt::ISODate))),
          all);

    print(qPrintable(QStringLiteral("inspection layout, one unit %1").arg(serial)), oneLines);
    print("inspection layout, all equipment, the same month", allLines);

    const double ours = double(one.events) / one.pdfMs * 1000;
    const double anchor = anchorRate(int(one.events), out.filePath(QStringLiteral("reportlab.pdf")));
    std::printf("report pdf events/s: %.0f\n", ours);
    if (anchor > 0)
        std::printf("report pdf vs reportlab: %.2f\n", ours / anchor);
    else
        std::printf("report pdf vs reportlab: skipped\n");
    std::printf("report first page / query: %.2f\n", one.firstPageMs / one.queryMs);

    const double lines = double(oneLines.events) / oneLines.pdfMs * 1000;
    const double linesAnchor = anchorRate(int(oneLines.events), out.filePath(QStringLiteral("reportlab-lines.pdf")), true);
    std::printf("inspection pdf events/s: %.0f, pages/s: %.0f\n", lines, double(oneLines.pages) / oneLines.pdfMs * 1000);
    if (linesAnchor > 0)
        std::printf("inspection pdf vs reportlab lines: %.2f\n", lines / linesAnchor);
    else
        std::printf("inspection pdf vs reportlab lines: skipped\n");
    std::printf("inspection first page: %.1f ms, 1.5 x query + 50 ms = %.1f ms\n", oneLines.firstPageMs,
                1.5 * oneLines.queryMs + 50);
    return 0;
}
