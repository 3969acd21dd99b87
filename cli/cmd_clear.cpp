// jibtracer-cli clear: deletes the events of a range of days and the downloads left empty.
#include "cli/dbcli.h"

namespace {

// Both dates are required: a missing option or a value that doesn't parse as yyyy-MM-dd throws
// CliUsageError, which main prints with the usage before exiting 2.
QDate dateOption(const CliArgs &a, const QString &name)
{
    if (!a.has(name))
        throw CliUsageError{QStringLiteral("%1 is required.").arg(name)};
    const QDate d = QDate::fromString(a.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'.").arg(name, a.value(name))};
    return d;
}

int clear(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    // The options are checked before the database is opened, so bad usage never touches it.
    const QDate from = dateOption(a, QStringLiteral("--from"));
    const QDate to = dateOption(a, QStringLiteral("--to"));
    auto dm = openCliDatabase(a);
    // The exit status is 1 whenever DeleteRecordsRange reports false.
    return dm->DeleteRecordsRange(from, to) ? kExitOk : kExitFailed;
}

} // namespace

// The static registration runs before main, so the command is in the list by the time main
// dispatches.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("clear"),
    QStringLiteral("clear --from YYYY-MM-DD --to YYYY-MM-DD [--db FILE]"),
    QStringLiteral("Deletes the events of the days from..to and every download left without events."),
    {kDbOption,
     {QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("first day to clear")},
     {QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("last day to clear (inclusive)")}},
    clear,
});
