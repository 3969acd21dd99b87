// The journal of changes and the digests of downloads, on both kinds of database: rows changed
// without the program are named by download, an edited entry is found, clearing is journalled
// and leaves a database that still verifies, and concurrent importers keep one chain.
#include "core/db/journal.h"
#include "core/db/rowdigest.h"
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {

// Takes rows and forgets them: what the digest of rows is, whichever database they go to.
class DiscardRows final : public TBulkRows {
public:
    // The column count goes to TBulkRows. Each field callback below only counts one field, so the
    // digest wrapped around this sink sees every value while nothing is kept or written anywhere.
    explicit DiscardRows(int columns) : TBulkRows(columns) {}
    void Null() override { ++m_fields; }
    void Int(qint64) override { ++m_fields; }
    void Real(double) override { ++m_fields; }
    void Text(const QString &) override { ++m_fields; }
    void Utf8(QByteArrayView) override { ++m_fields; }
    void Bytes(QByteArrayView) override { ++m_fields; }
    void Time(const QDateTime &) override { ++m_fields; }
    // checkRow runs with the label "test" before the row is counted, so any check on a finished
    // row happens here just as it would for a real destination.
    void EndRow() override
    {
        checkRow(QStringLiteral("test"));
        ++m_rows;
    }
    // Nothing is buffered, so there is nothing to flush.
    void Finish() override {}
};

// Rows with every awkward value a column may hold: nulls, a NaN (SQLite keeps null), -0,
// the extremes of a double, texts with tabs, line breaks, backslashes and non-Latin letters.
QList<CraneEventRow> awkwardRows()
{
    // Five rows, each index carrying its own special cases. Index 0 has no NonFlyDeduction and a
    // null WindUnits. Index 1 has a null EventString, a NaN RatedCap and an empty but non-null
    // WindUnits. Index 2 has no LogEvent and a Radius of -0. Index 3 has no FlyFitted and an
    // AuxAngle of minus infinity. Index 4 has an invalid DateTime.
    QList<CraneEventRow> rows;
    for (int i = 0; i < 5; ++i) {
        CraneEventRow r;
        // The values are 0x8000 + i, that is 32768 to 32772, which lie just past the largest
        // signed 16-bit number.
        r.LogEvent = i == 2 ? std::nullopt : std::optional<qint32>(0x8000 + i);
        r.EventString = i == 1 ? QString() : QStringLiteral("Überlast ✓ %1").arg(i);
        r.EventState = i % 2;
        // The day and the millisecond both step with i, so no two rows share a timestamp. For
        // example, i = 2 gives 2026-03-03 10:20:30.125 UTC.
        r.DateTime = QDateTime(QDate(2026, 3, 1 + i), QTime(10, 20, 30, 123 + i), Qt::UTC);
        if (i == 4)
            r.DateTime = QDateTime();
        r.Program = qint16(i);
        r.ProgName = QStringLiteral("PROG\\%1\tJIB\nline").arg(i);
        r.FlyFitted = i == 3 ? std::nullopt : std::optional<bool>(i % 2);
        r.Reeving = qint16(-i);
        r.LiftedLoad = 12.345 + i;
        // 0.1 + 0.2 is not exactly 0.3 in binary floating point, so the digest must keep the full
        // double value and not a rounded one.
        r.RatedCap = i == 1 ? std::numeric_limits<double>::quiet_NaN() : 0.1 + 0.2;
        // -0.0 and 1e-300 test whether the sign of zero and very small values survive the round
        // trip unchanged.
        r.Radius = i == 2 ? -0.0 : 1e-300;
        r.MainAngle = std::numeric_limits<double>::max();
        r.AuxAngle = std::numeric_limits<double>::infinity() * (i == 3 ? -1 : 1);
        r.NonFlyDeduction = i == 0 ? std::nullopt : std::optional<double>(2.5);
        // Only one slot of each array is set. One third has no exact binary form, and the other
        // slots keep whatever default CraneEventRow gives them.
        r.TeleLength[5] = 1.0 / 3;
        r.TelePerc[0] = qint16(99);
        r.WindUnits = i == 0 ? QString() : i == 1 ? QStringLiteral("") : QStringLiteral("m/s");
        r.WindSpeed = 7.125;
        r.OutRigger[1] = true;
        rows << r;
    }
    return rows;
}

// Computes the expected digest without any database. DigestingRows wraps a DiscardRows sized to
// the event columns and feeds every value to digest. WriteEventRow sends each row with the given
// download number, and the hex text of the digest is returned.
QString referenceDigest(qint32 downLoad, const QList<CraneEventRow> &rows)
{
    TRowDigest digest;
    auto out = DigestingRows(std::make_unique<DiscardRows>(int(CraneEventColumns().size())), digest);
    for (const CraneEventRow &r : rows)
        WriteEventRow(*out, downLoad, r);
    return QString::fromLatin1(digest.Hex());
}

// Runs the CLI verify command with a fresh backups folder, which is removed when this returns. The
// result is the exit code, a newline, then stdout and stderr, so callers test the start ("0\n" or
// "1\n") and search the rest for text.
QString verifyOutput(const QString &location, const QStringList &more = {})
{
    QTemporaryDir backups;
    const CliResult r = runCli(QStringList{QStringLiteral("verify"), QStringLiteral("--db"), location, QStringLiteral("--folder"), backups.path()} + more);
    return QString::number(r.exitCode) + QLatin1Char('\n') + r.out + r.err;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void digestIsTheSameWrittenReadAndOnEitherEngine_data() { backendRows(); }
    // Runs on each backend from backendRows. The same awkward rows must give one digest in three
    // places: the import's journal entry, the stored download digest, and a digest computed in
    // memory.
    void digestIsTheSameWrittenReadAndOnEitherEngine()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        const QList<CraneEventRow> rows = awkwardRows();
        auto w = db.dm.BeginDownload(QStringLiteral("ABC123"));
        for (const CraneEventRow &r : rows)
            QVERIFY(w->append(r));
        w->commit();
        const qint32 d = w->downLoad();

        // The import is the newest change, so it must be the last entry. Any entries written
        // earlier, for example when the database was opened, come before it.
        const QList<JournalEntry> entries = ReadJournal(db.dm.Engine());
        QVERIFY(!entries.isEmpty());
        const JournalEntry &imported = entries.last();
        QCOMPARE(imported.Action, QString::fromLatin1(journal::kImport));
        QCOMPARE(imported.DownLoad, std::optional<qint32>(d));
        QCOMPARE(imported.RowCount, qint64(rows.size()));
        // As written, as read back, and as the rows themselves give it: one value.
        const DownloadDigest read = ReadDownloadDigest(db.dm.Engine(), d);
        QCOMPARE(read.Rows, qint64(rows.size()));
        // The journalled digest and the stored digest are compared first. The next line then ties
        // both to referenceDigest, so a fault in writing or in reading shows up separately.
        QCOMPARE(QString::fromLatin1(imported.Digest), QString::fromLatin1(read.Sha256));
        QCOMPARE(QString::fromLatin1(read.Sha256), referenceDigest(d, rows));
        QCOMPARE(VerifyJournal(db.dm.Engine()).Problems, QStringList());
    }

    // Changes made beside the program (as with sqlite3 or psql) are named; the CLI exits 1.
    void changesWithoutTheProgramAreNamed_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        // Each case is a name, SQL run straight against the database, and text that verify must
        // print. The test makes download 1 (U1) and download 2 (U2, with events a, b, c). So the
        // event edits name those downloads, and a request row inserted by hand becomes download 3,
        // which the journal never recorded.
        const QList<std::tuple<const char *, const char *, const char *>> cases{
            {"update load", R"(UPDATE "EventTable" SET "LiftedLoad" = "LiftedLoad" - 1 WHERE "DownLoad" = 2 AND "EventString" = 'b')",
             "download 2: rows changed since they were read on "},
            {"delete event", R"(DELETE FROM "EventTable" WHERE "DownLoad" = 2 AND "EventString" = 'a')",
             "download 2: rows changed since they were read on "},
            {"add event", R"(INSERT INTO "EventTable" ("DownLoad", "EventString") VALUES (1, 'x'))",
             "download 1: rows changed since they were read on "},
            {"edit entry", R"(UPDATE "JournalTable" SET "RowCount" = 1 WHERE "Entry" = 3)", "journal entry 3 altered"},
            {"remove entry", R"(DELETE FROM "JournalTable" WHERE "Entry" = 2)", "journal entry 2 removed"},
            {"new download", R"(INSERT INTO "DownloadReqTable" ("CraneID") VALUES ('X'))", "download 3: not in the journal"},
        };
        // Every case runs on both backends, under row names such as "sqlite update load".
        for (const char *backend : {"sqlite", "postgres"})
            for (const auto &[name, sql, named] : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(backend), QLatin1String(name))))
                    << QString::fromLatin1(backend) << QString::fromUtf8(sql) << QString::fromUtf8(named);
    }
    void changesWithoutTheProgramAreNamed()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        QFETCH(QString, sql);
        QFETCH(QString, named);
        QCOMPARE(db.import(QStringLiteral("U1"), {QStringLiteral("2026-03-01 10:00:00.000")}), 1);
        auto w = db.dm.BeginDownload(QStringLiteral("U2"));
        for (const char *name : {"a", "b", "c"}) {
            CraneEventRow r = db.event(QStringLiteral("2026-03-02 10:00:00.000"), QLatin1String(name));
            r.LiftedLoad = 10.5;
            w->append(r);
        }
        w->commit();
        // The untouched database must verify with exit 0 first. A later exit 1 can then only come
        // from the SQL.
        QCOMPARE(verifyOutput(db.location).left(2), QStringLiteral("0\n"));

        // Execute goes straight to the engine, so this change never passes through the journal.
        db.dm.Engine().Execute(sql);
        const QString out = verifyOutput(db.location);
        QVERIFY2(out.startsWith(QStringLiteral("1\n")), qPrintable(out));
        QVERIFY2(out.contains(named), qPrintable(out));
    }

    // "Clear Old Records" is in the journal with its days and counts, and what it leaves
    // verifies: a download emptied is deleted, one partly cleared has its new digest.
    void clearingIsJournalledAndStillVerifies_data() { backendRows(); }
    // U1 has two January events. U2 has one on January 6 and one on February 1. Clearing January 1
    // to 31 removes 3 events: both of download 1, which is then deleted with 0 rows, and one of
    // download 2, which keeps 1 row and gets a new digest. The listing checks below expect exactly
    // these numbers.
    void clearingIsJournalledAndStillVerifies()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        db.import(QStringLiteral("U1"), {QStringLiteral("2026-01-05 08:00:00.000"), QStringLiteral("2026-01-06 09:00:00.000")});
        db.import(QStringLiteral("U2"), {QStringLiteral("2026-01-06 10:00:00.000"), QStringLiteral("2026-02-01 10:00:00.000")});
        QVERIFY(db.dm.DeleteRecordsRange(QDate(2026, 1, 1), QDate(2026, 1, 31)));

        const CliResult listed = runCli({QStringLiteral("journal"), QStringLiteral("--db"), db.location});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.contains(QStringLiteral("clear  3  days 2026-01-01 to 2026-01-31: 3 event(s) deleted from 2 download(s)")), qPrintable(listed.out));
        QVERIFY2(listed.out.contains(QStringLiteral("rows cleared  download 2: 1 row(s)")), qPrintable(listed.out));
        QVERIFY2(listed.out.contains(QStringLiteral("download deleted  download 1: 0 row(s)")), qPrintable(listed.out));
        const QString out = verifyOutput(db.location);
        QVERIFY2(out.startsWith(QStringLiteral("0\n")), qPrintable(out));

        // Listed by day: nothing before today.
        const CliResult none = runCli({QStringLiteral("journal"), QStringLiteral("--db"), db.location, QStringLiteral("--to"),
                                       QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
        // Every entry was written today, so asking for entries up to yesterday must print nothing.
        QCOMPARE(none.out, QString());
    }

    // The last entry removed leaves a chain that holds together: only a head kept elsewhere
    // shows it. Unit register changes are entries too.
    void headKeptElsewhereCatchesTheLastEntryRemoved_data() { backendRows(); }
    // Adding the unit makes the unit entry the last one. The part of the head before its first '-'
    // is read as that entry's number, and that entry is deleted. The remaining chain still
    // verifies with exit 0. Only passing the saved head with --head makes verify exit 1.
    void headKeptElsewhereCatchesTheLastEntryRemoved()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        db.import(QStringLiteral("U1"), {QStringLiteral("2026-01-05 08:00:00.000")});
        QVERIFY(db.dm.AddUnit(QStringLiteral("U1"), QStringLiteral("Crane one")));
        const QString out = verifyOutput(db.location, {QStringLiteral("--print-head")});
        QVERIFY2(out.startsWith(QStringLiteral("0\n")), qPrintable(out));
        const QString head = JournalHead(db.dm.Engine());
        QVERIFY(out.contains(QStringLiteral("Head: ") + head));
        QCOMPARE(ReadJournal(db.dm.Engine()).last().Action, QString::fromLatin1(journal::kUnitAdded));

        db.dm.Engine().Execute(QStringLiteral(R"(DELETE FROM "JournalTable" WHERE "Entry" = ?)"), {head.section(QLatin1Char('-'), 0, 0).toLongLong()});
        QVERIFY(verifyOutput(db.location).startsWith(QStringLiteral("0\n")));
        const QString withHead = verifyOutput(db.location, {QStringLiteral("--head"), head});
        QVERIFY2(withHead.startsWith(QStringLiteral("1\n")) && withHead.contains(QStringLiteral("of the head given is missing")), qPrintable(withHead));
    }

    // A database from before the journal: its first opening begins it with the downloads it
    // finds, so a change after that shows.
    void olderDatabaseBeginsItsJournal_data() { backendRows(); }
    // Dropping JournalTable and reopening makes the database look as if it came before the
    // journal. Opening must then write two entries: one that begins the journal, and one that
    // finds download 1 with its 2 rows. The later change is reported against the beginning of the
    // journal, not against a read.
    void olderDatabaseBeginsItsJournal()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        db.import(QStringLiteral("U1"), {QStringLiteral("2026-01-05 08:00:00.000"), QStringLiteral("2026-01-05 09:00:00.000")});
        db.dm.Engine().Execute(QStringLiteral(R"(DROP TABLE "JournalTable")"));
        db.dm.CloseDBConnection();
        db.dm.OpenDBConnection(db.location);
        const QList<JournalEntry> entries = ReadJournal(db.dm.Engine());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].Action, QString::fromLatin1(journal::kBegun));
        QVERIFY(entries[0].Detail.startsWith(QStringLiteral("journal begun on ")));
        QCOMPARE(entries[1].Action, QString::fromLatin1(journal::kFound));
        QCOMPARE(entries[1].RowCount, 2);
        QVERIFY(verifyOutput(db.location).startsWith(QStringLiteral("0\n")));
        db.dm.Engine().Execute(QStringLiteral(R"(UPDATE "EventTable" SET "LiftedLoad" = 99)"));
        QVERIFY(verifyOutput(db.location).contains(QStringLiteral("download 1: rows changed since the journal began on ")));
    }

    // A copy keeps the journal as it was: its chain and digests hold in the copy, and a change
    // made to the copy is found there.
    void copyKeepsTheJournal_data() { backendRows(); }
    // The copy's journal listing must match the original's line for line. A second TdmDataBase
    // then opens the copy alone and changes WindSpeed, which was 7.125 in every row. Only the copy
    // is checked afterwards.
    void copyKeepsTheJournal()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        auto w = db.dm.BeginDownload(QStringLiteral("ABC123"));
        for (CraneEventRow r : awkwardRows()) {
            if (std::isnan(r.RatedCap))
                r.RatedCap = 1; // a file cannot hold a NaN: copy-db refuses the copy then
            w->append(r);
        }
        w->commit();
        const QString copy = db.dir.filePath(QStringLiteral("copy.mdb"));
        const CliResult copied = runCli({QStringLiteral("copy-db"), db.location, copy});
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
        QCOMPARE(runCli({QStringLiteral("journal"), QStringLiteral("--db"), copy}).out,
                 runCli({QStringLiteral("journal"), QStringLiteral("--db"), db.location}).out);
        QVERIFY(verifyOutput(copy).startsWith(QStringLiteral("0\n")));
        TdmDataBase other;
        other.OpenDBConnection(copy);
        other.Engine().Execute(QStringLiteral(R"(UPDATE "EventTable" SET "WindSpeed" = 8)"));
        QVERIFY(verifyOutput(copy).contains(QStringLiteral("download 1: rows changed since they were read on ")));
    }

    // Four programs importing at once: one chain, numbered without a gap, and every download
    // in it unchanged.
    void fourImportersKeepOneChain_data() { backendRows(); }
    // Each of the four importers gets its own folder and file. For k = 0 the file is
    // ABCDE1000_160301.crs. Loads are k*1000 + i%997, so the files differ, and the dates step with
    // k. With i below 3000, i/3600 is always 0, so every record falls in hour 0 with minute i/60,
    // from 0 to 49.
    void fourImportersKeepOneChain()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        QTemporaryDir dir;
        QList<QProcess *> running;
        for (int k = 0; k < 4; ++k) {
            QList<LogRecord> rs;
            for (int i = 0; i < 3000; ++i) {
                LogRecord r;
                r.LogEvent = LogRecord::event(1, i % 7, i % 2 == 0);
                r.LiftedLoad = qint16(k * 1000 + i % 997);
                r.RatedCap = 5000;
                r.LogTime = LogRecord::time((i / 3600) % 24, (i / 60) % 60, i % 60);
                r.LogDate = LogRecord::date(16, 3, 1 + k);
                rs << r;
            }
            const QString folder = dir.filePath(QString::number(k));
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/ABCDE100%1_16030%2.crs").arg(k).arg(k + 1));
            const QByteArray bytes = LogFileBuilder::plain({QByteArray("PROG"), QByteArray("JIB")}, rs);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            auto *p = new QProcess(this);
            p->setProgram(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"));
            p->setArguments({QStringLiteral("import"), QStringLiteral("--db"), db.location, QStringLiteral("--yes"), f.fileName()});
            running << p;
        }
        // All processes start before any is waited on, so the imports run at the same time and
        // compete for the journal.
        for (QProcess *p : running)
            p->start();
        for (QProcess *p : running) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        }
        const QList<JournalEntry> entries = ReadJournal(db.dm.Engine());
        int imports = 0;
        // Entry numbers must run 1, 2, 3 and so on with no gap. Among all entries, exactly four
        // must be imports, one per process.
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].Entry, qint64(i + 1));
            imports += entries[i].Action == QLatin1String(journal::kImport);
        }
        QCOMPARE(imports, 4);
        const JournalCheck check = VerifyJournal(db.dm.Engine());
        QCOMPARE(check.Problems, QStringList());
        // Besides an empty problem list, verify must count all four downloads.
        QCOMPARE(check.Downloads, 4);
    }
};

JT_TEST_MAIN(QCoreApplication, TestJournal)
#include "tst_journal.moc"
