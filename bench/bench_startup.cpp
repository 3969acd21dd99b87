// Start-up to the first paint of the main window against a large database (5,000,000 events
// in 2,000 downloads, the newest holding 1,000,000), against an empty one (ratio, target
// <= 1.2) and against the same 2,000 downloads without their events (ratio, target <= 1.1:
// what grows with the events alone); then how long Event Data of the million-event download
// takes to appear, and a scroll through its first 100,000 rows.
//   bench_startup [RUNS]   (default 5; both large files are kept in /tmp between runs)
// JT_BENCH_PHASES=1 also prints each start's phases (windows made, shown, painted);
// JT_BENCH_LARGE_ONLY=1 runs only starts on the large file (for a profiler).
#include "gui/common/dataloggergroup.h"
#include "core/app/info.h"
#include "gui/app/mainfrm.h"
#include "core/app/paths.h"
#include "gui/app/program.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "gui/views/dbviewerpage.h"
#include "core/db/demodatabase.h"
#include "core/views/eventdatamodel.h"
#include "bench/largedb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

using benchdb::countRows;
using benchdb::kBigDownload;
using benchdb::kLargeFile;
using benchdb::largeDatabase;

const char *const kNoEventsFile = "/tmp/jt-bench-startup-2000-downloads.mdb";

// The large file's download records, the same 2,000, with no event rows at all.
QString noEventsDatabase(const QString &large)
{
    const QString file = QString::fromLatin1(kNoEventsFile);
    const char *downloads = "SELECT count(*) FROM DownloadReqTable";
    if (QFileInfo::exists(file) && countRows(file, "SELECT count(*) FROM EventTable") == 0
        && countRows(file, downloads) == countRows(large, downloads))
        return file;
    QFile::remove(file);
    std::printf("building %s (the same downloads, no events)...\n", kNoEventsFile);
    std::fflush(stdout);
    if (!QFile::copy(large, file))
        qFatal("cannot copy %s", kLargeFile);
    sqlite3 *db = nullptr;
    const bool emptied = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "DELETE FROM EventTable; VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!emptied)
        qFatal("cannot empty the event table of %s", kNoEventsFile);
    return file;
}

// A throw-away home: settings and documents never reach the real ones.
class TestHome {
public:
    TestHome()
    {
        const QString root = m_dir.path();
        setenv("HOME", QFile::encodeName(root).constData(), 1);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")).constData(), 1);
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")).constData(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        QDir(root).mkpath(QStringLiteral("Documents/JibTracer"));
        QDir(root).mkpath(QStringLiteral("run"));
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No removable drives, whatever the machine has.
        const QString mounts = root + QStringLiteral("/mountinfo");
        QFile f(mounts);
        if (f.open(QIODevice::WriteOnly))
            f.close();
        setenv("JIBTRACER_MOUNTINFO", QFile::encodeName(mounts).constData(), 1);
        setenv("JIBTRACER_SYSFS", QFile::encodeName(root + QStringLiteral("/sys")).constData(), 1);
    }

private:
    QTemporaryDir m_dir;
};

class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// One start: windows, data module, first showing, until the main window has painted;
// countMs receives the time until the event counter shows its number.
double startUpMs(const QString &file, double *countMs = nullptr)
{
    TestHome home;
    setInfoForTesting(nullptr);
    Info().RegPath = tInfo::kKeyPath;
    const QFileInfo fi(file);
    Info().SetVariable(ivDATABASEPATH, fi.absolutePath() + QLatin1Char('/'));
    Info().SetVariable(ivDATABASENAME, fi.fileName());
    ScriptedPrompter prompts;
    PrompterScope scope(&prompts);

    QElapsedTimer t;
    t.start();
    TProgram program;
    const double created = double(t.nsecsElapsed()) / 1e6;
    TMainFrm *w = program.MainFrm();
    w->NotifierSources = 0;
    FirstPaint paint;
    w->installEventFilter(&paint);
    w->show();
    const double shown = double(t.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("JT_BENCH_PHASES"))
        std::printf("  created %.1f ms, shown %.1f ms\n", created, shown);
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("JT_BENCH_PHASES"))
        std::printf("  painted %.1f ms\n", ms);
    w->DatabaseViewerSHT->WaitForEventCount();
    if (countMs)
        *countMs = double(t.nsecsElapsed()) / 1e6;
    if (!prompts.shown.isEmpty())
        std::printf("  (messages: %s)\n", qPrintable(prompts.texts().join(QLatin1String(" | "))));
    return ms;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetUpProcessEnvironment(); // as the program does
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TestHome outer;
    const QString large = largeDatabase();
    const QString noEvents = noEventsDatabase(large);
    QTemporaryDir emptyDir;
    const QString empty = emptyDir.filePath(QStringLiteral("JibTrcrDB.mdb"));
    CreateEmptyDatabase(empty);

    if (qEnvironmentVariableIsSet("JT_BENCH_LARGE_ONLY")) {
        for (int i = 0; i < runs; ++i)
            startUpMs(large);
        return 0;
    }
    startUpMs(empty); // warm-up: fonts, plugins, the file cache
    startUpMs(large);
    startUpMs(noEvents);
    QList<double> emptyMs, largeMs, noEventsMs, countMs;
    for (int i = 0; i < runs; ++i) {
        emptyMs << startUpMs(empty);
        noEventsMs << startUpMs(noEvents);
        double c = 0;
        largeMs << startUpMs(large, &c);
        countMs << c;
    }
    const double e = median(emptyMs), n = median(noEventsMs), l = median(largeMs);
    std::printf("start-up to first paint, median of %d: empty %.1f ms, 2,000 downloads without events %.1f ms, "
                "the same with 5,000,000 events %.1f ms\n",
                runs, e, n, l);
    std::printf("  ratio to empty %.2f (target <= 1.2); ratio to the same downloads without events %.2f (target <= 1.1)\n",
                l / e, l / n);
    std::printf("the counter shows 5,000,000 after %.1f ms (counted on a worker thread; the window is usable meanwhile)\n",
                median(countMs));

    // Event Data of the million-event download, and scrolling through it.
    {
        TestHome home;
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        Info().SetVariable(ivDATABASEPATH, QStringLiteral("/tmp/"));
        Info().SetVariable(ivDATABASENAME, QFileInfo(large).fileName());
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        TProgram program;
        TMainFrm *w = program.MainFrm();
        w->NotifierSources = 0;
        w->show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w->DataLoggerGRP->EventDataRB->click();
        QApplication::processEvents();
        const double openMs = double(t.nsecsElapsed()) / 1e6;
        EventDataModel *m = w->DatabaseViewerSHT->eventModel();
        QTableView *grid = w->DatabaseViewerSHT->EventDBGrid;
        t.restart();
        int pages = 0;
        double worstPageMs = 0;
        while (m->rowCount() < 100000 && m->canFetchMore()) {
            QElapsedTimer p;
            p.start();
            grid->scrollToBottom(); // the view asks for the next page at the bottom
            QApplication::processEvents();
            worstPageMs = std::max(worstPageMs, double(p.nsecsElapsed()) / 1e6);
            ++pages;
        }
        std::printf("Event Data of a download of %lld events: shown in %.1f ms; %d rows reached in %.0f ms "
                    "(%d pages, slowest step %.1f ms)\n",
                    static_cast<long long>(kBigDownload), openMs, m->rowCount(), double(t.elapsed()), pages, worstPageMs);
        t.restart();
        grid->scrollToTop();
        QApplication::processEvents();
        std::printf("back to the top (pages read again): %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
        t.restart();
        for (int i = 0; i < 10; ++i)
            program.DataModule()->ActivateDataSourceDownLoadTable();
        std::printf("download list reopened, unchanged (%d rows): %.2f ms\n", int(program.DataModule()->Downloads().size()),
                    double(t.nsecsElapsed()) / 1e7);
        t.restart();
        w->ReloadDataSources();
        std::printf("counter refresh (\"&Reload\"): %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
    }
    return 0;
}
