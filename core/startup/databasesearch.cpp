/*
 * Finds the event database at start-up and leaves the settings pointing at it. DatabaseSearch
 * tries the stored folder, then the program data folder, then appPath, and offers conversion of an
 * older Access file; FindOrOfferDatabase runs it and, when nothing is found, OfferNewDatabase. All
 * three read and write ivDATABASEPATH and ivDATABASENAME through Info(), which later code uses to
 * connect.
 */
#include "core/startup/databasesearch.h"

#include "core/app/addresspassword.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/location.h"
#include "core/db/schema.h"
#include "core/migrate/conversionoffer.h"
#include "core/migrate/jetreader.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

void reportMissingDatabase(const QString &file)
{
    prompter().error(QStringLiteral("Database Filename doesn't exist :- ") + file);
}

// An Access database of the earlier Windows program is offered for conversion; once
// converted, the new file is the one the settings name.
bool convertedJet(const QString &found)
{
    if (!IsJetFile(found))
        return false;
    const QString converted = OfferJetConversion(found);
    if (converted.isEmpty())
        return false;
    const QFileInfo info(converted);
    // The folder gets native separators and a trailing separator; e.g. /data/events.db stores
    // "/data/" and "events.db".
    Info().SetVariable(ivDATABASEPATH, QDir::toNativeSeparators(info.absolutePath()) + QDir::separator());
    Info().SetVariable(ivDATABASENAME, info.fileName());
    return true;
}
}

bool DatabaseSearch(const QString &appPath, bool reportMissing)
{
    QString name = Info().Text(ivDATABASENAME);
    // A password written into the settings file by hand is refused like any other way of
    // setting one, and taken out of the file; libpq looks in ~/.pgpass instead.
    if (AddressHasPassword(name)) {
        prompter().error(AddressPasswordRefusal());
        name = AddressWithoutPassword(name, {});
        Info().SetVariable(ivDATABASENAME, name);
        // The name is read back so the search goes on with the value as stored.
        name = Info().Text(ivDATABASENAME);
    }
    // A database server is no file to look for: connecting tells whether it is there.
    if (IsServerUri(name))
        return true;
    QString candidate = JoinPath(Info().Text(ivDATABASEPATH), name);
    // Try 1 looks in the program data folder and try 2 in appPath. On try 3 the folder stays
    // empty, so candidate keeps the last file tried and the search gives up. The folder is
    // prepended with no separator of its own.
    int tries = 0;
    while (!isFile(candidate) && tries < 3) {
        ++tries;
        QString folder;
        if (tries == 1)
            folder = ProgramDataFolder();
        else if (tries == 2)
            folder = appPath;
        if (!folder.isEmpty())
            candidate = folder + name;
        if (!folder.isEmpty() && isFile(candidate)) {
            // A converted file skips the question: convertedJet has already stored its folder and
            // name.
            if (convertedJet(candidate))
                return true;
            const int answer = prompter().show(MsgKind::Confirmation,
                                               QStringLiteral("Database Found in :- ") + candidate
                                                   + QStringLiteral(" Update Registry?"),
                                               mbOK | mbCancel, mbCancel);
            if (answer == mbOK)
                Info().SetVariable(ivDATABASEPATH, folder);
            // Cancel only keeps the old stored folder; the file was still found.
            return true;
        }
        if (tries == 3) {
            if (reportMissing)
                reportMissingDatabase(candidate);
            return false;
        }
    }
    // The stored file exists; the conversion offer does not change the answer.
    convertedJet(candidate);
    return true;
}

bool FindOrOfferDatabase(const QString &appPath)
{
    const bool installed = AppPathIsInstalled();
    if (DatabaseSearch(appPath, !installed))
        return true;
    if (OfferNewDatabase())
        return true;
    // This names appPath plus the stored name, not the last file tried.
    if (installed)
        reportMissingDatabase(appPath + Info().Text(ivDATABASENAME));
    return false;
}

bool OfferNewDatabase()
{
    const QString folder = ProgramDataFolder();
    const QString file = folder + Info().Text(ivDATABASENAME);
    if (prompter().show(MsgKind::Confirmation,
                        QStringLiteral("No event database was found. Create a new empty database as ") + file
                            + QStringLiteral(" and use it?"),
                        mbYes | mbNo, mbNo)
        != mbYes)
        return false;
    try {
        QDir().mkpath(folder);
        // An existing file is kept, and only the folder is stored; the name stays as it was.
        if (!QFileInfo(file).isFile())
            CreateEmptyDatabase(file);
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("The new database could not be created: ") + QString::fromUtf8(e.what()));
        return false;
    }
    Info().SetVariable(ivDATABASEPATH, folder);
    return true;
}
