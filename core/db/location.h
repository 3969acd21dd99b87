#pragma once
// Where the program's data lives: an SQLite file named by a path (the default), or a
// PostgreSQL database named by a connection URI ("postgresql://user@host:port/dbname", also
// "postgres://"). This is the one place that tells the two apart.
#include <QString>
#include <functional>

enum class DbBackend { Sqlite, Postgres };

// True when text is a PostgreSQL connection URI; anything else is a file path.
bool IsServerUri(const QString &text);
DbBackend BackendOf(const QString &location);

// The parts of a server URI the connection needs. The password is never among them: libpq
// finds it in ~/.pgpass (or the file PGPASSFILE names).
struct ServerAddress {
    QString host;    // empty: libpq's default (the local socket)
    int port = -1;   // -1: libpq's default
    QString user;    // empty: libpq's default (the login name)
    QString dbname;  // empty: libpq's default (the user name)
    QString options; // further URI parameters as QPSQL connect options ("k=v;k=v")
};
// Raises EDatabaseError for a URI that is not usable, and for one that carries a password
// (it would be kept in the settings file in the clear).
ServerAddress ParseServerUri(const QString &uri);

// What the Settings page shows: "SQLite file <path>" or "PostgreSQL server host:port/db".
QString DescribeDbLocation(const QString &location);

// The question for a server's password when libpq finds none in ~/.pgpass: the desktop program
// installs one (a password box), the command-line tool none. It gets the server's description
// and the user name and returns the password, or an empty text when the user gives none. Asked
// only on the program's main thread.
using ServerPasswordQuestion = std::function<QString(const QString &where, const QString &user)>;
void SetServerPasswordQuestion(ServerPasswordQuestion question);
QString AskServerPassword(const QString &uri, const QString &user);
// A password that opened uri in this run, kept in memory only (the process's other
// connections to the same server use it); empty when none.
QString RememberedServerPassword(const QString &uri);
void RememberServerPassword(const QString &uri, const QString &password);
