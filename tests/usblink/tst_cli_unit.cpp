// jibtracer-cli unit, run as a separate process against the simulated display unit.
#include "tests/common/clirunner.h"
#include "tests/testhome.h"

#include "core/db/schema.h"

#include <sqlite3.h>

namespace {

// Opens the file read-only and returns the first column of the first row as text, or an empty
// string when there is no row or the query fails to prepare.
QString sqlText(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    QString t;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return t;
}

// Same as sqlText, but for an integer; -1 marks that no row came back, which no count can equal.
qint64 sqlCount(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    qint64 n = -1;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

} // namespace

class TestCliUnit : public QObject {
    Q_OBJECT
private slots:
    void commands_data()
    {
        // Every "DB" in an argument becomes the path of a fresh empty database, so "DB.none" names
        // a file beside it that does not exist.
        QTest::addColumn<QStringList>("args"); // DB stands for a new database file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        // An empty string is contained in any stderr, so rows giving QString() do not check it.
        QTest::addColumn<QString>("err"); // a part of stderr
        QTest::newRow("list") << QStringList{"unit", "list", "--simulate"} << 0
                              << "simulated\tDoraz Udov Evadur Ovudid\tHID\\VID_0471&PID_8006\\simulated\n" << QString();
        QTest::newRow("id") << QStringList{"unit", "id", "--simulate"} << 0 << "SIM-0001\n" << QString();
        QTest::newRow("download") << QStringList{"unit", "download", "--simulate", "--db", "DB"} << 0
                                  << "1000 records downloaded as download 1\n" << QString();
        QTest::newRow("download, board type 0x82")
            << QStringList{"unit", "download", "--simulate", "--board-type", "0x82", "--db", "DB"} << 0
            << "1000 records downloaded as download 1\n" << QString();
        QTest::newRow("download, board type 2")
            << QStringList{"unit", "download", "--simulate", "--board-type", "2", "--db", "DB"} << 0
            << "1000 records downloaded as download 1\n" << QString();
        // Argument errors end with exit code 2 and nothing on stdout; a missing database is a
        // runtime failure with code 1.
        QTest::newRow("board type not a byte")
            << QStringList{"unit", "id", "--simulate", "--board-type", "0x182"} << 2 << QString() << "--board-type takes a byte";
        QTest::newRow("board type without --simulate")
            << QStringList{"unit", "id", "--board-type", "2"} << 2 << QString() << "give --simulate too";
        QTest::newRow("clear") << QStringList{"unit", "clear", "--simulate"} << 0 << "Remote Display Data Cleared\n" << QString();
        QTest::newRow("download without database") << QStringList{"unit", "download", "--simulate", "--db", "DB.none"} << 1
                                                   << QString() << "Database Filename doesn't exist :- ";
        QTest::newRow("no verb") << QStringList{"unit"} << 2 << QString() << "Expected one of list, id, download, clear.";
        QTest::newRow("two verbs") << QStringList{"unit", "id", "list"} << 2 << QString() << "Usage: jibtracer-cli unit";
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Each row gets its own home and database, so earlier downloads never add to the counts.
        TestHome home;
        const QString db = home.path() + QStringLiteral("/units.mdb");
        CreateEmptyDatabase(db);
        // The replacement is case-sensitive, so "--db" itself is left alone.
        for (QString &a : args)
            a.replace(QLatin1String("DB"), db);
        const CliResult r = runCli(args);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.out, out);
        QCOMPARE(r.exitCode, exitCode);
        // After a successful download the database holds 1000 events marked as download 1, one
        // request row for the simulated crane id, and a name for every event.
        if (args.contains(QStringLiteral("download")) && exitCode == 0) {
            QCOMPARE(sqlCount(db, "SELECT count(*) FROM EventTable WHERE DownLoad = 1"), 1000);
            QCOMPARE(sqlCount(db, "SELECT count(*) FROM DownloadReqTable WHERE CraneID = 'SIM-0001'"), 1);
            QCOMPARE(sqlCount(db, "SELECT count(*) FROM EventTable WHERE EventString <> ''"), 1000);
            // Lattice names with or without bit 7; the simulated unit's own type otherwise.
            const bool lattice = args.contains(QStringLiteral("--board-type"));
            // The fifth event in insertion order, read through rowid, is the one whose name
            // depends on whether a board type was given.
            QCOMPARE(sqlText(db, "SELECT EventString FROM EventTable ORDER BY rowid LIMIT 1 OFFSET 4"),
                     lattice ? QStringLiteral("Anti-2-Block Mn") : QStringLiteral("Anti-2-Block M"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliUnit)
#include "tst_cli_unit.moc"
