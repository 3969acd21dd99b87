// jibtracer-cli copy-db: copies a whole database into a new one, between an SQLite file and a
// PostgreSQL server database in either direction (or file to file).
#include "cli/cli.h"

#include "cli/migrateprogress.h"
#include "core/migrate/copydb.h"

namespace {

int copyDb(const CliArgs &a)
{
    if (a.positional.size() != 2)
        throw CliUsageError{QStringLiteral("Expected the database to copy and the new one to copy it into.")};
    CopyDbReport report;
    {
        StderrProgress progress("Copying");
        report = CopyDatabase(a.positional[0], a.positional[1], &progress);
    }
    cliOut(QStringLiteral("Copied %1 into %2 (checked: rows, values and download numbers agree)").arg(a.positional[0], a.positional[1]));
    for (const QString &line : report.summaryLines())
        cliOut(line);
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("copy-db"),
    QStringLiteral("copy-db FROM TO"),
    QStringLiteral("Copies a whole database into a new, empty one: an SQLite file or a postgresql:// server database, either way."),
    {},
    copyDb,
});
