// Conversion speed of an Access database of the earlier Windows program: this program's
// converter against the same conversion scripted with the mdbtools programs, as a technician
// would do it (mdb-schema ... sqlite | sqlite3, then mdb-export -I sqlite per table inside
// one transaction), on the same file, in one run, as a ratio of rows per second.
//
// No Debian package writes Access files, so a large one cannot be generated here: the file
// (the test fixture unless one is given) is converted REPEAT times by each way, the two ways
// alternating, and each keeps its best of three rounds. Rates are taken over wall-clock time
// (the pipeline runs as several processes at once) and, for reference, over CPU time (the
// pipeline's children included).
//
//   bench_migrate [FILE.mdb] [REPEAT]
#include "core/migrate/jetreader.h"
#include "core/migrate/migration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Round {
    double wall = 1e300;
    double cpu = 1e300;
};

// The pipeline for one conversion: its schema, then all rows in one transaction.
void pipeline(const QString &source, const QString &target, const QStringList &tables)
{
    QString script = QStringLiteral("set -e -o pipefail; mdb-schema \"$1\" sqlite | sqlite3 \"$2\"; { echo 'BEGIN;'; ");
    for (const QString &t : tables)
        script += QStringLiteral("mdb-export -I sqlite \"$1\" '%1'; ").arg(t);
    script += QStringLiteral("echo 'COMMIT;'; } | sqlite3 \"$2\"");
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bench"), source, target});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "pipeline failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = args.size() > 1 ? args[1] : QStringLiteral(JT_SOURCE_DIR "/tests/migrate/legacy-jet4.mdb");
    const int repeat = args.size() > 2 ? std::max(1, args[2].toInt()) : 20;
    if (!IsJetFile(source)) {
        std::fprintf(stderr, "%s is not an Access database file\n", qPrintable(source));
        return 2;
    }
    QStringList tables;
    qint64 rows = 0;
    {
        JetDatabase jet(source);
        tables = jet.userTables();
        for (const QString &t : tables)
            rows += jet.table(t)->statedRows();
    }
    QTemporaryDir dir;
    std::printf("File: %s, %lld rows in %lld tables, converted %d times per round\n", qPrintable(source),
                static_cast<long long>(rows), static_cast<long long>(tables.size()), repeat);

    int serial = 0;
    auto target = [&] {
        const QString t = dir.filePath(QStringLiteral("out%1.mdb").arg(++serial));
        return t;
    };
    auto ours = [&] {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        for (int i = 0; i < repeat; ++i) {
            const QString t = target();
            MigrateJetDatabase(source, t, nullptr);
            QFile::remove(t);
        }
        return Round{double(wall.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpu0};
    };
    auto theirs = [&] {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        for (int i = 0; i < repeat; ++i) {
            const QString t = target();
            pipeline(source, t, tables);
            QFile::remove(t);
        }
        return Round{double(wall.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
    };

    ours(); // warm-up: libraries and the file in the page cache
    Round best[2];
    for (int r = 0; r < 3; ++r) {
        const Round a = ours();
        const Round b = theirs();
        best[0] = Round{std::min(best[0].wall, a.wall), std::min(best[0].cpu, a.cpu)};
        best[1] = Round{std::min(best[1].wall, b.wall), std::min(best[1].cpu, b.cpu)};
    }
    const double n = double(rows) * repeat;
    std::printf("%-34s %14s %14s\n", "", "rows/s (wall)", "rows/s (CPU)");
    std::printf("%-34s %14.0f %14.0f\n", "converter (libmdb, typed)", n / best[0].wall, n / best[0].cpu);
    std::printf("%-34s %14.0f %14.0f\n", "mdb-schema/mdb-export | sqlite3", n / best[1].wall, n / best[1].cpu);
    std::printf("converter/pipeline ratio (wall): %.2f (target at least 2)\n", best[1].wall / best[0].wall);
    std::printf("converter/pipeline ratio (CPU):  %.2f\n", best[1].cpu / best[0].cpu);
    return 0;
}
