// The fleet summary at scale: the whole-fleet summary for a year of the 5,000,000-event
// benchmark database (target <= 1 s) and the load-over-time chart of a 100,000-event download
// drawn (target <= 200 ms), each beside a bare count(*) over the same rows.
//   bench_summary [RUNS]   (default 5; medians)
#include "largedb.h"

#include "core/db/datamodule.h"
#include "core/fleet/fleetsummary.h"
#include "core/app/info.h"
#include "core/app/prompter.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <time.h>

namespace {

// Wall-clock and CPU time of this process, both medians: on a shared machine the CPU time
// tells the work apart from waiting for a core.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Timing median(int runs, const std::function<void()> &work)
{
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        work();
        wall << double(t.nsecsElapsed()) / 1e6;
        cpu << cpuMs() - c0;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// Reads, thins and draws the load over time of one download the way the page does.
void drawLoad(DbEngine &engine, qint32 downLoad)
{
    const LoadSeries s = LoadOverTime(engine, downLoad, 800);
    QChartView view;
    view.resize(800, 500);
    auto *chart = new QChart;
    auto *rated = new QLineSeries;
    rated->replace(s.rated);
    auto *lifted = new QLineSeries;
    lifted->replace(s.lifted);
    auto *overloads = new QScatterSeries;
    overloads->replace(s.overloads);
    chart->addSeries(rated);
    chart->addSeries(lifted);
    chart->addSeries(overloads);
    auto *x = new QDateTimeAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *a : chart->series()) {
        a->attachAxis(x);
        a->attachAxis(y);
    }
    view.setChart(chart);
    const QPixmap picture = view.grab(); // painted
    if (picture.isNull())
        std::printf("  (nothing drawn)\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);

    const QString large = benchdb::largeDatabase();
    TdmDataBase dm;
    dm.OpenDBConnection(large);
    DbEngine &engine = dm.Engine();
    EnsureIndexes(engine);

    // The demo events start in November 2026, about 75 s apart: 2027 is a full year.
    FleetFilter year;
    year.from = QDate(2027, 1, 1);
    year.to = QDate(2027, 12, 31);
    qint64 rows = 0, months = 0;
    FleetSummary(engine, year); // warm the file cache
    const Timing countYear = median(runs, [&] {
        rows = engine.Scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DateTime >= '2027-01-01' AND DateTime < '2028-01-01'"))
                   .toLongLong();
    });
    const Timing summaryYear = median(runs, [&] { months = FleetSummary(engine, year).size(); });
    std::printf("fleet summary for 2027 (%lld events, %lld unit-months): %.1f ms wall, %.1f ms CPU (target <= 1000); "
                "count(*) of the same rows %.1f ms wall, %.1f ms CPU\n",
                static_cast<long long>(rows), static_cast<long long>(months), summaryYear.wall, summaryYear.cpu, countYear.wall,
                countYear.cpu);

    qint64 all = 0;
    const Timing countAll = median(1, [&] { all = engine.Scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toLongLong(); });
    const Timing summaryAll = median(1, [&] { months = FleetSummary(engine).size(); });
    std::printf("fleet summary of everything (%lld events, %lld unit-months): %.1f ms wall, %.1f ms CPU; count(*) %.1f ms wall, %.1f ms CPU\n",
                static_cast<long long>(all), static_cast<long long>(months), summaryAll.wall, summaryAll.cpu, countAll.wall, countAll.cpu);

    // A download of 100,000 events in a file of its own.
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("JibTrcrDB.mdb"));
    CreateEmptyDatabase(small);
    DemoDatabaseSize size;
    size.downloads = 1;
    size.eventsPerDownload = 100000;
    size.units = 1;
    FillDemoDatabase(small, size);
    {
        TdmDataBase one;
        one.OpenDBConnection(small);
        drawLoad(one.Engine(), 1); // fonts, plugins
        qint64 n = 0;
        const Timing count = median(runs, [&] {
            n = one.Engine().Scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = 1")).toLongLong();
        });
        const Timing draw = median(runs, [&] { drawLoad(one.Engine(), 1); });
        const Timing read = median(runs, [&] { LoadOverTime(one.Engine(), 1, 800); });
        std::printf("load-over-time chart of a %lld-event download read, thinned and drawn: %.1f ms wall, %.1f ms CPU (target <= 200); "
                    "count(*) %.1f ms wall, %.1f ms CPU\n",
                    static_cast<long long>(n), draw.wall, draw.cpu, count.wall, count.cpu);
        std::printf("  of which reading and thinning: %.1f ms wall, %.1f ms CPU\n", read.wall, read.cpu);
    }
    const qint32 big = dm.Engine().Scalar(QStringLiteral("SELECT max(DownLoad) FROM DownloadReqTable")).toInt();
    const Timing drawBig = median(1, [&] { drawLoad(engine, big); });
    std::printf("the same for the 1,000,001-event download of the large file: %.1f ms wall, %.1f ms CPU\n", drawBig.wall, drawBig.cpu);
    return 0;
}
