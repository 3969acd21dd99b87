#pragma once
// What "About" tells: the program's version and build, and the libraries it runs on with
// their versions and licences.
#include <QList>
#include <QString>

struct LibraryInfo {
    QString name;
    QString version; // as the library reports it at run time; empty when it cannot tell
    QString licence;
};

// The libraries the programs link, in the order About lists them.
QList<LibraryInfo> LinkedLibraries();

// "1.0.0.0"
QString ProgramVersion();
// The build: source revision, date and compiler ("3f2a9c1, built 13 Dec 2026, g++ 12.2.0").
QString BuildText();
