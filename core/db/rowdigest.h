#pragma once
// The digest of a download: a SHA-256 over its event rows, taken as the rows are written and
// taken again by reading them, so that a row changed, added or deleted afterwards shows.
//
// The form hashed, the same on both kinds of database:
// - the rows of the download in the order they were written (SQLite's rowid, the server's
//   "rowid" column), every one of the schema's event columns (CraneEventColumns(), DownLoad
//   included) in that order, then the byte 'E';
// - a column by the kind its declaration gives it, whatever the engine handed back:
//   null (and a float that is not a number, which SQLite stores as null): 'N';
//   INTEGER and BOOLEAN (0/1): 'I' and 8 bytes, little-endian two's complement;
//   REAL: 'R' and the 8 bytes of the IEEE-754 double, little-endian (-0 as 0);
//   VARCHAR, and DATETIME as its stored text "yyyy-MM-dd HH:mm:ss.zzz": 'S', the length of
//   its UTF-8 as 4 bytes little-endian, and those bytes.
// No rows: the SHA-256 of nothing.
#include "core/db/bulkrows.h"

#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

class DbEngine;
struct evp_md_ctx_st; // OpenSSL's hashing state

class TRowDigest {
public:
    TRowDigest();
    ~TRowDigest();
    TRowDigest(const TRowDigest &) = delete;
    TRowDigest &operator=(const TRowDigest &) = delete;
    // An import hashes every value it writes: the values are laid out here, inline, into a
    // plain buffer, and hashed a chunk at a time.
    void Null() { *room(1) = 'N'; }
    void Int(qint64 v)
    {
        char *p = room(9);
        p[0] = 'I';
        qToLittleEndian<quint64>(quint64(v), p + 1);
    }
    void Real(double v)
    {
        if (std::isnan(v)) {
            Null();
            return;
        }
        if (v == 0)
            v = 0; // -0 reads back as 0 from a file
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char *p = room(9);
        p[0] = 'R';
        qToLittleEndian<quint64>(bits, p + 1);
    }
    void Utf8(QByteArrayView v)
    {
        char *p = room(5 + size_t(v.size()));
        p[0] = 'S';
        qToLittleEndian<quint32>(quint32(v.size()), p + 1);
        if (!v.isEmpty())
            std::memcpy(p + 5, v.data(), size_t(v.size()));
    }
    void EndRow();
    // Drops the fields of a row that was not ended.
    void DropRow() { m_used = m_rowStart; }
    // Lower-case hexadecimal SHA-256 of the rows ended so far.
    QByteArray Hex();
    qint64 Rows() const { return m_rows; }

private:
    char *room(size_t n)
    {
        if (m_used + n > m_buffer.size())
            grow(n);
        char *p = m_buffer.data() + m_used;
        m_used += n;
        return p;
    }
    void grow(size_t n);
    void flush();
    // OpenSSL's SHA-256 uses the processor's SHA instructions: a software hash would cost an
    // import a third of its speed.
    evp_md_ctx_st *m_ctx;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    size_t m_rowStart = 0;
    qint64 m_rows = 0;
};

// Bulk rows that also feed a digest with every row the rows underneath accept.
std::unique_ptr<TBulkRows> DigestingRows(std::unique_ptr<TBulkRows> rows, TRowDigest &digest);

struct DownloadDigest {
    qint64 Rows = 0;
    QByteArray Sha256; // lower-case hexadecimal
};
// Reads the event rows of a download and feeds them to digest (a new one when null).
// Raises EDatabaseError.
DownloadDigest ReadDownloadDigest(DbEngine &engine, qint32 downLoad, TRowDigest *digest = nullptr);
