// jibtracer-cli drives: the removable drives the program would read sticks from.
#include "cli/cli.h"

#include "core/logfile/drives.h"

namespace {

int run(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    const QList<RemovableDrive> drives = RemovableDrives();
    if (drives.isEmpty()) {
        cliOut(QStringLiteral("none"));
        return kExitOk;
    }
    int width = 0;
    for (const RemovableDrive &d : drives)
        width = qMax(width, int(d.mountPoint.size()));
    // The first one is the drive the program picks; it is marked with "*".
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const RemovableDrive &d = drives[i];
        cliOut(QStringLiteral("%1 %2  %3  %4")
                   .arg(i == 0 ? QLatin1Char('*') : QLatin1Char(' '))
                   .arg(d.mountPoint, -width)
                   .arg(d.device, d.label));
    }
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("drives"),
    QStringLiteral("drives"),
    QStringLiteral("Lists the removable drives (mount point, device, label); \"*\" marks the one used."),
    {},
    run,
});
