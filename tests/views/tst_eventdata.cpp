// Event Data: how stored values read, and the lazy model that pages through the events of one
// download in time order.
#include "core/views/eventdatamodel.h"
#include "core/views/eventformat.h"
#include "tests/views/programfixture.h"

#include <QSet>
#include <QtTest>
#include <ctime>

class TestEventData : public QObject {
    Q_OBJECT
private slots:
    // A zone with a spring-forward gap, so that a stored time read as local time would fail.
    void initTestCase()
    {
        // TZ is set for the whole process and tzset() rereads it, so local-time conversions use a
        // zone that skips 01:00 to 02:00 on 2016-03-27 and repeats 01:00 on 2016-10-30.
        qputenv("TZ", "Europe/London");
        tzset();
    }

    void formats_data()
    {
        // kind is passed as an int and cast back to EventColumnKind in formats().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        // Only the Wind rows use units; the unit is added after the value.
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("shown");
        using K = EventColumnKind;
        QTest::newRow("state on") << int(K::OnOff) << QVariant(1) << "" << "On";
        QTest::newRow("state off") << int(K::OnOff) << QVariant(0) << "" << "Off";
        QTest::newRow("fly fitted") << int(K::YesNo) << QVariant(1) << "" << "Yes";
        QTest::newRow("fly not fitted") << int(K::YesNo) << QVariant(0) << "" << "No";
        QTest::newRow("fly never written") << int(K::YesNo) << QVariant() << "" << "";
        QTest::newRow("switch open") << int(K::OpenClosed) << QVariant(1) << "" << "Open";
        QTest::newRow("switch closed") << int(K::OpenClosed) << QVariant(0) << "" << "Closed";
        QTest::newRow("outrigger in") << int(K::InOut) << QVariant(1) << "" << "In";
        QTest::newRow("outrigger out") << int(K::InOut) << QVariant(0) << "" << "Out";
        // 12.349 shows with one decimal as 12.3, followed by the unit.
        QTest::newRow("load rounds to one decimal") << int(K::Tonnes) << QVariant(12.349) << "" << "12.3 t";
        QTest::newRow("radius") << int(K::Metres) << QVariant(7.0) << "" << "7.0 m";
        QTest::newRow("angle") << int(K::Degrees) << QVariant(45.25) << "" << QString::fromUtf8("45.3°");
        QTest::newRow("negative angle") << int(K::Degrees) << QVariant(-2.0) << "" << QString::fromUtf8("-2.0°");
        // 6.55 cannot be held exactly as a double and is stored just below, so it shows as 6.5.
        QTest::newRow("tele section present") << int(K::TeleLength) << QVariant(6.55) << "" << "6.5 m";
        QTest::newRow("tele section absent") << int(K::TeleLength) << QVariant(-1.0) << "" << "";
        // -0.1 is blank too: any length below 0 is blank, not only the -1 used as absent.
        QTest::newRow("tele section below 0") << int(K::TeleLength) << QVariant(-0.1) << "" << "";
        // 0.0 is a real value and shows.
        QTest::newRow("tele section at 0") << int(K::TeleLength) << QVariant(0.0) << "" << "0.0 m";
        QTest::newRow("tele extension") << int(K::TelePerc) << QVariant(45) << "" << "45 %";
        QTest::newRow("tele extension zero") << int(K::TelePerc) << QVariant(0) << "" << "0 %";
        QTest::newRow("tele extension absent") << int(K::TelePerc) << QVariant(-1) << "" << "";
        // 12.46 rounds to 12.5 and the unit text is added unchanged.
        QTest::newRow("wind with its unit") << int(K::Wind) << QVariant(12.46) << "Km/h" << "12.5 Km/h";
        QTest::newRow("wind in knots") << int(K::Wind) << QVariant(30) << "Knots" << "30.0 Knots";
        QTest::newRow("wind without a unit") << int(K::Wind) << QVariant(3.0) << "" << "3.0";
        // A trailing line ending, either \n or \r\n, is cut from a name.
        QTest::newRow("name as read from a file") << int(K::Text) << QVariant("FLY JIB\n") << "" << "FLY JIB";
        QTest::newRow("name with a carriage return") << int(K::Text) << QVariant("MAIN\r\n") << "" << "MAIN";
        // Only the line ending at the end is cut; a break inside a name is kept.
        QTest::newRow("line break inside a name kept") << int(K::Text) << QVariant("A\nB") << "" << "A\nB";
        QTest::newRow("null number") << int(K::Tonnes) << QVariant() << "" << "";
        // The expected date is built from the locale's short format, and the time is shown without
        // the .250 milliseconds.
        QTest::newRow("stored date-time") << int(K::DateTime) << QVariant("2026-11-02 07:31:01.250") << ""
                                          << QLocale().toString(QDate(2026, 11, 2), QLocale::ShortFormat) + " 07:31:01";
        // The unit's clock knows no zone: an hour the local clock skipped or repeated is shown
        // as logged.
        QTest::newRow("time in the spring-forward gap") << int(K::DateTime) << QVariant("2016-03-27 01:30:00.000") << ""
                                                        << QLocale().toString(QDate(2016, 3, 27), QLocale::ShortFormat) + " 01:30:00";
        // The repeated hour shows once, as stored, with no zone choice.
        QTest::newRow("time in the repeated autumn hour") << int(K::DateTime) << QVariant("2016-10-30 01:30:00.000") << ""
                                                          << QLocale().toString(QDate(2016, 10, 30), QLocale::ShortFormat) + " 01:30:00";
        // A stored value without milliseconds also parses.
        QTest::newRow("stored without milliseconds") << int(K::DateTime) << QVariant("2016-03-27 01:59:59") << ""
                                                     << QLocale().toString(QDate(2016, 3, 27), QLocale::ShortFormat) + " 01:59:59";
        // February 30 does not parse, so the stored text is shown as it is.
        QTest::newRow("unreadable date-time stays as stored") << int(K::DateTime) << QVariant("2016-02-30 10:00:00") << ""
                                                              << "2016-02-30 10:00:00";
    }
    void formats()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, units);
        QFETCH(QString, shown);
        QCOMPARE(FormatEventValue(EventColumnKind(kind), value, units), shown);
    }

    void everyCraneColumnIsShownOnce()
    {
        ProgramFixture f;
        const QString file = MakeDatabase(f.dataFolder());
        TdmDataBase dm;
        dm.OpenDBConnection(file);
        QStringList stored;
        for (const auto &c : dm.Engine().Columns(QStringLiteral("EventTable")))
            stored << c.name;
        QStringList shown;
        for (const EventColumn &c : EventColumns())
            shown << c.field;
        // Comparing sets finds a missing or extra field, but a set hides duplicates, so the size
        // check below catches a field listed twice.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(stored.begin(), stored.end()));
        QCOMPARE(shown.size(), stored.size());
    }

    void pagesThroughADownloadInTimeOrder()
    {
        ProgramFixture f;
        const QString file = MakeDatabase(f.dataFolder());
        TdmDataBase dm;
        dm.OpenDBConnection(file);
        // Events of download 2 stored out of time order, many at the same instant, so ties
        // straddle page boundaries; download 1 and 3 hold events the model must not show.
        const int n = EventDataModel::kPageSize * 3 + 17;
        const QDateTime base(QDate(2026, 5, 4), QTime(10, 0));
        auto writeDownload = [&](const QString &serial, int count, int tag) {
            auto w = dm.BeginDownload(serial);
            // Events are written from the highest i down, the reverse of time order, so the model
            // must sort and cannot rely on storage order.
            for (int i = count - 1; i >= 0; --i) {
                CraneEventRow r;
                r.EventString = QStringLiteral("d%1e%2").arg(tag).arg(i);
                // 40 events share each second; the first 300 have no time at all (a damaged
                // clock), more than a page of them.
                if (i >= 300)
                    r.DateTime = base.addSecs(i / 40);
                r.WindUnits = QStringLiteral("m/s");
                r.WindSpeed = 4.25;
                QVERIFY(w->append(r));
            }
            w->commit();
        };
        writeDownload(QStringLiteral("1001"), 50, 1);
        writeDownload(QStringLiteral("1002"), n, 2);
        writeDownload(QStringLiteral("1003"), 50, 3);
        // Index 1 is download "1002", the second one written, which holds the n events.
        const qint32 downLoad = dm.Downloads().at(1).DownLoad;

        EventDataModel model(&dm);
        // With at most two pages kept, reading all pages and then row 0 again forces pages to be
        // dropped and read a second time.
        model.setCacheLimit(2); // pages are dropped and read again while scrolling back
        model.setDownload(downLoad);
        // Only the first page is loaded at the start; the rest comes through fetchMore().
        QCOMPARE(model.rowCount(), EventDataModel::kPageSize);
        QVERIFY(model.canFetchMore());
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), n);
        QVERIFY(model.cachedPageCount() <= 2);

        const int nameCol = EventColumnIndex(QStringLiteral("EventString"));
        const int timeCol = EventColumnIndex(QStringLiteral("DateTime"));
        const int windCol = EventColumnIndex(QStringLiteral("WindSpeed"));
        QSet<QString> seen;
        QString previous;
        for (int row = 0; row < n; ++row) {
            const QString name = model.rawValue(row, nameCol).toString();
            // Every row must come from download 2, and no row may repeat across the page
            // boundaries that fall inside runs of equal times.
            QVERIFY2(name.startsWith(QLatin1String("d2e")), qPrintable(name));
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name);
            const QVariant stored = model.rawValue(row, timeCol);
            // Rows without a time sort before all timed rows, 300 of them.
            QCOMPARE(stored.isNull(), row < 300); // timeless events first
            const QString when = stored.toString();
            // The comparison is >= rather than > because 40 rows share each time; a null time
            // reads as an empty string.
            QVERIFY(when >= previous);
            previous = when;
        }
        QCOMPARE(seen.size(), n);
        // Back at the top, the first page is read again and shows the same rows.
        QCOMPARE(model.data(model.index(0, timeCol)).toString(), QString());
        QCOMPARE(model.data(model.index(300, timeCol)).toString(),
                 QLocale().toString(QDate(2026, 5, 4), QLocale::ShortFormat) + QStringLiteral(" 10:00:07"));
        // 4.25 shows with one decimal, and the stored unit m/s is added.
        QCOMPARE(model.data(model.index(n - 1, windCol)).toString(), QStringLiteral("4.3 m/s"));

        // Another download; then one without events.
        model.setDownload(dm.Downloads().at(2).DownLoad);
        // Download "1003" has 50 events; they are all loaded at once and nothing is left to fetch.
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(!model.canFetchMore());
        // A download with no events yields no rows.
        const qint32 empty = dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1004"));
        model.setDownload(empty);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canFetchMore());
        // No download at all also yields no rows.
        model.setDownload(std::nullopt);
        QCOMPARE(model.rowCount(), 0);
    }
};

JT_TEST_MAIN(QApplication, TestEventData)
#include "tst_eventdata.moc"
