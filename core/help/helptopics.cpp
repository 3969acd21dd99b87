/*
 * Maps help contexts to pages of the user manual and turns a context into a file address inside
 * the manual's folder.
 */
#include "core/help/helptopics.h"

#include "core/app/paths.h"

#include <QDir>

QString HelpTopicPage(int context)
{
    // Any context without a case, hcNone included, opens the contents page.
    switch (context) {
    case hcSettingsPage: return QStringLiteral("settings.html");
    case hcSettingsGrid: return QStringLiteral("settings.html#grid");
    case hcPasswordBox: return QStringLiteral("settings.html#password");
    case hcLogFileList: return QStringLiteral("importing.html");
    case hcEventGrid: return QStringLiteral("viewer.html#event-data");
    case hcDatabaseViewer: return QStringLiteral("viewer.html");
    case hcUnitRegister: return QStringLiteral("units.html");
    case hcClearRecords: return QStringLiteral("clearing.html");
    case hcDebugSheet: return QStringLiteral("display-unit.html#debug-sheet");
    case hcReports: return QStringLiteral("reports.html");
    case hcFleetSummary: return QStringLiteral("fleet.html");
    default: return QString::fromLatin1(kHelpContentsPage);
    }
}

QString HelpFolder()
{
    return QDir(AppPath()).filePath(QStringLiteral("help"));
}

QUrl HelpTopicUrl(const QString &folder, int context)
{
    const QString page = HelpTopicPage(context);
    // The anchor is split off and set as the fragment, because a local file path would keep the
    // '#' as part of the file name: "settings.html#grid" gives the file settings.html and the
    // fragment "grid".
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(QDir(folder).filePath(hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}
