// jibtracer-cli evidence and verify: a download's events with their evidence sheet, and the
// check of the backed-up log files against what was read and of the rows against the journal.
#include "cli/dbcli.h"

#include "core/app/paths.h"
#include "core/db/journal.h"
#include "core/logfile/evidence.h"

namespace {

// toInt fails on an absent option just as on a bad one, so each caller checks has() first and
// calls this only when --download was given.
qint32 downloadNumber(const CliArgs &a)
{
    bool ok = false;
    const qint32 n = a.value(QStringLiteral("--download")).toInt(&ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("--download needs a download number.")};
    return n;
}

// Writes the events and the evidence sheet of one download. --download and --out are both required
// and are checked before the database is opened.
int evidence(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    if (!a.has(QStringLiteral("--download")) || !a.has(QStringLiteral("--out")))
        throw CliUsageError{QStringLiteral("Expected --download N and --out DIR.")};
    const qint32 n = downloadNumber(a);
    auto dm = openCliDatabase(a);
    const DownloadEvidence e = ExportDownloadEvidence(*dm, n, a.value(QStringLiteral("--out")));
    // Reports the two paths and the row count that ExportDownloadEvidence returns.
    cliOut(QStringLiteral("Wrote %1 (%2 event rows) and %3").arg(e.EventsPath).arg(e.Rows).arg(e.SheetPath));
    return kExitOk;
}

// Runs two checks in turn, the backed-up files and then the journal. It exits 1 if either finds a
// fault, but only after both have printed their results.
int verify(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    // Left empty, every download's file is checked.
    std::optional<qint32> only;
    if (a.has(QStringLiteral("--download")))
        only = downloadNumber(a);
    const QString folder = a.has(QStringLiteral("--folder")) ? a.value(QStringLiteral("--folder")) : BackupFolder();
    auto dm = openCliDatabase(a);
    const QList<BackupCheck> checks = VerifyBackups(*dm, folder, only);
    bool allIntact = true;
    // Faulty checks are always printed and intact ones only with --all. allIntact still covers
    // every check, and stays true when the list is empty.
    for (const BackupCheck &c : checks) {
        if (!c.ok() || a.has(QStringLiteral("--all")))
            cliOut(c.Text());
        allIntact = allIntact && c.ok();
    }
    cliOut(BackupChecksSummary(checks));
    // The rows themselves against the digests taken when they were written, and the journal
    // against itself (and against a head kept elsewhere, when given).
    const JournalCheck journal = VerifyJournal(dm->Engine(), a.value(QStringLiteral("--head")));
    for (const QString &p : journal.Problems)
        cliOut(p);
    // Prints the entry and download counts when the journal is sound, otherwise the number of
    // problems found.
    cliOut(journal.ok() ? QStringLiteral("Journal: %1 entries, %2 downloads unchanged.").arg(journal.Entries).arg(journal.Downloads)
                        : QStringLiteral("Journal: %1 problem(s) in %2 entries.").arg(journal.Problems.size()).arg(journal.Entries));
    // The head is printed only on request, to be handed back later through --head.
    if (a.has(QStringLiteral("--print-head")))
        cliOut(QStringLiteral("Head: %1").arg(journal.Head));
    return allIntact && journal.ok() ? kExitOk : kExitFailed;
}

} // namespace

// Registers evidence with its required options.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("evidence"),
    QStringLiteral("evidence --download N --out DIR [--db FILE]"),
    QStringLiteral("Exports a download's events with an evidence sheet (log file, size, SHA-256, rows)."),
    {kDbOption,
     {QStringLiteral("--download"), QStringLiteral("N"), QStringLiteral("the download to export")},
     {QStringLiteral("--out"), QStringLiteral("DIR"), QStringLiteral("folder for download-N-events.csv and download-N-evidence.txt")}},
    evidence,
});

// Registers verify; its flags --all and --print-head take no value.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("verify"),
    QStringLiteral("verify [--download N] [--folder DIR] [--all] [--print-head] [--head H] [--db FILE]"),
    QStringLiteral("Checks the backed-up log files against the fingerprints taken when they were read, the journal's "
                   "chain, and every download's rows against the digest the journal holds (exit 1 on any fault)."),
    {kDbOption,
     {QStringLiteral("--download"), QStringLiteral("N"), QStringLiteral("only the file of download N")},
     {QStringLiteral("--folder"), QStringLiteral("DIR"), QStringLiteral("backup folder to check (default: the program's)")},
     {QStringLiteral("--all"), {}, QStringLiteral("list intact files too")},
     {QStringLiteral("--print-head"), {}, QStringLiteral("print the journal's head, to be kept elsewhere")},
     {QStringLiteral("--head"), QStringLiteral("H"), QStringLiteral("a head printed earlier: the journal must still hold it")}},
    verify,
});
