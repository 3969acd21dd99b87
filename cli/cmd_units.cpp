// jibtracer-cli units: the unit register.
#include "cli/dbcli.h"

namespace {

// Three forms are accepted: no argument lists the register, add takes a serial and an optional
// description, and remove takes just a serial.
int units(const CliArgs &a)
{
    const QStringList &p = a.positional;
    const QString verb = p.value(0);
    const bool list = p.isEmpty();
    const bool add = verb == QLatin1String("add") && (p.size() == 2 || p.size() == 3);
    const bool remove = verb == QLatin1String("remove") && p.size() == 2;
    if (!list && !add && !remove)
        throw CliUsageError{QStringLiteral("Expected no argument, 'add SERIAL [DESCRIPTION]' or 'remove SERIAL'.")};

    auto dm = openCliDatabase(a);
    if (add)
        return dm->AddUnit(p[1], p.value(2)) ? kExitOk : kExitFailed;
    if (remove) {
        // RemoveUnit returns how many rows went. Zero means the serial is not registered.
        if (dm->RemoveUnit(p[1]) > 0)
            return kExitOk;
        cliErr(QStringLiteral("No unit with the serial number '%1'.").arg(p[1]));
        return kExitFailed;
    }
    dm->AddAllFields(dsEquipment); // columns a register file carries beyond the two
    const QStringList fields = dm->Fields(dsEquipment);
    // The header comes from Fields. Each row then gives its serial number, its description, and
    // its Extra values in their stored order.
    csvLine(fields);
    for (const TdmDataBase::EquipmentRow &r : dm->EquipmentRows()) {
        QStringList line{r.SerialNumber, r.Description};
        for (const QVariant &v : r.Extra)
            line << v.toString();
        csvLine(line);
    }
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("units"),
    QStringLiteral("units [add SERIAL [DESCRIPTION] | remove SERIAL] [--db FILE]"),
    QStringLiteral("Lists the unit register as CSV, adds a unit or removes one."),
    {kDbOption},
    units,
});
