// jibtracer-cli update: the desktop program's update check and update, from a shell.
#include "cli/cli.h"

#include "core/update/splashcheck.h"
#include "core/update/updatesettings.h"
#include "core/update/webupdate.h"

namespace {

// Exactly one of --check and --install is required, and nothing is contacted before the options
// are checked.
int run(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("'update' takes no arguments.")};
    const bool check = a.has(QStringLiteral("--check"));
    const bool install = a.has(QStringLiteral("--install"));
    if (check == install)
        throw CliUsageError{QStringLiteral("Give either --check or --install.")};

    UpdateServer server = UpdateServerFromSettings();
    // --server replaces the settings' server for this run only. ApplyServerAddress puts the reason
    // for a refusal in why, which becomes the usage error.
    if (a.has(QStringLiteral("--server"))) {
        QString why;
        if (!ApplyServerAddress(server, a.value(QStringLiteral("--server")), &why))
            throw CliUsageError{why};
    }
    TWebUpdate update;
    update.SetServer(server);
    // ShowOutcome is set to false so that the outcome reaches the shell only through the lines and
    // exit codes below.
    update.ShowOutcome = false;
    if (a.has(QStringLiteral("--debug-log"))) {
        update.LogFileName = server.debugLogName();
        update.Logging = true;
    }

    if (check) {
        const VersionCheckOutcome outcome = RunVersionCheck(update);
        cliOut(VersionCheckOutcomeText(outcome));
        // Only the two outcomes that got an answer from the server, a new version or none, count
        // as success. Every other outcome exits with kExitFailed.
        return outcome == VersionCheckOutcome::NewVersion || outcome == VersionCheckOutcome::NoNewVersion ? kExitOk
                                                                                                          : kExitFailed;
    }

    int lastPercent = -1;
    const UpdateResult r = update.RunUpdate([&lastPercent](qint64 done, qint64 total) {
        // A line is printed when the percentage crosses into a new tenth. Because -1 / 10
        // truncates to 0, 0 to 9% print nothing. For example, 25 of 200 bytes gives 12%, and 12 /
        // 10 = 1 differs from 0, so "12%" is printed. A total of 0 counts as 0%.
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        if (percent / 10 != lastPercent / 10)
            cliErr(QStringLiteral("Downloading: %1%").arg(percent));
        lastPercent = percent;
    });
    switch (r.kind) {
    case UpdateResult::urNoUpdate:
    case UpdateResult::urInstalled:
        cliOut(r.message);
        return kExitOk;
    // A download that was not installed prints its message on standard output but still exits with
    // kExitFailed.
    case UpdateResult::urDownloaded:
        cliOut(r.message);
        return kExitFailed;
    case UpdateResult::urFailed: break;
    }
    cliErr(r.message);
    return kExitFailed;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("update"),
    QStringLiteral("update --check | --install [--server ftp://HOST[:PORT]]"),
    QStringLiteral("Asks the update server for a newer version, or downloads, checks and installs it."),
    {
        {QStringLiteral("--check"), {}, QStringLiteral("only ask whether a newer version exists")},
        {QStringLiteral("--install"), {}, QStringLiteral("download, check and install a newer version")},
        {QStringLiteral("--server"), QStringLiteral("URL"), QStringLiteral("this server instead of \"Update Host\" (ftp:// or ftps://)")},
        {QStringLiteral("--debug-log"), {}, QStringLiteral("write the update log (control file name + \".Log\")")},
    },
    run,
});
