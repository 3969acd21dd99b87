#pragma once
// The user manual: which page a help context opens, and where the manual lies.
#include <QString>
#include <QUrl>

// Help contexts of the program's controls. The first four are the program's long-standing
// numbers; the others give the remaining pages and dialogs a page of their own.
enum HelpContext : int {
    hcNone = 0,
    hcSettingsPage = 100,
    hcSettingsGrid = 330,
    hcPasswordBox = 340,
    hcLogFileList = 400,
    hcEventGrid = 500,
    hcDatabaseViewer = 510,
    hcUnitRegister = 600,
    hcClearRecords = 700,
    hcDebugSheet = 800,
    hcReports = 900,
    hcFleetSummary = 1000,
};

// The manual page of a context, relative to the manual's folder, with the anchor of the
// section when the context has one ("settings.html#grid"). An unknown context or none gives
// the contents page.
QString HelpTopicPage(int context);

// The contents page.
inline constexpr const char *kHelpContentsPage = "index.html";

// The folder of the user manual: "help" in the program's folder (beside the program in the
// build and in the installed program's folder alike).
QString HelpFolder();

// The address of a context's page in a manual folder.
QUrl HelpTopicUrl(const QString &folder, int context);
