#pragma once
// The update control file on the server ("/systemfw/" + name + ".INF"): a few text lines
// naming the newest version and its package, signed with the vendor's Ed25519 key.
//
//   JibTracer-Update 1
//   Version: 1.1.0.0
//   Package: jibtracer-1.1.0.0.tar.gz
//   Size: 2345678
//   SHA256: <64 hex digits of the package>
//   Signature: <128 hex digits: Ed25519 over every byte before this line>
//
// Lines end in LF or CR LF. The signature covers the other lines byte for byte, so the
// package's size and hash are as trustworthy as the key.
#include <QByteArray>
#include <QString>

struct UpdateControl {
    QString version;
    QString package; // a plain file name ending in .tar.gz, .tgz or .cab
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

inline constexpr const char *kControlFileMagic = "JibTracer-Update 1";
inline constexpr qint64 kMaxControlFileBytes = 16 * 1024;
inline constexpr qint64 kMaxPackageBytes = qint64(512) * 1024 * 1024;

// Reads and checks a control file against a 32-byte Ed25519 public key. Raises EUpdateError
// naming what is wrong; a file that fails its signature is never read further.
UpdateControl ParseControlFile(const QByteArray &text, const QByteArray &publicKey);

// The whole signed file for the given fields (vendor's release tool and tests). secretKey:
// 64-byte Ed25519 secret key.
QByteArray SignControlFile(const UpdateControl &control, const QByteArray &secretKey);

// The public half of the vendor's release key, which the program carries.
QByteArray ReleasePublicKey();

// SHA-256 of a file, or an empty array when it cannot be read.
QByteArray Sha256OfFile(const QString &file);
