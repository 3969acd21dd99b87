#pragma once
// The password of a shared database on a server when libpq finds none (~/.pgpass, PGPASSFILE).
// The shell that can ask the user installs a source; the engine asks it when the server
// refuses for want of a password. A typed password is kept in this process's memory only,
// so that other connections and a reconnect reach the server without asking again; it is
// never written anywhere.
#include <QString>
#include <functional>

// Asks for the password of `account` (user@host:port/db); `retry` is set when the one typed
// before was refused. Returns false when the user cancelled.
using ServerPasswordSource = std::function<bool(const QString &account, bool retry, QString *password)>;

// Installs the source (an empty one: nobody is asked, as in the command-line tool).
void SetServerPasswordSource(ServerPasswordSource source);
// A source asking through the installed prompter (a password field, echo off).
ServerPasswordSource PrompterPasswordSource();

// The account text of a server URI as the question names it: user@host:port/db.
QString ServerAccountText(const QString &uri);

// What the engine uses. Typed passwords are remembered per account for the running process.
QString RememberedServerPassword(const QString &account);
void RememberServerPassword(const QString &account, const QString &password);
void ForgetServerPassword(const QString &account);
void ForgetServerPasswords();
// Asks the installed source; false when there is none, the caller is not the application's
// main thread (a worker never opens a window), or the user cancelled.
bool AskServerPassword(const QString &account, bool retry, QString *password);
