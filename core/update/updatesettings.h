#pragma once
// Where the update server is and how to log in: four settings under the program's key,
// beside the eight variables of the settings store.
#include "core/app/info.h"

#include <QList>
#include <QString>

struct UpdateServer {
    QString host;          // empty: no server known, every check ends offline
    int port = 21;
    QString user;
    QString password;      // never logged, never shown
    QString controlName;   // control file's name without folder and extension
    // Plain FTP is refused (TLS is always used when offered): for a password the user set and
    // for an ftps:// address. Only the built-in account, whose password ships inside the
    // program anyway, may log in over plain FTP.
    bool requireTls = false;
    QString caFile;        // extra certificate authorities for TLS (tests); empty: the system's

    // "/systemfw/" + name + ".INF"
    QString controlPath() const { return QStringLiteral("/systemfw/") + controlName + QStringLiteral(".INF"); }
    // The log file name while "Debug Update" is on: the control file's base name + ".Log".
    QString debugLogName() const { return controlName + QStringLiteral(".Log"); }
};

enum tUpdateSetting { usHost, usUser, usPassword, usControlFile };
const tInfoEntry &UpdateSettingEntry(tUpdateSetting s);
QList<tInfoEntry> UpdateSettingEntries();

// The server as the settings give it. "Update Host" may carry a port ("host:2121").
UpdateServer UpdateServerFromSettings();
// Applies an "ftp://[user@]host[:port]" or "ftps://..." address over the settings' server;
// false when the address is not of that form (a password in it is refused: it would show in
// the process list).
bool ApplyServerAddress(UpdateServer &server, const QString &address, QString *why = nullptr);
