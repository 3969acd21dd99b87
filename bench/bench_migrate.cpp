// Conversion speed of an Access database of the earlier Windows program: this program's
// converter against the same conversion scripted with the mdbtools programs, as a technician
// would do it (mdb-schema ... sqlite | sqlite3, then mdb-export -I sqlite per table inside
// one transaction), on the same file, in one run, as a ratio of rows per second.
//
// No Debian package writes Access files. Unless a file is given, the test fixture is grown to
// EVENTS event rows by appending copies of its EventTable data pages and pointing the table's
// page map and row count at them: a file libmdb (and so mdb-export) reads in full, made only for
// this measurement. Each way converts the file once per round, alternating, and keeps its best
// of three rounds. Rates are taken over wall-clock time (the pipeline runs as several
// processes at once) and, for reference, over CPU time (the pipeline's children included).
//
//   bench_migrate [EVENTS | FILE.mdb]      (default: 200000 events)
#include "core/migrate/jetreader.h"
#include "core/migrate/migration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/resource.h>

#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The fixture with its events copied until EventTable holds at least events rows (Jet 4 only).
qint64 growJetFile(const QString &from, const QString &to, qint64 events)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(from));
    QByteArray file = in.readAll();
    MdbHandle *mdb = mdb_open(QFile::encodeName(from).constData(), MDB_NOFLAGS);
    if (!mdb || !IS_JET4(mdb) || !mdb_read_catalog(mdb, MDB_TABLE))
        qFatal("%s is no Jet 4 file", qPrintable(from));
    MdbCatalogEntry *entry = mdb_get_catalogentry_by_name(mdb, "EventTable");
    MdbTableDef *table = entry ? mdb_read_table(entry) : nullptr;
    if (!table || table->num_rows == 0)
        qFatal("%s has no events to copy", qPrintable(from));
    const qint64 pageSize = mdb->fmt->pg_size;
    const quint32 tdefPage = quint32(entry->table_pg);
    const qint64 rows = table->num_rows;
    auto page = [&](qint64 n) { return reinterpret_cast<uchar *>(file.data()) + n * pageSize; };

    QList<qint64> dataPages;
    for (qint64 n = 1; n < file.size() / pageSize; ++n)
        if (page(n)[0] == MDB_PAGE_DATA && qFromLittleEndian<quint32>(page(n) + 4) == tdefPage)
            dataPages << n;
    const qint64 copies = std::max<qint64>(1, (events + rows - 1) / rows);
    const QByteArray originals = [&] {
        QByteArray b;
        for (qint64 n : dataPages)
            b.append(reinterpret_cast<const char *>(page(n)), pageSize);
        return b;
    }();
    const qint64 originalPages = dataPages.size();
    for (qint64 c = 1; c < copies; ++c) {
        for (qint64 i = 0; i < originalPages; ++i)
            dataPages << file.size() / pageSize + i;
        file.append(originals);
    }

    // A fresh page map: bitmap pages (type 1 map), one bit per page of the file.
    const qint64 bitsPerPage = (pageSize - 4) * 8;
    const qint64 lastPage = file.size() / pageSize + 64;
    const qint64 bitmaps = lastPage / bitsPerPage + 1;
    const quint32 mapPgRow = qFromLittleEndian<quint32>(page(tdefPage) + mdb->fmt->tab_usage_map_offset);
    const qint64 mapPage = mapPgRow >> 8;
    const int mapRow = int(mapPgRow & 0xff);
    const int rowsAt = mdb->fmt->row_count_offset;
    const int start = qFromLittleEndian<quint16>(page(mapPage) + rowsAt + 2 + mapRow * 2) & 0x1fff;
    const int end = mapRow == 0 ? int(pageSize) : qFromLittleEndian<quint16>(page(mapPage) + rowsAt + mapRow * 2) & 0x1fff;
    if ((end - start - 1) / 4 < bitmaps)
        qFatal("the page map of EventTable has no room for %lld bitmap pages", static_cast<long long>(bitmaps));
    const qint64 firstBitmap = file.size() / pageSize;
    file.append(QByteArray(bitmaps * pageSize, '\0'));
    for (qint64 b = 0; b < bitmaps; ++b) {
        page(firstBitmap + b)[0] = MDB_PAGE_MAP;
        page(firstBitmap + b)[1] = 0x01;
    }
    for (qint64 n : dataPages)
        page(firstBitmap + n / bitsPerPage)[4 + (n % bitsPerPage) / 8] |= uchar(1 << (n % 8));
    uchar *map = page(mapPage) + start;
    std::memset(map, 0, size_t(end - start));
    map[0] = 1;
    for (qint64 b = 0; b < bitmaps; ++b)
        qToLittleEndian<quint32>(quint32(firstBitmap + b), map + 1 + b * 4);
    qToLittleEndian<quint32>(quint32(rows * copies), page(tdefPage) + mdb->fmt->tab_num_rows_offset);

    mdb_free_tabledef(table);
    mdb_close(mdb);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(to));
    return rows * copies;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    const QString fixture = QStringLiteral(JT_SOURCE_DIR "/tests/migrate/legacy-jet4.mdb");
    QString source = args.size() > 1 ? args[1] : QString();
    bool numeric = false;
    const qint64 events = source.isEmpty() ? 200000 : source.toLongLong(&numeric);
    if (source.isEmpty() || numeric) {
        source = dir.filePath(QStringLiteral("grown.mdb"));
        growJetFile(fixture, source, events);
    }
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
    std::printf("File: %s, %lld rows in %lld tables, %.1f MB\n", qPrintable(source), static_cast<long long>(rows),
                static_cast<long long>(tables.size()), double(QFileInfo(source).size()) / 1e6);

    int serial = 0;
    auto target = [&] {
        const QString t = dir.filePath(QStringLiteral("out%1.mdb").arg(++serial));
        return t;
    };
    auto ours = [&] {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        const QString t = target();
        MigrateJetDatabase(source, t, nullptr);
        QFile::remove(t);
        return Round{double(wall.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpu0};
    };
    auto theirs = [&] {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        const QString t = target();
        pipeline(source, t, tables);
        QFile::remove(t);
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
    const double n = double(rows);
    std::printf("%-34s %14s %14s\n", "", "rows/s (wall)", "rows/s (CPU)");
    std::printf("%-34s %14.0f %14.0f\n", "converter (libmdb, typed)", n / best[0].wall, n / best[0].cpu);
    std::printf("%-34s %14.0f %14.0f\n", "mdb-schema/mdb-export | sqlite3", n / best[1].wall, n / best[1].cpu);
    std::printf("converter/pipeline ratio (wall): %.2f (target at least 2)\n", best[1].wall / best[0].wall);
    std::printf("converter/pipeline ratio (CPU):  %.2f\n", best[1].cpu / best[0].cpu);
    return 0;
}
