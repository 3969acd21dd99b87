#pragma once
// The two reports the "Select Report" dialog (and `jibtracer-cli report`) make: the checks and
// messages before a report, its rows, its template, its variables. What is then done with the
// report (preview, print, PDF, CSV) is the caller's.
#include "core/db/datamodule.h"
#include "core/db/engine.h"
#include "core/db/transaction.h"
#include "core/app/companyblock.h"
#include "core/reports/report.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

inline const QString kUnitReportTemplate = QStringLiteral("DozorUVA Event Dwnl_Report.fr3");
inline const QString kAllReportTemplate = QStringLiteral("DozorUVA Event All_Report.fr3");
// The inspection layout: a cover, one line per event, a sign-off.
inline const QString kUnitInspectionTemplate = QStringLiteral("Review Unit_Report.fr3");
inline const QString kAllInspectionTemplate = QStringLiteral("Review All_Report.fr3");

enum tReportLayout { rlOriginal, rlInspection };

struct ReportRequest {
    bool allEquipment = false; // "..all Equipment"; otherwise one unit, plantId
    QString plantId;
    bool allDates = false;     // "No Date (All)"
    QDate from, to;
    QString templatePath;      // empty: the report's file in the program's folder
    tReportLayout layout = rlOriginal;
    // Inspection layout: the company at its head; unset: read from the settings.
    std::optional<TCompanyBlock> company;
    // The download the user is on (the templates' DownLoadDataSet); none from the command line.
    std::optional<TdmDataBase::DownloadRow> download;
};

// A report ready to be shown. It reads through a connection of its own inside one read
// transaction, so the page count, the pages, a print and an export all see the same rows
// even while an import adds events.
class ReportJob {
public:
    explicit ReportJob(const QString &databaseFile);
    ~ReportJob();
    ReportJob(const ReportJob &) = delete;
    ReportJob &operator=(const ReportJob &) = delete;
    DbEngine &Engine() { return m_engine; }
    TReport &Report() { return *m_report; }
    QString TemplateFile;
    // A file name for the report without folder or extension, from its layout, unit and days.
    QString SuggestedName = QStringLiteral("Crane Event Report");

private:
    DbEngine m_engine;
    // Never committed: nothing is written. Ends after the report's queries, before m_engine.
    std::optional<DbTransaction> m_snapshot;
    std::unique_ptr<TReport> m_report; // before m_engine goes: its queries use the connection
};

// "Crane Event Report 1041 2016-03-01 to 2016-03-31", "Crane Inspection Report all equipment
// all dates": characters a file name cannot hold become "_".
QString ReportFileName(const ReportRequest &request);

// The template-missing message: "Report Framework", CR, the name in quotes, CR, "file Not found!".
QString TemplateMissingText(const QString &fileName);

// The one-unit report (ReportByDownload): unit lookup, event rows, template. Null when no
// report is to be shown; the prompter said why (missing or unusable template). A unit
// without events still gives a report (empty).
std::unique_ptr<ReportJob> PrepareUnitReport(TdmDataBase &dm, const ReportRequest &request);
// The all-equipment report (ReportAllData): one "not Setup" box per download of an
// unregistered unit, then the rows; null with a message when there are none or the template
// is missing or unusable. The inspection layout lists those units on its cover instead of
// the boxes.
//
// The inspection layout's cover reads, besides the variables CompanyName, CompanyAddress,
// CompanyLogo, Period and ReportUnit, the lists CoverUnitDataSet (per unit: SerialNumber,
// Description, Events and the fleet summary's counts Overloads, Loading90, AntiTwoBlock,
// KeySwitch, WindOverLimit, MaxUtilisation), CoverDownloadDataSet (DownLoad, CraneID,
// DownloadTime, FileName, Sha256, ReadTime) and, for all equipment, CoverUnregisteredDataSet
// (SerialNumber, Downloads, Events, Overloads); its event rows carry AlarmClass (as the fleet
// summary classes them) and Utilisation (percent of rated capacity).
std::unique_ptr<ReportJob> PrepareAllReport(TdmDataBase &dm, const ReportRequest &request);
