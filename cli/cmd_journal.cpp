// jibtracer-cli journal: the entries of the journal of changes, oldest first.
#include "cli/dbcli.h"

#include "core/db/journal.h"

namespace {

// An absent option gives a null QDate, which is passed on to ReadJournal as an open end. A value
// that is present but not an ISO date throws CliUsageError.
QDate optionalDate(const CliArgs &a, const QString &name)
{
    if (!a.has(name))
        return {};
    const QDate d = QDate::fromString(a.value(name), Qt::ISODate);
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'.").arg(name, a.value(name))};
    return d;
}

int journalList(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    // Both dates are checked before the database is opened.
    const QDate from = optionalDate(a, QStringLiteral("--from"));
    const QDate to = optionalDate(a, QStringLiteral("--to"));
    auto dm = openCliDatabase(a);
    // A database without a journal is not an error: the command says so and exits 0.
    if (!HasJournal(dm->Engine())) {
        cliOut(QStringLiteral("The database has no journal yet."));
        return kExitOk;
    }
    for (const JournalEntry &e : ReadJournal(dm->Engine(), from, to))
        cliOut(e.Text());
    return kExitOk;
}

} // namespace

// Registers journal; --from and --to are each optional, unlike those of clear.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("journal"),
    QStringLiteral("journal [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--db FILE]"),
    QStringLiteral("Lists the journal of changes: when, who, what, which download and how many rows."),
    {kDbOption,
     {QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("first day to list")},
     {QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("last day to list (inclusive)")}},
    journalList,
});
