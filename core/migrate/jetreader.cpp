#include "core/migrate/jetreader.h"

#include "core/app/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

// mdbtools.h includes glib inside its extern "C" block, which C++ cannot take: glib first.
#include <glib.h>
#include <mdbtools.h>

namespace {

// Memo values are converted into a buffer of libmdb's bind size; long notes need more room
// than its default.
constexpr size_t kMemoBindSize = size_t(1) << 22;

MdbTableDef *tdef(void *p)
{
    return static_cast<MdbTableDef *>(p);
}

QString colName(const MdbColumn *c)
{
    return QString::fromUtf8(c->name);
}

} // namespace

struct JetDatabase::Handle {
    MdbHandle *mdb = nullptr;
    QString path;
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
    if (!mdb_read_catalog(m->mdb, MDB_TABLE)) {
        mdb_close(m->mdb);
        m->mdb = nullptr;
        throw EInOutError(QStringLiteral("The table list of %1 cannot be read; the file may be damaged.").arg(path));
    }
}

JetDatabase::~JetDatabase()
{
    if (m->mdb)
        mdb_close(m->mdb);
}

QStringList JetDatabase::userTables() const
{
    QStringList names;
    for (guint i = 0; i < m->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

std::unique_ptr<JetTable> JetDatabase::table(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    for (guint i = 0; i < m->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m->mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || qstrcmp(entry->object_name, utf8.constData()) != 0)
            continue;
        MdbTableDef *t = mdb_read_table(entry);
        if (!t)
            break;
        if (!mdb_read_columns(t)) {
            mdb_free_tabledef(t);
            break;
        }
        mdb_rewind_table(t);
        return std::unique_ptr<JetTable>(new JetTable(m.get(), t));
    }
    throw EInOutError(QStringLiteral("Table %1 of %2 cannot be read; the file may be damaged.").arg(name, m->path));
}

JetTable::JetTable(JetDatabase::Handle *db, void *table) : m_db(db), m_table(table)
{
    MdbTableDef *t = tdef(m_table);
    bool memo = false;
    for (guint i = 0; i < t->num_cols; ++i) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        // Jet 4 declares text sizes in bytes of its two-byte characters.
        const int size = c->col_type == MDB_TEXT && !IS_JET3(m_db->mdb) ? c->col_size / 2 : c->col_size;
        m_columns << JetColumn{colName(c), c->col_type, size};
        memo = memo || c->col_type == MDB_MEMO;
    }
    m_values.resize(m_columns.size());
    mdb_set_bind_size(m_db->mdb, memo ? kMemoBindSize : MDB_BIND_SIZE);
}

JetTable::~JetTable()
{
    mdb_free_tabledef(tdef(m_table));
}

QString JetTable::name() const
{
    return QString::fromUtf8(tdef(m_table)->name);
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
    decode();
    return true;
}

const JetValue &JetTable::value(int i)
{
    return m_values[i];
}

void JetTable::decode()
{
    MdbTableDef *t = tdef(m_table);
    MdbHandle *mdb = m_db->mdb;
    // mdb_fetch_row tells empty text from a missing value no more than its bound strings do;
    // the row is taken apart again here, where the null flags are still to hand.
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb, int(t->cur_row) - 1, &start, &size) != 0)
        throw EInOutError(QStringLiteral("A row of table %1 cannot be found; the file may be damaged.").arg(name()));
    MdbField fields[MDB_MAX_COLS];
    const int count = mdb_crack_row(t, start, size, fields);
    if (count < 0 || count < int(t->num_cols))
        throw EInOutError(QStringLiteral("A row of table %1 cannot be read; the file may be damaged.").arg(name()));

    const auto *page = reinterpret_cast<const uchar *>(mdb->pg_buf);
    for (int f = 0; f < int(t->num_cols); ++f) {
        const MdbField &field = fields[f];
        const int i = field.colnum;
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        JetValue &v = m_values[i];
        v.bytes.clear();
        // Yes/no lives in the null bit itself: set means yes.
        if (col->col_type == MDB_BOOL) {
            v.kind = JetValue::Boolean;
            v.integer = field.is_null ? 0 : 1;
            continue;
        }
        if (field.is_null) {
            v.kind = JetValue::Null;
            continue;
        }
        const int at = field.start;
        const int len = field.siz;
        auto need = [&](int bytes) {
            if (len < bytes || at < 0 || size_t(at) + size_t(bytes) > size_t(mdb->fmt->pg_size))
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
        case MDB_TEXT: {
            need(len);
            v.kind = JetValue::Text;
            if (len == 0)
                break;
            // At most three UTF-8 bytes for each source byte, whatever the file's encoding.
            const qsizetype room = qsizetype(len) * 3 + 16;
            if (m_textBuffer.size() < room)
                m_textBuffer.resize(room);
            const int n = mdb_unicode2ascii(mdb, reinterpret_cast<const char *>(page + at), size_t(len),
                                            m_textBuffer.data(), size_t(m_textBuffer.size()));
            v.bytes = QByteArray(m_textBuffer.constData(), n);
            break;
        }
        case MDB_MEMO: {
            v.kind = JetValue::Text;
            char *s = mdb_col_to_string(mdb, mdb->pg_buf, at, MDB_MEMO, len);
            const size_t n = s ? std::strlen(s) : 0;
            v.bytes = QByteArray(s, qsizetype(n));
            g_free(s);
            if (n + 8 >= mdb->bind_size)
                throw EInOutError(QStringLiteral("A note in column %1 of table %2 is too long to convert.").arg(colName(col), name()));
            break;
        }
        case MDB_BINARY:
            need(len);
            v.kind = JetValue::Blob;
            v.bytes = QByteArray(reinterpret_cast<const char *>(page + at), len);
            break;
        case MDB_OLE: {
            v.kind = JetValue::Blob;
            size_t n = 0;
            col->cur_value_start = at;
            col->cur_value_len = len;
            void *blob = mdb_ole_read_full(mdb, col, &n);
            if (blob)
                v.bytes = QByteArray(static_cast<const char *>(blob), qsizetype(n));
            std::free(blob);
            break;
        }
        case MDB_MONEY:
        case MDB_NUMERIC: {
            need(col->col_type == MDB_MONEY ? 8 : 17);
            v.kind = JetValue::Text;
            char *s = col->col_type == MDB_MONEY ? mdb_money_to_string(mdb, at)
                                                 : mdb_numeric_to_string(mdb, at, col->col_scale, col->col_prec);
            v.bytes = QByteArray(s);
            g_free(s);
            break;
        }
        case MDB_REPID: {
            need(16);
            v.kind = JetValue::Text;
            char *s = mdb_uuid_to_string(mdb->pg_buf, at);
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
}
