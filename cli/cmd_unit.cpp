// jibtracer-cli unit: a display unit on the USB cable, or the simulated one.
#include "cli/dbcli.h"

#include "core/usblink/hidapitransport.h"
#include "core/usblink/simulatedunit.h"
#include "core/usblink/usblink.h"

#include <QEventLoop>

namespace {

// This option takes no value. Its presence alone swaps the hidapi transport for the simulated
// unit.
const CliOption kSimulateOption{QStringLiteral("--simulate"), {},
                                QStringLiteral("talk to the simulated display unit (crane SIM-0001, 1,000 records)")};

// This option is only accepted together with --simulate; unit() rejects it otherwise.
const CliOption kBoardTypeOption{QStringLiteral("--board-type"), QStringLiteral("BYTE"),
                                  QStringLiteral("with --simulate: the board type the simulated unit reports, 0..255 "
                                                 "(0x82 in hexadecimal; bit 7 may be set as units send it)")};

// The simulated unit of the command line: today's unit unless a board type is given.
std::unique_ptr<THidTransport> simulatedUnit(const CliArgs &a)
{
    // Without --board-type, the default-constructed simulated unit is used.
    if (!a.has(kBoardTypeOption.name))
        return std::make_unique<TSimulatedUnit>();
    // Decimal or 0x-hexadecimal; a leading zero is not octal here.
    const QString text = a.value(kBoardTypeOption.name).trimmed();
    // The "0x" prefix is matched in either case. For example, "0x82" becomes "82" in base 16,
    // which is 130. "082" is read in base 10 as 82, and "256" or "0x100" fails the range check.
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    const uint type = (hex ? text.mid(2) : text).toUInt(&ok, hex ? 16 : 10);
    if (!ok || type > 0xFF)
        throw CliUsageError{QStringLiteral("--board-type takes a byte, 0 to 255 or 0x00 to 0xFF.")};
    return std::make_unique<TSimulatedUnit>(quint8(type), TSimulatedUnit::DemoLog());
}

// Runs the event loop until signal fires; the link's own time-outs make sure it does.
template <typename Signal>
void waitFor(TUsbLink &link, Signal signal)
{
    // The quit connection is made before exec, so the loop runs until the link emits the signal.
    // The loop object only lives for this call.
    QEventLoop loop;
    QObject::connect(&link, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// When Connect fails, false is returned with no message of its own. When DeviceOpen fails, the
// missing unit is reported.
bool openUnit(TUsbLink &link)
{
    if (!link.Connect())
        return false;
    if (!link.DeviceOpen()) {
        cliErr(QStringLiteral("No display unit found."));
        return false;
    }
    return true;
}

// GetCraneID only starts the read. If ReadingCraneId is false afterwards, the read never began and
// there is nothing to wait for. The result is DownloadEnabled once the read has ended.
bool readCraneId(TUsbLink &link)
{
    link.GetCraneID();
    if (!link.ReadingCraneId())
        return false;
    waitFor(link, &TUsbLink::craneIdReadEnded);
    return link.DownloadEnabled();
}

int unit(const CliArgs &a)
{
    const QStringList &p = a.positional;
    const QString verb = p.value(0);
    static const QStringList verbs = {QStringLiteral("list"), QStringLiteral("id"), QStringLiteral("download"),
                                      QStringLiteral("clear")};
    // Exactly one positional argument is accepted, and it must be one of the four verbs.
    if (p.size() != 1 || !verbs.contains(verb))
        throw CliUsageError{QStringLiteral("Expected one of list, id, download, clear.")};

    std::unique_ptr<THidTransport> hid;
    // This is rejected before any transport is built, so no device is opened for a usage error.
    if (a.has(kBoardTypeOption.name) && !a.has(kSimulateOption.name))
        throw CliUsageError{QStringLiteral("--board-type is for the simulated unit: give --simulate too.")};
    if (a.has(kSimulateOption.name))
        hid = simulatedUnit(a);
    else
        hid = std::make_unique<THidapiTransport>();
    // hid is declared before link, so it is destroyed after it. The raw pointer passed to
    // SetTransport stays valid for the link's whole life.
    TUsbLink link;
    link.SetTransport(hid.get());
    link.SetEnabled(true);
    link.SetAskToClearAfterDownload(false); // clearing is its own command here

    // list only enumerates devices and never opens one. Devices that are not display units are
    // skipped. Finding none is still kExitOk, with the message on standard error.
    if (verb == QLatin1String("list")) {
        int found = 0;
        for (int i = 0; i < hid->DeviceCount(); ++i) {
            const HidDeviceEntry d = hid->Device(i);
            if (!TLinkSession::IsDisplayUnit(d))
                continue;
            ++found;
            cliOut(d.Path + QLatin1Char('\t') + d.NameFriendly + QLatin1Char('\t') + d.InstanceId);
        }
        if (found == 0)
            cliErr(QStringLiteral("No display unit found."));
        return kExitOk;
    }

    // The download's record needs the database before the unit is asked anything.
    std::unique_ptr<TdmDataBase> dm;
    // Only download needs the database. It is opened before openUnit, so a missing or Access
    // database fails before the unit is touched.
    if (verb == QLatin1String("download")) {
        dm = openCliDatabase(a);
        link.SetDataModule(dm.get());
    }
    if (!openUnit(link))
        return kExitFailed;

    if (verb == QLatin1String("clear")) {
        bool cleared = false;
        // This lambda is connected before waitFor makes its own connection, so it runs first and
        // records the outcome that decides the exit code.
        QObject::connect(&link, &TUsbLink::clearEnded, [&cleared](bool ok) { cleared = ok; });
        link.ClearLoggedData();
        waitFor(link, &TUsbLink::clearEnded);
        return cleared ? kExitOk : kExitFailed;
    }

    // Both id and download need the crane identifier read first. clear has already returned above.
    if (!readCraneId(link))
        return kExitFailed;
    if (verb == QLatin1String("id")) {
        cliOut(link.CraneInfo());
        return kExitOk;
    }

    link.Download();
    // If Downloading is false straight after Download, the download never started, and waiting
    // would never end.
    if (!link.Downloading())
        return kExitFailed;
    waitFor(link, &TUsbLink::downloadEnded);
    // The counts are printed even for an incomplete download. Only the exit code tells the two
    // cases apart.
    cliOut(QStringLiteral("%1 records downloaded as download %2").arg(link.RowsStored()).arg(link.LastDownload()));
    return link.DownloadComplete() ? kExitOk : kExitFailed;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("unit"),
    QStringLiteral("unit list | id | download | clear [--simulate [--board-type BYTE]] [--db FILE]"),
    QStringLiteral("Lists display units on USB, reads the crane identifier, downloads the log or clears it."),
    {kDbOption, kSimulateOption, kBoardTypeOption},
    unit,
});
