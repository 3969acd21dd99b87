#pragma once
// Reads the tables of a Jet (Access .mdb) file through libmdb, opened read-only. Values come
// out typed, straight from the row bytes, so nothing is lost to a text round trip: integers,
// doubles, singles, yes/no, date-times as the stored day number, text as UTF-8.
//
// The file is outside input and libmdb trusts it: every value is checked to lie inside its
// row before a byte of it is read, long values (notes, OLE objects) are read piece by piece
// through libmdb's bound-column calls up to the length they state, and a catalogue, column
// list or value that cannot be accounted for raises EInOutError naming the table.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct JetColumn {
    QString name;
    int type = 0; // libmdb's MDB_* type code
    int size = 0; // declared size: characters for text, bytes otherwise
};

// One value of the current row. Text and blob bytes stay valid until the next row.
struct JetValue {
    enum Kind { Null, Integer, Real, Boolean, DateTime, Text, Blob };
    Kind kind = Null;
    qint64 integer = 0;  // Integer, Boolean (0/1)
    double real = 0;     // Real; DateTime: days since 1899-12-30, fraction = time of day
    QByteArray bytes;    // Text (UTF-8), Blob
};

class JetTable;

class JetDatabase {
public:
    // Opens path for reading only. Raises EInOutError when it is no Jet file libmdb can read,
    // or when its catalogue holds fewer or more entries than it states (a damaged page).
    explicit JetDatabase(const QString &path);
    ~JetDatabase();
    JetDatabase(const JetDatabase &) = delete;
    JetDatabase &operator=(const JetDatabase &) = delete;

    QStringList userTables() const; // in the file's catalogue order
    // Opens one user table (exact name); raises EInOutError when it cannot be read or its
    // column list is damaged (no columns, more than Jet allows, a name missing or twice).
    std::unique_ptr<JetTable> table(const QString &name);

private:
    friend class JetTable;
    struct Handle;
    std::unique_ptr<Handle> m;
};

class JetTable {
public:
    ~JetTable();
    JetTable(const JetTable &) = delete;
    JetTable &operator=(const JetTable &) = delete;

    QString name() const;
    const QList<JetColumn> &columns() const { return m_columns; }
    // The row count the file's table definition states.
    qint64 statedRows() const;
    // Moves to the next row; false at the end. Raises EInOutError for a row that cannot be
    // taken apart.
    bool next();
    // Column i of the current row, decoded when first asked for. Raises EInOutError for a
    // value outside its row or one libmdb cannot decode.
    const JetValue &value(int i);

private:
    friend class JetDatabase;
    JetTable(JetDatabase::Handle *db, void *table, const QString &name);
    void crackRow();
    void decode(int i);
    QByteArray longValue(int column, int at, int len);
    QByteArray textOf(const uchar *bytes, qint64 len); // the file's text as UTF-8

    struct Field {
        qint64 start = 0; // in the page, as libmdb found it
        qint64 size = 0;
        bool null = true;
    };

    JetDatabase::Handle *m_db;
    void *m_table; // MdbTableDef
    QString m_name;
    QList<JetColumn> m_columns;
    QList<JetValue> m_values;
    QList<Field> m_fields;
    QList<bool> m_decoded;
    qint64 m_rowStart = 0;
    qint64 m_rowEnd = 0;
    QByteArray m_textBuffer;
    QByteArray m_pieceBuffer; // libmdb's bind buffer for the pieces of a long value
};

// True when the file starts like a Jet or ACE database (Access .mdb / .accdb).
bool IsJetFile(const QString &path);
