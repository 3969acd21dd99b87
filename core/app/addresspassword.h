#pragma once
// A database address that carries a password (postgresql://user:PASSWORD@host/db, or a
// "password=" parameter) is refused wherever it could be set: the settings file would keep it
// in the clear and every listing of the settings would show it. The password belongs in
// ~/.pgpass, where libpq finds it.
#include <QString>

// True when text is an address (scheme://...) with a password in its user part or parameters.
bool AddressHasPassword(const QString &text);
// The one message every refusal gives.
QString AddressPasswordRefusal();
// The address with its password replaced by mask, to show a value that holds one (a settings
// file edited by hand); an empty mask removes the password (empty text when that cannot be done).
QString AddressWithoutPassword(const QString &text, const QString &mask = QStringLiteral("******"));
