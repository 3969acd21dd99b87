// The same events reach the database by two roads: a log file from a stick, and a download
// over the cable. Where both carry the same event word, time and loads, the rows they leave
// must say the same, or a unit's report changes with the way its log was read.
#include "tests/common/logfilebuilder.h"
#include "tests/usblink/linkfixture.h"

#include "core/logfile/importer.h"
#include "core/vocab/vocab.h"

#include <QSqlQuery>

namespace {

struct Event {
    quint16 word;
    qint16 load, rated, radius;
};

// A few of every kind: alarms on and off, operator actions, types that name nothing, a type
// no unit logs (no row on either road), loads below zero and with odd tenths.
const QList<Event> kEvents = {
    {LogRecord::event(1, 2, true), 125, 400, 1050},
    {LogRecord::event(1, 2, false), -7, 401, 99},
    {LogRecord::event(1, 40, true), 32767, -32768, 1},
    {LogRecord::event(2, 0, true), 3, 5, 7},
    {LogRecord::event(2, 7, false), 0, 0, 0},
    {LogRecord::event(0, 1, true), 11, 13, 17},
    {LogRecord::event(3, 4, false), 19, 23, 29},
    {LogRecord::event(7, 9, true), 31, 37, 41},
    {LogRecord::event(8, 1, true), 43, 47, 53},
    {quint16(LogRecord::event(2, 1, true) | 0x0700), 59, 61, 67}, // bits 8-10 set
};

struct StoredRow {
    QString name;
    bool state;
    int program;
    QString when;
    double load, rated, radius;
};

QList<StoredRow> rowsOf(TdmDataBase &dm, qint32 downLoad)
{
    QList<StoredRow> rows;
    QSqlQuery q = dm.Engine().Query(
        QStringLiteral("SELECT EventString, EventState, Program, DateTime, LiftedLoad, RatedCap, Radius FROM EventTable "
                       "WHERE DownLoad = ? ORDER BY DateTime"),
        {downLoad});
    while (q.next())
        rows << StoredRow{q.value(0).toString(), q.value(1).toBool(), q.value(2).toInt(), q.value(3).toString(),
                          q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble()};
    return rows;
}

} // namespace

class TestLinkAndLogFile : public QObject {
    Q_OBJECT
private slots:
    void sameEventsSameRows_data()
    {
        QTest::addColumn<int>("boardType");
        QTest::addColumn<bool>("header"); // a file with a header carries the type; one without is Hydraulic PT
        QTest::newRow("Hydraulic PT, file without header") << 0x00 << false;
        QTest::newRow("Hydraulic PT, file with header") << 0x00 << true;
        QTest::newRow("Lattice") << 0x02 << true;
        QTest::newRow("Lattice, bit 7 set") << 0x82 << true;
        QTest::newRow("Hydraulic USB") << 0x08 << true;
    }
    void sameEventsSameRows()
    {
        QFETCH(int, boardType);
        QFETCH(bool, header);
        LinkFixture f;
        QList<LogRecord> fileRecords;
        QList<HidLogRecord> unitRecords;
        for (int i = 0; i < kEvents.size(); ++i) {
            const Event &e = kEvents[i];
            LogRecord l;
            l.LogEvent = e.word;
            l.LiftedLoad = e.load;
            l.RatedCap = e.rated;
            l.Radius = e.radius;
            l.LogTime = LogRecord::time(9, 15, i);
            l.LogDate = LogRecord::date(26, 11, 30);
            fileRecords << l;
            HidLogRecord h;
            h.EventWord = e.word;
            h.LiftedLoad = e.load;
            h.RatedCap = e.rated;
            h.Radius = e.radius;
            h.LogTime = l.LogTime;
            h.LogDate = l.LogDate;
            h.Position = quint16(i);
            unitRecords << h;
        }

        // By stick.
        const QString file = f.dir.filePath(QStringLiteral("ABCDE1234_261130.crs"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            const QList<QByteArray> programs = {QByteArrayLiteral("Main Boom")};
            const QByteArray bytes = header ? LogFileBuilder::withHeader(quint8(boardType), {}, programs, fileRecords)
                                            : LogFileBuilder::plain(programs, fileRecords);
            QCOMPARE(out.write(bytes), bytes.size());
        }
        const ImportFileResult imported = TLogFileImporter(&f.dm).ReadLogFile(file);
        QVERIFY(imported.loaded);
        QVERIFY(imported.downLoad > 0);

        // By cable.
        TSimulatedUnit unit(quint8(boardType), unitRecords);
        f.readId(unit);
        f.prompts.answers << mbNo;
        f.download(unit);
        QVERIFY(f.link.DownloadComplete());

        const QList<StoredRow> byFile = rowsOf(f.dm, imported.downLoad);
        const QList<StoredRow> byLink = rowsOf(f.dm, f.link.LastDownload());
        QCOMPARE(byLink.size(), byFile.size());
        QCOMPARE(byFile.size(), kEvents.size() - 1); // type 8 is no event on either road
        int alarms = 0;
        for (int i = 0; i < byFile.size(); ++i) {
            const StoredRow &a = byFile[i];
            const StoredRow &b = byLink[i];
            const QByteArray where = QByteArray::number(i);
            QVERIFY2(a.when == b.when, where);
            QVERIFY2(a.state == b.state, where);
            QVERIFY2(a.program == b.program, where);
            QVERIFY2(a.load == b.load && a.rated == b.rated && a.radius == b.radius, where);
            const EventWord w = SplitEventWord(kEvents[i].word);
            if (w.type == 1) {
                // Alarm names come from the file's own list, or from the unit's table for
                // its type when downloaded: the download has no list to read.
                ++alarms;
                QCOMPARE(b.name, DisplayUnitEventName(w.code, quint8(boardType & 0x7F)).value_or(QString()));
            } else {
                QCOMPARE(b.name, a.name);
            }
        }
        QCOMPARE(alarms, 3);
    }
};

QTEST_GUILESS_MAIN(TestLinkAndLogFile)
#include "tst_linkandlogfile.moc"
