// "Clear Old Records" counts before it deletes: the counts must be exactly what the deletion
// then takes, on both kinds of database, and nothing goes unless the user says Yes.
#include "core/db/clearingpreview.h"
#include "core/db/storedtime.h"
#include "tests/common/pgtest.h" // the run starts its test server for this test
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include <QLocale>

class TestClearingPreview : public QObject {
    Q_OBJECT

    struct Fleet {
        qint32 partial = 0, inside = 0, later = 0, empty = 0, undated = 0;
    };

    // Downloads of four units around the days 2016-03-01 and 2016-03-02, edges to the millisecond.
    static Fleet makeFleet(BackendDb &db)
    {
        Fleet f;
        f.partial = db.import(QStringLiteral("U1"), {QStringLiteral("2016-02-29 23:59:59.999"),
                                                     QStringLiteral("2016-03-01 00:00:00.000")});
        f.inside = db.import(QStringLiteral("U2"), {QStringLiteral("2016-03-01 23:59:59.999"),
                                                    QStringLiteral("2016-03-02 23:59:59.999")});
        f.later = db.import(QStringLiteral("U1"), {QStringLiteral("2016-03-03 00:00:00.000")});
        f.empty = db.dm.AppendDownload(QStringLiteral("U3"));
        // An event without a time is in no day: it stays, and keeps its download.
        auto w = db.dm.BeginDownload(QStringLiteral("U4"));
        w->append(CraneEventRow{});
        w->append(db.event(QStringLiteral("2016-03-02 10:00:00.000")));
        w->commit();
        f.undated = w->downLoad();
        return f;
    }

    static void addRows()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<qint64>("events");
        QTest::addColumn<qint64>("downloads");
        QTest::addColumn<qint64>("emptied");
        QTest::addColumn<QStringList>("units");
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            // Both days: U1's second event, all of U2, U4's timed event; U2 and the empty U3 go.
            QTest::addRow("%s two days", backend) << b << QDate(2016, 3, 1) << QDate(2016, 3, 2) << qint64(4) << qint64(3)
                                                  << qint64(2) << QStringList{"U1", "U2", "U4"};
            QTest::addRow("%s leap day", backend) << b << QDate(2016, 2, 29) << QDate(2016, 2, 29) << qint64(1) << qint64(1)
                                                  << qint64(1) << QStringList{"U1"};
            QTest::addRow("%s last day only", backend) << b << QDate(2016, 3, 3) << QDate(2016, 3, 3) << qint64(1) << qint64(1)
                                                       << qint64(2) << QStringList{"U1"};
            QTest::addRow("%s from after to", backend) << b << QDate(2016, 3, 2) << QDate(2016, 3, 1) << qint64(0) << qint64(0)
                                                       << qint64(0) << QStringList{};
            QTest::addRow("%s no events", backend) << b << QDate(2017, 1, 1) << QDate(2017, 12, 31) << qint64(0) << qint64(0)
                                                   << qint64(0) << QStringList{};
        }
    }

private slots:
    // The preview counts what the deletion then reports and removes, row for row.
    void previewMatchesDeletion_data() { addRows(); }
    void previewMatchesDeletion()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(qint64, events);
        QFETCH(qint64, downloads);
        QFETCH(qint64, emptied);
        QFETCH(QStringList, units);
        BackendDb db;
        JT_OPEN_BACKEND(db);
        makeFleet(db);
        const qint64 eventsBefore = db.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\"")).toLongLong();
        const qint64 downloadsBefore = db.scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\"")).toLongLong();

        const ClearingPreview p = PreviewClearing(db.dm.Engine(), from, to);
        QCOMPARE(p.Events, events);
        QCOMPARE(p.Downloads, downloads);
        QCOMPARE(p.EmptiedDownloads, emptied);
        QCOMPARE(p.Units, units);
        // Counting changed nothing.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\"")).toLongLong(), eventsBefore);

        QVERIFY(db.dm.DeleteRecordsRange(from, to));
        QStringList said{QString::number(events) + QStringLiteral(" Event Records Deleted!")};
        if (events > 0)
            said << QString::number(emptied) + QStringLiteral(" Downloads Records Deleted!");
        QCOMPARE(db.prompts.texts(), said);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"EventTable\"")).toLongLong(), eventsBefore - events);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\"")).toLongLong(),
                 downloadsBefore - (events > 0 ? emptied : 0));
    }

    // The question names the count, the days, the downloads and units, and defaults to No;
    // only Yes lets the deletion go on. Days without events need no question.
    void confirmation_data() { backendRows(); }
    void confirmation()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        makeFleet(db);
        const QDate from(2016, 3, 1), to(2016, 3, 2);

        db.prompts.answers << mbNo;
        QVERIFY(!ConfirmClearing(db.dm.Engine(), from, to));
        QCOMPARE(db.prompts.shown.size(), 1);
        const PromptRecord &q = db.prompts.shown.first();
        QCOMPARE(q.kind, MsgKind::Confirmation);
        QCOMPARE(q.buttons, int(mbYes | mbNo));
        QCOMPARE(q.defaultButton, int(mbNo));
        const QLocale locale;
        QVERIFY2(q.text.startsWith(QStringLiteral("Delete 4 events logged from %1 to %2?")
                                       .arg(locale.toString(from, QLocale::ShortFormat), locale.toString(to, QLocale::ShortFormat))),
                 qPrintable(q.text));
        QVERIFY2(q.text.contains(QLatin1String("3 downloads of the units U1, U2, U4")), qPrintable(q.text));
        QVERIFY2(q.text.contains(QLatin1String("2 download records left without events are deleted as well")), qPrintable(q.text));
        QVERIFY(q.text.endsWith(QLatin1String("This cannot be undone.")));

        db.prompts.answers << mbYes;
        QVERIFY(ConfirmClearing(db.dm.Engine(), from, to));

        db.prompts.shown.clear();
        QVERIFY(ConfirmClearing(db.dm.Engine(), QDate(2020, 1, 1), QDate(2020, 1, 1)));
        QVERIFY(db.prompts.shown.isEmpty());
    }

    // A fleet of many units names the first ones and counts the rest, so the box fits a screen.
    void longFleetIsShortened()
    {
        ClearingPreview p;
        p.Events = 1;
        p.Downloads = 20;
        for (int i = 0; i < 20; ++i)
            p.Units << QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString text = ClearingQuestion(p, QDate(2016, 3, 1), QDate(2016, 3, 1));
        QVERIFY2(text.startsWith(QStringLiteral("Delete 1 event logged on ")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("S11 and 8 more.")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("S12")));
    }
};

JT_TEST_MAIN(QCoreApplication, TestClearingPreview)
#include "tst_clearingpreview.moc"
