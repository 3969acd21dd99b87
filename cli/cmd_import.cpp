// jibtracer-cli import: the log-file import of the desktop program, for files named on the
// command line, with the same settings (backup, delete, suppress warnings) and folders.
#include "cli/dbcli.h"

#include "core/logfile/importer.h"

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
    bool allOk = true;
    for (const ImportFileResult &r : importer.ReadLogFiles(a.positional))
        allOk = allOk && r.ok();
    return allOk ? kExitOk : kExitFailed;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("import"),
    QStringLiteral("import [--db FILE] [--yes] FILE..."),
    QStringLiteral("Reads log files into the database in the given order, then backs up or deletes each clean one as the settings say."),
    {kDbOption, {QStringLiteral("--yes"), {}, QStringLiteral("answer questions with OK or Yes")}},
    run,
});
