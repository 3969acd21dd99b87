// The database commands of jibtracer-cli, run as a separate process in the test home.
#include "core/app/clock.h"
#include "tests/common/clirunner.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

class TestCliDb : public QObject {
    Q_OBJECT

    // Two downloads: 1 of unit "1234" with two events on 2016-03-12, 2 of unit "5678" with
    // one event on 2016-03-13 whose texts need quoting; unit "A123" registered.
    static void fill(DbFixture &f)
    {
        // A fixed clock stamps each download's DateTime with 2026-12-13 01:02:03.004, the value
        // the expected downloads CSV in commands_data holds for both rows.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 4)); });
        f.import(QStringLiteral("1234"), {QStringLiteral("2016-03-12 00:00:00.000"), QStringLiteral("2016-03-12 23:59:59.999")});
        // The returned download number, 2 here after the import's 1, is where BeginEventRows
        // appends the hand-made event, so unit 5678 gets a download without a log file.
        const qint32 dl = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("5678"));
        // The comma and the quotes in this event text force CSV quoting, and the other fields
        // below give the False, 12.3, 2.5, -1 and m/s cells that eventsCsv looks for.
        CraneEventRow r = f.event(QStringLiteral("2016-03-13 08:00:00.000"), QStringLiteral("Over, \"load\""));
        r.EventState = false;
        r.LiftedLoad = double(12.3f);
        r.RatedCap = 2.5;
        r.TeleLength[0] = -1;
        r.TelePerc[0] = qint16(-1);
        r.WindUnits = QStringLiteral("m/s");
        auto w = f.dm.BeginEventRows(dl);
        w->append(r);
        w->commit();
        // The comma in this description is why the units listing quotes it as "Crane, one".
        f.dm.AddUnit(QStringLiteral("A123"), QStringLiteral("Crane, one"));
        // Resetting the clock here keeps the fixed time from reaching the commands run later in
        // the test.
        setClockForTesting(nullptr);
    }

private slots:
    void commands_data()
    {
        // The replacement is case-sensitive, so "init-db" and "--db" keep their lowercase "db" and
        // only the capital placeholders change.
        QTest::addColumn<QStringList>("args"); // DB stands for the fixture's file, DIR for its folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");     // whole stdout, or a part of it when it ends in "..."
        QTest::addColumn<QString>("err");     // a part of stderr

        // Downloads not read from a log file leave the file's columns empty.
        const QString downloads = QStringLiteral("DownLoad,CraneID,DateTime,FromDate,ToDate,FileName,FileSize,Sha256,ReadTime\n"
                                                 "1,1234,2026-12-13 01:02:03.004,,,,,,\n"
                                                 "2,5678,2026-12-13 01:02:03.004,,,,,,\n");
        // Exit code 0 means success, 1 a failure against a file or its data, and 2 a usage error
        // such as a missing or malformed argument.
        QTest::newRow("init-db") << QStringList{"init-db", "DIR/new.mdb"} << 0 << QString("Created database DIR/new.mdb\n") << QString();
        QTest::newRow("init-db over a file") << QStringList{"init-db", "DB"} << 1 << QString() << QString("already exists");
        QTest::newRow("init-db without file") << QStringList{"init-db"} << 2 << QString() << QString("Usage:");
        QTest::newRow("downloads") << QStringList{"downloads", "--db", "DB"} << 0 << downloads << QString();
        // Without --db the command takes the path and name that commands() writes to the settings,
        // so it must list the same two downloads.
        QTest::newRow("downloads from settings") << QStringList{"downloads"} << 0 << downloads << QString();
        QTest::newRow("missing database") << QStringList{"downloads", "--db", "DIR/none.mdb"} << 1 << QString()
                                          << QString("Database Filename doesn't exist :- DIR/none.mdb");
        // text.mdb is the plain text file that commands() writes before each run.
        QTest::newRow("not a database") << QStringList{"events", "--db", "DIR/text.mdb"} << 1 << QString()
                                        << QString("DIR/text.mdb is not a database file of this program");
        // The trailing "..." makes this expectation a prefix of stdout, since the full event rows
        // are checked in eventsCsv.
        QTest::newRow("events of download 1") << QStringList{"events", "--db", "DB", "--download", "1"} << 0
                                              << QString("DownLoad,LogEvent,EventString,EventState,DateTime,Program,...")
                                              << QString();
        QTest::newRow("events bad download") << QStringList{"events", "--download", "x"} << 2 << QString() << QString("--download");
        QTest::newRow("units") << QStringList{"units", "--db", "DB"} << 0
                               << QString("SerialNumber,Description\nA123,\"Crane, one\"\n") << QString();
        QTest::newRow("units add duplicate") << QStringList{"units", "add", "A123", "--db", "DB"} << 1 << QString()
                                             << QString("Duplicate Unit Serial Number");
        // A serial that differs from A123 only in case is added as a new unit, so the duplicate
        // check is case-sensitive.
        QTest::newRow("units add other case") << QStringList{"units", "add", "a123", "x", "--db", "DB"} << 0 << QString() << QString();
        QTest::newRow("units add empty") << QStringList{"units", "add", "", "--db", "DB"} << 1 << QString() << QString("Serial Number");
        QTest::newRow("units remove") << QStringList{"units", "remove", "A123", "--db", "DB"} << 0 << QString() << QString();
        // After the row above only "A123" exists, and "a123" is not found by the same
        // case-sensitive match.
        QTest::newRow("units remove unknown") << QStringList{"units", "remove", "a123", "--db", "DB"} << 1 << QString()
                                              << QString("No unit");
        QTest::newRow("units bad verb") << QStringList{"units", "drop", "--db", "DB"} << 2 << QString() << QString("Usage:");
        // Both events of download 1 fall on 2016-03-12, at its first and last millisecond, so
        // download 1 is left empty and is deleted too: 2 and 1.
        QTest::newRow("clear one day") << QStringList{"clear", "--from", "2016-03-12", "--to", "2016-03-12", "--db", "DB"} << 0
                                       << QString("2 Event Records Deleted!\n1 Downloads Records Deleted!\n") << QString();
        // With from after to nothing matches, and only the event line is printed because no events
        // were deleted.
        QTest::newRow("clear nothing") << QStringList{"clear", "--from", "2016-03-14", "--to", "2016-03-12", "--db", "DB"} << 0
                                       << QString("0 Event Records Deleted!\n") << QString();
        // 2016-02-30 is no real date, so the argument is rejected with a usage error that shows
        // the expected format.
        QTest::newRow("clear bad date") << QStringList{"clear", "--from", "2016-02-30", "--to", "2016-03-12", "--db", "DB"} << 2
                                        << QString() << QString("YYYY-MM-DD");
        QTest::newRow("clear without to") << QStringList{"clear", "--from", "2016-03-12"} << 2 << QString() << QString("--to");
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        // Each data row gets a fresh fixture, so a row that adds, removes or clears never affects
        // the next.
        DbFixture f;
        fill(f);
        // The file holds words and no database header, for the "not a database" row.
        QFile text(f.dir.filePath(QStringLiteral("text.mdb")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database, only words\n");
        text.close();
        // The settings name the fixture, with the folder ending in a separator.
        Info().SetVariable(ivDATABASEPATH, f.dir.path() + QLatin1Char('/'));
        // This name and the folder above must point at the fixture's file for the "downloads from
        // settings" row to match.
        Info().SetVariable(ivDATABASENAME, QStringLiteral("JibTrcrDB.mdb"));

        // s is taken by value, so replace can modify it and return the result.
        auto expand = [&](QString s) {
            return s.replace(QLatin1String("DB"), f.file).replace(QLatin1String("DIR"), f.dir.path());
        };
        for (QString &a : args)
            a = expand(a);
        const CliResult r = runCli(args);
        // On failure the message shows the real exit code followed by stdout and stderr.
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
        out = expand(out);
        if (out.endsWith(QLatin1String("...")))
            QVERIFY2(r.out.startsWith(out.chopped(3)), qPrintable(r.out));
        else
            QCOMPARE(r.out, out);
        // An empty expected stderr always passes, because every string contains the empty string.
        QVERIFY2(r.err.contains(expand(err)), qPrintable(r.err));
    }

    void eventsCsv()
    {
        DbFixture f;
        fill(f);
        // Without --download every event of both downloads is listed, giving three rows.
        const CliResult r = runCli({QStringLiteral("events"), QStringLiteral("--db"), f.file});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5); // header, three rows, empty after the last line end
        QCOMPARE(lines[0], ColumnNames(CraneEventColumns()).join(QLatin1Char(',')));
        // The empty second cell is LogEvent, which these rows leave unset.
        QVERIFY(lines[1].startsWith(QLatin1String("1,,Overload,True,2016-03-12 00:00:00.000,0,,,0,")));
        QVERIFY(lines[2].startsWith(QLatin1String("1,,Overload,True,2016-03-12 23:59:59.999,")));
        // Quoting, yes/no, nulls, floats as stored (single precision values in double form).
        const QString third = lines[3];
        // Embedded quotes are doubled and the whole field is wrapped in quotes; EventState false
        // is written as False.
        QVERIFY2(third.startsWith(QLatin1String("2,,\"Over, \"\"load\"\"\",False,2016-03-13 08:00:00.000,0,,,0,12.3,2.5,")),
                 qPrintable(third));
        QVERIFY2(third.endsWith(QLatin1String(",-1,0,0,0,0,0,-1,,,,,,m/s,0,0,,,,")), qPrintable(third));
    }

    // Each runCli call is its own process, so a later call sees only what an earlier one wrote to
    // the file.
    void changesPersist()
    {
        DbFixture f;
        fill(f);
        const QStringList db{QStringLiteral("--db"), f.file};
        QCOMPARE(runCli(QStringList{"units", "add", "B7", "Second crane"} + db).exitCode, 0);
        QCOMPARE(runCli(QStringList{"units"} + db).out,
                 QStringLiteral("SerialNumber,Description\nA123,\"Crane, one\"\nB7,Second crane\n"));
        QCOMPARE(runCli(QStringList{"clear", "--from", "2016-03-13", "--to", "2016-03-13"} + db).exitCode, 0);
        // After 2016-03-13 is cleared, download 2 has lost its only event and is deleted: the
        // header and one row make two line ends.
        QCOMPARE(runCli(QStringList{"downloads"} + db).out.count(QLatin1Char('\n')), 2);
        QCOMPARE(runCli(QStringList{"events"} + db).out.count(QLatin1Char('\n')), 3);
    }

    // init-db takes its argument as a file name, whatever it looks like, and makes a file in
    // WAL mode, so an open reader never holds up an import.
    void initDbPlainPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("looks like a URI") << "file:other.db";
        QTest::newRow("URI parameter") << "new.db?mode=memory";
        QTest::newRow("plain") << "plain.db";
    }
    void initDbPlainPaths()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // other.db holds one table, so a later count of 1 shows that init-db neither opened nor
        // changed it.
        rawSql(dir.filePath(QStringLiteral("other.db")), QStringLiteral("CREATE TABLE Mine (x)"));
        QProcess p;
        // The working directory is set so that relative names are created inside the temporary
        // folder.
        p.setWorkingDirectory(dir.path());
        p.start(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"), {QStringLiteral("init-db"), name});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QString made = dir.filePath(name);
        // A non-empty file under the literal name shows that "?mode=memory" was kept as part of
        // the name and not read as a parameter.
        QVERIFY2(QFileInfo(made).isFile() && QFileInfo(made).size() > 0, qPrintable(made));
        // The file beside it, which a URI reading of "file:other.db" would have opened, is untouched.
        sqlite3 *db = nullptr;
        // Opening read-only lets the check look without changing the file.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir.filePath(QStringLiteral("other.db"))).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(s, 0), 1);
        sqlite3_finalize(s);
        sqlite3_close(db);
        // The new file is a database of this program, in WAL mode.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(made).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        // The WAL setting is stored in the database file, so this fresh connection still reports
        // "wal".
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))), QByteArray("wal"));
        sqlite3_finalize(s);
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &s, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(s, 0), 4); // the three and the journal
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

JT_TEST_MAIN(QCoreApplication, TestCliDb)
#include "tst_cli_db.moc"
