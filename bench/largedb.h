/*
 * Builds the large benchmark database on first use and reuses it on later runs. largeDatabase
 * compares the file's row count, read by countRows, with the total the constants give, and
 * rebuilds only when the file is missing or the count differs. A rebuild removes the old file,
 * creates an empty schema and fills it with demo data of 2,000 downloads over 40 units.
 */
#pragma once
// The 5,000,000-event benchmark database (2,000 downloads, the newest holding 1,000,000),
// built once into /tmp and reused by the benchmarks that need a large fleet.
#include "core/db/schema.h"
#include "core/db/demodatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <sqlite3.h>

namespace benchdb {

inline const char *const kLargeFile = "/tmp/jt-bench-startup-5M.mdb";
constexpr int kDownloads = 2000;
constexpr qint64 kBigDownload = 1000001;
constexpr qint64 kEventsPerDownload = 2001; // 1999 x 2001 + 1,000,001 = 5,000,000 events

// Runs sql on a read-only connection and returns the first column of its first row, or -1 when the
// file can't be opened, the statement fails or it yields no row.
inline qint64 countRows(const QString &file, const char *sql = "SELECT max(rowid) FROM EventTable")
{
    sqlite3 *db = nullptr;
    // The handle is closed on this path too, because sqlite3_open_v2 can hand back a handle even
    // when it fails.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *s = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

inline QString largeDatabase()
{
    const QString file = QString::fromLatin1(kLargeFile);
    // Any other count, such as that of a build which stopped partway, makes the file be removed
    // and built afresh.
    const qint64 expected = (kDownloads - 1) * kEventsPerDownload + kBigDownload;
    if (QFileInfo::exists(file) && countRows(file) == expected)
        return file;
    // The old file goes first so the build starts from nothing.
    QFile::remove(file);
    std::printf("building %s (%lld events)...\n", kLargeFile, static_cast<long long>(expected));
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    CreateEmptyDatabase(file);
    DemoDatabaseSize size;
    size.downloads = kDownloads;
    size.eventsPerDownload = kEventsPerDownload;
    size.lastDownloadEvents = kBigDownload;
    size.units = 40;
    FillDemoDatabase(file, size);
    std::printf("built in %.1f s\n", double(t.elapsed()) / 1000.0);
    return file;
}

} // namespace benchdb
