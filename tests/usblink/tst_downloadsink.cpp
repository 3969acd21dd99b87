// The download sink on both engines: the download record made at the start, rows written in
// batches and named as a log file's, records that are no event left out, and rows already
// written kept when the database goes away in the middle.
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"

#include "core/app/errors.h"
#include "core/usblink/downloadsink.h"
#include "core/vocab/vocab.h"

#include <QSqlQuery>

namespace {

// Builds one log record from an index, so each i gives its own time and loads. Only the event word
// is chosen by the caller.
HidLogRecord record(int i, quint16 eventWord)
{
    HidLogRecord r;
    r.EventWord = eventWord;
    // Packs the time as hour 8 from bit 16, minute (i / 60) % 60 in bits 8-15 and second i % 60 in
    // the low byte. For i = 75 that is 08:01:15, the same text the row check builds from i.
    r.LogTime = quint32(8 << 16 | (i / 60) % 60 << 8 | i % 60);
    // Packs the day in bits 0-4, the month in bits 5-8 and 26 from bit 9 up. The stored rows read
    // this back as 2026-06-05.
    r.LogDate = quint16(5 | 6 << 5 | 26 << 9); // 5 June 2026
    // i * 3 - 50 stays below zero up to i = 16, so negative loads pass through the sink as well.
    r.LiftedLoad = qint16(i * 3 - 50);
    r.RatedCap = qint16(1000 + i);
    r.Radius = qint16(i * 7);
    r.Position = quint16(i);
    return r;
}

} // namespace

class TestDownloadSink : public QObject {
    Q_OBJECT
private slots:
    void rowsInBatches_data() { backendRows(); }
    void rowsInBatches()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        TDownloadSink sink(&db.dm);
        QVERIFY(sink.Connected());
        // Begin writes the download record and returns its number, which every later query filters
        // on.
        const qint32 d = sink.Begin(QStringLiteral("SIM-0001"));
        QVERIFY(d > 0);
        // The record is there from the start, before any row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT CraneID FROM DownloadReqTable WHERE DownLoad = ?"), {d}).toString(),
                 QStringLiteral("SIM-0001"));

        // Two whole batches plus 37 rows, so the last 37 are still held back when the loop ends
        // and only Flush writes them.
        const int total = TDownloadSink::kBatchRows * 2 + 37;
        for (int i = 0; i < total; ++i) {
            // Bit 11 makes the type 1, as 0x0802 is an alarm in recordsThatAreNoEvent. The low
            // byte holds code 1 to 30, and bit 15, set for odd i, is the state. Store must accept
            // every one of these.
            QVERIFY(sink.Store(record(i, quint16(1 << 11 | (1 + i % 30) | (i % 2 ? 0x8000 : 0))), ctLatt));
            // Whole batches are in the database as soon as they are full.
            const qint64 inDb = db.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {d}).toLongLong();
            // Rounds the stored count down to whole batches. At i = kBatchRows - 2 it expects 0.
            // At i = kBatchRows - 1 it expects the full kBatchRows, so a batch has to reach the
            // table on the very Store that fills it.
            QCOMPARE(inDb, qint64((i + 1) / TDownloadSink::kBatchRows * TDownloadSink::kBatchRows));
            QCOMPARE(sink.RowsStored(), int(inDb));
        }
        // The 37 leftover rows are still waiting here, since they make no whole batch.
        QVERIFY(sink.Pending());
        sink.Flush();
        QVERIFY(!sink.Pending());
        QCOMPARE(sink.RowsStored(), total);

        // Reads the rows back through the engine the sink wrote with, so both backends are checked
        // on what they really hold.
        QSqlQuery q = db.dm.Engine().Query(
            QStringLiteral("SELECT EventString, EventState, DateTime, LiftedLoad, RatedCap, Radius FROM EventTable "
                           "WHERE DownLoad = ? ORDER BY DateTime"),
            {d});
        for (int i = 0; i < total; ++i) {
            QVERIFY(q.next());
            // Rebuilt without bit 15. Only the loads are read from it, and they do not depend on
            // the event word.
            const HidLogRecord r = record(i, quint16(1 << 11 | (1 + i % 30)));
            QCOMPARE(q.value(0).toString(), DisplayUnitEventName(1 + i % 30, ctLatt).value());
            QCOMPARE(q.value(1).toBool(), i % 2 == 1);
            QDateTime when = q.value(2).toDateTime();
            // When the driver returns no date-time value, the stored text is parsed with
            // milliseconds, the form the rows are written in.
            if (!when.isValid()) // SQLite hands the stored text back
                when = QDateTime::fromString(q.value(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QCOMPARE(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     QStringLiteral("2026-06-05 08:%1:%2").arg((i / 60) % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
            // The expected value is divided in float and then widened, the way the sink scales it.
            // Load and capacity are in tenths, the radius in hundredths. So 125 would read 12.5.
            QCOMPARE(q.value(3).toDouble(), double(float(r.LiftedLoad) / 10.0f));
            QCOMPARE(q.value(4).toDouble(), double(float(r.RatedCap) / 10.0f));
            QCOMPARE(q.value(5).toDouble(), double(float(r.Radius) / 100.0f));
        }
        // No row beyond the total, so nothing was written twice across batches and Flush.
        QVERIFY(!q.next());
    }

    void recordsThatAreNoEvent_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<quint16>("eventWord");
        QTest::addColumn<quint16>("logDate");
        // A null string means no row is expected. An empty string would instead mean a row with an
        // empty name.
        QTest::addColumn<QString>("stored"); // null: no row
        // Same packing as record(): day 5, month 6, year 26.
        const quint16 june = quint16(5 | 6 << 5 | 26 << 9);
        // Day 31 in month 4 is no calendar date, so the record with it must not become a row.
        const quint16 april31 = quint16(31 | 4 << 5 | 26 << 9);
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            // 0x0802 is type 1 with code 2. The name comes from the lattice table.
            QTest::addRow("%s: alarm", backend) << b << quint16(0x0802) << june << "Slew Error";
            QTest::addRow("%s: operator action", backend) << b << quint16(0x1003) << june << "Lockout Password";
            // 0x0003 is type 0, and it still gets a row, with a name of its own.
            QTest::addRow("%s: type 0", backend) << b << quint16(0x0003) << june << "Not Supported";
            // 0x4001 shifted right by 11 is type 8. That type gives no row.
            QTest::addRow("%s: type 8", backend) << b << quint16(0x4001) << june << QString();
            QTest::addRow("%s: 31 April", backend) << b << quint16(0x0802) << april31 << QString();
        }
    }
    void recordsThatAreNoEvent()
    {
        QFETCH(quint16, eventWord);
        QFETCH(quint16, logDate);
        QFETCH(QString, stored);
        BackendDb db;
        JT_OPEN_BACKEND(db);
        TDownloadSink sink(&db.dm);
        const qint32 d = sink.Begin(QStringLiteral("U1"));
        HidLogRecord r = record(1, eventWord);
        r.LogDate = logDate;
        // Store reports whether it kept the record, so its result must match whether a row is
        // expected.
        QCOMPARE(sink.Store(r, ctLatt), !stored.isNull());
        // Flush is needed before counting, because one kept record is far short of a batch.
        sink.Flush();
        // The count shows a rejected record left nothing behind, not even after the Flush.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {d}).toInt(), stored.isNull() ? 0 : 1);
        if (!stored.isNull())
            QCOMPARE(db.scalar(QStringLiteral("SELECT EventString FROM EventTable WHERE DownLoad = ?"), {d}).toString(), stored);
    }

    // The connection goes away with rows waiting: those cannot be written, and say so; the
    // batches written before stay.
    void databaseGoneMidway_data() { backendRows(); }
    // Uses ctHydPT rather than the lattice type of the other tests. Store's result is not checked,
    // since the words here are all valid alarms.
    void databaseGoneMidway()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        TDownloadSink sink(&db.dm);
        const qint32 d = sink.Begin(QStringLiteral("U2"));
        // The loop writes one full batch and leaves five rows waiting.
        for (int i = 0; i < TDownloadSink::kBatchRows + 5; ++i)
            sink.Store(record(i, 0x0801), ctHydPT);
        // Closes the connection under the sink. The sink has to notice this through Connected.
        db.dm.CloseDBConnection();
        QVERIFY(!sink.Connected());
        // The five waiting rows cannot reach the database, and Flush says so by throwing rather
        // than dropping them silently.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, sink.Flush());
        // RowsStored counts only rows that reached the table, so the failed five are not in it.
        QCOMPARE(sink.RowsStored(), TDownloadSink::kBatchRows);
        // Reopens the same database only to look at what survived.
        db.dm.OpenDBConnection(db.location);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {d}).toInt(),
                 TDownloadSink::kBatchRows);
        // The one download record made by Begin stays, and no second one is made.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDownloadSink)
#include "tst_downloadsink.moc"
