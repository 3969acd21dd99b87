// The event count on a worker thread: its number, no number for a file it cannot count, and
// nothing at all once cancelled.
#include "core/views/eventcounter.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

#include <QSignalSpy>

class TestEventCounter : public QObject {
    Q_OBJECT

private slots:
    // sql builds the file. rows is the count expected, with -1 where no count can be made.
    void counts_data()
    {
        QTest::addColumn<QString>("sql"); // null: no file at all
        QTest::addColumn<qint64>("rows");
        // Three rows over two DownLoad values: the count covers the whole table, not one download.
        QTest::newRow("three events") << QStringLiteral("CREATE TABLE EventTable (DownLoad INTEGER);"
                                                        "INSERT INTO EventTable VALUES (1), (1), (2)")
                                      << qint64(3);
        QTest::newRow("no events") << QStringLiteral("CREATE TABLE EventTable (DownLoad INTEGER)") << qint64(0);
        QTest::newRow("no event table") << QStringLiteral("CREATE TABLE Other (x INTEGER)") << qint64(-1);
        QTest::newRow("no file") << QString() << qint64(-1);
    }

    void counts()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, rows);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("events.db"));
        // A null sql means no file is created at all; an empty string would not be null.
        if (!sql.isNull())
            rawSql(file, sql);
        EventCounter counter;
        QSignalSpy counted(&counter, &EventCounter::counted);
        // 42 is a tag that comes back as the signal's second argument, so a result can be matched
        // to its request.
        counter.start(file, 42);
        // busy() is already true on return from start(), before any result.
        QVERIFY(counter.busy());
        counter.wait();
        QCOMPARE(counted.count(), 1);
        QCOMPARE(counted.first().at(0).toLongLong(), rows);
        QCOMPARE(counted.first().at(1).toULongLong(), quint64(42));
        QVERIFY(!counter.busy());
    }

    void cancelledCountNeverArrives()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("events.db"));
        rawSql(file, QStringLiteral("CREATE TABLE EventTable (DownLoad INTEGER)"));
        EventCounter counter;
        QSignalSpy counted(&counter, &EventCounter::counted);
        counter.start(file, 1);
        // Run 1 is cancelled and run 2 is replaced by run 3, so only tag 3 may arrive.
        counter.cancel();
        // A new count replaces a running one: only the newer result arrives.
        counter.start(file, 2);
        counter.start(file, 3);
        counter.wait();
        // Events are processed so that any queued result from runs 1 or 2 would be delivered, and
        // counted, before the check.
        QCoreApplication::processEvents();
        QCOMPARE(counted.count(), 1);
        QCOMPARE(counted.first().at(1).toULongLong(), quint64(3));
    }
};

JT_TEST_MAIN(QCoreApplication, TestEventCounter)
#include "tst_eventcounter.moc"
