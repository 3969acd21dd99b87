// Import speed and memory: generates log files of N records (default 1,000,000) in both
// layouts in a temporary folder and prints parse-only records/s, full import records/s into a
// fresh database file, the raw SQLite limit for the same rows (sqlite3 C API, one prepared
// statement, one transaction, same schema and indexes), their ratio and the peak memory.
//
// The machine these run on is shared, so wall-clock rates swing with the neighbours' load.
// Each rate is therefore also taken over the CPU time of the work (the import runs on one
// thread and waits for no one), and the ratio on the last line compares those, over both
// layouts together; the import and the raw limit alternate and each keeps its best of three.
//
//   bench_import [RECORDS]
#include "bench/benchlogs.h"

#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"
#include "core/vocab/vocab.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class QuietPrompter : public Prompter {
public:
    int show(const PromptRecord &p) override { return p.defaultButton; }
    using Prompter::show;
};

QByteArray load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

struct CountingSink : EventRowSink {
    qint64 rows = 0;
    double checksum = 0;
    bool connected() const override { return true; }
    qint32 lastDownLoad() override { return 1; }
    void append(const CraneEventRow &row) override
    {
        ++rows;
        checksum += row.LiftedLoad; // keeps the row's work from being optimised away
    }
};

// Wall-clock and CPU time of one piece of work.
class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = cpuNow();
    }
    struct Rates {
        double wall = 0;
        double cpu = 0;
    };
    Rates rates(qint64 rows) const
    {
        const double wall = double(std::max<qint64>(1, m_wall.nsecsElapsed())) / 1e9;
        const double cpu = std::max(1e-9, cpuNow() - m_cpu);
        return {double(rows) / wall, double(rows) / cpu};
    }

private:
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};
using Rates = Stopwatch::Rates;

Rates best(const Rates &a, const Rates &b)
{
    return {std::max(a.wall, b.wall), std::max(a.cpu, b.cpu)};
}

// Best of three parses of the file held in memory.
Rates parseOnly(const QString &path, qint64 records)
{
    const QByteArray data = load(path);
    Rates top;
    for (int run = 0; run < 3; ++run) {
        CountingSink sink;
        TLogFileParser parser;
        const Stopwatch t;
        parser.ReadLogData(data, &sink);
        const Rates rate = t.rates(sink.rows);
        if (sink.rows != records) {
            std::fprintf(stderr, "parse stored %lld rows, expected %lld\n", sink.rows, records);
            std::exit(1);
        }
        top = best(top, rate);
    }
    return top;
}

// Everything the desktop program does for one ticked file: load, download record, parse,
// rows in one transaction, commit.
Rates fullImport(const QString &path, const QString &dbFile, qint64 records)
{
    CreateEmptyDatabase(dbFile);
    TdmDataBase dm;
    dm.OpenDBConnection(dbFile);
    TLogFileImporter importer(&dm);
    const Stopwatch t;
    const ImportFileResult r = importer.ReadLogFile(path);
    const Rates rate = t.rates(r.rows);
    if (!r.ok() || r.rows != records) {
        std::fprintf(stderr, "import stored %d rows, expected %lld\n", r.rows, records);
        std::exit(1);
    }
    dm.CloseDBConnection();
    return rate;
}

void put2(char *out, int v)
{
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}

// The same rows straight through the sqlite3 C API: what the disk and the engine allow.
Rates rawLimit(const QString &dbFile, bool header, qint64 records)
{
    CreateEmptyDatabase(dbFile);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(dbFile));
        std::exit(1);
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO DownloadReqTable (CraneID, DateTime) VALUES ('1234', '2026-12-13 00:00:00.000')",
                 nullptr, nullptr, nullptr);

    // Texts as the parser makes them, ready to bind.
    QList<QByteArray> alarms, actions, progs, winds;
    for (int c = 0; c < 60; ++c)
        alarms << (header ? errorName(c) + '\n' : LogFileAlarmName(c).value_or(QString()).toUtf8());
    for (int c = 0; c < 8; ++c)
        actions << OperatorActionName(c)->toUtf8();
    for (int p = 0; p < kProgNames; ++p)
        progs << progName(p) + '\n';
    for (int w = 0; w < 4; ++w)
        winds << WindUnitName(w)->toUtf8();

    const QByteArray sql = QStringLiteral("INSERT INTO EventTable (%1) VALUES (%2)")
                               .arg(ColumnNames(CraneEventColumns()).join(QStringLiteral(", ")),
                                    QStringList(CraneEventColumns().size(), QStringLiteral("?")).join(QStringLiteral(", ")))
                               .toUtf8();
    const auto tenth = [](qint16 v) { return double(float(v) / 10.0f); };

    const Stopwatch t;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    char when[24] = "2016-01-01 00:00:00.000";
    for (qint64 i = 0; i < records; ++i) {
        const LogRecord r = benchRecord(i);
        const EventWord w = SplitEventWord(r.LogEvent);
        int k = 1;
        sqlite3_bind_int(s, k++, 1);
        sqlite3_bind_null(s, k++);
        const QByteArray &name = w.type == 2 ? actions[w.code] : alarms[w.code];
        sqlite3_bind_text(s, k++, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, k++, w.state);
        const int day = r.LogDate & 0x1F, month = (r.LogDate >> 5) & 0x0F, year = r.LogDate >> 9;
        put2(when + 2, year);
        put2(when + 5, month);
        put2(when + 8, day);
        put2(when + 11, int(r.LogTime >> 16) & 0xFF);
        put2(when + 14, int(r.LogTime >> 8) & 0xFF);
        put2(when + 17, int(r.LogTime) & 0xFF);
        sqlite3_bind_text(s, k++, when, 23, SQLITE_STATIC);
        sqlite3_bind_int(s, k++, r.ProgNumb);
        const QByteArray &prog = progs[r.ProgNumb];
        sqlite3_bind_text(s, k++, prog.constData(), int(prog.size()), SQLITE_STATIC);
        sqlite3_bind_null(s, k++);
        sqlite3_bind_int(s, k++, r.Reeving);
        sqlite3_bind_double(s, k++, tenth(r.LiftedLoad));
        sqlite3_bind_double(s, k++, tenth(r.RatedCap));
        sqlite3_bind_double(s, k++, double(float(r.Radius) / 100.0f));
        sqlite3_bind_double(s, k++, tenth(r.MainAng));
        sqlite3_bind_double(s, k++, tenth(r.AuxAng));
        sqlite3_bind_double(s, k++, tenth(r.TotLen));
        sqlite3_bind_double(s, k++, tenth(r.JibLen));
        sqlite3_bind_null(s, k++);
        sqlite3_bind_null(s, k++);
        sqlite3_bind_double(s, k++, tenth(r.TipHeight));
        sqlite3_bind_int(s, k++, r.RollerOpen != 0);
        sqlite3_bind_int(s, k++, r.KeySw != 0);
        for (qint16 v : r.TeleLen)
            sqlite3_bind_double(s, k++, tenth(v));
        for (qint16 v : r.TelePerc)
            sqlite3_bind_int(s, k++, v);
        sqlite3_bind_null(s, k++);
        if (r.WindUnit >= 0 && r.WindUnit < 4)
            sqlite3_bind_text(s, k++, winds[r.WindUnit].constData(), int(winds[r.WindUnit].size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, k++);
        sqlite3_bind_double(s, k++, tenth(r.WindLimit));
        sqlite3_bind_double(s, k++, tenth(r.WindSpeed));
        for (int o = 0; o < 4; ++o)
            sqlite3_bind_null(s, k++);
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const Rates rate = t.rates(records);
    sqlite3_close(db);
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    if (records <= 0) {
        std::fprintf(stderr, "usage: bench_import [RECORDS]\n");
        return 2;
    }
    QTemporaryDir tmp;
    // A home of its own: settings and folders of the run never reach the user's.
    UsePrivateHome(tmp.path());
    QCoreApplication app(argc, argv);
    QuietPrompter quiet;
    PrompterScope scope(&quiet);
    Info().RegPath = tInfo::kKeyPath;
    Info().SetVariable(ivBACKUPONREADLOGFILE, false);
    Info().SetVariable(ivDELETEONREADLOGFILE, false);
    Info().SetVariable(ivSUPPRESSWARNINGS, false);

    const QDir dir(tmp.path());
    struct Layout {
        const char *name;
        bool header;
    };
    double importSeconds = 0, rawSeconds = 0; // CPU time of both layouts' best runs
    qint64 largest = 0;
    std::printf("records per file: %lld\n", records);
    {
        // Warm-up, not measured: loading the SQL driver and first use of the engine would
        // otherwise count against whichever layout runs first.
        const QString file = dir.filePath(QStringLiteral("WARMS0000_160101.crs"));
        writeFile(file, true, 10000);
        rawLimit(dir.filePath(QStringLiteral("warm-raw.db")), true, 10000);
        fullImport(file, dir.filePath(QStringLiteral("warm-import.db")), 10000);
    }
    for (const Layout &l : {Layout{"header", true}, Layout{"plain", false}}) {
        const QString file = dir.filePath(QStringLiteral("BENCH1234_160101.crs"));
        const qint64 size = writeFile(file, l.header, records);
        largest = std::max(largest, size);
        const Rates parse = parseOnly(file, records);
        Rates raw, import;
        for (int run = 0; run < 3; ++run) {
            const QString rawDb = dir.filePath(QStringLiteral("raw-%1-%2.db").arg(l.name).arg(run));
            const QString importDb = dir.filePath(QStringLiteral("import-%1-%2.db").arg(l.name).arg(run));
            raw = best(raw, rawLimit(rawDb, l.header, records));
            import = best(import, fullImport(file, importDb, records));
            for (const QString &db : {rawDb, importDb})
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(db + QLatin1String(suffix));
        }
        QFile::remove(file);
        const double ratio = import.cpu / raw.cpu;
        importSeconds += double(records) / import.cpu;
        rawSeconds += double(records) / raw.cpu;
        std::printf("%s layout, %.1f MB (records/s, by CPU time | by wall clock):\n"
                    "  parse-only        %10.0f | %10.0f\n"
                    "  full import       %10.0f | %10.0f\n"
                    "  raw SQLite limit  %10.0f | %10.0f\n"
                    "  import/raw-limit  %10.2f | %10.2f\n",
                    l.name, double(size) / 1e6, parse.cpu, parse.wall, import.cpu, import.wall, raw.cpu, raw.wall,
                    ratio, import.wall / raw.wall);
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;
    const double limitMb = 2.0 * double(largest) / (1024.0 * 1024.0) + 60.0;
    std::printf("peak memory: %.1f MB (target below %.1f MB: twice the file size + 60 MB)\n", peakMb, limitMb);
    std::printf("import/raw-limit ratio: %.2f\n", rawSeconds / importSeconds);
    return 0;
}
