// Damaged Access files made from the fixture by a seeded mutator (bit flips in page headers,
// zeroed pages, columns of the wrong kind, huge counts, broken row tables), each fed through
// the rules of fuzz/accesscheck.h: no crash (this test also runs under the sanitizers), and a
// conversion that succeeds has every row of the program's tables, as many as the fixture has.
// The seeds of the Access fuzzer (fuzz/corpus-access) are replayed the same way.
//   JT_MUTATIONS=N sets how many files are made (default 300); JT_MUTATION_SEED the first seed.
#include "fuzz/accesscheck.h"
#include "tests/migrate/jetdamage.h"
#include "tests/migrate/jetfixture.h"

#include <QDir>
#include <QRandomGenerator>

using namespace jetdamage;

namespace {

QByteArray fixtureBytes()
{
    QFile f(legacyJetFixture());
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture");
    return f.readAll();
}

QList<int> pagesOfKind(const QByteArray &b, char kind)
{
    QList<int> pages;
    for (int p = 1; p < pageCount(b); ++p)
        if (b[qsizetype(p) * kPage] == kind)
            pages << p;
    return pages;
}

// One damage, chosen by the generator; returns what it did, for the failure message.
QString mutate(QByteArray &b, QRandomGenerator &rng)
{
    const QList<int> defs = pagesOfKind(b, 2);
    const QList<int> data = pagesOfKind(b, 1);
    auto pick = [&](const QList<int> &from) { return from[int(rng.bounded(quint32(from.size())))]; };
    auto flip = [&](qsizetype at) {
        const int bit = int(rng.bounded(8u));
        b[at] = char(b[at] ^ (1 << bit));
        return QStringLiteral("bit %1 of byte %2 (page %3) flipped").arg(bit).arg(at % kPage).arg(at / kPage);
    };
    const quint32 huge[] = {0, 1, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000u, 0xffffffffu};
    const quint32 big = huge[rng.bounded(quint32(std::size(huge)))];
    switch (rng.bounded(7u)) {
    case 0: { // a page header: the first 64 bytes of a definition or data page
        const int page = rng.bounded(2u) ? pick(defs) : pick(data);
        return flip(qsizetype(page) * kPage + rng.bounded(64u));
    }
    case 1: { // a whole page zeroed
        const int page = 1 + int(rng.bounded(quint32(pageCount(b) - 1)));
        b.replace(qsizetype(page) * kPage, kPage, QByteArray(kPage, '\0'));
        return QStringLiteral("page %1 zeroed").arg(page);
    }
    case 2: { // a column of another kind
        const TableDef t = tableDef(b, pick(defs));
        if (t.descriptorAt.isEmpty())
            return QStringLiteral("nothing (page %1 lists no columns)").arg(t.page);
        const int c = int(rng.bounded(quint32(t.descriptorAt.size())));
        const quint8 kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 0, 0xff};
        const quint8 kind = kinds[rng.bounded(quint32(std::size(kinds)))];
        b[t.descriptorAt[c]] = char(kind);
        return QStringLiteral("column %1 of page %2 made kind %3").arg(c).arg(t.page).arg(kind);
    }
    case 3: { // a count in a table definition
        const TableDef t = tableDef(b, pick(defs));
        switch (rng.bounded(4u)) {
        case 0:
            put32(b, t.numRowsAt, big);
            return QStringLiteral("row count of page %1 set to %2").arg(t.page).arg(big);
        case 1:
            put16(b, t.numColsAt, quint16(big));
            return QStringLiteral("column count of page %1 set to %2").arg(t.page).arg(quint16(big));
        case 2:
            put16(b, t.numColsAt - 2, quint16(big));
            return QStringLiteral("variable column count of page %1 set to %2").arg(t.page).arg(quint16(big));
        default:
            put32(b, qsizetype(t.page) * kPage + 51, big);
            return QStringLiteral("index count of page %1 set to %2").arg(t.page).arg(big);
        }
    }
    case 4: { // a data page's row count or row table
        const int page = pick(data);
        const qsizetype base = qsizetype(page) * kPage;
        const int rows = u16(b, base + 12);
        if (rows == 0 || rng.bounded(3u) == 0) {
            put16(b, base + 12, quint16(big));
            return QStringLiteral("row count of data page %1 set to %2").arg(page).arg(quint16(big));
        }
        const int r = int(rng.bounded(quint32(qMin(rows, 1000))));
        if (rng.bounded(2u))
            return flip(base + 14 + 2 * r + rng.bounded(2u));
        put16(b, base + 14 + 2 * r, quint16(big));
        return QStringLiteral("offset of row %1 of data page %2 set to %3").arg(r).arg(page).arg(quint16(big));
    }
    case 5: { // a row's own counts and its table of variable-column offsets
        const int page = pick(data);
        const int rows = u16(b, qsizetype(page) * kPage + 12);
        if (rows == 0 || rows > 1000)
            return QStringLiteral("nothing (data page %1 has %2 rows)").arg(page).arg(rows);
        const int r = int(rng.bounded(quint32(rows)));
        const Row row = jetdamage::row(b, page, r);
        if (row.end - row.start < 8 || row.columns > 255 || row.varColumns > 255)
            return QStringLiteral("nothing (row %1 of data page %2 is odd already)").arg(r).arg(page);
        switch (rng.bounded(3u)) {
        case 0:
            put16(b, row.start, quint16(big));
            return QStringLiteral("column count of row %1 of data page %2 set to %3").arg(r).arg(page).arg(quint16(big));
        case 1: {
            const int i = int(rng.bounded(quint32(row.varColumns + 1)));
            if (row.varOffsetAt(i) <= row.start)
                return QStringLiteral("nothing (row %1 of data page %2 is short)").arg(r).arg(page);
            if (rng.bounded(2u))
                return flip(row.varOffsetAt(i) + rng.bounded(2u));
            put16(b, row.varOffsetAt(i), quint16(big));
            return QStringLiteral("offset %1 of row %2 of data page %3 set to %4").arg(i).arg(r).arg(page).arg(quint16(big));
        }
        default:
            return flip(row.end - 1 - rng.bounded(quint32(qMin<qsizetype>(8, row.end - row.start))));
        }
    }
    default: { // a byte of a table definition past its header: descriptors and names
        const int page = pick(defs);
        return flip(qsizetype(page) * kPage + 63 + rng.bounded(quint32(kPage - 63)));
    }
    }
}

} // namespace

class TestJetMutations : public QObject {
    Q_OBJECT

private slots:
    void mutatedFilesKeepTheRules()
    {
        const QByteArray pristine = fixtureBytes();
        fuzzcheck::AccessCheck check;
        MigrationReport original;
        QCOMPARE(check.check(pristine, &original), QString());
        QHash<QString, qint64> rows;
        for (const MigratedTable &t : original.tables)
            rows.insert(t.name, t.rows);
        QCOMPARE(rows.value(QStringLiteral("EventTable")), qint64(1650));

        const int count = qEnvironmentVariableIsSet("JT_MUTATIONS") ? qEnvironmentVariableIntValue("JT_MUTATIONS") : 300;
        const quint32 firstSeed = qEnvironmentVariableIsSet("JT_MUTATION_SEED") ? quint32(qEnvironmentVariableIntValue("JT_MUTATION_SEED")) : 1;
        int converted = 0;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = firstSeed + quint32(i);
            QRandomGenerator rng(seed);
            QByteArray bytes = pristine;
            const QString what = mutate(bytes, rng);
            MigrationReport report;
            const QString broken = check.check(bytes, &report);
            const QString where = QStringLiteral("seed %1, %2: ").arg(seed).arg(what);
            QVERIFY2(broken.isEmpty(), qPrintable(where + broken));
            if (report.tables.isEmpty())
                continue;
            ++converted;
            for (const MigratedTable &t : report.tables)
                if (rows.contains(t.name))
                    QVERIFY2(t.rows == rows.value(t.name),
                             qPrintable(where + QStringLiteral("%1 converted with %2 rows, the fixture has %3").arg(t.name).arg(t.rows).arg(rows.value(t.name))));
        }
        qInfo("%d mutated files, %d of them converted whole, the others refused", count, converted);
    }

    // The fuzzer's seeds and every input it once broke a rule with.
    void fuzzCorpusKeepsTheRules()
    {
        const QDir corpus(qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/fuzz/corpus-access"));
        const QStringList files = corpus.entryList(QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(corpus.path()));
        fuzzcheck::AccessCheck check;
        for (const QString &name : files) {
            QFile f(corpus.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString broken = check.check(f.readAll());
            QVERIFY2(broken.isEmpty(), qPrintable(name + QStringLiteral(": ") + broken));
        }
    }
};

JT_TEST_MAIN(QCoreApplication, TestJetMutations)
#include "tst_jetmutations.moc"
