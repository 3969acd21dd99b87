/*
 * Builds what the update tests serve and check, apart from the program's own code. A key pair
 * signs control files whose sha256 field can be made to match the served package or not. Packages
 * are assembled in memory from PackageEntry lists. The FtpServer reports its port, which tests
 * then write into the settings, and it stops when the object goes away.
 */
#pragma once
// Helpers of the update tests: a test key pair and signed control files, packages built entry
// by entry (gzip-compressed tar through libarchive's writer, cabinets written byte by byte),
// and an FTP server on loopback (ftpserver.py, Debian's pyftpdlib) started and stopped by the
// test.
#include "core/update/controlfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QtEndian>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

// Each instance makes a new Ed25519 pair. sodium_init returns 1 when libsodium has already been
// started, which passes; only a negative result stops the run.
struct TestKeys {
    QByteArray publicKey, secretKey;
    TestKeys()
    {
        if (sodium_init() < 0)
            qFatal("libsodium did not start");
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        publicKey = QByteArray(reinterpret_cast<const char *>(pk), sizeof pk);
        secretKey = QByteArray(reinterpret_cast<const char *>(sk), sizeof sk);
    }
};

// Only File entries have data written into a tar; a Hardlink becomes a regular-file entry that
// names its target and has no data of its own.
struct PackageEntry {
    enum Kind { File, Folder, Symlink, Hardlink };
    QString name;
    QByteArray data; // file content, or the link's target
    Kind kind = File;
    int perm = 0644;
};

inline bool writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are created first; the result is true only if the whole of data was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so a comparison fails with a readable
    // value instead of matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QByteArray sha256(const QByteArray &data)
{
    unsigned char out[crypto_hash_sha256_BYTES];
    // Returns the raw 32-byte digest, not hex text.
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()));
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}

inline QByteArray makeTarGz(const QList<PackageEntry> &entries)
{
    archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // The archive is written into a fixed buffer of 1 << 22 bytes; libarchive reports in used how
    // much it filled once closed, and the buffer is cut to that length.
    QByteArray out(1 << 22, '\0');
    size_t used = 0;
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const PackageEntry &e : entries) {
        archive_entry *en = archive_entry_new();
        const QByteArray name = e.name.toUtf8();
        archive_entry_set_pathname(en, name.constData());
        archive_entry_set_perm(en, mode_t(e.perm));
        switch (e.kind) {
        case PackageEntry::File:
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_size(en, e.data.size());
            break;
        case PackageEntry::Folder: archive_entry_set_filetype(en, AE_IFDIR); break;
        case PackageEntry::Symlink:
            archive_entry_set_filetype(en, AE_IFLNK);
            archive_entry_set_symlink(en, e.data.constData());
            break;
        case PackageEntry::Hardlink:
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_hardlink(en, e.data.constData());
            break;
        }
        archive_write_header(a, en);
        if (e.kind == PackageEntry::File)
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(en);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

// A cabinet with one folder of stored (uncompressed) data; names use backslashes as
// cabinets do. Checksums are left at 0, which means "not computed".
inline QByteArray makeCab(const QList<PackageEntry> &files)
{
    auto u16 = [](QByteArray &b, quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
    auto u32 = [](QByteArray &b, quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
    QByteArray content, fileRecords;
    // Each record gives the file's size and its offset within the folder's joined content, then
    // fixed fields and the NUL-ended name; offsets grow as content is appended.
    for (const PackageEntry &f : files) {
        u32(fileRecords, quint32(f.data.size()));
        u32(fileRecords, quint32(content.size()));
        u16(fileRecords, 0);      // folder 0
        u16(fileRecords, 0x5A8D); // 13 Dec 2025
        u16(fileRecords, 0x6000); // 12:00
        u16(fileRecords, 0x20);   // archive attribute
        fileRecords += QString(f.name).replace(QLatin1Char('/'), QLatin1Char('\\')).toLatin1() + '\0';
        content += f.data;
    }
    QByteArray data;
    int blocks = 0;
    // Content is cut into blocks of at most 32768 bytes, each with a checksum of 0 and its size
    // twice, since stored data is as long packed as unpacked; empty content still gets one empty
    // block. For example, 70000 bytes give blocks of 32768, 32768 and 4464.
    for (qsizetype at = 0; at < content.size() || blocks == 0; at += 32768) {
        const QByteArray chunk = content.mid(at, 32768);
        u32(data, 0);
        u16(data, quint16(chunk.size()));
        u16(data, quint16(chunk.size()));
        data += chunk;
        ++blocks;
        if (content.isEmpty())
            break;
    }
    // The layout is header, one folder record, file records, then data. For one file "a" of 5
    // bytes the records take 16 + 2 = 18 bytes, so dataAt is 44 + 18 = 62, the block is 8 + 5 = 13
    // bytes and the total written is 75.
    const quint32 headerSize = 36, folderSize = 8;
    const quint32 filesAt = headerSize + folderSize;
    const quint32 dataAt = filesAt + quint32(fileRecords.size());
    QByteArray cab("MSCF");
    u32(cab, 0);
    u32(cab, dataAt + quint32(data.size()));
    u32(cab, 0);
    u32(cab, filesAt);
    u32(cab, 0);
    cab.append(char(3)).append(char(1));
    u16(cab, 1);
    u16(cab, quint16(files.size()));
    u16(cab, 0);
    u16(cab, 0);
    u16(cab, 0);
    u32(cab, dataAt);
    u16(cab, quint16(blocks));
    u16(cab, 0); // stored
    return cab + fileRecords + data;
}

// The FTP server, from start to stop within the test's life; it also ends by itself when the
// test process goes away (it watches its stdin).
class FtpServer {
public:
    explicit FtpServer(const QStringList &args)
    {
        const QString script = qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/tests/update/ftpserver.py");
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        m_proc.setArguments(QStringList{script} + args);
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            return;
        QByteArray out;
        // Output is gathered until a newline arrives or 15 seconds pass without any; only a line
        // starting "PORT " sets port, which otherwise stays 0.
        while (!out.contains('\n') && m_proc.waitForReadyRead(15000))
            out += m_proc.readAllStandardOutput();
        if (out.startsWith("PORT "))
            port = out.mid(5).trimmed().toInt();
    }
    ~FtpServer() { stop(); }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        // Closing stdin asks the server to end; if it has not ended after 5 seconds, it is killed.
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    // SeparateChannels keeps stderr apart, so the server's log never mixes with the port line.
    QString log() { return QString::fromUtf8(m_proc.readAllStandardError()); }
    int port = 0;

private:
    QProcess m_proc;
};
