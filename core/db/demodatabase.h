#pragma once
// Fills an empty event database with plausible downloads, units and events: for the
// screenshots, the start-up benchmark and tests that need a populated file. Written through
// the SQLite C API in one transaction, so millions of events take seconds.
#include "core/db/storedtime.h"

#include <QString>

struct DemoDatabaseSize {
    int downloads = 6;
    qint64 eventsPerDownload = 40;
    int units = 4;            // registered units; downloads cycle over units + 1 serial numbers
    qint64 lastDownloadEvents = -1; // the newest download's events; -1: eventsPerDownload
    QDateTime firstEvent = WallClock(QDate(2026, 11, 2), QTime(7, 30));
    // A fleet's year: downloads this many days apart (0: two hours apart), and each serial
    // number lifting at its own share of rated capacity, its overloads where its load is over.
    int daysBetweenDownloads = 0;
    bool loadsByUnit = false;
};

// path must name an existing database with the three tables (CreateEmptyDatabase).
// Raises EDatabaseError on failure.
void FillDemoDatabase(const QString &path, const DemoDatabaseSize &size);

// The serial number of demo unit i (0-based), as downloads carry it.
QString DemoSerialNumber(int i);
