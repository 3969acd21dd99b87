#pragma once
// The start-up search for the event database: the stored location, then the program data
// folder, then the program's own folder, with the questions and messages that go with it.
#include <QString>

// True when a database file was found (whether or not its folder was stored). appPath: the
// program's folder, ending in a separator.
bool DatabaseSearch(const QString &appPath);

// After a search that found nothing: offers a new empty database in the program data
// folder; on yes makes it and stores its folder. True when the database now exists. No is
// the default answer: a share that is only unplugged, and Enter pressed out of habit, must
// not move the program to an empty database for good.
bool OfferNewDatabase();

// "Version Check" text for a moment: the user's short date and long time.
QString VersionCheckText(const class QDateTime &when);
