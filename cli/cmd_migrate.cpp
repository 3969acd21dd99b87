// jibtracer-cli migrate: converts an event database of the earlier Windows program (a
// Microsoft Access .mdb file) into a new database of this program.
#include "cli/cli.h"

#include "cli/migrateprogress.h"

namespace {

int migrate(const CliArgs &a)
{
    if (a.positional.isEmpty() || a.positional.size() > 2)
        throw CliUsageError{QStringLiteral("Expected the old database file and, optionally, the name of the new one.")};
    const QString source = a.positional.first();
    const QString target = a.positional.size() == 2 ? a.positional[1] : SuggestedMigrationTarget(source);
    MigrationReport report;
    {
        StderrProgress progress;
        report = MigrateJetDatabase(source, target, &progress);
    }
    cliOut(QStringLiteral("Converted %1 into %2").arg(source, target));
    for (const QString &line : report.summaryLines())
        cliOut(line);
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("migrate"),
    QStringLiteral("migrate OLD.mdb [NEW.mdb]"),
    QStringLiteral("Converts a database of the earlier Windows program (Access) into a new database of this program."),
    {},
    migrate,
});
