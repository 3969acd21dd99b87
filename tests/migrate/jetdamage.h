#pragma once
// Damaged copies of the Access fixture, made by changing bytes where a Jet 4 file keeps them.
// The layout is read here on its own, from the format (4096-byte pages; a table definition
// page starts with 2, a data page with 1 and the number of its table's definition page at
// byte 4), not through the reader under test, so a test names the damage it makes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace jetdamage {

constexpr int kPage = 4096;

inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(b.constData()) + at);
}
inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + at);
}
inline void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data()) + at);
}
inline void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data()) + at);
}

inline int pageCount(const QByteArray &b)
{
    return int(b.size() / kPage);
}

// One table definition page: its columns' descriptors (25 bytes each; the kind of value is
// the first byte) and names, in the same order.
struct TableDef {
    int page = -1;
    qsizetype numRowsAt = 0; // 32-bit row count the table states
    qsizetype numColsAt = 0; // 16-bit column count
    QStringList names;
    QList<qsizetype> descriptorAt;
    QList<qsizetype> nameAt; // the name's UTF-16 characters (its 16-bit length is just before)
    int column(const QString &name) const { return int(names.indexOf(name)); }
};

inline TableDef tableDef(const QByteArray &b, int page)
{
    TableDef t;
    t.page = page;
    const qsizetype base = qsizetype(page) * kPage;
    t.numRowsAt = base + 16;
    t.numColsAt = base + 45;
    const int cols = u16(b, base + 45);
    const qsizetype realIndexes = u32(b, base + 51);
    qsizetype at = base + 63 + realIndexes * 12;
    for (int c = 0; c < cols; ++c, at += 25)
        t.descriptorAt << at;
    for (int c = 0; c < cols && at + 2 <= base + kPage; ++c) {
        const int len = u16(b, at);
        if (at + 2 + len > base + kPage)
            break;
        t.nameAt << at + 2;
        t.names << QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + at + 2), len / 2);
        at += 2 + len;
    }
    return t;
}

// The definition page of the table that has a column of this name.
inline TableDef tableWithColumn(const QByteArray &b, const QString &column)
{
    for (int p = 1; p < pageCount(b); ++p)
        if (b[qsizetype(p) * kPage] == 2) {
            const TableDef t = tableDef(b, p);
            if (t.names.contains(column))
                return t;
        }
    return {};
}

// The data pages of the table defined on page def, in file order.
inline QList<int> dataPages(const QByteArray &b, int def)
{
    QList<int> pages;
    for (int p = 1; p < pageCount(b); ++p)
        if (b[qsizetype(p) * kPage] == 1 && u32(b, qsizetype(p) * kPage + 4) == quint32(def))
            pages << p;
    return pages;
}

// Row r of a data page: where it starts and ends in the file, and where its table of
// variable-column offsets sits (entry i at varOffsetAt(i), counted from the row's start).
struct Row {
    qsizetype start = 0;
    qsizetype end = 0; // one past the last byte
    int columns = 0;
    int varColumns = 0;
    qsizetype varOffsetAt(int i) const { return end - 1 - (columns + 7) / 8 - 3 - 2 * i; }
};

inline Row row(const QByteArray &b, int page, int r)
{
    const qsizetype base = qsizetype(page) * kPage;
    Row row;
    row.start = base + (u16(b, base + 14 + 2 * r) & 0x1fff);
    row.end = base + (r == 0 ? kPage : (u16(b, base + 14 + 2 * (r - 1)) & 0x1fff));
    row.columns = u16(b, row.start);
    const int mask = (row.columns + 7) / 8;
    row.varColumns = u16(b, row.end - 1 - mask - 1);
    return row;
}

// The catalogue's entry name as Jet 4 stores it (UTF-16, little-endian).
inline QByteArray utf16(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

} // namespace jetdamage
