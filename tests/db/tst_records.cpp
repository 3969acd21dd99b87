// Download records, event rows, the unit register and clearing, on real database files.
#include "core/app/clock.h"
#include "core/db/storedtime.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

#include <QSignalSpy>

// Each slot builds its own DbFixture database file, and the prompts the module shows are collected
// in f.prompts. The clearing tests run their rows once on SQLite and once on PostgreSQL.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function. Clearing the fixed clock here stops a time
    // set by one test from carrying into the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Each row sets a 16-bit event word and the parts the word should split into. Bit 15 gives the
    // state, bits 11 to 14 give the type and the low byte gives the code. For example, 0x8805 has
    // bit 15 set (state true), 0x0800 shifted right by 11 gives type 1, and the low byte 0x05
    // gives code 5.
    void eventWordSplit_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("state");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        // For 0x4000, bit 14 shifted right by 11 gives type 8, with no state bit and a zero code.
        QTest::newRow("on, alarm 5") << 0x8805 << true << 1 << 5;
        // In 0x0101, bit 8 falls between the type bits and the code byte, so only code 1 remains.
        QTest::newRow("bit 8 ignored") << 0x0101 << false << 0 << 1;
        QTest::newRow("type 8") << 0x4000 << false << 8 << 0;
        QTest::newRow("all bits") << 0xFFFF << true << 15 << 255;
    }
    // The split needs no database, so a module with no connection is used. GetLogEventVar fills
    // both SetState and EventRec from the word.
    void eventWordSplit()
    {
        QFETCH(int, word);
        QFETCH(bool, state);
        QFETCH(int, type);
        QFETCH(int, code);
        TdmDataBase dm;
        dm.GetLogEventVar(quint16(word));
        QCOMPARE(dm.SetState, state);
        QCOMPARE(int(dm.EventRec.type), type);
        QCOMPARE(int(dm.EventRec.code), code);
    }

    // Two imports give one download record each. The test checks the rows tied to each record, the
    // stored clock time, and that a second module opened on the same file reads the same data.
    void downloadRecordsAndEventRows()
    {
        DbFixture f;
        // The time has 123 milliseconds, so the stored text shows whether millisecond precision
        // survives.
        const QDateTime now = QDateTime(QDate(2026, 3, 12), QTime(14, 45, 30, 123));
        // Every download record made while this lambda is set takes this one time as its DateTime.
        setClockForTesting([&] { return now; });
        QSignalSpy downloads(&f.dm, &TdmDataBase::downloadsChanged);
        QSignalSpy events(&f.dm, &TdmDataBase::eventsChanged);

        // f.import returns the number of the download record it creates before writing that file's
        // events.
        const qint32 first = f.import(QStringLiteral("1234"), {QStringLiteral("2016-03-12 14:45:30.000"),
                                                               QStringLiteral("2016-03-12 14:46:00.000")});
        const qint32 second = f.import(QStringLiteral("5678"), {QStringLiteral("2016-03-13 08:00:00.000")});
        // Download numbers grow from one record to the next.
        QVERIFY(second > first);
        // There is one downloadsChanged signal per import. Events are only checked to be at least
        // one per import.
        QCOMPARE(downloads.count(), 2);
        QVERIFY(events.count() >= 2);

        // Each file's events carry the download made just before it.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\" WHERE \"DownLoad\" = ?"), {first}).toInt(), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\" WHERE \"DownLoad\" = ?"), {second}).toInt(), 1);
        // The total is the two events of the first file plus the one of the second: 2 + 1 = 3.
        QCOMPARE(f.dm.EventCount(), 3);

        // The download record: serial, time of the clock to the millisecond; added to the rows.
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"DateTime\" FROM \"DownloadReqTable\" WHERE \"DownLoad\" = ?"), {first}).toString(),
                 QStringLiteral("2026-03-12 14:45:30.123"));
        QCOMPARE(f.dm.Downloads().size(), 2);
        // The last entry of Downloads is the newer record.
        QCOMPARE(f.dm.Downloads().last().DownLoad, second);
        QCOMPARE(f.dm.Downloads().last().CraneID, QStringLiteral("5678"));
        // Read back as the wall clock it was stored as.
        QCOMPARE(f.dm.Downloads().last().DateTime, WallClock(now.date(), now.time()));

        // A new module on the file reads the same list back.
        TdmDataBase other;
        // This module shares nothing with f.dm but the file. The test activates the download data
        // set before reading Downloads.
        other.OpenDBConnection(f.file);
        other.ActivateDataSourceDownLoadTable();
        QCOMPARE(other.Downloads().size(), 2);
        // Both imports ran under the fixed clock, so the first record carries the same time as the
        // last.
        QCOMPARE(other.Downloads().first().DateTime, WallClock(now.date(), now.time()));
        QCOMPARE(other.EventCount(), 3);
    }

    // A single row with edge values is written through the event writer and read back column by
    // column.
    void eventRowColumns()
    {
        DbFixture f;
        const qint32 dl = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1234"));
        // The quote, the semicolon and the SQL-like tail must be stored as plain text.
        CraneEventRow r = f.event(QStringLiteral("2016-03-12 23:59:59.999"), QStringLiteral("Över \"load\"; drop table x"));
        r.EventState = false;
        r.Program = -3;
        r.LiftedLoad = 12.5;
        // Index 5 of TeleLength and TelePerc lands in the Tele6 columns, so the arrays are
        // zero-based and the column names one-based.
        r.TeleLength[5] = -1;
        r.TelePerc[5] = qint16(-1);
        r.WindUnits = QStringLiteral("Km/h");
        {
            // The inner block destroys the writer once it has committed.
            auto w = f.dm.BeginEventRows(dl);
            QVERIFY(w->append(r));
            // Every placeholder of the insert has a bound value.
            QCOMPARE(w->BoundValues(), w->ParameterCount());
            w->commit();
            QCOMPARE(w->rowsWritten(), 1);
        }
        QSqlQuery q = f.dm.Engine().Query(QStringLiteral(
            "SELECT \"EventString\", \"EventState\", \"DateTime\", \"Program\", \"LiftedLoad\", \"Tele6Length\", \"Tele6Perc\", \"WindUnits\", "
            "\"LogEvent\", \"ProgName\", \"FlyFitted\", \"NonFlyDeduction\", \"Tele1Perc\", \"OutRigger4\" FROM \"EventTable\""));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), r.EventString);
        // A false EventState is stored as 0.
        QCOMPARE(q.value(1).toInt(), 0);
        // The last millisecond of the day is kept exactly in the stored DateTime text.
        QCOMPARE(q.value(2).toString(), QStringLiteral("2016-03-12 23:59:59.999"));
        QCOMPARE(q.value(3).toInt(), -3);
        QCOMPARE(q.value(4).toDouble(), 12.5);
        QCOMPARE(q.value(5).toDouble(), -1.0);
        QCOMPARE(q.value(6).toInt(), -1);
        QCOMPARE(q.value(7).toString(), QStringLiteral("Km/h"));
        // Columns the importer leaves empty stay null.
        for (int i = 8; i <= 13; ++i)
            QVERIFY2(q.value(i).isNull(), qPrintable(QString::number(i)));
    }

    // Texts change from row to row, also to empty and to null and back.
    void writerTextsRowByRow()
    {
        // The writer binds each row's texts afresh. A value from an earlier row must never leak
        // into a later one.
        DbFixture f;
        const qint32 dl = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1234"));
        // The list holds a repeat, a non-ASCII name, an empty string, a null QString and a longer
        // text. ProgName takes the list in reverse, so the two columns change at different rows.
        // Row 0 gets "Overload" and "A much longer event name than before", and row 4 gets a null
        // string and "Über Last".
        const QStringList names{QStringLiteral("Overload"), QStringLiteral("Overload"), QStringLiteral("Über Last"), QStringLiteral(""),
                                QString(), QStringLiteral("Overload"), QStringLiteral("A much longer event name than before")};
        auto w = f.dm.BeginEventRows(dl);
        for (int i = 0; i < names.size(); ++i) {
            // The seconds 0 to 6 fill the single digit after "0", so ORDER BY DateTime gives back
            // the rows in the order they were appended.
            CraneEventRow r = f.event(QStringLiteral("2016-03-12 10:00:0%1.000").arg(i), names[i]);
            r.ProgName = names[names.size() - 1 - i];
            w->append(r);
        }
        w->commit();
        QSqlQuery q = f.dm.Engine().Query(QStringLiteral("SELECT \"EventString\", \"ProgName\" FROM \"EventTable\" ORDER BY \"DateTime\""));
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(q.next());
            // Null and empty are checked apart, because toString() gives an empty text for both.
            QCOMPARE(q.value(0).isNull(), names[i].isNull());
            QCOMPARE(q.value(0).toString(), names[i]);
            QCOMPARE(q.value(1).isNull(), names[names.size() - 1 - i].isNull());
            QCOMPARE(q.value(1).toString(), names[names.size() - 1 - i]);
        }
    }

    // The writer is destroyed without commit. Its appended row must vanish, but the download
    // record made beforehand through DownloadTableUpdateFileSerialNum must not.
    void writerRollsBackUnlessCommitted()
    {
        DbFixture f;
        const qint32 dl = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1234"));
        {
            auto w = f.dm.BeginEventRows(dl);
            // Leaving the block destroys the writer without a commit.
            w->append(f.event(QStringLiteral("2016-03-12 10:00:00.000")));
        }
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\"")).toInt(), 0);
        // The download record stays without events.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\"")).toInt(), 1);
    }

    // The module reconnects while a writer is still alive. The writer then refuses further rows,
    // its commit throws, and even the row it accepted before is gone.
    void writerOutlivingItsConnection()
    {
        DbFixture f;
        const qint32 dl = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1234"));
        auto w = f.dm.BeginEventRows(dl);
        QVERIFY(w->append(f.event(QStringLiteral("2016-03-12 10:00:00.000"))));
        f.dm.OpenDBConnection(f.file); // e.g. another database loaded during an import
        // After the reconnect, append reports failure by returning false.
        QVERIFY(!w->append(f.event(QStringLiteral("2016-03-12 10:00:01.000"))));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, w->commit());
        // The writer is destroyed before the count, so nothing it holds can still be pending.
        w.reset();
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\"")).toInt(), 0);
        // The reopened connection writes again.
        f.import(QStringLiteral("5678"), {QStringLiteral("2016-03-12 11:00:00.000")});
        QCOMPARE(f.dm.EventCount(), 1);
    }

    // A fixture with no connection still hands out a writer. Its append fails, but unlike the
    // reconnect case its commit does not throw.
    void writerWithoutConnectionWritesNothing()
    {
        DbFixture f({}, false);
        auto w = f.dm.BeginEventRows(1);
        QVERIFY(!w->append(f.event(QStringLiteral("2016-03-12 10:00:00.000"))));
        w->commit();
        QCOMPARE(w->rowsWritten(), 0);
    }

    // Clearing empties the download table, yet later downloads keep counting up past every number
    // already given out.
    void downloadNumbersNeverReused()
    {
        DbFixture f;
        f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("A"));
        const qint32 last = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("B"));
        // Both records have no events: clearing removes them, the newest included.
        f.import(QStringLiteral("C"), {QStringLiteral("2016-03-12 10:00:00.000")});
        // The cleared day holds C's single event, so C and the two records without events (A and
        // B) are all removed.
        f.dm.DeleteRecordsRange(QDate(2016, 3, 12), QDate(2016, 3, 12));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\"")).toInt(), 0);
        // With B numbered n, C took n + 1. D must get more than n + 1 even though the table is now
        // empty.
        QVERIFY(f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("D")) > last + 1);
    }

    // Serials with quotes, semicolons, an SQL comment and LIKE wildcards must be stored and looked
    // up as plain values.
    void hostileValuesAreData()
    {
        DbFixture f;
        const QStringList serials{QStringLiteral("\"; drop x"), QStringLiteral("a\"b"), QStringLiteral("'); drop table EventTable; --"),
                                  QStringLiteral("%_*?")};
        for (const QString &s : serials) {
            // The serial is cut to 15 characters because AddUnit refuses anything longer (see
            // unitRegister). This shortens only the SQL comment serial.
            QVERIFY(f.dm.AddUnit(s.left(15), QStringLiteral("d ") + s));
            f.dm.DownloadTableUpdateFileSerialNum(s);
        }
        for (const QString &s : serials) {
            // The lookup uses the same cut serial that was registered.
            QCOMPARE(f.dm.DownloadPlantIDQuery(s.left(15)), QStringLiteral("d ") + s);
            QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\" WHERE \"CraneID\" = ?"), {s}).toInt(), 1);
        }
        // No value dropped a table.
        QCOMPARE(f.dm.Engine().TableNames().size(), 4); // the three and the journal
        // The unit "%_*?" exists, but "%" is not taken as a wildcard, so it matches nothing.
        QCOMPARE(f.dm.DownloadPlantIDQuery(QStringLiteral("%")), QString());
    }

    // Covers the rules of the unit register: duplicates, letter case, blanks, the length limits,
    // descriptions and both ways of removing a unit.
    void unitRegister()
    {
        DbFixture f;
        QVERIFY(f.dm.AddUnit(QStringLiteral("A123"), QStringLiteral("Crane one")));
        // A second "A123" is refused with a warning.
        QVERIFY(!f.dm.AddUnit(QStringLiteral("A123")));
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Duplicate Unit Serial Number")});
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Warning);
        QVERIFY(f.dm.AddUnit(QStringLiteral("a123")));        // letter case makes another unit
        QVERIFY(f.dm.AddUnit(QStringLiteral(" A123 ")));      // taken as typed
        QVERIFY(!f.dm.AddUnit(QString()));                    // refused, with a message
        // A 16-character serial is refused and a 15-character one is accepted, so 15 is the limit.
        QVERIFY(!f.dm.AddUnit(QStringLiteral("1234567890123456")));
        QVERIFY(f.dm.AddUnit(QStringLiteral("123456789012345")));
        // The three prompts come from the duplicate, the null serial and the 16-character serial.
        QCOMPARE(f.prompts.shown.size(), 3);

        // The four rows are "A123", "a123", " A123 " and "123456789012345". The checks below rely
        // on rows[1] being "a123".
        const QList<TdmDataBase::EquipmentRow> rows = f.dm.EquipmentRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].SerialNumber, QStringLiteral("A123"));
        QCOMPARE(f.dm.DownloadPlantIDQuery(QStringLiteral("A123")), QStringLiteral("Crane one"));
        // "a123" is registered without a description, so the lookup gives the same empty string as
        // for an unknown serial.
        QCOMPARE(f.dm.DownloadPlantIDQuery(QStringLiteral("a123")), QString());
        QCOMPARE(f.dm.DownloadPlantIDQuery(QString()), QString());

        QVERIFY(f.dm.SetDescription(rows[1].RowId, QStringLiteral("second")));
        // A 51-character description is refused, so 50 is the limit.
        QVERIFY(!f.dm.SetDescription(rows[1].RowId, QString(51, QLatin1Char('x'))));
        QCOMPARE(f.dm.FindUnit(QStringLiteral("a123"))->Description, QStringLiteral("second"));
        QVERIFY(f.dm.DeleteUnit(rows[1].RowId));
        QVERIFY(!f.dm.FindUnit(QStringLiteral("a123")));
        // RemoveUnit returns how many units it removed by serial: 0 for an unknown one.
        QCOMPARE(f.dm.RemoveUnit(QStringLiteral("nope")), 0);
        QCOMPARE(f.dm.RemoveUnit(QStringLiteral("A123")), 1);
        // Of the four units, "a123" went by row id and "A123" by serial, leaving 2.
        QCOMPARE(f.dm.EquipmentRows().size(), 2);
    }

    // In the expected messages, the downloads message appears only when some events were deleted.
    // A range that deletes no events also leaves download 3 in place, even though it has none.
    void clearing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("eventsLeft");
        QTest::addColumn<int>("downloadsLeft");
        // Fixture: download 1 has twelve events on 2026-12-13 (midnight to last millisecond),
        // download 2 one event on 2026-12-12 and one on 2026-12-14, download 3 none.
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QLatin1String(backend);
            // Deleting download 1's twelve events leaves it empty, so it goes along with download
            // 3. Two events and download 2 remain.
            QTest::addRow("%s: today", backend)
                << b << QDate(2026, 12, 13) << QDate(2026, 12, 13)
                << QStringList{QStringLiteral("12 Event Records Deleted!"), QStringLiteral("2 Downloads Records Deleted!")} << 2 << 1;
            QTest::addRow("%s: empty range", backend) << b << QDate(2020, 1, 1) << QDate(2020, 12, 31)
                                                      << QStringList{QStringLiteral("0 Event Records Deleted!")} << 14 << 3;
            // Only the 2026-12-14 event goes. Download 2 keeps its event of the 12th, so only
            // download 3 is removed.
            QTest::addRow("%s: part of a download", backend)
                << b << QDate(2026, 12, 14) << QDate(2026, 12, 20)
                << QStringList{QStringLiteral("1 Event Records Deleted!"), QStringLiteral("1 Downloads Records Deleted!")} << 13 << 2;
            // A reversed range is not swapped and deletes nothing.
            QTest::addRow("%s: from after to", backend) << b << QDate(2026, 12, 14) << QDate(2026, 12, 12)
                                                        << QStringList{QStringLiteral("0 Event Records Deleted!")} << 14 << 3;
            QTest::addRow("%s: everything", backend)
                << b << QDate(2026, 12, 12) << QDate(2026, 12, 14)
                << QStringList{QStringLiteral("14 Event Records Deleted!"), QStringLiteral("3 Downloads Records Deleted!")} << 0 << 0;
        }
    }
    // The counts are checked both through the module and with a raw count on the table, and only
    // information prompts may appear.
    void clearing()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, messages);
        QFETCH(int, eventsLeft);
        QFETCH(int, downloadsLeft);

        DbFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        QStringList today;
        // The hours go 00, 02 … 20 and the minutes 00, 05 … 50, so i = 10 gives "20:50:00.000".
        // With the last millisecond added below, that makes 12 events spread over the day.
        for (int i = 0; i < 11; ++i)
            today << QStringLiteral("2026-12-13 %1:%2:00.000").arg(i * 2, 2, 10, QLatin1Char('0')).arg(i * 5, 2, 10, QLatin1Char('0'));
        today << QStringLiteral("2026-12-13 23:59:59.999");
        f.import(QStringLiteral("1111"), today);
        // These two events sit one millisecond outside 2026-12-13 on each side, testing both day
        // boundaries.
        f.import(QStringLiteral("2222"), {QStringLiteral("2026-12-12 23:59:59.999"), QStringLiteral("2026-12-14 00:00:00.000")});
        f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("3333"));
        // The total is 12 + 2 = 14.
        QCOMPARE(f.dm.EventCount(), 14);

        // The spy starts after the setup, so it sees only the signals sent by the clearing.
        QSignalSpy events(&f.dm, &TdmDataBase::eventsChanged);
        f.dm.DeleteRecordsRange(from, to);
        QCOMPARE(f.prompts.texts(), messages);
        for (const PromptRecord &p : f.prompts.shown)
            QCOMPARE(p.kind, MsgKind::Information);
        QCOMPARE(f.dm.EventCount(), eventsLeft);
        QCOMPARE(f.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), eventsLeft);
        QCOMPARE(f.dm.Downloads().size(), downloadsLeft);
        // eventsChanged is sent exactly when the clearing deleted events, which are the rows with
        // two messages.
        QCOMPARE(events.isEmpty(), messages.size() == 1);
    }

    // An event row without a download number (an older file's) does not keep clearing from
    // removing the downloads left without events.
    void clearingBesideEventWithoutDownload_data() { backendRows(); }
    // The stray row has a null DownLoad and is dated 2030, outside the cleared day, so it
    // survives. Download 2 keeps its event of the 14th.
    void clearingBesideEventWithoutDownload()
    {
        DbFixture f;
        JT_FIXTURE_ON_BACKEND(f);
        f.import(QStringLiteral("1111"), {QStringLiteral("2026-12-13 10:00:00.000")});
        const qint32 kept = f.import(QStringLiteral("2222"), {QStringLiteral("2026-12-14 10:00:00.000")});
        f.dm.Engine().Execute(QStringLiteral(R"(INSERT INTO "EventTable" ("DownLoad", "EventString", "DateTime") VALUES (NULL, 'Stray', ?))"),
                              {WallClock(QDate(2030, 1, 1), QTime(0, 0))});
        f.dm.DeleteRecordsRange(QDate(2026, 12, 13), QDate(2026, 12, 13));
        QCOMPARE(f.prompts.texts(),
                 QStringList({QStringLiteral("1 Event Records Deleted!"), QStringLiteral("1 Downloads Records Deleted!")}));
        QCOMPARE(f.dm.Downloads().size(), 1);
        QCOMPARE(f.dm.Downloads().first().DownLoad, kept);
    }

    // An engine failure in either delete returns 0 and shows an error prompt.
    void clearingEngineError()
    {
        // An EventTable without DateTime makes the delete fail in the engine.
        DbFixture f(QStringLiteral("CREATE TABLE EventTable (DownLoad INTEGER);"
                                   "CREATE TABLE DownloadReqTable (DownLoad INTEGER PRIMARY KEY, CraneID TEXT, DateTime TEXT);"));
        // The fixture schema has no DateTime column in EventTable, so the event delete fails.
        QCOMPARE(f.dm.DeleteEventRecordRange(QDate(2026, 1, 1), QDate(2026, 1, 2)), 0);
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Error Deleting Event Records!")});
        // EventTable is dropped through a separate connection to the file. The download delete
        // then fails too, which shows it depends on EventTable.
        rawSql(f.file, QStringLiteral("DROP TABLE EventTable"));
        QCOMPARE(f.dm.DeleteDownloadRecordRange(), 0);
        QCOMPARE(f.prompts.texts().last(), QStringLiteral("Error Deleting Download Records!"));
    }

    // With no connection, the reads return empty results and show no prompt, but making a download
    // record throws.
    void closedModuleIsQuiet()
    {
        DbFixture f({}, false);
        f.dm.ActivateDataSourceEventTable();
        f.dm.ActivateDataSourceDownLoadTable();
        QCOMPARE(f.dm.EventCount(), 0);
        QVERIFY(f.dm.Downloads().isEmpty());
        QCOMPARE(f.dm.DownloadPlantIDQuery(QStringLiteral("x")), QString());
        QVERIFY(f.dm.EquipmentRows().isEmpty());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("x")));
        QVERIFY(f.prompts.shown.isEmpty());
    }
};

JT_TEST_MAIN(QCoreApplication, TestRecords)
#include "tst_records.moc"
