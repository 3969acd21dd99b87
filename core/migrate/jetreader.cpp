#include "core/migrate/jetreader.h"

#include "core/app/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <vector>

// mdbtools.h includes glib inside its extern "C" block, which C++ cannot take: glib first.
#include <glib.h>
#include <mdbtools.h>

namespace {

// The most a note or OLE object may hold: beyond that it is taken for a damaged length rather
// than read into memory.
constexpr qint64 kLongValueLimit = qint64(64) << 20;
// The low bits of a row's offset; the high ones are flags (deleted, overflow).
constexpr int kRowOffsetMask = 0x1fff;

MdbTableDef *tdef(void *p)
{
    return static_cast<MdbTableDef *>(p);
}

QString colName(const MdbColumn *c)
{
    return QString::fromUtf8(c->name);
}

MdbColumn *column(MdbTableDef *t, int i)
{
    return static_cast<MdbColumn *>(g_ptr_array_index(t->columns, guint(i)));
}

// A user table in the catalogue: a table entry without the system flags.
constexpr int kCatalogueTable = 1;
constexpr quint32 kSystemFlags = 0x80000002;

} // namespace

struct JetDatabase::Handle {
    MdbHandle *mdb = nullptr;
    QString path;
    struct Entry {
        QString name;
        int type = 0;
        quint32 flags = 0;
        quint32 page = 0;
    };
    QList<Entry> catalogue;
    // libmdb's table definitions point at their catalogue entry; these live as long as the file.
    std::vector<std::unique_ptr<MdbCatalogEntry>> entries;

    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }

    MdbCatalogEntry *entry(const QString &name, quint32 page)
    {
        auto e = std::make_unique<MdbCatalogEntry>();
        std::memset(e.get(), 0, sizeof(MdbCatalogEntry));
        e->mdb = mdb;
        e->object_type = MDB_TABLE;
        e->table_pg = page;
        std::snprintf(e->object_name, sizeof e->object_name, "%s", name.toUtf8().constData());
        entries.push_back(std::move(e));
        return entries.back().get();
    }

    // The table's definition and columns, or an error naming the damage.
    MdbTableDef *readTable(const QString &name, quint32 page)
    {
        MdbTableDef *t = mdb_read_table(entry(name, page));
        if (!t)
            throw EInOutError(QStringLiteral("Table %1 of %2 cannot be read; the file may be damaged.").arg(name, path));
        // Every row fetch reads the map of the table's pages, starting with its kind byte;
        // libmdb 1.0.0 keeps an empty one and reads through a null pointer.
        if (t->map_sz < 1 || !t->usage_map) {
            mdb_free_tabledef(t);
            throw EInOutError(QStringLiteral("Table %1 of %2 cannot be read: its page map is empty; the file may be damaged.").arg(name, path));
        }
        if (!mdb_read_columns(t)) {
            mdb_free_tabledef(t);
            throw EInOutError(QStringLiteral("The columns of table %1 of %2 cannot be read; the file may be damaged.").arg(name, path));
        }
        // A row has room for at most MDB_MAX_COLS columns; more, or none at all, is a damaged
        // definition, and so is a column without a name or a name given twice.
        const int stated = int(t->num_cols);
        const int listed = t->columns ? int(t->columns->len) : 0;
        QString damage;
        if (stated < 1 || stated > MDB_MAX_COLS || listed != stated)
            damage = QStringLiteral("its definition lists %1 columns").arg(stated);
        QStringList names;
        for (int c = 0; damage.isEmpty() && c < listed; ++c) {
            const QString n = colName(column(t, c));
            if (n.trimmed().isEmpty())
                damage = QStringLiteral("column %1 has no name").arg(c + 1);
            for (const QString &o : names)
                if (damage.isEmpty() && o.compare(n, Qt::CaseInsensitive) == 0)
                    damage = QStringLiteral("it names column %1 twice").arg(n);
            names << n;
        }
        if (!damage.isEmpty()) {
            mdb_free_tabledef(t);
            throw EInOutError(QStringLiteral("Table %1 of %2 cannot be read: %3; the file may be damaged.").arg(name, path, damage));
        }
        mdb_rewind_table(t);
        return t;
    }
};

bool IsJetFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    return head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
        && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

JetDatabase::JetDatabase(const QString &path) : m(std::make_unique<Handle>())
{
    m->path = path;
    if (!QFileInfo(path).isFile())
        throw EInOutError(QStringLiteral("%1 does not exist.").arg(path));
    if (!IsJetFile(path))
        throw EInOutError(QStringLiteral("%1 is not a Microsoft Access database file.").arg(path));
    // MDB_NOFLAGS: the file is opened for reading only.
    m->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m->mdb)
        throw EInOutError(QStringLiteral("%1 cannot be read as a Microsoft Access database.").arg(path));

    // The catalogue (MSysObjects, defined on page 2) is read through the same checked row
    // reader as every other table, not through libmdb's catalogue reader, which follows the
    // entries' property chains unchecked. Every entry counts, so the total can be held against
    // the one the catalogue states: a damaged catalogue page drops entries silently otherwise.
    const QString catalogueName = QStringLiteral("MSysObjects");
    std::unique_ptr<JetTable> msys(new JetTable(m.get(), m->readTable(catalogueName, 2), catalogueName));
    int id = -1, name = -1, type = -1, flags = -1;
    for (int c = 0; c < msys->columns().size(); ++c) {
        const QString n = msys->columns()[c].name;
        if (n == QLatin1String("Id"))
            id = c;
        else if (n == QLatin1String("Name"))
            name = c;
        else if (n == QLatin1String("Type"))
            type = c;
        else if (n == QLatin1String("Flags"))
            flags = c;
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0)
        throw EInOutError(QStringLiteral("The table list of %1 cannot be read; the file may be damaged.").arg(path));
    qint64 read = 0;
    while (msys->next()) {
        ++read;
        Handle::Entry e;
        e.name = QString::fromUtf8(msys->value(name).bytes);
        e.type = int(msys->value(type).integer & 0x7f);
        e.flags = quint32(msys->value(flags).integer);
        e.page = quint32(msys->value(id).integer) & 0x00ffffff;
        m->catalogue << e;
    }
    if (read != msys->statedRows())
        throw EInOutError(QStringLiteral("The table list of %1 states %2 entries, but %3 could be read; the file may be damaged.")
                              .arg(path)
                              .arg(msys->statedRows())
                              .arg(read));
    QStringList seen;
    for (const QString &n : userTables()) {
        for (const QString &s : seen)
            if (s.compare(n, Qt::CaseInsensitive) == 0)
                throw EInOutError(QStringLiteral("The table list of %1 names table %2 twice; the file may be damaged.").arg(path, n));
        seen << n;
    }
}

JetDatabase::~JetDatabase() = default;

QStringList JetDatabase::userTables() const
{
    QStringList names;
    for (const Handle::Entry &e : m->catalogue)
        if (e.type == kCatalogueTable && !(e.flags & kSystemFlags))
            names << e.name;
    return names;
}

std::unique_ptr<JetTable> JetDatabase::table(const QString &name)
{
    for (const Handle::Entry &e : m->catalogue)
        if (e.type == kCatalogueTable && e.name == name)
            return std::unique_ptr<JetTable>(new JetTable(m.get(), m->readTable(name, e.page), name));
    throw EInOutError(QStringLiteral("Table %1 of %2 cannot be read; the file may be damaged.").arg(name, m->path));
}

JetTable::JetTable(JetDatabase::Handle *db, void *table, const QString &name) : m_db(db), m_table(table), m_name(name)
{
    MdbTableDef *t = tdef(m_table);
    for (guint i = 0; i < t->num_cols; ++i) {
        auto *c = column(t, int(i));
        // Jet 4 declares text sizes in bytes of its two-byte characters.
        const int size = c->col_type == MDB_TEXT && !IS_JET3(m_db->mdb) ? c->col_size / 2 : c->col_size;
        m_columns << JetColumn{colName(c), c->col_type, size};
        // Nothing is bound while rows are fetched: libmdb would copy a long value's header
        // from wherever the row says it is before this reader could check that place.
        c->bind_ptr = nullptr;
        c->len_ptr = nullptr;
    }
    m_values.resize(m_columns.size());
    m_fields.resize(m_columns.size());
    m_decoded.resize(m_columns.size());
}

JetTable::~JetTable()
{
    mdb_free_tabledef(tdef(m_table));
}

QString JetTable::name() const
{
    return m_name;
}

qint64 JetTable::statedRows() const
{
    return tdef(m_table)->num_rows;
}

bool JetTable::next()
{
    MdbTableDef *t = tdef(m_table);
    if (!mdb_fetch_row(t))
        return false;
    crackRow();
    return true;
}

const JetValue &JetTable::value(int i)
{
    if (!m_decoded[i]) {
        decode(i);
        m_decoded[i] = true;
    }
    return m_values[i];
}

void JetTable::crackRow()
{
    MdbTableDef *t = tdef(m_table);
    MdbHandle *mdb = m_db->mdb;
    // mdb_fetch_row tells empty text from a missing value no more than its bound strings do;
    // the row is taken apart again here, where the null flags are still to hand.
    int offset = 0;
    size_t size = 0;
    if (mdb_find_row(mdb, int(t->cur_row) - 1, &offset, &size) != 0)
        throw EInOutError(QStringLiteral("A row of table %1 cannot be found; the file may be damaged.").arg(name()));
    const qint64 pageSize = mdb->fmt->pg_size;
    m_rowStart = offset & kRowOffsetMask;
    if (qint64(size) > pageSize - m_rowStart)
        throw EInOutError(QStringLiteral("A row of table %1 lies outside its page; the file may be damaged.").arg(name()));
    m_rowEnd = m_rowStart + qint64(size);
    std::vector<MdbField> fields(t->num_cols);
    const int count = mdb_crack_row(t, int(m_rowStart), size, fields.data());
    if (count < 0 || count < int(t->num_cols))
        throw EInOutError(QStringLiteral("A row of table %1 cannot be read; the file may be damaged.").arg(name()));
    for (int c = 0; c < m_decoded.size(); ++c)
        m_decoded[c] = false;
    for (const MdbField &f : fields) {
        if (f.colnum < 0 || f.colnum >= m_fields.size())
            throw EInOutError(QStringLiteral("A row of table %1 cannot be read; the file may be damaged.").arg(name()));
        m_fields[f.colnum] = Field{f.start, f.siz, f.is_null != 0};
    }
}

void JetTable::decode(int i)
{
    MdbTableDef *t = tdef(m_table);
    MdbHandle *mdb = m_db->mdb;
    MdbColumn *col = column(t, i);
    const Field &field = m_fields[i];
    JetValue &v = m_values[i];
    v.bytes.clear();
    v.integer = 0;
    v.real = 0;
    // Yes/no lives in the null bit itself: set means yes.
    if (col->col_type == MDB_BOOL) {
        v.kind = JetValue::Boolean;
        v.integer = field.null ? 0 : 1;
        return;
    }
    if (field.null) {
        v.kind = JetValue::Null;
        return;
    }
    const auto *page = reinterpret_cast<const uchar *>(mdb->pg_buf);
    // Start and length come from the file: both are checked, as signed numbers and before
    // anything is added to them, to lie inside the row; a kind of fixed size also needs all
    // of its bytes there.
    const qint64 at = field.start;
    const qint64 len = field.size;
    auto need = [&](qint64 bytes) {
        if (len < 0 || at < m_rowStart || at > m_rowEnd || len > m_rowEnd - at || len < bytes)
            throw EInOutError(QStringLiteral("Column %1 of a row of table %2 is damaged.").arg(colName(col), name()));
    };
    switch (col->col_type) {
    case MDB_BYTE:
        need(1);
        v.kind = JetValue::Integer;
        v.integer = page[at];
        break;
    case MDB_INT:
        need(2);
        v.kind = JetValue::Integer;
        v.integer = qFromLittleEndian<qint16>(page + at);
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        need(4);
        v.kind = JetValue::Integer;
        v.integer = qFromLittleEndian<qint32>(page + at);
        break;
    case MDB_FLOAT:
        need(4);
        v.kind = JetValue::Real;
        v.real = double(qFromLittleEndian<float>(page + at));
        break;
    case MDB_DOUBLE:
        need(8);
        v.kind = JetValue::Real;
        v.real = qFromLittleEndian<double>(page + at);
        break;
    case MDB_DATETIME:
        need(8);
        v.kind = JetValue::DateTime;
        v.real = qFromLittleEndian<double>(page + at);
        break;
    case MDB_TEXT:
        need(0);
        v.kind = JetValue::Text;
        v.bytes = textOf(page + at, len);
        break;
    case MDB_MEMO:
        need(0);
        v.kind = JetValue::Text;
        if (len > 0) {
            const QByteArray raw = longValue(i, int(at), int(len));
            v.bytes = textOf(reinterpret_cast<const uchar *>(raw.constData()), raw.size());
        }
        break;
    case MDB_BINARY:
        need(0);
        v.kind = JetValue::Blob;
        v.bytes = QByteArray(reinterpret_cast<const char *>(page + at), qsizetype(len));
        break;
    case MDB_OLE:
        need(0);
        v.kind = JetValue::Blob;
        if (len > 0)
            v.bytes = longValue(i, int(at), int(len));
        break;
    case MDB_MONEY:
    case MDB_NUMERIC: {
        need(col->col_type == MDB_MONEY ? 8 : 17);
        v.kind = JetValue::Text;
        char *s = col->col_type == MDB_MONEY ? mdb_money_to_string(mdb, int(at))
                                             : mdb_numeric_to_string(mdb, int(at), col->col_scale, col->col_prec);
        v.bytes = QByteArray(s);
        g_free(s);
        break;
    }
    case MDB_REPID: {
        need(16);
        v.kind = JetValue::Text;
        char *s = mdb_uuid_to_string(mdb->pg_buf, int(at));
        v.bytes = QByteArray(s);
        g_free(s);
        break;
    }
    default:
        throw EInOutError(QStringLiteral("Column %1 of table %2 has a kind of value (%3) this program cannot convert.")
                              .arg(colName(col), name())
                              .arg(col->col_type));
    }
}

QByteArray JetTable::textOf(const uchar *bytes, qint64 len)
{
    if (len <= 0)
        return {};
    // At most three UTF-8 bytes for each source byte, whatever the file's encoding.
    const qsizetype room = qsizetype(len) * 3 + 16;
    if (m_textBuffer.size() < room)
        m_textBuffer.resize(room);
    const int n = mdb_unicode2ascii(m_db->mdb, reinterpret_cast<const char *>(bytes), size_t(len),
                                    m_textBuffer.data(), size_t(m_textBuffer.size()));
    return QByteArray(m_textBuffer.constData(), qMax(0, n));
}

// A note or OLE object: a 12-byte header in the row (its length and where the rest is: in the
// row, on one other page, or in a chain of pieces on other pages). libmdb reads the pieces
// through the column's bind buffer; the chain is followed only up to the stated length, so
// a chain that loops or runs short is a damaged value, never an endless read.
QByteArray JetTable::longValue(int i, int at, int len)
{
    MdbTableDef *t = tdef(m_table);
    MdbHandle *mdb = m_db->mdb;
    MdbColumn *col = column(t, i);
    auto damaged = [&](const QString &why) {
        return EInOutError(QStringLiteral("A value in column %1 of table %2 is damaged (%3).").arg(colName(col), name(), why));
    };
    if (len < MDB_MEMO_OVERHEAD)
        throw damaged(QStringLiteral("%1 bytes, shorter than its header").arg(len));
    const quint32 header = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(mdb->pg_buf) + at);
    const qint64 stated = header & 0x3fffffff;
    if (stated > kLongValueLimit)
        throw damaged(QStringLiteral("it states %1 bytes").arg(stated));
    // One piece is at most a page; libmdb copies each into this buffer.
    if (m_pieceBuffer.size() < qsizetype(MDB_PGSIZE) * 2)
        m_pieceBuffer.resize(qsizetype(MDB_PGSIZE) * 2);
    if (mdb_bind_column(t, i + 1, m_pieceBuffer.data(), nullptr) != i + 1)
        throw damaged(QStringLiteral("it cannot be bound"));
    struct Unbind {
        MdbColumn *c;
        ~Unbind() { c->bind_ptr = nullptr; }
    } unbind{col};
    // What libmdb's row fetch would have put into the bind buffer: the header, and where the
    // value lies in the row.
    std::memcpy(m_pieceBuffer.data(), mdb->pg_buf + at, MDB_MEMO_OVERHEAD);
    col->cur_value_start = at;
    col->cur_value_len = len;
    char ole[MDB_MEMO_OVERHEAD];
    std::memcpy(ole, mdb->pg_buf + at, MDB_MEMO_OVERHEAD);

    QByteArray value;
    size_t n = mdb_ole_read(mdb, col, ole, size_t(MDB_PGSIZE));
    while (n > 0) {
        if (qint64(n) > stated - value.size())
            throw damaged(QStringLiteral("its pieces hold more than the %1 bytes it states").arg(stated));
        value.append(m_pieceBuffer.constData(), qsizetype(n));
        n = mdb_ole_read_next(mdb, col, ole);
    }
    if (value.size() != stated)
        throw damaged(QStringLiteral("%1 of the %2 bytes it states could be read").arg(value.size()).arg(stated));
    return value;
}
