// Access files that are damaged or hold what the fixture lacks: the reader reads every value
// inside its row or refuses, notes and OLE objects are read through their headers, and the
// conversion refuses any file whose catalogue, column list or row counts it cannot account
// for, naming the table and the reason, with nothing left behind.
#include "core/db/engine.h"
#include "core/migrate/jetreader.h"
#include "core/migrate/migration.h"
#include "tests/common/clirunner.h"
#include "tests/migrate/jetdamage.h"
#include "tests/migrate/jetfixture.h"
#include "tests/testhome.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

using namespace jetdamage;

namespace {

QByteArray fixtureBytes()
{
    QFile f(legacyJetFixture());
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture");
    return f.readAll();
}

QString writeFile(const QString &dir, const QByteArray &bytes, const QString &name = QStringLiteral("old.mdb"))
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

using Damage = std::function<void(QByteArray &)>;

// A value of a variable column in every row of the table, found through the definition's
// descriptor (its variable-column number at byte 7) and each row's offset table.
struct VarField {
    qsizetype start;
    qsizetype size;
};
QList<VarField> varFields(const QByteArray &b, const QString &column)
{
    const TableDef t = tableWithColumn(b, column);
    const int varNumber = u16(b, t.descriptorAt[t.column(column)] + 7);
    QList<VarField> fields;
    for (int page : dataPages(b, t.page)) {
        const int rows = u16(b, qsizetype(page) * kPage + 12);
        for (int r = 0; r < rows; ++r) {
            const Row row = jetdamage::row(b, page, r);
            const qsizetype from = u16(b, row.varOffsetAt(varNumber));
            const qsizetype to = u16(b, row.varOffsetAt(varNumber + 1));
            fields << VarField{row.start + from, to - from};
        }
    }
    return fields;
}

// Turns a text column into a column of notes or OLE objects, each value kept in its row: a
// 12-byte header stating the length with the "in the row" flag, then the value, here
// compressed text as Jet writes it ("\xff\xfe" and one byte a character).
const QByteArray kNoteText = "Note 0123456789abcdefghijklmnopqrstuvwxyz";
QByteArray inlineLongValues(QByteArray b, const QString &column, int kind, QList<QByteArray> *values, qint64 overstate = 0)
{
    const TableDef t = tableWithColumn(b, column);
    b[t.descriptorAt[t.column(column)]] = char(kind);
    for (const VarField &f : varFields(b, column)) {
        const qsizetype payload = f.size - 12;
        if (payload < 2)
            qFatal("value too short for a header");
        const QByteArray value = QByteArray("\xff\xfe") + kNoteText.repeated(4).left(payload - 2);
        if (value.size() != payload)
            qFatal("value does not fill its field");
        put32(b, f.start, quint32(payload + overstate) | 0x80000000u);
        put32(b, f.start + 4, 0);
        put32(b, f.start + 8, 0);
        b.replace(f.start + 12, payload, value);
        if (values)
            *values << value;
    }
    return b;
}

} // namespace

class TestJetDamage : public QObject {
    Q_OBJECT

private slots:
    // Each damage, made in a copy of the fixture, stops the conversion with a message naming
    // the table and what is wrong; the folder holds nothing new and the old file is as it was.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("no columns stated") << Damage([](QByteArray &b) { put16(b, tableWithColumn(b, QStringLiteral("LiftedLoad")).numColsAt, 0); })
                                           << "Table EventTable of DIR/old.mdb cannot be read: its definition lists 0 columns; the file may be damaged.";
        QTest::newRow("huge column count") << Damage([](QByteArray &b) { put16(b, tableWithColumn(b, QStringLiteral("LiftedLoad")).numColsAt, 0xffff); })
                                           << "EventTable of DIR/old.mdb cannot be read";
        QTest::newRow("more rows stated than stored")
            << Damage([](QByteArray &b) { put32(b, tableWithColumn(b, QStringLiteral("LiftedLoad")).numRowsAt, 1651); })
            << "Table EventTable of the old file states 1651 rows, but 1650 could be read; the file may be damaged.";
        QTest::newRow("huge row count stated")
            << Damage([](QByteArray &b) { put32(b, tableWithColumn(b, QStringLiteral("SerialNumber")).numRowsAt, 0x7fffffff); })
            << "Table EquipmentTable of the old file states 2147483647 rows, but 4 could be read";
        QTest::newRow("catalogue page zeroed") << Damage([](QByteArray &b) {
            const int page = dataPages(b, 2).first();
            b.replace(qsizetype(page) * kPage, kPage, QByteArray(kPage, '\0'));
        }) << "The table list of DIR/old.mdb states 21 entries, but 0 could be read; the file may be damaged.";
        // The earlier program made its three tables at every start: one missing from the
        // catalogue is damage, not a table to create empty.
        QTest::newRow("catalogue entry renamed") << Damage([](QByteArray &b) {
            const QByteArray name = utf16(QStringLiteral("EquipmentTable"));
            const qsizetype at = b.indexOf(name);
            b[at + name.size() - 2] = 'X';
        }) << "Table EquipmentTable is missing from the old file DIR/old.mdb; the file may be damaged.";
        // A damaged name must not move the values into a new column and leave the real one empty.
        QTest::newRow("column name damaged") << Damage([](QByteArray &b) {
            const TableDef t = tableWithColumn(b, QStringLiteral("Description"));
            b[t.nameAt[t.column(QStringLiteral("Description"))] + 2 * 10] = 'm';
        }) << "Table EquipmentTable of the old file lacks column Description; the file may be damaged.";
        QTest::newRow("column name emptied") << Damage([](QByteArray &b) {
            const TableDef t = tableWithColumn(b, QStringLiteral("ProgName"));
            b.replace(t.nameAt[t.column(QStringLiteral("ProgName"))], 16, QByteArray(16, '\0'));
        }) << "Table EventTable of DIR/old.mdb cannot be read";
        QTest::newRow("float column read as integers") << Damage([](QByteArray &b) {
            const TableDef t = tableWithColumn(b, QStringLiteral("LiftedLoad"));
            b[t.descriptorAt[t.column(QStringLiteral("LiftedLoad"))]] = 4; // long integer, also 4 bytes
        }) << "Table EventTable of the old file holds whole numbers in column LiftedLoad, where the program keeps floating-point numbers";
        // A value's end before its start gave a negative length that passed the old check.
        QTest::newRow("negative field length") << Damage([](QByteArray &b) {
            const TableDef t = tableWithColumn(b, QStringLiteral("EventString"));
            const Row r = row(b, dataPages(b, t.page).first(), 0);
            put16(b, r.varOffsetAt(1), quint16(u16(b, r.varOffsetAt(0)) - 42));
        }) << "Column EventString of a row of table EventTable is damaged.";
        QTest::newRow("field beyond its row") << Damage([](QByteArray &b) {
            const TableDef t = tableWithColumn(b, QStringLiteral("EventString"));
            const Row r = row(b, dataPages(b, t.page).first(), 1);
            put16(b, r.varOffsetAt(0), 0x7ff0);
        }) << "of a row of table EventTable is damaged.";
        QTest::newRow("note longer than its row says") << Damage([](QByteArray &b) {
            b = inlineLongValues(b, QStringLiteral("Description"), 12, nullptr, 1);
        }) << "A value in column Description of table EquipmentTable is damaged (";
    }
    void damagedFilesAreRefused()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QByteArray bytes = fixtureBytes();
        damage(bytes);
        QVERIFY(bytes != fixtureBytes());
        const QString source = writeFile(dir.path(), bytes);
        const FileFingerprint before = fingerprint(source);
        QString what;
        try {
            MigrateJetDatabase(source, dir.filePath(QStringLiteral("new.mdb")), nullptr);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        }
        QVERIFY2(what.contains(QString(error).replace(QLatin1String("DIR"), dir.path())), qPrintable(what));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.mdb"});
        QCOMPARE(fingerprint(source), before);
    }

    // Notes and OLE objects: the fixture has none, so a text column is made one, its values
    // written as Jet keeps short ones (in the row, behind a 12-byte header).
    void longValuesAreReadThroughTheirHeader_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("notes") << 12;
        QTest::newRow("OLE objects") << 11;
    }
    void longValuesAreReadThroughTheirHeader()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QList<QByteArray> expected;
        const QString source = writeFile(dir.path(), inlineLongValues(fixtureBytes(), QStringLiteral("Description"), kind, &expected));
        QCOMPARE(expected.size(), 4);
        JetDatabase db(source);
        auto table = db.table(QStringLiteral("EquipmentTable"));
        QCOMPARE(table->columns()[1].type, kind);
        QList<QByteArray> got;
        while (table->next()) {
            const JetValue &v = table->value(1);
            QCOMPARE(v.kind, kind == 12 ? JetValue::Text : JetValue::Blob);
            got << v.bytes;
        }
        if (kind == 12)
            for (QByteArray &e : expected)
                e = e.mid(2); // the text, uncompressed
        QCOMPARE(got, expected);
    }

    // A column of notes where the program keeps text converts; OLE objects there are refused
    // by name (jibtracer-cli crashed on them before), the old file untouched.
    void longValuesInTheConversion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("notes") << 12 << 0 << "";
        QTest::newRow("OLE objects") << 11 << 1
                                     << "Table EquipmentTable of the old file holds OLE objects in column Description, where the program keeps text";
    }
    void longValuesInTheConversion()
    {
        QFETCH(int, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir dir;
        QList<QByteArray> values;
        const QString source = writeFile(dir.path(), inlineLongValues(fixtureBytes(), QStringLiteral("Description"), kind, &values));
        const QString target = dir.filePath(QStringLiteral("new.mdb"));
        const CliResult r = runCli({QStringLiteral("migrate"), source, target});
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(QFileInfo::exists(target), exitCode == 0);
        if (exitCode != 0)
            return;
        DbEngine engine;
        engine.OpenFile(target);
        QStringList stored;
        QSqlQuery q = engine.Query(QStringLiteral("SELECT Description FROM EquipmentTable ORDER BY rowid"));
        while (q.next())
            stored << q.value(0).toString();
        QStringList want;
        for (const QByteArray &v : values)
            want << QString::fromLatin1(v.mid(2));
        QCOMPARE(stored, want);
    }

    // import --yes with a damaged old file stops with the reason; no converted file is made,
    // so nothing can be imported into an empty one.
    void importYesDoesNotSwitchToAnEmptyFile()
    {
        QTemporaryDir dir;
        QByteArray bytes = fixtureBytes();
        const QByteArray name = utf16(QStringLiteral("EventTable"));
        bytes[bytes.indexOf(name) + 2] = 'W';
        const QString old = writeFile(dir.path(), bytes, QStringLiteral("JibTrcrDB.mdb"));
        const CliResult r = runCli({QStringLiteral("import"), QStringLiteral("--yes"), QStringLiteral("--db"), old, dir.filePath(QStringLiteral("none.crs"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Table EventTable is missing from the old file")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("which this run uses")), qPrintable(r.err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"JibTrcrDB.mdb"});
    }
};

JT_TEST_MAIN(QCoreApplication, TestJetDamage)
#include "tst_jetdamage.moc"
