// jibtracer-cli import: the log-file import of the desktop program, for files named on the
// command line, with the same settings (backup, delete, suppress warnings) and folders.
#include "cli/cli.h"

#include "app/errors.h"
#include "db/datamodule.h"
#include "logfile/importer.h"

#include <QFileInfo>

namespace {

int run(const CliArgs &a)
{
    if (a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Name at least one log file.")};

    const QString dbPath = a.has(QStringLiteral("--db")) ? a.value(QStringLiteral("--db")) : TdmDataBase::DatabaseFilePath();
    if (!QFileInfo(dbPath).isFile()) {
        cliErr(QStringLiteral("Database file \"%1\" does not exist.").arg(dbPath));
        return kExitFailed;
    }
    TdmDataBase module;
    module.OpenDBConnection(dbPath);
    setDmDataBase(&module);
    struct Reset {
        ~Reset() { setDmDataBase(nullptr); }
    } reset;

    TLogFileImporter importer(&module);
    bool allOk = true;
    for (const ImportFileResult &r : importer.ReadLogFiles(a.positional))
        allOk = allOk && r.ok();
    return allOk ? kExitOk : kExitFailed;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("import"),
    QStringLiteral("import [--db FILE] [--yes] FILE..."),
    QStringLiteral("Reads log files into the database in the given order, then backs them up or deletes them as the settings say."),
    {
        {QStringLiteral("--db"), QStringLiteral("FILE"), QStringLiteral("database file (default: the settings' database)")},
        {QStringLiteral("--yes"), {}, QStringLiteral("answer questions with OK or Yes")},
    },
    run,
});
