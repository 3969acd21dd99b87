// Database figures on a large file: event rows stored through the data module's writer
// against the same rows through bare SQLite, then the event count, the events of one
// download and the clearing of one day on the result.
//   bench_db [ROWS]   (default 1,000,000; the file lives in a temporary folder)
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Builds row i from i alone, so both writers store the same rows. For example, i = 7 gives
// names[2], state 1, 49 s after start, program 7, ProgName names[2], load 0.7 and wind speed 7.
CraneEventRow rowNumber(qint64 i, const QDateTime &start, const QStringList &names)
{
    CraneEventRow r;
    r.EventString = names[int(i % names.size())];
    r.EventState = i % 2;
    // Rows are 7 s apart, so each day holds about 12,343 rows and 1,000,000 rows span about 81
    // days.
    r.DateTime = start.addMSecs(i * 7000);
    r.Program = qint16(i % 40);
    r.ProgName = names[int((i / 3) % names.size())];
    r.Reeving = 4;
    // The load goes through float before it is widened, so i = 7 stores the double nearest 0.7f.
    r.LiftedLoad = double(float(i % 500) / 10.0f);
    r.RatedCap = 50;
    r.Radius = 12.5;
    r.MainAngle = 45;
    r.TotalLength = 30;
    r.TipHeight = 25;
    for (int t = 0; t < 6; ++t) {
        // The first four telescope sections get length 10 and 50 percent, and the last two get -1.
        r.TeleLength[t] = t < 4 ? 10 : -1;
        r.TelePerc[t] = qint16(t < 4 ? 50 : -1);
    }
    r.WindUnits = QStringLiteral("Km/h");
    r.WindLimit = 50;
    r.WindSpeed = double(i % 60);
    return r;
}

// The floor: the same rows, in the same transactions of one download each, bound straight
// through one prepared statement.
double rawRate(const QString &file, qint64 rows, const QDateTime &start, const QStringList &names)
{
    // Creates the schema, then adds a download record for the DownLoad value 1 that every row
    // binds. WAL with synchronous NORMAL sets how much each COMMIT costs on disk.
    CreateEmptyDatabase(file);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "INSERT INTO DownloadReqTable (CraneID, DateTime) VALUES ('1', '2026-01-01 00:00:00.000')",
                 nullptr, nullptr, nullptr);
    // The 40 placeholders must match the column count. The binds below fill exactly 40: nine
    // leading values, seven doubles, two nulls, tip height, two switches, six lengths, six
    // percents, three wind values and four nulls.
    const QString sql = QStringLiteral("INSERT INTO EventTable (%1) VALUES (%2)")
                            .arg(ColumnNames(CraneEventColumns()).join(QLatin1Char(',')), QStringList(40, QStringLiteral("?")).join(QLatin1Char(',')));
    double secs = 0;
    // The 100 chunks match the writer's 100 downloads. Integer division spreads any remainder, so
    // ROWS = 150 gives chunks [0,1), [1,3) and so on.
    const int chunks = 100;
    for (int chunk = 0; chunk < chunks; ++chunk) {
    // The rows are built before the timer starts, so only SQLite and the conversions it needs are
    // timed.
    QList<CraneEventRow> batch;
    for (qint64 i = rows * chunk / chunks; i < rows * (chunk + 1) / chunks; ++i)
        batch.append(rowNumber(i, start, names));
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The statement is prepared inside the timed part once per chunk, as the writer starts one
    // batch per download.
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    for (const CraneEventRow &r : batch) {
        const QByteArray ev = r.EventString.toUtf8(), pn = r.ProgName.toUtf8(), wu = r.WindUnits.toUtf8();
        char when[23];
        // WriteStoredTime fills the 23 bytes that are bound below.
        WriteStoredTime(r.DateTime, when);
        int c = 1;
        sqlite3_bind_int(s, c++, 1);
        sqlite3_bind_null(s, c++);
        // SQLITE_STATIC needs ev, pn, wu and when to stay alive until sqlite3_step. They do,
        // because the step runs in the same iteration.
        sqlite3_bind_text(s, c++, ev.constData(), int(ev.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, c++, r.EventState);
        sqlite3_bind_text(s, c++, when, 23, SQLITE_STATIC);
        sqlite3_bind_int(s, c++, r.Program);
        sqlite3_bind_text(s, c++, pn.constData(), int(pn.size()), SQLITE_STATIC);
        sqlite3_bind_null(s, c++);
        sqlite3_bind_int(s, c++, r.Reeving);
        for (double v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAngle, r.AuxAngle, r.TotalLength, r.JibLength})
            sqlite3_bind_double(s, c++, v);
        sqlite3_bind_null(s, c++);
        sqlite3_bind_null(s, c++);
        sqlite3_bind_double(s, c++, r.TipHeight);
        sqlite3_bind_int(s, c++, r.RollerSw);
        sqlite3_bind_int(s, c++, r.KeySw);
        for (double v : r.TeleLength)
            sqlite3_bind_double(s, c++, v);
        for (const auto &v : r.TelePerc)
            sqlite3_bind_int(s, c++, *v);
        sqlite3_bind_text(s, c++, wu.constData(), int(wu.size()), SQLITE_STATIC);
        sqlite3_bind_double(s, c++, r.WindLimit);
        sqlite3_bind_double(s, c++, r.WindSpeed);
        for (int k = 0; k < 4; ++k)
            sqlite3_bind_null(s, c++);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Only the time from BEGIN through COMMIT of each chunk is added up.
    secs += t.nsecsElapsed() / 1e9;
    }
    sqlite3_close(db);
    return rows / secs;
}

// Returns the wall-clock seconds that f takes.
template <typename F>
double seconds(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // ROWS comes from the first argument, and the default is 1,000,000.
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    const QStringList names{QStringLiteral("Overload"), QStringLiteral("Anti Two Block"), QStringLiteral("Main Hoist"),
                            QStringLiteral("Transducer Fault"), QStringLiteral("Operator Log On")};


    ScriptedPrompter quiet;
    PrompterScope scope(&quiet);
    const int downloads = 100;
    auto writerRate = [&](const QString &file) {
        CreateEmptyDatabase(file);
        TdmDataBase dm;
        dm.OpenDBConnection(file);
        // Pre-built rows, so that only the writer is timed, as the raw loop times only
        // SQLite plus the conversions it needs.
        double writing = 0;
        for (int d = 0; d < downloads; ++d) {
            // Each download gets a file serial cycling through 1000 to 1009, and its returned id
            // tags that download's rows.
            const qint32 downLoad = dm.DownloadTableUpdateFileSerialNum(QString::number(1000 + d % 10));
            const qint64 from = rows * d / downloads, to = rows * (d + 1) / downloads;
            QList<CraneEventRow> batch;
            batch.reserve(to - from);
            for (qint64 i = from; i < to; ++i)
                batch.append(rowNumber(i, start, names));
            // Only appending and committing are timed. Each download opens its own writer and
            // commits once.
            writing += seconds([&] {
                auto w = dm.BeginEventRows(downLoad);
                for (const CraneEventRow &r : batch)
                    w->append(r);
                w->commit();
            });
        }
        return rows / writing;
    };
    // Disk write-back makes whichever runs second slower: alternate and keep the best.
    double raw = 0, module = 0;
    const QString file = dir.filePath(QStringLiteral("module.mdb"));
    // The module file is removed before each round so the writer starts fresh. The file of the
    // last round stays for the queries below.
    for (int round = 0; round < 2; ++round) {
        QFile::remove(file);
        raw = std::max(raw, rawRate(dir.filePath(QStringLiteral("raw%1.mdb").arg(round)), rows, start, names));
        module = std::max(module, writerRate(file));
        QFile::remove(dir.filePath(QStringLiteral("raw%1.mdb").arg(round)));
    }
    std::printf("rows: %lld\n", static_cast<long long>(rows));
    std::printf("raw SQLite insert: %.0f rows/s\n", raw);
    std::printf("event row writer: %.0f rows/s\n", module);

    // Opens a new handle, so the first count below is computed rather than carried over from the
    // writer.
    TdmDataBase fresh;
    fresh.OpenDBConnection(file);
    qint64 count = 0;
    // The first call counts. The second call times the cached answer, and its value is compared
    // with the count after the delete.
    std::printf("event count (first, counted): %.1f ms\n", 1000 * seconds([&] { count = fresh.EventCount(); }));
    std::printf("event count (cached): %.3f ms\n", 1000 * seconds([&] { count = fresh.EventCount(); }));
    std::printf("download list (%d rows): %.1f ms\n", downloads, 1000 * seconds([&] { fresh.ActivateDataSourceDownLoadTable(); }));
    int n = 0;
    std::printf("events of one download in time order: %.1f ms\n",
                1000 * seconds([&] {
                    // Binds downloads / 2 = 50 as DownLoad, and n counts the rows returned in time
                    // order.
                    QSqlQuery q = fresh.Engine().Query(QStringLiteral("select * from EventTable where  DownLoad =  ? ORDER BY EventTable.DateTime"),
                                                       {downloads / 2});
                    while (q.next())
                        ++n;
                }));
    std::printf("  (%d rows read)\n", n);
    // January 5 begins at row 49,372 (four days of 7 s steps), so a smaller ROWS leaves nothing to
    // delete.
    std::printf("clearing one day: %.1f ms\n", 1000 * seconds([&] { fresh.DeleteRecordsRange(QDate(2026, 1, 5), QDate(2026, 1, 5)); }));
    std::printf("events left: %lld of %lld\n", static_cast<long long>(fresh.EventCount()), static_cast<long long>(count));
    // A ratio above 1 means the writer stored more rows per second than bare SQLite.
    std::printf("writer/raw ratio: %.2f\n", module / raw);
    return 0;
}
