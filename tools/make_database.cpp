// Places an empty event database at the given path unless a file is already there, so a
// fresh build starts with a usable database beside the program. With --demo it makes a new
// file filled with demo downloads, units and events (screenshots, trying things out).
//   jt-make-database FILE
//   jt-make-database --demo DOWNLOADS EVENTS_PER_DOWNLOAD UNITS FILE
//   jt-make-database --fleet-year DOWNLOADS EVENTS_PER_DOWNLOAD UNITS FILE  (spread over a year,
//     each unit lifting at its own share of rated capacity)
#include "core/db/schema.h"
#include "core/db/demodatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool fleetYear = args.size() == 5 && args[0] == QLatin1String("--fleet-year");
    const bool demo = args.size() == 5 && (args[0] == QLatin1String("--demo") || fleetYear);
    if (args.size() != 1 && !demo) {
        std::fprintf(stderr, "usage: %s [--demo DOWNLOADS EVENTS_PER_DOWNLOAD UNITS] FILE\n", argv[0]);
        return 2;
    }
    const QString path = args.constLast();
    try {
        if (!demo) {
            if (!QFileInfo::exists(path))
                CreateEmptyDatabase(path);
            return 0;
        }
        DemoDatabaseSize size;
        size.downloads = args[1].toInt();
        size.eventsPerDownload = args[2].toLongLong();
        size.units = args[3].toInt();
        if (fleetYear) {
            size.daysBetweenDownloads = std::max(1, 365 / std::max(1, size.downloads));
            size.loadsByUnit = true;
            size.firstEvent = QDateTime(QDate(2025, 12, 1), QTime(7, 30));
        }
        CreateEmptyDatabase(path);
        FillDemoDatabase(path, size);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
