/*
 * Hashes and checks passwords with libsodium's text-form pwhash calls, starting the library once
 * before either. HashPassword uses the interactive cost limits; PasswordMatches verifies typed
 * text against a stored hash; IsPasswordHash only tests the prefix.
 */
#include "core/app/password.h"

#include "core/app/errors.h"

#include <sodium.h>

namespace {

void ensureSodium()
{
    // The static is set once per process, so sodium_init runs only on the first call; a failed
    // start is remembered and every later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EOSError(QStringLiteral("The password library could not be started."));
}

} // namespace

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw EOSError(QStringLiteral("Not enough memory to protect the password."));
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &text)
{
    return text.startsWith(QLatin1String("$argon2"));
}

bool PasswordMatches(const QString &hash, const QString &typed)
{
    ensureSodium();
    const QByteArray utf8 = typed.toUtf8();
    const QByteArray stored = hash.toLatin1();
    // The hash goes back as Latin-1 bytes, as HashPassword turned it into text; a wrong password
    // and a malformed hash both give false.
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}
