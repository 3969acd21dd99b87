// Event Data's filter (alarms only, one event name, On or Off), its blank telescopic
// sections, and the download grid's period and count, read on both kinds of database.
#include "core/views/downloadsmodel.h"
#include "core/views/eventdatamodel.h"
#include "core/views/eventformat.h"
#include "tests/common/pgtest.h" // the run starts its test server for this test
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

class TestEventFilter : public QObject {
    Q_OBJECT

    static CraneEventRow row(const QDateTime &when, const QString &name, bool on)
    {
        CraneEventRow r;
        r.DateTime = when;
        r.EventString = name;
        r.EventState = on;
        return r;
    }

    // Every row the model shows once it has fetched all: "name/On" in grid order.
    static QStringList shown(EventDataModel &m)
    {
        // rowCount() covers only the fetched pages, so every page is fetched before the rows are
        // read.
        while (m.canFetchMore())
            m.fetchMore();
        const int name = EventColumnIndex(QStringLiteral("EventString"));
        const int state = EventColumnIndex(QStringLiteral("EventState"));
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, name).data().toString() + QLatin1Char('/') + m.index(r, state).data().toString();
        return out;
    }

private slots:
    // The test runs once for each backend row.
    void downloadPeriods_data() { backendRows(); }
    void downloadPeriods()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        // Out of order on purpose: the period is the earliest and the latest, not first and last written.
        const qint32 three = db.import(QStringLiteral("U1"), {QStringLiteral("2016-03-02 10:00:00.250"), QStringLiteral("2016-03-01 08:00:00.000"),
                                                             QStringLiteral("2016-03-03 23:59:59.999")});
        // A download committed with no events still appears in the list.
        auto empty = db.dm.BeginDownload(QStringLiteral("U2"));
        empty->commit();
        TDownloadList list(&db.dm);
        DownloadsModel m(&list);
        QCOMPARE(m.rowCount(), 2);
        bool seenThree = false, seenEmpty = false;
        for (int r = 0; r < m.rowCount(); ++r) {
            const qint32 dl = m.index(r, DownloadsModel::colDownLoad).data().toInt();
            // SortRole gives typed values (a date-time and a count) rather than display text.
            const QVariant first = m.index(r, DownloadsModel::colFirstEvent).data(DownloadsModel::SortRole);
            const QVariant last = m.index(r, DownloadsModel::colLastEvent).data(DownloadsModel::SortRole);
            const qint64 events = m.index(r, DownloadsModel::colEvents).data(DownloadsModel::SortRole).toLongLong();
            if (dl == three) {
                seenThree = true;
                QCOMPARE(events, 3);
                QCOMPARE(first.toDateTime(), WallClock(QDate(2016, 3, 1), QTime(8, 0)));
                QCOMPARE(last.toDateTime(), WallClock(QDate(2016, 3, 3), QTime(23, 59, 59, 999)));
            } else if (dl == empty->downLoad()) {
                seenEmpty = true;
                QCOMPARE(events, 0);
                // The empty download's first event is blank, and its count is 0.
                QVERIFY(m.index(r, DownloadsModel::colFirstEvent).data().toString().isEmpty());
            }
        }
        QVERIFY(seenThree && seenEmpty);
    }

    void filters_data() { backendRows(); }
    void filters()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        const QDateTime t0 = WallClock(QDate(2016, 3, 1), QTime(8, 0));
        auto w = db.dm.BeginDownload(QStringLiteral("U1"));
        // More matching rows than one page holds, so the filter must hold across pages.
        for (int i = 0; i < 300; ++i)
            w->append(row(t0.addSecs(i), QStringLiteral("Overload"), i % 2 == 0));
        w->append(row(t0.addSecs(400), QStringLiteral("Program Selection"), true));
        w->append(row(t0.addSecs(401), QStringLiteral("Not Supported"), true));
        w->append(row(t0.addSecs(402), QStringLiteral("FLY JIB\n"), false)); // a name from the file's own list
        CraneEventRow unnamed = row(t0.addSecs(403), QString(), true);
        w->append(unnamed);
        w->commit();
        const qint32 other = db.import(QStringLiteral("U2"), {QStringLiteral("2016-03-01 09:00:00.000")});
        Q_UNUSED(other);

        EventDataModel m(&db.dm);
        m.setDownload(w->downLoad());
        // 300 Overload rows, plus Program Selection, Not Supported, FLY JIB and the unnamed row,
        // make 304.
        QCOMPARE(shown(m).size(), 304);
        // Distinct names in ascending order, kept as stored, line break included; the empty name
        // is left out.
        QCOMPARE(m.eventNames(), (QStringList{QStringLiteral("FLY JIB\n"), QStringLiteral("Not Supported"),
                                             QStringLiteral("Overload"), QStringLiteral("Program Selection")}));

        EventFilter f;
        f.kind = EventFilter::fkAlarms;
        m.setFilter(f);
        QStringList all = shown(m);
        // The alarms filter keeps the 300 Overload rows and FLY JIB, 301 in all; Program
        // Selection, Not Supported and the unnamed row are dropped.
        QCOMPARE(all.size(), 301);
        // The stored FLY JIB\n shows without its line ending.
        QCOMPARE(all.last(), QStringLiteral("FLY JIB/Off"));
        QVERIFY(!all.contains(QStringLiteral("Program Selection/On")));

        // State On combined with the alarms filter leaves the 150 Overload rows that are On.
        f.state = true;
        m.setFilter(f);
        all = shown(m);
        QCOMPARE(all.size(), 150);
        QVERIFY(std::all_of(all.begin(), all.end(), [](const QString &s) { return s == QLatin1String("Overload/On"); }));

        f.kind = EventFilter::fkName;
        // The name filter matches the stored name, line break included.
        f.name = QStringLiteral("FLY JIB\n");
        f.state.reset();
        m.setFilter(f);
        QCOMPARE(shown(m), QStringList{QStringLiteral("FLY JIB/Off")});

        f.kind = EventFilter::fkAll;
        f.state = false;
        m.setFilter(f);
        // All events with state Off: 150 Overload rows plus FLY JIB, 151.
        QCOMPARE(shown(m).size(), 151);

        // The filter stays when another download is shown.
        m.setDownload(other);
        // The Off filter still applies after the switch, and the other download's single event,
        // which is On, is hidden.
        QCOMPARE(shown(m), QStringList{});
        f.state.reset();
        m.setFilter(f);
        QCOMPARE(shown(m), QStringList{QStringLiteral("Overload/On")});
    }

    // A section below 0 is one the equipment lacks: blank, its percentage too; 0 is a section
    // fully retracted and shows.
    void teleSections_data() { backendRows(); }
    void teleSections()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        CraneEventRow r = row(WallClock(QDate(2016, 3, 1), QTime(8, 0)), QStringLiteral("Overload"), true);
        // Section 1 has a length below 0, so both its cells are blank even though its percentage
        // is 30.
        r.TeleLength[0] = -0.1;
        r.TelePerc[0] = 30;
        // Section 2 is fully retracted at 0.0 and 0, and both cells show.
        r.TeleLength[1] = 0.0;
        r.TelePerc[1] = 0;
        // Section 3 holds -1 for both length and percentage, and both cells are blank.
        r.TeleLength[2] = -1.0;
        r.TelePerc[2] = -1;
        // Section 4 shows 12.34 as 12.3 m and 55 as 55 %.
        r.TeleLength[3] = 12.34;
        r.TelePerc[3] = 55;
        auto w = db.dm.BeginDownload(QStringLiteral("U1"));
        w->append(r);
        w->commit();
        EventDataModel m(&db.dm);
        m.setDownload(w->downLoad());
        auto cell = [&m](const QString &field) { return m.index(0, EventColumnIndex(field)).data().toString(); };
        // Array indexes 0 to 3 correspond to the fields Tele1 to Tele4.
        const QStringList got{cell("Tele1Length"), cell("Tele1Perc"), cell("Tele2Length"), cell("Tele2Perc"),
                              cell("Tele3Length"), cell("Tele3Perc"), cell("Tele4Length"), cell("Tele4Perc")};
        QCOMPARE(got, (QStringList{"", "", "0.0 m", "0 %", "", "", "12.3 m", "55 %"}));
    }
};

JT_TEST_MAIN(QCoreApplication, TestEventFilter)
#include "tst_eventfilter.moc"
