// jibtracer-cli settings: the variables of the settings store.
#include "cli/cli.h"

#include "core/app/addresspassword.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/update/updatesettings.h"

namespace {

// The update server's settings, kept beside the eight variables.
const tInfoEntry *findUpdateSetting(const QString &name)
{
    for (int i = usHost; i <= usControlFile; ++i)
        if (UpdateSettingEntry(tUpdateSetting(i)).name.compare(name, Qt::CaseInsensitive) == 0)
            return &UpdateSettingEntry(tUpdateSetting(i));
    return nullptr;
}

QString shownUpdateSetting(const tInfoEntry &e)
{
    if (e.name == UpdateSettingEntry(usPassword).name)
        return QStringLiteral("******");
    return VarToStr(Info().ReturnEntry(e));
}

int findVariable(const QString &name)
{
    for (int i = 0; i < kInfoVariableCount; ++i)
        if (Info().ReturnVariableName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw CliUsageError{QStringLiteral("Unknown setting '%1'.").arg(name)};
}

QString shown(int i)
{
    // Passwords are never shown, not even their hashes.
    if (i == ivSUPERVISORPASSWORD)
        return QStringLiteral("******");
    // A database address edited into the file by hand with a password in it.
    return AddressWithoutPassword(Info().Text(tINFOVARIABLE(i)));
}

int run(const CliArgs &a)
{
    const QStringList &p = a.positional;
    if (p.isEmpty()) {
        for (int i = 0; i < kInfoVariableCount; ++i)
            cliOut(Info().ReturnVariableName(i) + QStringLiteral(": ") + shown(i));
        for (const tInfoEntry &e : UpdateSettingEntries())
            cliOut(e.name + QStringLiteral(": ") + shownUpdateSetting(e));
        return kExitOk;
    }
    if (p[0] == QLatin1String("get") && p.size() == 2) {
        if (const tInfoEntry *e = findUpdateSetting(p[1]))
            cliOut(shownUpdateSetting(*e));
        else
            cliOut(shown(findVariable(p[1])));
        return kExitOk;
    }
    if (p[0] == QLatin1String("set") && p.size() == 3) {
        try {
            if (const tInfoEntry *e = findUpdateSetting(p[1]))
                Info().SetEntry(*e, p[2]);
            else
                Info().SetVariable(tINFOVARIABLE(findVariable(p[1])), p[2]);
        } catch (const ERegistryException &) {
            return kExitFailed; // the store has said why
        }
        // A damaged file is only ever replaced from the program's Settings page, where the
        // user sees every value that the new file will hold.
        if (!Info().Damage().isEmpty())
            throw ERegistryException(QStringLiteral("Nothing was saved: correct or remove the damaged settings file first."));
        return kExitOk;
    }
    throw CliUsageError{QStringLiteral("Expected no argument, 'get NAME' or 'set NAME VALUE'.")};
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("settings"),
    QStringLiteral("settings [get NAME | set NAME VALUE]"),
    QStringLiteral("Lists, reads or changes the settings (NAME as \"DataBase Path\", \"Backup On Read\", ...)."),
    {},
    run,
});
