/*
 * Lays out event values in the tagged byte form the header gives and feeds that buffer to an
 * OpenSSL SHA-256 context whenever a row ends with 64 KiB or more pending. DigestRows sits in
 * front of another TBulkRows: it passes each value down and into a TRowDigest, and keeps a row in
 * the digest only once the rows underneath have accepted it. ReadDownloadDigest builds the same
 * byte stream by reading a download's stored rows back, so the two sums match when the rows are
 * unchanged.
 */
#include "core/db/rowdigest.h"

#include "core/app/errors.h"
#include "core/db/dialect.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/db/storedtime.h"

#include <QSqlQuery>
#include <QtEndian>
#include <openssl/evp.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Hashed in pieces of this size: one call per row would cost more than the hashing.
constexpr size_t kHashChunk = 64 * 1024;

} // namespace

TRowDigest::TRowDigest() : m_ctx(EVP_MD_CTX_new())
{
    // The context is freed here because the destructor never runs when a constructor throws.
    if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_ctx);
        throw EDatabaseError(QStringLiteral("SHA-256 is not available (OpenSSL)."));
    }
    m_buffer.resize(kHashChunk + 4096);
}

TRowDigest::~TRowDigest()
{
    EVP_MD_CTX_free(m_ctx);
}

void TRowDigest::grow(size_t n)
{
    // Doubles the buffer, or grows it just enough when n is larger. For example, 69632 bytes with
    // 69000 used and n = 1000 becomes 139264 bytes.
    m_buffer.resize(std::max(m_buffer.size() * 2, m_used + n));
}

void TRowDigest::EndRow()
{
    *room(1) = 'E';
    ++m_rows;
    // Hashing only at a row's end keeps every field since m_rowStart in the buffer, which DropRow
    // needs. After a flush the next row starts at offset 0.
    if (m_used >= kHashChunk)
        flush();
    m_rowStart = m_used;
}

void TRowDigest::flush()
{
    if (m_used > 0 && EVP_DigestUpdate(m_ctx, m_buffer.data(), m_used) != 1)
        throw EDatabaseError(QStringLiteral("SHA-256 of the rows failed (OpenSSL)."));
    m_used = 0;
    m_rowStart = 0;
}

QByteArray TRowDigest::Hex()
{
    // Fields of a row that was not ended are discarded first, so the sum covers whole rows only.
    DropRow();
    flush();
    // Of a copy, so that more rows can follow.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> done(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!done || EVP_MD_CTX_copy_ex(done.get(), m_ctx) != 1 || EVP_DigestFinal_ex(done.get(), sum, &length) != 1)
        throw EDatabaseError(QStringLiteral("SHA-256 of the rows failed (OpenSSL)."));
    // The SHA-256 sum becomes its lower-case hexadecimal text.
    return QByteArray(reinterpret_cast<const char *>(sum), int(length)).toHex();
}

namespace {

class DigestRows final : public TBulkRows {
public:
    // One text cache slot per column, picked by the field's position in the row.
    DigestRows(std::unique_ptr<TBulkRows> rows, TRowDigest &digest)
        : TBulkRows(rows->Columns()), m_rows(std::move(rows)), m_digest(digest), m_texts(size_t(m_columns))
    {
    }
    void Null() override
    {
        m_rows->Null();
        m_digest.Null();
        ++m_fields;
    }
    void Int(qint64 v) override
    {
        m_rows->Int(v);
        m_digest.Int(v);
        ++m_fields;
    }
    void Real(double v) override
    {
        m_rows->Real(v);
        m_digest.Real(v);
        ++m_fields;
    }
    void Text(const QString &v) override
    {
        m_rows->Text(v);
        // A null string hashes as 'N', as the reading side hashes a null value.
        if (v.isNull()) {
            m_digest.Null();
        } else {
            // Names repeat row after row: encoded once while they do.
            Cached &c = m_texts[size_t(m_fields) % m_texts.size()];
            // The null check makes sure a slot's first value is always encoded, since Qt counts a
            // null and an empty string as equal.
            if (c.text.isNull() || c.text != v) {
                c.text = v;
                c.utf8 = v.toUtf8();
            }
            m_digest.Utf8(c.utf8);
        }
        ++m_fields;
    }
    void Utf8(QByteArrayView v) override
    {
        m_rows->Utf8(v);
        m_digest.Utf8(v);
        ++m_fields;
    }
    void Bytes(QByteArrayView v) override
    {
        m_rows->Bytes(v);
        // Raw bytes take the same 'S' tag and length prefix as text.
        m_digest.Utf8(v);
        ++m_fields;
    }
    void Time(const QDateTime &v) override
    {
        m_rows->Time(v);
        if (!v.isValid()) {
            m_digest.Null();
        } else {
            char when[kStoredTimeSize];
            // Hashes the fixed-size stored-time text, which is the text the reading side selects
            // for a DATETIME column.
            WriteStoredTime(v, when);
            m_digest.Utf8(QByteArrayView(when, kStoredTimeSize));
        }
        ++m_fields;
    }
    void EndRow() override
    {
        // The field count restarts before the row is passed on, so the next row begins at position
        // 0 even when this one fails.
        m_fields = 0;
        try {
            m_rows->EndRow();
        } catch (...) {
            m_lastFields = m_rows->LastRowFields();
            // A row the rows underneath refused leaves the digest as it was before that row, and
            // the error goes on to the caller.
            m_digest.DropRow();
            throw;
        }
        m_lastFields = m_rows->LastRowFields();
        TBulkRows::m_rows = m_rows->Rows();
        m_digest.EndRow();
    }
    void Finish() override { m_rows->Finish(); }

private:
    struct Cached {
        QString text;
        QByteArray utf8;
    };
    std::unique_ptr<TBulkRows> m_rows;
    TRowDigest &m_digest;
    std::vector<Cached> m_texts;
};

} // namespace

std::unique_ptr<TBulkRows> DigestingRows(std::unique_ptr<TBulkRows> rows, TRowDigest &digest)
{
    return std::make_unique<DigestRows>(std::move(rows), digest);
}

DownloadDigest ReadDownloadDigest(DbEngine &engine, qint32 downLoad, TRowDigest *digest)
{
    TRowDigest own;
    // With no digest given, a local one is used and its sum is returned. A given digest keeps its
    // earlier rows, and its caller takes Hex itself.
    TRowDigest &d = digest ? *digest : own;
    enum Kind { kInt, kReal, kText };
    std::vector<Kind> kinds;
    QStringList columns;
    for (const SchemaColumn &c : CraneEventColumns()) {
        const QString declared = QLatin1String(c.declaredType);
        const QString name = QuotedSqlName(QLatin1String(c.name));
        // A column's kind comes from its declared type, not from what the driver returns. INTEGER
        // and BOOLEAN are read as integers, REAL as a double, and everything else as text.
        if (declared.startsWith(QLatin1String("INTEGER")) || declared == QLatin1String("BOOLEAN")) {
            kinds.push_back(kInt);
            columns << name;
        } else if (declared == QLatin1String("REAL")) {
            kinds.push_back(kReal);
            columns << name;
        } else if (declared == QLatin1String("DATETIME")) {
            kinds.push_back(kText);
            // DATETIME is selected through the dialect as its stored text, so both engines hand
            // back the same characters.
            columns << engine.Dialect().StoredTimeTextOf(name);
        } else {
            kinds.push_back(kText);
            columns << name;
        }
    }
    const qint64 before = d.Rows();
    // rowid order is the order the rows were written, which is the order the digest taken while
    // writing followed.
    QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT %1 FROM "EventTable" WHERE "DownLoad" = ? ORDER BY rowid)")
                                   .arg(columns.join(QStringLiteral(", "))),
                               {downLoad});
    const int n = int(kinds.size());
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) {
                d.Null();
                continue;
            }
            switch (kinds[size_t(i)]) {
            case kInt:
                // A boolean true hashes as integer 1, the same bytes an INTEGER 1 gives.
                d.Int(v.typeId() == QMetaType::Bool ? qint64(v.toBool()) : v.toLongLong());
                break;
            case kReal:
                d.Real(v.toDouble());
                break;
            case kText:
                d.Utf8(v.toString().toUtf8());
                break;
            }
        }
        d.EndRow();
    }
    DownloadDigest r;
    // Rows are counted as a difference: a digest already holding 10 rows that reads 5 more reports
    // 5.
    r.Rows = d.Rows() - before;
    r.Sha256 = digest ? QByteArray() : d.Hex();
    return r;
}
