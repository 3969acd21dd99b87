// The engine: opening files, binding values, and the indexes the program's statements use.
#include "core/db/sqlite.h"
#include "core/db/storedtime.h"
#include "tests/common/zonescope.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

#include <QSqlQuery>
#include <limits>

class TestEngine : public QObject {
    Q_OBJECT

    static QString plan(DbEngine &e, const QString &sql, const QVariantList &params)
    {
        QSqlQuery q = e.Query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
        QStringList steps;
        while (q.next())
            steps << q.value(3).toString();
        return steps.join(QLatin1String(" | "));
    }

private slots:
    void serverAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("parts"); // host|port|user|db|options, or "!" and the message
        QTest::addColumn<QString>("shown");
        QTest::newRow("full") << "postgresql://jt@db.example:6543/fleet" << true << "db.example|6543|jt|fleet|"
                              << "PostgreSQL server db.example:6543/fleet";
        QTest::newRow("short scheme, defaults") << "postgres://jt@10.0.0.5/fleet" << true << "10.0.0.5|-1|jt|fleet|"
                                                << "PostgreSQL server 10.0.0.5:5432/fleet";
        QTest::newRow("parameters") << "postgresql://jt@[::1]:5433/fleet?sslmode=require" << true << "::1|5433|jt|fleet|sslmode=require"
                                    << "PostgreSQL server [::1]:5433/fleet";
        QTest::newRow("password refused") << "postgresql://jt:secret@host/fleet" << true << "!must not contain a password"
                                          << "PostgreSQL server (address not valid)";
        QTest::newRow("password parameter refused") << "postgresql://jt@host/fleet?password=secret" << true
                                                    << "!must not contain a password" << "PostgreSQL server (address not valid)";
        QTest::newRow("a file") << "/data/postgresql://x.mdb" << false << "" << "SQLite file /data/postgresql://x.mdb";
        QTest::newRow("a relative file") << "postgresql.mdb" << false << "" << "SQLite file postgresql.mdb";
    }
    void serverAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QFETCH(QString, parts);
        QFETCH(QString, shown);
        QCOMPARE(IsServerUri(text), server);
        QCOMPARE(DescribeDbLocation(text), shown);
        if (!server)
            return;
        try {
            const ServerAddress a = ParseServerUri(text);
            QCOMPARE(QStringList({a.host, QString::number(a.port), a.user, a.dbname, a.options}).join(QLatin1Char('|')), parts);
        } catch (const EDatabaseError &e) {
            QVERIFY2(parts.startsWith(QLatin1Char('!')) && e.message().contains(parts.mid(1)), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("secret")), qPrintable(e.message()));
        }
    }

    void indexesServeTheQueries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("params");
        QTest::addColumn<QString>("index");
        QTest::newRow("clearing day range") << R"(DELETE FROM "EventTable" WHERE "DateTime" >= ? AND "DateTime" < ?)" << 2
                                            << "EventTable_DateTime (DateTime>? AND DateTime<?)";
        QTest::newRow("viewer: events of a download") << R"(SELECT * FROM "EventTable" WHERE "DownLoad" = ? ORDER BY "DateTime", rowid)"
                                                      << 1 << "EventTable_DownLoad_DateTime (DownLoad=?)";
        QTest::newRow("clearing: downloads without events")
            << R"(DELETE FROM "DownloadReqTable" WHERE NOT EXISTS (SELECT 1 FROM "EventTable" WHERE "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad"))"
            << 0 << "EventTable_DownLoad_DateTime (DownLoad=?)";
        QTest::newRow("unit lookup") << R"(SELECT "Description" FROM "EquipmentTable" WHERE "SerialNumber" = ? ORDER BY rowid LIMIT 1)" << 1
                                     << "EquipmentTable_SerialNumber (SerialNumber=?)";
        QTest::newRow("report of one unit")
            << R"(SELECT "EventTable"."DateTime" FROM "DownloadReqTable" INNER JOIN "EventTable" ON "DownloadReqTable"."DownLoad" = "EventTable"."DownLoad")"
               R"( WHERE "DownloadReqTable"."CraneID" = ? ORDER BY "DownloadReqTable"."DownLoad", "EventTable"."DateTime")"
            << 1 << "DownloadReqTable_CraneID (CraneID=?)";
    }
    void indexesServeTheQueries()
    {
        QFETCH(QString, sql);
        QFETCH(int, params);
        QFETCH(QString, index);
        DbFixture f;
        QVariantList values;
        for (int i = 0; i < params; ++i)
            values << QStringLiteral("2016-03-01 00:00:00.000");
        const QString p = plan(f.dm.Engine(), sql, values);
        QVERIFY2(p.contains(index), qPrintable(p));
        QVERIFY2(!p.contains(QLatin1String("SCAN EventTable ")) && !p.endsWith(QLatin1String("SCAN EventTable")), qPrintable(p));
    }

    void openErrors_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file at all, "/" for a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray("-") << "does not exist";
        QTest::newRow("folder") << QByteArray("/") << "is a folder";
        QTest::newRow("empty") << QByteArray() << "is empty: it is not a database file of this program";
        QTest::newRow("text") << QByteArray("Hello, this is text.\n") << "is not a database file of this program";
        QTest::newRow("access") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) << "Microsoft Access database";
        QTest::newRow("access 2007") << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00\x02\x00\x00\x00", 24) << "Microsoft Access database";
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\xA5') << "is not a database file of this program";
    }
    void openErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.mdb"));
        if (content == "/") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.mdb")));
        } else if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TdmDataBase dm;
        try {
            dm.OpenDBConnection(path);
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        QVERIFY(!dm.Connected());
        if (content == "-")
            QVERIFY(!QFileInfo::exists(path)); // never created by opening
    }

    void connectionString()
    {
        const QString cs = TdmDataBase::ConnectionString(QStringLiteral("/data/x.mdb"));
        QCOMPARE(cs, QStringLiteral(
            "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;;Data Source=/data/x.mdb;Mode=Share Deny None;Extended Properties=\"\";"
            "Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;"
            "Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
            "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=True;"
            "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False"));
        QCOMPARE(DbEngine::DataSourceOf(cs), QStringLiteral("/data/x.mdb"));
    }

    // Paths the settings can produce: a doubled separator, blanks and characters that mean
    // something in a URL.
    void awkwardPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("doubled separator") << "sub/" << "JibTrcrDB.mdb";
        QTest::newRow("blanks and signs") << "my data #1" << "a%20b?c=d&e.mdb";
        QTest::newRow("non-ASCII") << "Daten Müller" << "Kräne.mdb";
        QTest::newRow("semicolon") << "a;Mode=Read" << "x;y.mdb";
    }
    void awkwardPaths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        Info().RegPath = tInfo::kKeyPath;
        QTemporaryDir dir;
        const QString base = dir.filePath(folder);
        QVERIFY(QDir().mkpath(base));
        CreateEmptyDatabase(QDir(base).filePath(name));
        Info().SetVariable(ivDATABASEPATH, base);
        Info().SetVariable(ivDATABASENAME, name);
        const QString path = TdmDataBase::DatabaseFilePath();
        if (folder.endsWith(QLatin1Char('/')))
            QVERIFY2(path.contains(QLatin1String("//")), qPrintable(path));
        TdmDataBase dm;
        dm.DataModuleCreate();
        QVERIFY(dm.Connected());
        QVERIFY(prompts.shown.isEmpty());
        dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1"));
        dm.CloseDBConnection();
        QCOMPARE(QDir(base).entryList(QDir::Files), QStringList{name}); // no stray files beside it
    }

    void sharedFileAndCleanClose()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        DbFixture f;
        TdmDataBase second;
        second.OpenDBConnection(f.file);
        QVERIFY(f.dm.Engine().Database().connectionName() != second.Engine().Database().connectionName());
        f.import(QStringLiteral("1"), {QStringLiteral("2016-03-01 10:00:00.000")});
        QCOMPARE(second.EventCount(), 1);
        {
            QSqlQuery open = second.Engine().Query(QStringLiteral("select * from EventTable"));
            QVERIFY(open.next());
        }
        second.OpenDBConnection(f.file); // reopening closes the old connection first
        second.CloseDBConnection();
        QVERIFY(!second.Connected());
        QCOMPARE(QSqlDatabase::connectionNames().size(), 1);
    }

    // Stored times are wall clock: read back in any zone as written, also where that zone
    // skipped or repeated the hour.
    void storedTimes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date"); // invalid: unreadable
        QTest::addColumn<QTime>("time");
        QTest::newRow("stored shape") << "2016-03-12 14:45:30.250" << QDate(2016, 3, 12) << QTime(14, 45, 30, 250);
        QTest::newRow("spring-forward gap in London") << "2016-03-27 01:30:00.000" << QDate(2016, 3, 27) << QTime(1, 30);
        QTest::newRow("hour London repeats in autumn") << "2016-10-30 01:30:00.000" << QDate(2016, 10, 30) << QTime(1, 30);
        QTest::newRow("no milliseconds") << "2016-03-27 01:30:00" << QDate(2016, 3, 27) << QTime(1, 30);
        QTest::newRow("ISO with a zone") << "2016-03-27T01:30:00.5+02:00" << QDate(2016, 3, 27) << QTime(1, 30, 0, 500);
        QTest::newRow("ISO in UTC") << "2016-03-27T01:30:00Z" << QDate(2016, 3, 27) << QTime(1, 30);
        QTest::newRow("date alone") << "2016-03-27" << QDate(2016, 3, 27) << QTime(0, 0);
        QTest::newRow("no such day") << "2016-02-30 10:00:00.000" << QDate() << QTime();
        QTest::newRow("no such hour") << "2016-03-27 25:00:00.000" << QDate() << QTime();
        QTest::newRow("letters in the digits") << "2016-03-27 01:3x:00.000" << QDate() << QTime();
        QTest::newRow("not a time") << "yesterday" << QDate() << QTime();
    }
    void storedTimes()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const ZoneScope london("Europe/London");
        const QDateTime read = ParseStoredTime(QVariant(stored));
        QCOMPARE(ParseStoredTime(QByteArrayView(stored.toLatin1())), read);
        if (!date.isValid()) {
            QVERIFY(!read.isValid());
            return;
        }
        QVERIFY(read.isValid());
        QCOMPARE(read.date(), date);
        QCOMPARE(read.time(), time);
        const QString text = date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss.zzz"));
        QCOMPARE(StoredTimeText(read), text);
        // A time of this machine's clock is stored as its wall clock too.
        const QDateTime local(date, time);
        if (local.isValid() && local.time() == time)
            QCOMPARE(StoredTimeText(local), text);
        // Through the engine, as a bound value and back.
        DbFixture f;
        QCOMPARE(f.dm.Engine().Scalar(QStringLiteral("SELECT ?"), {read}).toString(), text);
        QCOMPARE(ParseStoredTime(f.dm.Engine().Scalar(QStringLiteral("SELECT ?"), {read})), read);
    }

    void transactions()
    {
        DbFixture f;
        DbEngine &e = f.dm.Engine();
        {
            DbTransaction t(e);
            e.Execute(QStringLiteral("INSERT INTO \"EquipmentTable\" (\"SerialNumber\") VALUES (?)"), {QStringLiteral("gone")});
        }
        {
            DbTransaction t(e);
            e.Execute(QStringLiteral("INSERT INTO \"EquipmentTable\" (\"SerialNumber\") VALUES (?)"), {QStringLiteral("kept")});
            t.commit();
        }
        {
            // Its connection closed and another opened meanwhile: the old transaction can
            // no longer commit, and going away it leaves the new connection's work alone.
            auto old = std::make_unique<DbTransaction>(e);
            e.Execute(QStringLiteral("INSERT INTO \"EquipmentTable\" (\"SerialNumber\") VALUES (?)"), {QStringLiteral("lost")});
            f.dm.OpenDBConnection(f.file);
            DbTransaction now(e);
            e.Execute(QStringLiteral("INSERT INTO \"EquipmentTable\" (\"SerialNumber\") VALUES (?)"), {QStringLiteral("later")});
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, old->commit());
            old.reset();
            now.commit();
        }
        QCOMPARE(e.Scalar(QStringLiteral("select group_concat(SerialNumber) from EquipmentTable")).toString(), QStringLiteral("kept,later"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, e.Execute(QStringLiteral("select * from NoSuchTable")));
        try {
            e.Execute(QStringLiteral("insert into NoSuchTable values (1)"));
            QFAIL("an insert into a missing table succeeded");
        } catch (const EDatabaseError &err) {
            QVERIFY2(err.message().contains(QLatin1String("no such table: NoSuchTable")), qPrintable(err.message()));
        }
    }

    // A value bound to a statement is stored with the storage class and the bytes it came
    // with: an empty text or blob is empty, not NULL (an empty QByteArray has no data), text
    // keeps NUL characters and UTF-8, integers all 64 bits.
    void statementBinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hex");
        QTest::newRow("null") << "null" << QByteArray() << qint64(0) << 0.0 << "null" << "";
        QTest::newRow("empty text, no data") << "text" << QByteArray() << qint64(0) << 0.0 << "text" << "";
        QTest::newRow("empty text") << "text" << QByteArray("") << qint64(0) << 0.0 << "text" << "";
        QTest::newRow("text with NUL") << "text" << QByteArray("a\0b", 3) << qint64(0) << 0.0 << "text" << "610062";
        QTest::newRow("UTF-8 text") << "text" << QStringLiteral("Größe €").toUtf8() << qint64(0) << 0.0 << "text"
                                    << QString::fromLatin1(QStringLiteral("Größe €").toUtf8().toHex().toUpper());
        QTest::newRow("empty blob, no data") << "blob" << QByteArray() << qint64(0) << 0.0 << "blob" << "";
        QTest::newRow("blob") << "blob" << QByteArray("\0\xff", 2) << qint64(0) << 0.0 << "blob" << "00FF";
        QTest::newRow("largest integer") << "integer" << QByteArray() << std::numeric_limits<qint64>::max() << 0.0 << "integer"
                                         << QString::fromLatin1(QByteArray("9223372036854775807").toHex().toUpper());
        QTest::newRow("smallest integer") << "integer" << QByteArray() << std::numeric_limits<qint64>::min() << 0.0 << "integer"
                                          << QString::fromLatin1(QByteArray("-9223372036854775808").toHex().toUpper());
        QTest::newRow("real") << "real" << QByteArray() << qint64(0) << 0.5 << "real" << QString::fromLatin1(QByteArray("0.5").toHex().toUpper());
    }
    void statementBinds()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, integer);
        QFETCH(double, real);
        QFETCH(QString, type);
        QFETCH(QString, hex);
        QTemporaryDir dir;
        SqliteConnection db(dir.filePath(QStringLiteral("binds.db")), SqliteConnection::Create);
        db.exec("CREATE TABLE t (v)");
        SqliteStatement insert(db.handle(), "INSERT INTO t (v) VALUES (?)");
        if (kind == QLatin1String("null"))
            insert.bindNull(1);
        else if (kind == QLatin1String("text"))
            insert.bindText(1, bytes);
        else if (kind == QLatin1String("blob"))
            insert.bindBlob(1, bytes);
        else if (kind == QLatin1String("integer"))
            insert.bindInt64(1, integer);
        else
            insert.bindDouble(1, real);
        insert.run("insert");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, insert.bindNull(2));

        SqliteStatement read(db.handle(), "SELECT typeof(v), hex(v), v FROM t");
        QVERIFY(read.next("read"));
        QCOMPARE(read.columnCount(), 3);
        SqliteStatement check(db.handle(), QStringLiteral("SELECT typeof(v) = '%1' AND hex(v) = '%2' FROM t").arg(type, hex).toUtf8());
        QVERIFY(check.next("check"));
        QVERIFY2(check.int64(0) == 1, qPrintable(type + QLatin1Char(' ') + hex));
        if (kind == QLatin1String("integer"))
            QCOMPARE(read.int64(2), integer);
    }

    void catalogue()
    {
        DbFixture f;
        DbEngine &e = f.dm.Engine();
        // AUTOINCREMENT's own bookkeeping table is no user table.
        QCOMPARE(e.TableNames(), (QStringList{kDownloadReqTable, kEquipmentTable, kEventTable, kJournalTable}));
        const QList<DbEngine::ColumnDef> cols = e.Columns(kEventTable);
        QCOMPARE(cols.size(), 40);
        QCOMPARE(cols[21].name, QStringLiteral("Tele1Length"));
        QCOMPARE(cols[27].name, QStringLiteral("Tele1Perc"));
        QCOMPARE(cols[2].type, QStringLiteral("VARCHAR(30)"));
        QVERIFY(e.Columns(QStringLiteral("NoSuchTable")).isEmpty());
        QVERIFY(e.Version().startsWith(QLatin1String("SQLite 3.")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, CreateEmptyDatabase(f.file));
    }
};

JT_TEST_MAIN(QCoreApplication, TestEngine)
#include "tst_engine.moc"
