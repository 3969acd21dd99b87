// Bulk rows: SQLite binds each field into one prepared INSERT, a server takes COPY's text
// lines, gathered in chunks large enough that round trips do not count.
#include "core/db/bulkrows.h"

#include "core/app/errors.h"
#include "core/db/dialect.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/db/storedtime.h"

#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <vector>

// Saves the field count for LastRowFields and resets the counter before checking, so the next row
// starts from field zero even after a refusal; a 3-column row given 2 values throws with 2 and 3
// in the message.
void TBulkRows::checkRow(const QString &table)
{
    m_lastFields = m_fields;
    m_fields = 0;
    if (m_lastFields != m_columns)
        throw EDatabaseError(QStringLiteral("A row for %1 has %2 values for %3 columns; nothing of it was stored.")
                                 .arg(table)
                                 .arg(m_lastFields)
                                 .arg(m_columns));
}

// Null is tested before the type, so a null of any type becomes Null; every integer width goes
// through Int and bool through Flag (0 or 1); any unlisted type, QDate or QString among them, goes
// to Text via toString.
void TBulkRows::Value(const QVariant &v)
{
    if (v.isNull()) {
        Null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        Int(v.toLongLong());
        return;
    case QMetaType::Bool:
        Flag(v.toBool());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        Real(v.toDouble());
        return;
    case QMetaType::QByteArray:
        Bytes(v.toByteArray());
        return;
    case QMetaType::QDateTime:
        Time(v.toDateTime());
        return;
    default:
        Text(v.toString());
        return;
    }
}

namespace {

// The last text of a column and its encoding.
struct TextCache {
    QString text;
    QByteArray bytes;
    // Count of valid bytes in `bytes`, whose buffer is grown as needed but never shrunk, so it can
    // be longer.
    qsizetype length = 0;
    // A null text never matches; Time clears `text` when it reuses the bytes, which forces the
    // next Text in that column to encode again.
    bool holds(const QString &v) const { return !text.isNull() && text == v; }
};

// One placeholder per column, in the given order: table T with columns a and b gives INSERT INTO
// "T" ("a", "b") VALUES (?, ?), with the names quoted by QuotedSqlName.
QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList names, marks;
    for (const QString &c : columns) {
        names << QuotedSqlName(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuotedSqlName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

class SqliteRows final : public TBulkRows {
public:
    // The INSERT is prepared once and run for every row, with one text cache per column.
    SqliteRows(sqlite3 *db, const QString &table, const QStringList &columns)
        : TBulkRows(int(columns.size())), m_table(table), m_stmt(db, insertSql(table, columns).toUtf8(), true),
          m_cache(columns.size())
    {
    }
    void Null() override { m_stmt.bindNull(next()); }
    void Int(qint64 v) override { m_stmt.bindInt64(next(), v); }
    void Real(double v) override { m_stmt.bindDouble(next(), v); }
    void Text(const QString &v) override
    {
        const int p = next();
        // A null QString is bound as SQL NULL, not as an empty text.
        if (v.isNull()) {
            m_stmt.bindNull(p);
            return;
        }
        TextCache &c = cache(p);
        // Only a text that differs from the column's last one is encoded. Three bytes per UTF-16
        // unit is the most UTF-8 needs, so a 10-unit text gets at least 30 bytes and
        // appendToBuffer cannot write past the end.
        if (!c.holds(v)) {
            // UTF-8 is the file's own encoding: bound as is, the engine need not convert.
            if (c.bytes.size() < v.size() * 3)
                c.bytes.resize(v.size() * 3);
            QStringEncoder utf8(QStringEncoder::Utf8);
            // appendToBuffer returns the end of what it wrote, and its distance from the start is
            // the encoded length.
            c.length = utf8.appendToBuffer(c.bytes.data(), v) - c.bytes.constData();
            c.text = v;
        }
        // The cached bytes stay unchanged until this column's next value, which comes only after
        // this row has run.
        m_stmt.bindTextInPlace(p, QByteArrayView(c.bytes.constData(), c.length));
    }
    void Utf8(QByteArrayView v) override { m_stmt.bindText(next(), v); }
    void Bytes(QByteArrayView v) override { m_stmt.bindBlob(next(), v); }
    void Time(const QDateTime &v) override
    {
        const int p = next();
        if (!v.isValid()) {
            m_stmt.bindNull(p);
            return;
        }
        TextCache &c = cache(p);
        // The column's buffer now holds a time, not the text's encoding.
        c.text = QString();
        c.bytes.resize(kStoredTimeSize);
        WriteStoredTime(v, c.bytes.data());
        m_stmt.bindTextInPlace(p, QByteArrayView(c.bytes.constData(), kStoredTimeSize));
    }
    void EndRow() override
    {
        // Counting comes before running, so a row with too few values is never executed; m_rows
        // counts only rows that ran.
        checkRow(m_table);
        m_stmt.run("store a row");
        ++m_rows;
    }
    void Finish() override { m_stmt.finalize(); }

private:
    // SQLite parameters are numbered from 1, so this returns 1..m_columns and cache() subtracts
    // one.
    int next()
    {
        if (m_fields >= m_columns) {
            m_fields = 0; // the row is dropped; the next one starts afresh
            throw EDatabaseError(QStringLiteral("A row for %1 has more values than its %2 columns.").arg(m_table).arg(m_columns));
        }
        return ++m_fields;
    }
    TextCache &cache(int parameter) { return m_cache[size_t(parameter - 1)]; }

    QString m_table;
    SqliteStatement m_stmt;
    std::vector<TextCache> m_cache;
};

// Rows gathered before they are sent.
constexpr qsizetype kCopyChunk = 256 * 1024;

class CopyRows final : public TBulkRows {
public:
    CopyRows(DbEngine &engine, const QString &table, const QStringList &columns, const QList<bool> &bytes)
        : TBulkRows(int(columns.size())), m_engine(engine), m_table(table), m_names(columns), m_bytes(bytes),
          m_cache(columns.size())
    {
    }
    // \N is the null marker of COPY's text format.
    void Null() override { field("\\N"); }
    void Int(qint64 v) override { number(v); }
    // NaN and the infinities are written as the words the server reads, not as the text to_chars
    // would give.
    void Real(double v) override
    {
        if (std::isnan(v))
            field("NaN");
        else if (std::isinf(v))
            field(v > 0 ? "Infinity" : "-Infinity");
        else
            number(v);
    }
    void Text(const QString &v) override
    {
        if (v.isNull()) {
            Null();
            return;
        }
        // Here column() gives a 0-based index, and it throws before the cache is touched when the
        // row already has all its fields.
        TextCache &c = m_cache[size_t(column())];
        if (!c.holds(v)) {
            c.bytes.clear();
            // The cache keeps what CopyField produced, so a text repeated row after row skips both
            // the UTF-8 conversion and CopyField.
            DbEngine::CopyField(c.bytes, v.toUtf8());
            c.text = v;
        }
        field(c.bytes);
    }
    void Utf8(QByteArrayView v) override
    {
        // Called only to throw when the row is already full; the field is then written through
        // CopyField, not field().
        column();
        DbEngine::CopyField(m_lines, v);
        m_lines += '\t';
        ++m_fields;
    }
    void Bytes(QByteArrayView v) override
    {
        // value() gives false for an index past the list, so with no bytesColumns every Bytes
        // value goes as text. The doubled backslash reaches the server as \x plus hex: bytes 01 AB
        // are sent as \\x01ab.
        if (m_bytes.value(column()))
            field("\\\\x" + v.toByteArray().toHex());
        else
            Utf8(v);
    }
    void Time(const QDateTime &v) override
    {
        if (!v.isValid()) {
            Null();
            return;
        }
        char when[kStoredTimeSize];
        WriteStoredTime(v, when);
        field(QByteArrayView(when, kStoredTimeSize));
    }
    void EndRow() override
    {
        // The check below throws; cutting back to the row's start first keeps its fields out of
        // the buffer.
        if (m_fields != m_columns)
            m_lines.truncate(m_rowStart); // a refused row's fields never reach the server
        checkRow(m_table);
        // A table without columns leaves no tab to replace and counts no row.
        if (m_names.isEmpty())
            return;
        // Each field ends with a tab, and the last one becomes the line end: "1\t\N\t" turns into
        // "1\t\N\n".
        m_lines[m_lines.size() - 1] = '\n';
        m_rowStart = m_lines.size();
        ++m_rows;
        // The size is checked only at row ends, so each CopyPut carries whole lines.
        if (m_lines.size() >= kCopyChunk)
            flush();
    }
    void Finish() override
    {
        // The last partial chunk is sent before the COPY is ended.
        flush();
        m_engine.CopyEnd();
    }

private:
    int column()
    {
        if (m_fields >= m_columns) {
            // Removes the text the row has written so far and restarts the count, so the next row
            // starts afresh.
            dropRow();
            throw EDatabaseError(QStringLiteral("A row for %1 has more values than its %2 columns.").arg(m_table).arg(m_columns));
        }
        return m_fields;
    }
    void field(QByteArrayView text)
    {
        column();
        m_lines += text;
        m_lines += '\t';
        ++m_fields;
    }
    template <typename T>
    void number(T v)
    {
        // 32 characters hold any qint64 (at most 20) and the shortest form of any double (at most
        // 24).
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back the same
        field(QByteArrayView(buf, r.ptr - buf));
    }
    void flush()
    {
        if (m_lines.isEmpty())
            return;
        // Any other statement on the connection ends a COPY: begin again where it did.
        if (!m_engine.Copying())
            m_engine.CopyBegin(m_table, m_names);
        m_engine.CopyPut(m_lines);
        m_lines.clear();
        // The buffer now starts at a row boundary again.
        m_rowStart = 0;
    }
    void dropRow()
    {
        m_lines.truncate(m_rowStart);
        m_fields = 0;
    }

    DbEngine &m_engine;
    QString m_table;
    QStringList m_names;
    QList<bool> m_bytes;
    QByteArray m_lines;
    qsizetype m_rowStart = 0;
    std::vector<TextCache> m_cache;
};

} // namespace

// A Postgres engine gets COPY with the bytea flags; any other backend writes through the engine's
// SQLite handle and ignores bytesColumns, since Bytes binds a blob there.
std::unique_ptr<TBulkRows> TBulkRows::OnEngine(DbEngine &engine, const QString &table, const QStringList &columns,
                                               const QList<bool> &bytesColumns)
{
    if (engine.Backend() == DbBackend::Postgres)
        return std::make_unique<CopyRows>(engine, table, columns, bytesColumns);
    return std::make_unique<SqliteRows>(engine.Handle(), table, columns);
}

std::unique_ptr<TBulkRows> TBulkRows::OnFile(SqliteConnection &db, const QString &table, const QStringList &columns)
{
    return std::make_unique<SqliteRows>(db.handle(), table, columns);
}

void WriteEventRow(TBulkRows &out, qint64 downLoad, const CraneEventRow &r)
{
    // Takes an optional of any integer type or of bool: a present value goes out as Int (true as
    // 1), an absent one as Null.
    const auto optInt = [&out](const auto &v) {
        if (v)
            out.Int(qint64(*v));
        else
            out.Null();
    };
    const auto optReal = [&out](const std::optional<double> &v) {
        if (v)
            out.Real(*v);
        else
            out.Null();
    };
    out.Int(downLoad);
    optInt(r.LogEvent);
    out.Text(r.EventString);
    out.Flag(r.EventState);
    out.Time(r.DateTime);
    out.Int(r.Program);
    out.Text(r.ProgName);
    optInt(r.FlyFitted);
    out.Int(r.Reeving);
    // Seven reals, in this order, matching the columns that follow Reeving.
    for (double v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAngle, r.AuxAngle, r.TotalLength, r.JibLength})
        out.Real(v);
    optReal(r.NonFlyDeduction);
    optReal(r.FlyDeduction);
    out.Real(r.TipHeight);
    out.Flag(r.RollerSw);
    out.Flag(r.KeySw);
    for (double v : r.TeleLength)
        out.Real(v);
    for (const std::optional<qint16> &v : r.TelePerc)
        optInt(v);
    out.Text(r.WindUnits);
    out.Real(r.WindLimit);
    out.Real(r.WindSpeed);
    for (const std::optional<bool> &v : r.OutRigger)
        optInt(v);
    // EndRow compares the number of fields given here with the writer's column count and refuses
    // the row when they differ.
    out.EndRow();
}
