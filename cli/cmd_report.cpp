// jibtracer-cli report: the report of one unit or of all registered units, as PDF or CSV.
#include "cli/dbcli.h"

#include "core/app/prompter.h"
#include "core/reports/reportjob.h"

#include <QDate>
#include <cstdio>

namespace {

// Every message of a report goes to standard error, one line each: standard output stays free.
class StderrPrompter : public Prompter {
public:
    // Flattens the prompt to one line, writes it to standard error and answers with the prompt's
    // default button, so a report never waits for input. The two-character breaks are replaced
    // before the single ones, so "a\r\nb" becomes "a b" and not "a  b".
    int show(const PromptRecord &prompt) override
    {
        QString line = prompt.text;
        for (const char *br : {"\r\n", "\n\r", "\n", "\r"})
            line.replace(QLatin1String(br), QLatin1String(" "));
        cliErr(line);
        return prompt.defaultButton;
    }
    using Prompter::show;
};

// Parses the value only in the exact yyyy-MM-dd form. A value such as "5-1-3" or day 30 of
// February gives an invalid QDate, which becomes a usage error naming both the option and the
// value.
QDate dateOption(const CliArgs &a, const QString &name)
{
    const QDate d = QDate::fromString(a.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'.").arg(name, a.value(name))};
    return d;
}

// Checks every option before the database is opened, so a usage error never opens or converts a
// database file. A null job or an empty report ends in kExitFailed.
int report(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    const bool unit = a.has(QStringLiteral("--unit"));
    // Comparing the two has() results rejects both cases at once: neither option given, or both
    // given.
    if (unit == a.has(QStringLiteral("--all")))
        throw CliUsageError{QStringLiteral("Give either --unit SERIAL or --all.")};
    if (a.has(QStringLiteral("--pdf")) == a.has(QStringLiteral("--csv")))
        throw CliUsageError{QStringLiteral("Give either --pdf OUT.pdf or --csv OUT.csv.")};
    if (a.has(QStringLiteral("--from")) != a.has(QStringLiteral("--to")))
        throw CliUsageError{QStringLiteral("--from and --to go together.")};

    ReportRequest request;
    request.allEquipment = !unit;
    request.plantId = a.value(QStringLiteral("--unit"));
    if (unit && request.plantId.isEmpty())
        throw CliUsageError{QStringLiteral("Please Enter a Plant ID")};
    // The check above ensures that --to is absent whenever --from is absent. In that case the
    // request spans all dates, and from and to are left unset.
    request.allDates = !a.has(QStringLiteral("--from"));
    if (!request.allDates) {
        request.from = dateOption(a, QStringLiteral("--from"));
        request.to = dateOption(a, QStringLiteral("--to"));
    }
    request.templatePath = a.value(QStringLiteral("--template"));
    // The comparison ignores case. "original" leaves request.layout as the request was built, and
    // "inspection" selects rlInspection. Any other word is a usage error quoting the value as
    // typed.
    if (a.has(QStringLiteral("--layout"))) {
        const QString layout = a.value(QStringLiteral("--layout")).toLower();
        if (layout == QLatin1String("inspection"))
            request.layout = rlInspection;
        else if (layout != QLatin1String("original"))
            throw CliUsageError{QStringLiteral("--layout is original or inspection, not '%1'.").arg(a.value(QStringLiteral("--layout")))};
    }

    auto dm = openCliDatabase(a);
    // The prompter and its scope are declared before the job, so both live through the whole of
    // preparing and writing the report.
    StderrPrompter messages;
    PrompterScope scope(&messages);
    auto job = unit ? PrepareUnitReport(*dm, request) : PrepareAllReport(*dm, request);
    // A null job means preparation gave up, so no output file is written.
    if (!job)
        return kExitFailed;
    TReport &r = job->Report();
    const bool pdf = a.has(QStringLiteral("--pdf"));
    const QString out = a.value(pdf ? QStringLiteral("--pdf") : QStringLiteral("--csv"));
    if (pdf)
        WriteReportPdf(r, out);
    else
        WriteReportCsv(r, out);
    // This line goes to standard error like every other message of the command, which keeps
    // standard output free.
    cliErr(QStringLiteral("%1 events, %2 pages written to %3").arg(r.RowCount()).arg(r.PageCount()).arg(out));
    // This applies to CSV output only, and only when the report says a CSV was printed and it has
    // list data sets. The cover's lists then go to a second file, whose path ReportCoverCsvPath
    // derives from the output path.
    if (!pdf && r.CsvPrinted() && !r.ListDataSets().isEmpty())
        cliErr(QStringLiteral("The cover's lists and counts written to %1").arg(ReportCoverCsvPath(out)));
    // The file is still written, but a report with no rows exits with kExitFailed so that a script
    // can tell it apart from a real report.
    if (r.RowCount() == 0) {
        cliErr(QStringLiteral("No events in the report: it is empty."));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// The trailing true marks a command that paints. main looks this up in argv before any application
// exists and starts a QGuiApplication on the offscreen platform for it.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("report"),
    QStringLiteral("report (--unit SERIAL | --all) [--from YYYY-MM-DD --to YYYY-MM-DD] (--pdf OUT.pdf | --csv OUT.csv) "
                   "[--layout original|inspection] [--template FILE] [--db FILE]"),
    QStringLiteral("Writes the crane event report of one unit or of all registered units as PDF or CSV."),
    {kDbOption,
     {QStringLiteral("--unit"), QStringLiteral("SERIAL"), QStringLiteral("the unit's serial number (plant ID)")},
     {QStringLiteral("--all"), {}, QStringLiteral("every registered unit")},
     {QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("first day (default: all dates)")},
     {QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("last day, inclusive")},
     {QStringLiteral("--pdf"), QStringLiteral("OUT.pdf"), QStringLiteral("write the report as PDF")},
     {QStringLiteral("--csv"), QStringLiteral("OUT.csv"), QStringLiteral("write the report's rows as CSV")},
     {QStringLiteral("--layout"), QStringLiteral("original|inspection"),
      QStringLiteral("inspection: a cover with the alarm counts, one line per event, a sign-off (default: original)")},
     {QStringLiteral("--template"), QStringLiteral("FILE"), QStringLiteral("template file instead of the program's")}},
    report,
    true,
});
