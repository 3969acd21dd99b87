// jibtracer-cli import: the log-file import of the desktop program, for files named on the
// command line, with the same settings (backup, delete, suppress warnings) and folders.
#include "cli/dbcli.h"

#include "core/logfile/importer.h"
#include "core/logfile/importsummary.h"

namespace {

int run(const CliArgs &a)
{
    if (a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Name at least one log file.")};
    const std::unique_ptr<TdmDataBase> module = openCliDatabase(a);
    struct Release {
        ~Release() { setDmDataBase(nullptr); }
    } release;

    TLogFileImporter importer(module.get());
    importer.Duplicates = a.has(QStringLiteral("--allow-duplicates")) ? drRead : drSkip;
    // One file says what it says as it goes; several end in one summary table.
    const QList<ImportFileResult> results = importer.ReadLogFilesNative(a.nativePositional);
    bool allOk = true;
    bool skipped = false;
    for (const ImportFileResult &r : results) {
        allOk = allOk && r.ok();
        skipped = skipped || r.duplicateOf != 0;
    }
    if (results.size() > 1)
        cliOut(ImportSummaryText(results).chopped(1));
    if (skipped)
        cliErr(QStringLiteral("--allow-duplicates reads such files again."));
    return allOk ? kExitOk : kExitFailed;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("import"),
    QStringLiteral("import [--db FILE] [--yes] [--allow-duplicates] FILE..."),
    QStringLiteral("Reads log files into the database in the given order, then backs up or deletes each one read to its end as the settings say (a damaged one is deleted only with --yes). Several files end in one summary table."),
    {kDbOption,
     {QStringLiteral("--yes"), {}, QStringLiteral("answer questions with OK or Yes")},
     {QStringLiteral("--allow-duplicates"), {}, QStringLiteral("read a file again although the same bytes were read before")}},
    run,
});
