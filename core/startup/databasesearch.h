#pragma once
// The start-up search for the event database: the stored location, then the program data
// folder, then the program's own folder, with the questions and messages that go with it.
#include <QString>

// True when a database file was found (whether or not its folder was stored). appPath: the
// program's folder, ending in a separator. reportMissing: a search that finds nothing says
// "Database Filename doesn't exist :- " with the last file tried.
bool DatabaseSearch(const QString &appPath, bool reportMissing = true);

// After a search that found nothing: offers a new empty database in the program data
// folder; on yes makes it and stores its folder. True when the database now exists. No is
// the default answer: a share that is only unplugged, and Enter pressed out of habit, must
// not move the program to an empty database for good.
bool OfferNewDatabase();

// The whole start-up search: DatabaseSearch, then, when nothing was found, the offer of a new
// database. The folder of an installed program is no place for a database, so there the
// offer comes first and the missing file is named only when the offer is declined.
bool FindOrOfferDatabase(const QString &appPath);
