#pragma once
// Serial numbers that downloads name but the unit register lacks: the all-equipment report
// leaves their events out, so the register page lists them to be added.
#include <QList>
#include <QString>

class DbEngine;

struct UnregisteredUnit {
    QString SerialNumber; // the downloads' CraneID, exactly as stored
    qint64 Downloads = 0; // download records naming it
};

// Every such serial number once, in code-point order (the same on both kinds of database);
// downloads without a serial number are not listed (no unit can be registered under none).
// Raises EDatabaseError when the database cannot be read.
QList<UnregisteredUnit> UnregisteredUnits(DbEngine &engine);
