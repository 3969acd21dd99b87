// copy-db: a whole database into a new one, in every direction between an SQLite file and a
// server database; checked, all or nothing, never over existing data.
#include "core/app/errors.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/db/sqlite.h"
#include "core/migrate/copydb.h"
#include "tests/common/clirunner.h"
#include "tests/common/pgtest.h"
#include "tests/testhome.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

// A database of the given kind for one test: a file path in the folder, or a fresh server
// database. Empty (test skipped or failed) when the server is not there.
#define JT_LOCATION(var, backend, dir, name)                                  \
    QString var;                                                              \
    if (backend == QLatin1String("postgres"))                                 \
        JT_PG_FRESH_DATABASE(var);                                            \
    else                                                                      \
        var = (dir).filePath(QStringLiteral(name))

// A source with what a real one holds and a copy can lose: download numbers with gaps and a
// counter beyond the largest (the newest download was deleted), events whose download record
// is gone, empty values, texts with tabs, line breaks, backslashes and non-Latin letters,
// fractions and milliseconds, the fingerprint table, an extra column and an extra table.
void fillSource(const QString &location, bool server)
{
    if (!server)
        CreateEmptyDatabase(location);
    DbEngine e;
    e.OpenFile(location);
    EnsureFingerprintTable(e);
    for (int n : {1, 2, 5, 9})
        e.Execute(QStringLiteral(R"(INSERT INTO "DownloadReqTable" ("DownLoad", "CraneID", "DateTime") VALUES (?, ?, ?))"),
                  {n, QStringLiteral("SN%1").arg(n), QStringLiteral("2024-03-0%1 10:00:00.000").arg(n % 9 + 1)});
    if (server) // numbers given by hand leave the server's counter alone; the program's never do
        e.Scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('\"DownloadReqTable\"', 'DownLoad'), 9)"));
    e.Execute(QStringLiteral(R"(DELETE FROM "DownloadReqTable" WHERE "DownLoad" = 9)"));
    const QStringList texts{QStringLiteral("Overload"), QStringLiteral("tab\there"), QStringLiteral("two\nlines\r\n"),
                            QStringLiteral("back\\slash \\N"), QStringLiteral("Перегруз 過負荷"), QString()};
    for (int i = 0; i < 60; ++i) {
        const int download = QList<int>{1, 2, 5, 7}[i % 4]; // 7: its record is gone
        e.Execute(QStringLiteral(R"(INSERT INTO "EventTable" ("DownLoad", "LogEvent", "EventString", "EventState", "DateTime", "LiftedLoad", "Radius", "KeySw") )"
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {download, i, texts[i % texts.size()].isNull() ? QVariant() : QVariant(texts[i % texts.size()]), i % 2,
                   QStringLiteral("2016-03-27 02:%1:%2.%3").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 59, 2, 10, QLatin1Char('0')).arg(i * 7 % 1000, 3, 10, QLatin1Char('0')),
                   i % 5 == 0 ? QVariant() : QVariant(0.1 * i + 1.0 / 3.0), 12.345678901234567 * i, i % 3 == 0});
    }
    e.Execute(QStringLiteral(R"(INSERT INTO "EquipmentTable" ("SerialNumber", "Description") VALUES ('SN1', 'Tower crane, "north" gate'))"));
    e.Execute(QStringLiteral(R"(INSERT INTO "LogFileFingerprintTable" ("DownLoad", "FileName", "FileSize", "Sha256", "ReadTime") VALUES )"
                             "(2, 'UNIT1234_160101.crs', 123456, '%1', '2024-03-02 10:00:01.500')")
                  .arg(QString(64, QLatin1Char('a'))));
    e.Execute(QStringLiteral(R"(ALTER TABLE "EventTable" ADD COLUMN "Site Note" VARCHAR(40))"));
    e.Execute(QStringLiteral(R"(UPDATE "EventTable" SET "Site Note" = 'yard ' || "LogEvent" WHERE "LogEvent" < 10)"));
    e.Execute(QStringLiteral("CREATE TABLE \"Depot List\" (\"Depot\" VARCHAR(20), \"Cranes\" INTEGER, \"Rate\" REAL)"));
    e.Execute(QStringLiteral("INSERT INTO \"Depot List\" VALUES ('Leeds', 4, 2.5), ('Hull', NULL, NULL)"));
}

QString quotedName(const QString &n)
{
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Every row of a table as text, in a fixed order, values in one form for both kinds.
QStringList dump(DbEngine &e, const QString &table)
{
    QList<DbEngine::ColumnDef> defs = e.Columns(table);
    std::sort(defs.begin(), defs.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    QStringList columns, select;
    for (const DbEngine::ColumnDef &c : defs) {
        if (c.hidden)
            continue;
        columns << c.name;
        // a server's date-time as text, untouched by the local time zone
        select << (c.type.startsWith(QLatin1String("timestamp")) ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(quotedName(c.name))
                                                                 : quotedName(c.name));
    }
    QSqlQuery q = e.Query(QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), quotedName(table)));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                values << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::QDateTime)
                values << StoredTimeText(v.toDateTime());
            else if (v.typeId() == QMetaType::QString)
                values << v.toString();
            else
                values << QString::number(v.toDouble(), 'g', 17);
        }
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return columns + rows;
}

QStringList tables(DbEngine &e)
{
    QStringList names = e.TableNames();
    names.sort(Qt::CaseInsensitive);
    return names;
}

class Refuser : public MigrationProgress {
public:
    bool progress(const QString &, qint64 done, qint64) override { return done < 10; }
};

} // namespace

class TestCopyDb : public QObject {
    Q_OBJECT

private slots:
    void directions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("file to file") << "sqlite" << "sqlite";
        QTest::newRow("file to server") << "sqlite" << "postgres";
        QTest::newRow("server to file") << "postgres" << "sqlite";
        QTest::newRow("server to server") << "postgres" << "postgres";
    }

    // Everything arrives, both sides agree row by row, and the copy numbers on where the
    // source would have.
    void directions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTemporaryDir dir;
        JT_LOCATION(source, from, dir, "source.mdb");
        JT_LOCATION(target, to, dir, "copy.mdb");
        fillSource(source, from == QLatin1String("postgres"));

        const CopyDbReport report = CopyDatabase(source, target);
        QCOMPARE(report.totalRows(), 4 - 1 + 60 + 1 + 1 + 2);

        DbEngine a, b;
        a.OpenFile(source);
        b.OpenFile(target);
        QCOMPARE(tables(b), tables(a));
        for (const QString &t : tables(a))
            QCOMPARE(dump(b, t), dump(a, t));
        // 9 was given once (then deleted): the next download is 10 on both
        for (DbEngine *e : {&a, &b}) {
            e->Execute(QStringLiteral(R"(INSERT INTO "DownloadReqTable" ("CraneID") VALUES ('SN10'))"));
            QCOMPARE(e->Scalar(QStringLiteral(R"(SELECT "DownLoad" FROM "DownloadReqTable" WHERE "CraneID" = 'SN10')")).toInt(), 10);
        }
        // no temporary file left beside the new one
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")).isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("target");  // "existing", "same", "cancel"
        QTest::addColumn<QString>("message");
        QTest::newRow("file over a file") << "sqlite" << "sqlite" << "existing" << "already exists";
        QTest::newRow("file onto itself") << "sqlite" << "sqlite" << "same" << "of its own";
        QTest::newRow("file, cancelled") << "sqlite" << "sqlite" << "cancel" << "cancelled";
        QTest::newRow("server database with rows") << "sqlite" << "postgres" << "existing" << "not empty";
        QTest::newRow("server, cancelled") << "sqlite" << "postgres" << "cancel" << "cancelled";
        QTest::newRow("server onto itself") << "postgres" << "postgres" << "same" << "of its own";
    }

    // Refused or cancelled: the target is as it was, and no temporary file stays behind.
    void refused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir dir;
        JT_LOCATION(source, from, dir, "source.mdb");
        JT_LOCATION(copy, to, dir, "copy.mdb");
        fillSource(source, from == QLatin1String("postgres"));
        QStringList before;
        if (target == QLatin1String("same")) {
            copy = source;
        } else if (target == QLatin1String("existing")) {
            fillSource(copy, to == QLatin1String("postgres"));
            DbEngine e;
            e.OpenFile(copy);
            before = dump(e, kEventTable);
        }
        Refuser cancel;
        try {
            CopyDatabase(source, copy, target == QLatin1String("cancel") ? &cancel : nullptr);
            QFAIL("the copy went ahead");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        if (to == QLatin1String("sqlite")) {
            QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(files.filter(QStringLiteral(".part")).isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
            QCOMPARE(QFileInfo::exists(copy), target != QLatin1String("cancel"));
        }
        if (!before.isEmpty()) {
            DbEngine e;
            e.OpenFile(copy);
            QCOMPARE(dump(e, kEventTable), before);
        }
        if (to == QLatin1String("postgres") && target == QLatin1String("cancel")) {
            // the transaction rolled back: no rows, no table of the source's own
            DbEngine e;
            e.OpenFile(copy);
            QVERIFY(!e.TableNames().contains(QStringLiteral("Depot List")));
            for (const QString &t : RequiredTables())
                QCOMPARE(e.Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(t))).toInt(), 0);
        }
    }

    // The command-line shell: says what it copied, or why not, with the exit code to match.
    void cli()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.mdb"));
        const QString target = dir.filePath(QStringLiteral("copy.mdb"));
        fillSource(source, false);
        CliResult r = runCli({QStringLiteral("copy-db"), source, target});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("EventTable: 60 rows")), qPrintable(r.out));
        r = runCli({QStringLiteral("copy-db"), source, target});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("already exists")), qPrintable(r.err));
    }
};

JT_TEST_MAIN(QCoreApplication, TestCopyDb)
#include "tst_copydb.moc"
