#pragma once
// Passwords are kept only as salted, slow hashes (argon2id through libsodium), never as the
// text typed. Raises EOSError when the library cannot start or runs out of memory.
#include <QString>

// A fresh salted hash of password, in the library's text form ("$argon2id$...").
QString HashPassword(const QString &password);
// Whether a stored text is such a hash (anything else was typed into the file by hand).
bool IsPasswordHash(const QString &text);
// Whether typed is the password behind hash: exact and case-sensitive.
bool PasswordMatches(const QString &hash, const QString &typed);
