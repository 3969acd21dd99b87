// The display-unit link without windows: which device Connect picks, the requests byte for
// byte, the crane-identifier and log-record answer rules, a whole download stored with its
// values, an unreliable or unplugged unit, clearing, and the event-word decoding of the
// debug page.
#include "tests/usblink/linkfixture.h"

#include "core/logfile/parser.h"
#include "core/usblink/hiddescriptor.h"
#include "core/vocab/vocab.h"

#include <QSqlQuery>

namespace {

// Connect matches the product name only when the whole name equals this string.
const QString kUnitName = QStringLiteral("Doraz Udov Evadur Ovudid");

HidDeviceEntry entry(const QString &instance, const QString &name)
{
    // The instance is used as the path too, so a path-based match and the error text both see it.
    return HidDeviceEntry{instance, name, instance};
}

// Connects the fixture's link through `hid`, a bare device list holding the display unit alone.
bool connectToUnit(LinkFixture &f, ListedDevices &hid)
{
    // Replaces the device list with the unit alone, so Connect has exactly one candidate.
    hid.list = {entry(QStringLiteral("HID\\VID_0471&PID_8006\\1"), kUnitName)};
    f.link.SetTransport(&hid);
    return f.link.Connect();
}

} // namespace

class TestUsbLink : public QObject {
    Q_OBJECT
private slots:
    void connectPicksTheUnit_data()
    {
        // Each row gives the listed devices, whether the link is enabled, the index Connect should
        // select, whether it opens, and the caption afterwards.
        QTest::addColumn<QList<HidDeviceEntry>>("devices");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("selected"); // -1: selection unchanged
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("caption");
        const HidDeviceEntry keyboard = entry(QStringLiteral("HID\\VID_046D&PID_C31C\\1"), QStringLiteral("USB Keyboard"));
        const HidDeviceEntry unit = entry(QStringLiteral("HID\\VID_0471&PID_8006\\2"), QStringLiteral("HID device"));
        const HidDeviceEntry lower = entry(QStringLiteral("hid\\vid_0471&pid_8006\\3"), QStringLiteral("Other"));
        // A path with no vendor/product part, so only its name can make it the unit.
        const HidDeviceEntry named = entry(QStringLiteral("USB\\SOMETHING\\4"), kUnitName);
        const HidDeviceEntry almostNamed = entry(QStringLiteral("USB\\SOMETHING\\5"), kUnitName + QLatin1Char(' '));
        // Index 1: the unit is found by its VID_0471&PID_8006 instance path, and the keyboard
        // before it is passed over.
        QTest::newRow("instance path") << QList{keyboard, unit} << true << 1 << true << "USB Enabled";
        // The path match depends on case: a lower-case path with another name selects nothing.
        QTest::newRow("lower-case path, other name") << QList{lower} << true << -1 << false << "USB Enabled";
        QTest::newRow("product name, any path") << QList{keyboard, named} << true << 1 << true << "USB Enabled";
        // A trailing space is enough to make the name no match.
        QTest::newRow("name must be whole") << QList{almostNamed} << true << -1 << false << "USB Enabled";
        // When two entries match, the later one wins: index 2, not 0.
        QTest::newRow("two units: the later one") << QList{unit, keyboard, named} << true << 2 << true << "USB Enabled";
        // Disabled, Connect still selects the unit but leaves it closed, and the caption says
        // disabled.
        QTest::newRow("disabled: selected, closed") << QList{keyboard, unit} << false << 1 << false << "USB Disabled";
        QTest::newRow("no device at all") << QList<HidDeviceEntry>{} << true << -1 << false << "USB Enabled";
    }
    void connectPicksTheUnit()
    {
        QFETCH(QList<HidDeviceEntry>, devices);
        QFETCH(bool, enabled);
        QFETCH(int, selected);
        QFETCH(bool, open);
        QFETCH(QString, caption);
        LinkFixture f;
        ListedDevices hid;
        hid.list = devices;
        // Starts at -1, so a row that selects nothing can be told apart from one that selects
        // index 0.
        hid.DeviceIndex = -1;
        f.link.SetTransport(&hid);
        f.link.SetEnabled(enabled);
        // Connect returns true even when nothing could be opened. Only an open that fails makes it
        // false.
        QVERIFY(f.link.Connect());
        QCOMPARE(hid.DeviceIndex, selected);
        QCOMPARE(hid.Active(), open);
        QCOMPARE(f.link.ConnectCaption(), caption);
        QVERIFY(f.prompts.shown.isEmpty());
        // When opened, the device opened last is the one selected.
        if (open)
            QCOMPARE(hid.opened.last(), selected);

        // Disconnect closes and keeps the caption.
        f.link.Disconnect();
        // Disconnect closes the device but leaves the caption as Connect set it.
        QVERIFY(!hid.Active());
        QCOMPARE(f.link.ConnectCaption(), caption);
    }

    void connectReportsWhyItCannotOpen()
    {
        struct Refusing : ListedDevices {
            // Every open fails with a message naming the path, like a device the user may not
            // access.
            void openDevice(const HidDeviceEntry &d) override
            {
                throw EHidError(QStringLiteral("Cannot open the display unit at %1: permission denied.").arg(d.Path));
            }
        };
        LinkFixture f;
        Refusing hid;
        hid.list = {entry(QStringLiteral("HID\\VID_0471&PID_8006\\/dev/hidraw3"), kUnitName)};
        f.link.SetTransport(&hid);
        // An open that throws makes Connect return false and leaves the device inactive.
        QVERIFY(!f.link.Connect());
        QVERIFY(!hid.Active());
        QCOMPARE(f.link.ConnectCaption(), QString()); // Connect ended before its caption
        // The failure is shown once, as an error whose text carries the device's own message.
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown.first().kind, MsgKind::Error);
        QVERIFY(f.prompts.shown.first().text.contains(QStringLiteral("/dev/hidraw3: permission denied")));
    }

    void requestsByteForByte_data()
    {
        // The report length the device declares. The session fits each request to it.
        QTest::addColumn<int>("length");
        QTest::addRow("21-byte reports") << 21;
        QTest::addRow("longer reports") << 33;
        // Nine bytes still hold the seven bytes of every request checked here. Only padding is
        // cut.
        QTest::addRow("shorter reports") << 9;
    }
    void requestsByteForByte()
    {
        QFETCH(int, length);
        LinkFixture f;
        ListedDevices hid;
        hid.length = length;
        QStringList tx;
        connect(&f.session(), &TLinkSession::transmitLine, this, [&tx](const QString &l) { tx << l; });
        QVERIFY(connectToUnit(f, hid));
        // Fits the expected request to the report length, padding it with zeros when longer and
        // cutting it when shorter.
        const auto padded = [length](const char *hex) {
            QByteArray b = QByteArray::fromHex(hex);
            b.resize(length, '\0');
            return b;
        };

        // The identifier read starts at address 1026.
        f.link.GetCraneID();
        QCOMPARE(hid.written.last(), padded("00000404020000"));
        // A finished identifier asks for the board type.
        f.session().Receive(CraneIdAnswer('A', 0, 1026));
        // A zero second character ends the identifier on its first answer.
        QCOMPARE(hid.written.last(), padded("00010300000000"));
        f.link.Download();
        QCOMPARE(hid.written.last(), padded("00010100000100"));
        // The transmit line gives the written length, the request's name and then each written
        // byte as two upper-case hex digits followed by a space.
        QString expected = QStringLiteral("HID TxData: %1 bytes [LogReq(2)] ").arg(length);
        for (char c : padded("00010100000100"))
            expected += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(tx.last(), expected);
        // Stopped here so the clear below is not mixed up with a running download.
        f.link.StopDownload();

        f.link.ClearLoggedData();
        // A clear request is written on the tick, not when it is asked for.
        f.session().ClearTick();
        QCOMPARE(hid.written.last(), padded("00010200000000"));
        // The transmit buffer itself stays 21 bytes with zeros after byte 6.
        QCOMPARE(f.session().OutStr(), QByteArray::fromHex("000102000000000000000000000000000000000000"));
    }

    void craneIdAnswers_data()
    {
        // Each row feeds a list of answers, each holding two characters and the address they were
        // read from.
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("address");
        QTest::newRow("A B, then C and a zero")
            << QList{CraneIdAnswer('A', 'B', 1026), CraneIdAnswer('C', 0, 1028)} << "ABC" << true << 1026;
        // With a zero second character, a first character of 0xFF is kept and ends the read.
        QTest::newRow("0xFF then zero") << QList{CraneIdAnswer(0xFF, 0, 1026)} << QString(QChar(0xFF)) << true << 1026;
        // A zero first character ends the read with nothing added, and the X after it is dropped
        // too.
        QTest::newRow("zero first byte ends") << QList{CraneIdAnswer(0, 'X', 1026)} << "" << true << 1026;
        QTest::newRow("0xFF first byte adds nothing")
            << QList{CraneIdAnswer(0xFF, 'X', 1026)} << "" << false << 1028;
        // 0xFF as the second character is dropped, A is kept and the read goes on.
        QTest::newRow("0xFF second byte") << QList{CraneIdAnswer('A', 0xFF, 1026)} << "A" << false << 1028;
        // The repeated 1026 answer arrives while 1028 is expected and is ignored, so only ABCD is
        // added and 1030 comes next.
        QTest::newRow("answer for another address")
            << QList{CraneIdAnswer('A', 'B', 1026), CraneIdAnswer('A', 'B', 1026), CraneIdAnswer('C', 'D', 1028)}
            << "ABCD" << false << 1030;
        QList<QByteArray> thirty;
        // Fifteen answers from 1026 to 1054 in steps of 2, none with a zero, carry aA to oO.
        for (quint16 a = 1026; a <= 1054; a += 2)
            thirty << CraneIdAnswer('a' + (a - 1026) / 2, 'A' + (a - 1026) / 2, a);
        QString full;
        for (int i = 0; i < 15; ++i)
            full += QChar('a' + i) + QString(QChar('A' + i));
        // Reaching address 1054 ends the read with 30 characters, even without a zero, and the
        // address goes back to 1026.
        QTest::newRow("thirty characters end at 1054") << thirty << full << true << 1026;
    }
    void craneIdAnswers()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QString, identifier);
        QFETCH(bool, finished);
        QFETCH(int, address);
        LinkFixture f;
        ListedDevices hid;
        QVERIFY(connectToUnit(f, hid));
        f.link.GetCraneID();
        // The field is emptied as soon as a read starts, before any answer.
        QCOMPARE(f.link.CraneInfo(), QString());
        // Download stays off while an identifier is being read.
        QVERIFY(!f.link.DownloadEnabled());
        for (const QByteArray &a : answers)
            f.session().Receive(a);
        QCOMPARE(f.link.CraneInfo(), identifier);
        QCOMPARE(f.link.DownloadEnabled(), finished);
        QCOMPARE(f.link.ReadingCraneId(), !finished);
        QCOMPARE(int(f.session().CrnIDPos()), address);
        // Identifier answers never turn database mode on.
        QVERIFY(!f.session().DatabaseMode());
        // Every accepted answer that does not finish asks for the next address.
        if (!finished)
            QCOMPARE(hid.written.last().mid(3, 2), QByteArray::fromHex(QByteArray::number(address, 16).rightJustified(4, '0')));
        else
            QCOMPARE(quint8(hid.written.last()[2]), quint8(hcBoardType)); // then the board type
    }

    void craneIdReadRetries_data()
    {
        QTest::addColumn<int>("lose");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("messages");
        // Up to three lost answers are made up by resending, so the identifier is still read in
        // full.
        QTest::newRow("one answer lost") << 1 << "SIM-0001" << QStringList{};
        QTest::newRow("three answers lost") << 3 << "SIM-0001" << QStringList{};
        // A fourth lost answer uses up the retries: the read ends empty and one message explains
        // why.
        QTest::newRow("silent for good")
            << 4 << "" << QStringList{QStringLiteral("The display unit did not answer. The crane identifier was not read.")};
    }
    void craneIdReadRetries()
    {
        QFETCH(int, lose);
        QFETCH(QString, identifier);
        QFETCH(QStringList, messages);
        LinkFixture f;
        TSimulatedUnit unit;
        f.link.SetTransport(&unit);
        QVERIFY(f.link.Connect());
        unit.LoseAnswers(lose);
        f.link.GetCraneID();
        // Each step lets the unit answer and then fires the answer timeout if the read is still
        // going. The bound of 10 stops a read that never ends from hanging the test.
        for (int step = 0; step < 10 && f.link.ReadingCraneId(); ++step) {
            f.settle(unit);
            if (f.link.ReadingCraneId())
                f.session().AnswerTimeout();
        }
        QVERIFY(!f.link.ReadingCraneId());
        QCOMPARE(f.link.CraneInfo(), identifier);
        QCOMPARE(f.link.DownloadEnabled(), messages.isEmpty());
        // The address goes back to 1026 whether the read finished or gave up.
        QCOMPARE(int(f.session().CrnIDPos()), 1026);
        QCOMPARE(f.prompts.texts(), messages);
    }

    void craneIdReadStartsOver()
    {
        LinkFixture f;
        ListedDevices hid;
        QVERIFY(connectToUnit(f, hid));
        f.link.GetCraneID();
        f.session().Receive(CraneIdAnswer('S', 'I', 1026));
        QCOMPARE(int(f.session().CrnIDPos()), 1028);
        // Starting again mid-read goes back to 1026 and drops the characters already read.
        f.link.GetCraneID(); // pressed again mid-read
        QCOMPARE(hid.written.last().left(7), QByteArray::fromHex("00000404020000"));
        f.session().Receive(CraneIdAnswer('S', 'I', 1026));
        f.session().Receive(CraneIdAnswer('M', 0, 1028));
        // SIM and not SISIM, so the first SI did not survive the restart.
        QCOMPARE(f.link.CraneInfo(), QStringLiteral("SIM"));
        QVERIFY(f.link.DownloadEnabled());
    }

    void craneIdWithoutUnit()
    {
        LinkFixture f;
        TSimulatedUnit unit;
        // The unit is listed but not opened, because Connect was never called.
        f.link.SetTransport(&unit); // listed, not opened
        // The read made at start only empties the field and shows nothing when no unit is open.
        f.link.GetCraneID(true);    // the read at start: silent
        QVERIFY(f.prompts.shown.isEmpty());
        // Pressed by hand, the same situation shows one box.
        f.link.GetCraneID();
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("The display unit is not connected.")});
        QCOMPARE(f.link.CraneInfo(), QString());
        QVERIFY(!f.link.ReadingCraneId());
        // Nothing was written to the unit by either call.
        QVERIFY(unit.Received().isEmpty());
    }

    void logRecordAnswers()
    {
        LinkFixture f;
        ListedDevices hid;
        QVERIFY(connectToUnit(f, hid));
        f.link.GetCraneID();
        f.session().Receive(CraneIdAnswer('C', 'R', 1026));
        f.session().Receive(CraneIdAnswer('-', '7', 1028));
        // A zero pair ends the identifier after four characters.
        f.session().Receive(CraneIdAnswer(0, 0, 1030));
        QCOMPARE(f.link.CraneInfo(), QStringLiteral("CR-7"));
        f.link.Download();
        QVERIFY(f.link.Downloading());
        // LogPage2 is true only while a download runs.
        QVERIFY(f.session().LogPage2());
        // Download writes the download record for the identifier before any record arrives.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM DownloadReqTable WHERE CraneID = 'CR-7'")), 1);

        // Position 0 is accepted, fills the receive buffer little-endian, switches database
        // mode on and asks for position 1.
        f.session().Receive(LogRecordAnswer(0x8805, 0));
        // Position 0 was accepted, so position 1 is expected next.
        QCOMPARE(int(f.session().LogPos()), 1);
        QVERIFY(f.session().DatabaseMode());
        QCOMPARE(f.link.DatabaseModeCaption(), QStringLiteral("Save 2 Database"));
        // Bytes 1 and 2 carry the event word 0x8805 low byte first, 05 then 88.
        QCOMPARE(f.session().RxBuffer().mid(1, 4), QByteArray::fromHex("05880a00"));
        QCOMPARE(f.session().RxBuffer().mid(15, 2), QByteArray::fromHex("0000"));
        // The next request differs from the first only in byte 4, which is now 01.
        QCOMPARE(hid.written.last().left(7), QByteArray::fromHex("00010100010100"));
        // Answers counts every log answer received, accepted or not.
        QCOMPARE(int(f.session().Answers()), 1);

        // A second copy of position 0 is counted but neither accepted nor stored.
        const QByteArray bufferBefore = f.session().RxBuffer();
        f.session().Receive(LogRecordAnswer(0x0801, 0));
        QCOMPARE(int(f.session().LogPos()), 1);
        QCOMPARE(f.session().RxBuffer(), bufferBefore);
        // The duplicate changed nothing but the count.
        QCOMPARE(int(f.session().Answers()), 2);

        // A board-type answer while database mode is on counts as a downloaded answer.
        f.session().Receive(Answer(haBoardType, {0x0082}));
        // The byte is stored with bit 7, while the caption names the lattice type.
        QCOMPARE(int(f.session().BoardType().value()), 0x82);
        QCOMPARE(f.link.BoardTypeCaption(), QStringLiteral("Lattice"));
        // In database mode the board-type answer adds to the answer count.
        QCOMPARE(int(f.session().Answers()), 3);

        // Stopping keeps the record and the rows; code 5 then no longer moves the position.
        f.link.StopDownload();
        QVERIFY(!f.link.Downloading());
        QVERIFY(!f.session().LogPage2());
        // Stopping writes out the one accepted row, and the download record stays.
        QCOMPARE(f.link.RowsStored(), 1);
        f.session().Receive(LogRecordAnswer(0x0805, 1));
        QCOMPARE(int(f.session().LogPos()), 1);
        f.session().Receive(LogRecordAnswer(0x0807, 1));
        QCOMPARE(int(f.session().LogPos()), 2);
        // Neither answer after the stop became a row.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM EventTable")), 1);
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));

        // The stored row: the event word split, the packed time, values scaled.
        QSqlQuery q = f.dm.Engine().Query(QStringLiteral(
            "SELECT DownLoad, EventString, EventState, DateTime, LiftedLoad, RatedCap, Radius, LogEvent FROM EventTable"));
        QVERIFY(q.next());
        // The row belongs to the download record Download made.
        QCOMPARE(q.value(0).toInt(), f.link.LastDownload());
        QCOMPARE(q.value(1).toString(), DisplayUnitEventName(5, ctHydPT).value());
        // Bit 15 of 0x8805 gives state 1.
        QCOMPARE(q.value(2).toInt(), 1);
        // The packed time becomes a date-time stored with milliseconds.
        QCOMPARE(q.value(3).toString(), QStringLiteral("2026-03-04 10:20:30.000"));
        // LiftedLoad 125 in tenths becomes 12.5. Capacity uses tenths and radius hundredths as
        // well.
        QCOMPARE(q.value(4).toDouble(), double(12.5f));
        QCOMPARE(q.value(5).toDouble(), double(40.0f));
        QCOMPARE(q.value(6).toDouble(), double(10.5f));
        // Rows from the link leave LogEvent empty.
        QVERIFY(q.value(7).isNull());
    }

    void wholeDownload_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("keep the unit's log") << int(mbNo) << false;
        QTest::newRow("clear it") << int(mbYes) << true;
    }
    void wholeDownload()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        LinkFixture f;
        TSimulatedUnit unit;
        unit.SetBoardType(ctLatt);
        // readId connects the link and reads the simulated unit's identifier and board type.
        f.readId(unit);
        QCOMPARE(f.link.CraneInfo(), QStringLiteral("SIM-0001"));
        QCOMPARE(f.link.BoardTypeCaption(), QStringLiteral("Lattice"));

        f.prompts.answers << answer;
        // Downloads every one of the unit's records, and then the box is shown with the queued
        // answer.
        f.download(unit);
        QVERIFY(f.link.DownloadComplete());
        QCOMPARE(f.link.RowsStored(), 1000);
        QCOMPARE(f.prompts.shown.size(), 1);
        const PromptRecord &q = f.prompts.shown.first();
        QCOMPARE(q.kind, MsgKind::Confirmation);
        QCOMPARE(q.text, QStringLiteral("Downloaded 1000 Records\n\rDo you want to clear records on the display Unit?"));
        // The box offers Yes and No, with No as the default, so a careless Enter keeps the unit's
        // log.
        QCOMPARE(q.buttons, int(mbYes | mbNo));
        QCOMPARE(q.defaultButton, int(mbNo));
        // A finished download leaves Download enabled for the next one.
        QVERIFY(f.link.DownloadEnabled());

        const qint32 d = f.link.LastDownload();
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {d}), 1000);
        QCOMPARE(f.dm.Engine().Scalar(QStringLiteral("SELECT CraneID FROM DownloadReqTable WHERE DownLoad = ?"), {d}).toString(),
                 QStringLiteral("SIM-0001"));
        // Rows checked against the unit's own records, in order.
        QSqlQuery rows = f.dm.Engine().Query(QStringLiteral(
            "SELECT EventString, EventState, DateTime, LiftedLoad, RatedCap, Radius FROM EventTable WHERE DownLoad = ? ORDER BY rowid"), {d});
        // Rows in insertion order match DemoRecord(i) one for one: code from the low byte, named
        // from the lattice table; state from bit 15; loads scaled.
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(rows.next());
            const HidLogRecord r = TSimulatedUnit::DemoRecord(i);
            QCOMPARE(rows.value(0).toString(), DisplayUnitEventName(r.EventWord & 0xFF, ctLatt).value());
            QCOMPARE(rows.value(1).toBool(), (r.EventWord & 0x8000) != 0);
            QCOMPARE(rows.value(2).toString(), TSimulatedUnit::DemoRecordTime(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            QCOMPARE(rows.value(3).toDouble(), double(float(r.LiftedLoad) / 10.0f));
            QCOMPARE(rows.value(4).toDouble(), double(float(r.RatedCap) / 10.0f));
            QCOMPARE(rows.value(5).toDouble(), double(float(r.Radius) / 100.0f));
        }
        QVERIFY(!rows.next());

        // Yes starts the clear sequence on the next ticks.
        QCOMPARE(f.session().ClearState(), cleared ? csRequested : csIdle);
        // At most three ticks, with the unit answering between them, take a queued clear to idle:
        // send, acknowledge and report.
        for (int tick = 0; tick < 3 && f.session().ClearState() != csIdle; ++tick) {
            f.session().ClearTick();
            f.settle(unit);
        }
        QCOMPARE(unit.Log().isEmpty(), cleared);
        QCOMPARE(f.prompts.texts().contains(QStringLiteral("Remote Display Data Cleared")), cleared);
    }

    // Bit 7 of the board-type byte names no type of its own: a unit sending it must still
    // have its events named by its type, and the byte itself stays as it came.
    void boardTypeNamesTheEvents_data()
    {
        QTest::addColumn<int>("boardType");
        QTest::addColumn<int>("namedAs"); // -1: a type without an event-name table
        QTest::addColumn<QString>("caption");
        QTest::newRow("0x02 lattice") << 0x02 << int(ctLatt) << "Lattice";
        // Bit 7 set still names the events from the lattice table.
        QTest::newRow("0x82 lattice, bit 7 set") << 0x82 << int(ctLatt) << "Lattice";
        // 0x80 is 0x00 with bit 7, the hydraulic PT type.
        QTest::newRow("0x80 hydraulic PT, bit 7 set") << 0x80 << int(ctHydPT) << "Hydraulic PT";
        // A type with no name leaves the caption empty and every event name empty.
        QTest::newRow("0x8C unknown") << 0x8C << -1 << "";
    }
    void boardTypeNamesTheEvents()
    {
        QFETCH(int, boardType);
        QFETCH(int, namedAs);
        QFETCH(QString, caption);
        LinkFixture f;
        TSimulatedUnit unit(quint8(boardType), TSimulatedUnit::DemoLog(30));
        f.readId(unit);
        QCOMPARE(f.link.BoardTypeCaption(), caption);
        // BoardType keeps the byte as the unit sent it, bit 7 included.
        QCOMPARE(int(f.session().BoardType().value()), boardType);
        f.prompts.answers << mbNo;
        f.download(unit);
        QCOMPARE(f.link.RowsStored(), 30);
        QSqlQuery rows = f.dm.Engine().Query(QStringLiteral("SELECT EventString FROM EventTable ORDER BY rowid"));
        for (int i = 0; i < 30; ++i) {
            QVERIFY(rows.next());
            const int code = TSimulatedUnit::DemoRecord(i).EventWord & 0xFF;
            const QString expected = namedAs < 0 ? QString() : DisplayUnitEventName(code, quint8(namedAs)).value();
            // Guards the comparison: a named type must really give names, so an empty result
            // cannot pass by matching an empty expectation.
            if (namedAs >= 0)
                QVERIFY(!expected.isEmpty());
            QCOMPARE(rows.value(0).toString(), expected);
        }
        QVERIFY(!rows.next());
    }

    // The unit acknowledges only after the link gave up waiting: clearing must still work
    // the next time it is asked for.
    void lateClearAcknowledge()
    {
        LinkFixture f;
        ListedDevices hid;
        QVERIFY(connectToUnit(f, hid));
        f.link.ClearLoggedData();
        // Ticks until the sequence goes idle after its retries. The bound of 200 keeps a sequence
        // that never ends from hanging the test.
        for (int tick = 0; tick < 200 && f.session().ClearState() != csIdle; ++tick)
            f.session().ClearTick();
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("The display unit did not confirm clearing its log.")});
        // The count of writes so far, so that exactly one new request can be checked for later.
        const qsizetype sent = hid.written.size();

        f.session().Receive(Answer(haClearAck, {0}));
        // The late acknowledge finds no request waiting and leaves the state idle.
        QCOMPARE(f.session().ClearState(), csIdle);
        f.session().ClearTick();
        QCOMPARE(f.prompts.shown.size(), 1); // the late answer shows nothing

        f.prompts.shown.clear();
        f.link.ClearLoggedData();
        f.session().ClearTick();
        // The next clear writes a single new request. The late acknowledge did not leave the
        // sequence stuck.
        QCOMPARE(hid.written.size(), sent + 1);
        QCOMPARE(hid.written.last().left(7), QByteArray::fromHex("00010200000000"));
        f.session().Receive(Answer(haClearAck, {0}));
        f.session().ClearTick();
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Remote Display Data Cleared")});
        // After reporting, the state is idle again.
        QCOMPARE(f.session().ClearState(), csIdle);

        // An acknowledge nobody asked for changes nothing either.
        f.session().Receive(Answer(haClearAck, {0}));
        // Same as the late one: an acknowledge while idle is ignored.
        QCOMPARE(f.session().ClearState(), csIdle);
    }

    void unreliableUnit_data()
    {
        QTest::addColumn<int>("lose");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("wrong");
        // Rows stored, checked in the table too.
        QTest::addColumn<int>("records");  // rows stored
        // Log requests the unit received during the download only.
        QTest::addColumn<int>("requests"); // log requests written
        QTest::addColumn<QString>("message");
        const QString question = QStringLiteral("Downloaded 20 Records\n\rDo you want to clear records on the display Unit?");
        // 21 requests for 20 records: one request more than the records stored.
        QTest::newRow("steady") << 0 << 0 << 0 << 20 << 21 << question;
        // Each lost answer costs one resend: 21 + 2.
        QTest::newRow("two answers lost") << 2 << 0 << 0 << 20 << 23 << question;
        // Repeated answers are counted but not asked for again, so the request count stays 21.
        QTest::newRow("answers repeated") << 0 << 30 << 0 << 20 << 21 << question;
        // Each record sent for the wrong position costs one more request: 21 + 3.
        QTest::newRow("wrong positions") << 0 << 0 << 3 << 20 << 24 << question;
        // The first request plus three resends, then the download stops with no rows.
        QTest::newRow("silent for good")
            << 4 << 0 << 0 << 0 << 4 << "The display unit did not answer. The download stopped after 0 records.";
    }
    void unreliableUnit()
    {
        QFETCH(int, lose);
        QFETCH(int, repeat);
        QFETCH(int, wrong);
        QFETCH(int, records);
        QFETCH(int, requests);
        QFETCH(QString, message);
        LinkFixture f;
        TSimulatedUnit unit(20);
        f.readId(unit);
        // Drops the requests from the identifier read, so Received holds only the download's
        // requests.
        unit.ForgetReceived();
        unit.LoseAnswers(lose);
        unit.RepeatAnswers(repeat);
        unit.MisplaceRecords(wrong);
        f.download(unit);
        QCOMPARE(f.link.RowsStored(), records);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM EventTable")), records);
        // As many distinct times as rows: no record was stored twice.
        QCOMPARE(f.count(QStringLiteral("SELECT count(DISTINCT DateTime) FROM EventTable")), records);
        QCOMPARE(int(unit.Received().size()), requests);
        QCOMPARE(f.prompts.texts(), QStringList{message});
        // However the unit behaves, one download makes one download record.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM DownloadReqTable")), 1);
    }

    void unplugMidDownload()
    {
        LinkFixture f;
        TSimulatedUnit unit(50);
        f.readId(unit);
        // Unplugs the unit on the state change that finds position 10 reached. PluggedIn stops it
        // from unplugging again on later changes.
        const auto pull = connect(&f.link, &TUsbLink::stateChanged, &unit, [&] {
            if (f.session().LogPos() == 10 && unit.PluggedIn())
                unit.Unplug();
        });
        f.download(unit);
        QVERIFY(!f.link.Downloading());
        // The unplugged device is closed, not just left idle.
        QVERIFY(!f.link.DeviceOpen());
        // The ten rows accepted before the unplug are kept.
        QCOMPARE(f.link.RowsStored(), 10);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM EventTable")), 10);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM DownloadReqTable")), 1);
        QCOMPARE(f.prompts.texts(),
                 QStringList{QStringLiteral("The display unit was disconnected. The download stopped after 10 records.")});

        // Plugged in again, the unit is used again after the next Connect only.
        disconnect(pull);
        unit.PlugIn();
        // A device change alone does not reopen the unit.
        f.link.DeviceChange();
        QVERIFY(!f.link.DeviceOpen());
        // Connect finds the unit again and opens it.
        QVERIFY(f.link.Connect());
        QVERIFY(f.link.DeviceOpen());
    }

    void downloadNeedsUnitAndDatabase()
    {
        LinkFixture f;
        TSimulatedUnit unit(5);
        f.link.SetTransport(&unit);
        // No device is open yet, so this shows only the not-connected box.
        f.link.Download(); // not connected yet
        f.dm.CloseDBConnection();
        QVERIFY(f.link.Connect());
        // With the unit open but no database, Download shows the database box and does not start.
        f.link.Download();
        QCOMPARE(f.prompts.texts(), (QStringList{QStringLiteral("The display unit is not connected."),
                                                 QStringLiteral("Connection to DataBase Failed")}));
        QVERIFY(!f.link.Downloading());

        // The connection lost during a download: one warning, and the download ends.
        f.dm.OpenDBConnection(f.file);
        f.prompts.shown.clear();
        f.link.Download();
        // Closes the database after the download started, so the first record it tries to store
        // finds no connection.
        f.dm.CloseDBConnection();
        f.settle(unit);
        QVERIFY(!f.link.Downloading());
        // The lost connection gives a single box, even though the unit goes on sending answers.
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Connection to DataBase Failed")});
    }

    void clearSequence()
    {
        LinkFixture f;
        TSimulatedUnit unit(5);
        f.link.SetTransport(&unit);
        QVERIFY(f.link.Connect());
        // Pressed twice quickly: one request, one box.
        f.link.ClearLoggedData();
        f.link.ClearLoggedData();
        // The second press finds the request pending, so the state stays requested.
        QCOMPARE(f.session().ClearState(), csRequested);
        f.session().ClearTick();
        // The tick sends the request.
        QCOMPARE(f.session().ClearState(), csSent);
        // A press while sent is ignored, as the one request sent shows.
        f.link.ClearLoggedData();
        f.settle(unit);
        QCOMPARE(f.session().ClearState(), csAcknowledged);
        f.session().ClearTick();
        QCOMPARE(f.session().ClearState(), csIdle);
        // The clear timer runs until the tick after the report.
        QVERIFY(f.session().ClearTimerOn());
        f.session().ClearTick();
        QVERIFY(!f.session().ClearTimerOn());
        QCOMPARE(unit.Received().size(), 1);
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Remote Display Data Cleared")});
        // A finished clear is information, not an error.
        QCOMPARE(f.prompts.shown.first().kind, MsgKind::Information);

        // A unit that never acknowledges: asked again three times, then given up.
        f.prompts.shown.clear();
        unit.ForgetReceived();
        // The unit now answers nothing to a clear.
        unit.NeverAcknowledgeClear(true);
        f.link.ClearLoggedData();
        // Ticks until the sequence gives up. The bound of 100 stops a sequence that never ends
        // from hanging the test.
        for (int tick = 0; tick < 100 && f.session().ClearState() != csIdle; ++tick)
            f.session().ClearTick();
        // The first request and three resends.
        QCOMPARE(unit.Received().size(), 4);
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("The display unit did not confirm clearing its log.")});
        f.link.ClearLoggedData();
        // Giving up leaves the link able to start a new clear at once.
        QCOMPARE(f.session().ClearState(), csRequested);
    }

    void debugPageDecoding_data()
    {
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<int>("craneType");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("eventType");
        // A null string means no name: EventString is absent or empty.
        QTest::addColumn<QString>("eventString"); // null: no name for the type
        QTest::addColumn<bool>("on");
        QTest::newRow("32769 hydraulic") << qint64(32769) << int(ctHydPT) << 1 << 0 << "- OPERATOR LOGON -" << true;
        QTest::newRow("2050 lattice") << qint64(2050) << int(ctLatt) << 2 << 1 << "Slew Error" << false;
        // Code 81 reads Undefined! even for hydraulic USB, which names no other code.
        QTest::newRow("81 any type") << qint64(81) << int(ctHydUSB) << 81 << 0 << "Undefined!" << false;
        // 1792 is 0x0700: bits 8 to 10 belong neither to the code nor to the type, so both are 0.
        QTest::newRow("1792 drops bits 8-10") << qint64(1792) << int(ctHydPT) << 0 << 0 << QString() << false;
        QTest::newRow("hydraulic USB has no table") << qint64(3) << int(ctHydUSB) << 3 << 0 << QString() << false;
        // 0x18001 is cut to 0x8001: code 1, type 0, bit 15 On.
        QTest::newRow("low 16 bits only") << qint64(0x18001) << int(ctHydPT) << 1 << 0 << "- OPERATOR LOGON -" << true;
    }
    void debugPageDecoding()
    {
        QFETCH(qint64, typed);
        QFETCH(int, craneType);
        QFETCH(int, event);
        QFETCH(int, eventType);
        QFETCH(QString, eventString);
        QFETCH(bool, on);
        LinkFixture f;
        // A board-type answer sets the crane type without any device or identifier read.
        f.session().Receive(Answer(haBoardType, {quint16(craneType)}));
        // GetLogEvent splits the word: low byte the code, bits 11 and up the type, bit 15 the
        // state. It names the code from the type's table.
        const LogEventText t = f.link.GetLogEvent(typed);
        QCOMPARE(t.Event, event);
        QCOMPARE(t.EventType, eventType);
        QCOMPARE(t.EventString.value_or(QString()), eventString);
        if (eventString.isNull())
            QVERIFY(!t.EventString || t.EventString->isEmpty());
        QCOMPARE(t.On, on);
        // The word is kept in the receive buffer, low byte first.
        QCOMPARE(quint8(f.session().RxBuffer()[1]), quint8(typed & 0xFF));
        QCOMPARE(quint8(f.session().RxBuffer()[2]), quint8((typed >> 8) & 0xFF));
    }

    void databaseModeButton()
    {
        LinkFixture f;
        QCOMPARE(f.link.DatabaseModeCaption(), QStringLiteral("Database Disabled"));
        f.link.DatabaseModeClick();
        QVERIFY(f.session().DatabaseMode());
        QCOMPARE(f.link.DatabaseModeCaption(), QStringLiteral("Save 2 Database"));
        f.link.DatabaseModeClick();
        QVERIFY(!f.session().DatabaseMode());
        QCOMPARE(f.link.DatabaseModeCaption(), QStringLiteral("Database Disabled"));
    }

    void shortReportsAreIgnored()
    {
        LinkFixture f;
        QStringList rx;
        // Logs each received report as text, even one too short to act on.
        connect(&f.session(), &TLinkSession::receiveLine, this, [&rx](const QString &l) { rx << l; });
        // With no unit, the read at start only empties the field and sets the first address, so
        // answers can be fed in by hand.
        f.link.GetCraneID(true); // no unit: the field is only emptied
        // Nineteen bytes still include byte 17, where the answer code sits, so the answer is
        // handled.
        f.session().Receive(QByteArray::fromHex("00414204020000000000000000000000000400")); // 19 bytes: fine
        QCOMPARE(f.link.CraneInfo(), QStringLiteral("AB"));
        // The read moved on to the next address, 1028.
        QCOMPARE(int(f.session().CrnIDPos()), 1028);
        // Seventeen bytes end before byte 17, so there is no answer code and the report changes
        // nothing.
        f.session().Receive(QByteArray::fromHex("0043440404000000000000000000000000")); // 17 bytes: no answer type
        QCOMPARE(f.link.CraneInfo(), QStringLiteral("AB"));
        // The short report is still logged as received, with its own length.
        QCOMPARE(rx.last(), QStringLiteral("HID RxData: 17 bytes 00 43 44 04 04 00 00 00 00 00 00 00 00 00 00 00 00 "));
    }

    void reportDescriptors_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("outputLength");
        QTest::addColumn<bool>("numbered");
        // Vendor page, 20 bytes in and 20 bytes out, no report IDs.
        QTest::newRow("plain 20 out") << QByteArray::fromHex("0600ff0901a1010901150026ff0075089514810209029514910" "2c0")
                                      << 21 << false;
        // With report IDs, the output length is the 32 data bytes plus one byte for the ID, and
        // Numbered is set.
        QTest::newRow("report ID 2, 32 out") << QByteArray::fromHex("0600ff0901a101850209017508952091" "02c0") << 33 << true;
        // A descriptor with input only gives no output length.
        QTest::newRow("no output") << QByteArray::fromHex("0600ff0901a101750895408102c0") << 0 << false;
        // A descriptor that ends inside an item keeps the output length parsed before the cut.
        QTest::newRow("cut off in an item") << QByteArray::fromHex("0600ff0901a10175089514910227ff") << 21 << false;
        // The state popped back must be in force when the output item is measured.
        QTest::newRow("push and pop") << QByteArray::fromHex("75089504a49508b491" "02") << 5 << false;
        // An empty descriptor gives length 0 and no report IDs.
        QTest::newRow("empty") << QByteArray() << 0 << false;
    }
    void reportDescriptors()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, outputLength);
        QFETCH(bool, numbered);
        // Parsing works from the descriptor bytes alone; no device is involved.
        const HidReportLayout l = ParseReportDescriptor(descriptor);
        QCOMPARE(l.OutputReportLength, outputLength);
        QCOMPARE(l.Numbered, numbered);
    }
};

QTEST_GUILESS_MAIN(TestUsbLink)
#include "tst_usblink.moc"
