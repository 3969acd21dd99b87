/*
 * Checks and makes the signed update control file with libsodium's Ed25519 detached signatures,
 * and hashes downloaded packages. ParseControlFile verifies the signature over every byte before
 * the last "Signature: " line, then reads the fields from fixed lines. SignControlFile writes the
 * same layout, so its output parses. Each function that uses libsodium calls ensureSodium first.
 */
#include "core/update/controlfile.h"

#include "core/update/updateerror.h"
#include "core/update/versioncompare.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <sodium.h>

namespace {

// The public half of the release key, read at build time from the file the build names
// (JT_RELEASE_PUBLIC_KEY_FILE; scripts/sign-release makes a pair). Its secret half never
// leaves the release machine.
#ifndef JT_RELEASE_PUBLIC_KEY_HEX
#error "the build names no release key (JT_RELEASE_PUBLIC_KEY_FILE)"
#endif
// ReleasePublicKey decodes this. ParseControlFile refuses the result unless it is
// crypto_sign_PUBLICKEYBYTES long.
constexpr const char *kReleasePublicKeyHex = JT_RELEASE_PUBLIC_KEY_HEX;

QString notSigned(const QString &why)
{
    return QStringLiteral("Update refused: the update is not signed by this program's release key (%1).").arg(why);
}

void ensureSodium()
{
    // sodium_init runs once, on the first call. It returns 1 when already started, so only a
    // negative result fails; that failure is kept, and every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EUpdateError(QStringLiteral("The signature library could not be started."));
}

QByteArray fromHex(const QByteArray &hex, int bytes)
{
    // QByteArray::fromHex skips non-hex characters, so length and digits are checked first. Bad
    // input gives an empty array, which callers treat as failure; e.g. bytes 32 needs exactly 64
    // digits.
    if (hex.size() != bytes * 2)
        return {};
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    return QByteArray::fromHex(hex);
}

bool validPackageName(const QString &name)
{
    // At most 128 characters, with no slash, starting with a letter or digit, so the name cannot
    // start with a dot or reach another folder. The extension is matched in any case.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    if (!plain.match(name).hasMatch() || name.contains(QLatin1String("..")))
        return false;
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".tar.gz")) || lower.endsWith(QLatin1String(".tgz"))
        || lower.endsWith(QLatin1String(".cab"));
}

QByteArray field(const QList<QByteArray> &lines, int index, const char *name)
{
    const QByteArray prefix = QByteArray(name) + ": ";
    // Fields are taken by position. A line out of order, or with other spacing after the colon, is
    // an error.
    if (index >= lines.size() || !lines[index].startsWith(prefix))
        throw EUpdateError(QStringLiteral("The update control file has no \"%1\" line where expected.").arg(QLatin1String(name)));
    return lines[index].mid(prefix.size()).trimmed();
}

} // namespace

UpdateControl ParseControlFile(const QByteArray &text, const QByteArray &publicKey)
{
    ensureSodium();
    if (text.size() > kMaxControlFileBytes)
        throw EUpdateError(QStringLiteral("The update control file is too large."));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        throw EUpdateError(QStringLiteral("The program's update key is damaged."));

    // The signature line is the last line; everything before it is what was signed.
    const qsizetype sigAt = text.lastIndexOf("\nSignature: ");
    if (sigAt < 0)
        throw EUpdateNotSigned(notSigned(QStringLiteral("the control file has no signature")));
    // The body keeps its final LF, the bytes SignControlFile signed. 12 is the length of
    // "\nSignature: ".
    const QByteArray body = text.left(sigAt + 1);
    const QByteArray signature = fromHex(text.mid(sigAt + 12).trimmed(), crypto_sign_BYTES);
    if (signature.isEmpty())
        throw EUpdateNotSigned(notSigned(QStringLiteral("the control file's signature is unreadable")));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(body.constData()), quint64(body.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()))
        != 0)
        throw EUpdateNotSigned(notSigned(QStringLiteral("the control file's signature does not match the program's key")));

    QList<QByteArray> lines = body.split('\n');
    // Splitting "A\nB\n" gives A, B and an empty entry, which is dropped. The CR chop lets CR LF
    // files parse while the signature still covers the CRs.
    lines.removeLast(); // after the final line break
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (lines.value(0) != kControlFileMagic)
        throw EUpdateError(QStringLiteral("The update control file is of an unknown kind."));

    UpdateControl c;
    c.version = QString::fromLatin1(field(lines, 1, "Version"));
    c.package = QString::fromLatin1(field(lines, 2, "Package"));
    const QByteArray size = field(lines, 3, "Size");
    c.sha256 = fromHex(field(lines, 4, "SHA256"), 32);
    if (!IsVersionText(c.version))
        throw EUpdateError(QStringLiteral("The update control file names no valid version."));
    if (!validPackageName(c.package))
        throw EUpdateError(QStringLiteral("The update control file names no valid package file."));
    bool ok = false;
    // Text such as "12MB" leaves ok false.
    c.size = size.toLongLong(&ok);
    if (!ok || c.size <= 0 || c.size > kMaxPackageBytes)
        throw EUpdateError(QStringLiteral("The update control file gives no valid package size."));
    if (c.sha256.isEmpty())
        throw EUpdateError(QStringLiteral("The update control file gives no valid package hash."));
    return c;
}

QByteArray SignControlFile(const UpdateControl &control, const QByteArray &secretKey)
{
    ensureSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw EUpdateError(QStringLiteral("The signing key is damaged."));
    // Built in the order, prefixes and lowercase hex that ParseControlFile expects.
    QByteArray body = QByteArray(kControlFileMagic) + '\n';
    body += "Version: " + control.version.toLatin1() + '\n';
    body += "Package: " + control.package.toLatin1() + '\n';
    body += "Size: " + QByteArray::number(control.size) + '\n';
    body += "SHA256: " + control.sha256.toHex() + '\n';
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(body.constData()), quint64(body.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return body + "Signature: " + QByteArray(reinterpret_cast<const char *>(sig), crypto_sign_BYTES).toHex() + '\n';
}

QByteArray ReleasePublicKey()
{
    return QByteArray::fromHex(kReleasePublicKeyHex);
}

QByteArray Sha256OfFile(const QString &file)
{
    ensureSodium();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    // The file is read in 64 KiB pieces, so memory does not grow with its size. A read error drops
    // the partial hash; an empty file still gives 32 bytes.
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.constData()), quint64(n));
    }
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, out);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}
