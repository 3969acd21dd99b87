#pragma once
// The one reader for binary input held in memory. Every read first asks whether the bytes
// are there, so a short or damaged file is an outcome the caller sees, never a read past
// the end.
#include <QByteArrayView>
#include <cstring>
#include <optional>
#include <type_traits>

// Little-endian numbers as byte arrays: alignment 1, so a layout of them can describe
// packed data at any offset and reads the same on any host.
template <typename T>
struct LittleEndian {
    quint8 b[sizeof(T)];
    operator T() const
    {
        std::make_unsigned_t<T> v = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            v = std::make_unsigned_t<T>((v << 8) | b[i]);
        return T(v);
    }
};
using LeInt16 = LittleEndian<qint16>;
using LeUInt16 = LittleEndian<quint16>;
using LeUInt32 = LittleEndian<quint32>;

class ByteReader {
public:
    explicit ByteReader(QByteArrayView data) : m_data(data) {}

    qsizetype size() const { return m_data.size(); }
    qsizetype pos() const { return m_pos; }
    // Positions outside the data are allowed; reads from them simply fail.
    void seek(qsizetype pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool has(qsizetype count) const { return m_pos >= 0 && count >= 0 && count <= m_data.size() - m_pos; }

    // Copies sizeof(T) bytes into a trivially copyable layout (its numbers in the
    // little-endian types above) and moves on; false, and no move, when they are not there.
    template <typename T>
    bool read(T &out)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!has(qsizetype(sizeof(T))))
            return false;
        std::memcpy(static_cast<void *>(&out), m_data.data() + m_pos, sizeof(T));
        m_pos += qsizetype(sizeof(T));
        return true;
    }

    bool readBytes(char *to, qsizetype count)
    {
        if (!has(count))
            return false;
        std::memcpy(to, m_data.data() + m_pos, size_t(count));
        m_pos += count;
        return true;
    }

    // A little-endian 16-bit word at the position, consumed.
    std::optional<quint16> readWord()
    {
        LeUInt16 w;
        if (!read(w))
            return std::nullopt;
        return quint16(w);
    }

    // A byte at the position, consumed.
    std::optional<quint8> readByte()
    {
        if (!has(1))
            return std::nullopt;
        return quint8(m_data[m_pos++]);
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};
