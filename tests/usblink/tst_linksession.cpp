// The protocol session alone, with a scripted transport: no database, no prompter. Each step
// checks the bytes written and what the session reports, in order.
#include "tests/usblink/linkfixture.h"

#include "core/vocab/vocab.h"

namespace {

// Turns the session's signals into short strings in the order they arrive, so one comparison
// checks both which signals came and their order. It also keeps every record delivered.
struct Recorder {
    QStringList events;
    QList<HidLogRecord> records;

    explicit Recorder(TLinkSession &s)
    {
        // Logs each delivered record by its Position, so duplicates or gaps show up in the event
        // list.
        QObject::connect(&s, &TLinkSession::recordArrived, [this](const HidLogRecord &r) {
            records << r;
            events << QStringLiteral("record %1").arg(r.Position);
        });
        QObject::connect(&s, &TLinkSession::downloadEnded,
                         [this](TLinkSession::End why) { events << QStringLiteral("download ended %1").arg(int(why)); });
        QObject::connect(&s, &TLinkSession::craneIdReadEnded,
                         [this](TLinkSession::End why) { events << QStringLiteral("id ended %1").arg(int(why)); });
        QObject::connect(&s, &TLinkSession::answerCounted, [this](int n) { events << QStringLiteral("counted %1").arg(n); });
        QObject::connect(&s, &TLinkSession::clearEnded,
                         [this](TLinkSession::ClearEnd how) { events << QStringLiteral("clear ended %1").arg(int(how)); });
    }
    // Returns the events collected so far and empties the list, so each step compares only what it
    // caused.
    QStringList take() { return std::exchange(events, {}); }
};

// Builds the expected request from hex and pads it with zeros to the report length, as the session
// writes whole reports.
QByteArray report(const char *hex, int length = kOutStrSize)
{
    QByteArray b = QByteArray::fromHex(hex);
    b.resize(length, '\0');
    return b;
}

} // namespace

class TestLinkSession : public QObject {
    Q_OBJECT

    TestHome home;
    // The session must never use this prompter; cleanup fails the test if anything was shown on
    // it.
    ScriptedPrompter prompts; // the session must never use it
    PrompterScope scope{&prompts};
    ListedDevices hid;
    std::unique_ptr<TLinkSession> s;

private slots:
    void init()
    {
        // The listed device carries the VID/PID instance path that Connect recognises, so the
        // session opens it.
        hid.list = {HidDeviceEntry{QStringLiteral("HID\\VID_0471&PID_8006\\1"), QStringLiteral("unit"), QStringLiteral("1")}};
        hid.written.clear();
        s = std::make_unique<TLinkSession>();
        // With timers stepped by hand, nothing happens on its own. The test calls AnswerTimeout
        // and ClearTick where a timer would fire.
        s->SetTimersSteppedByHand(true);
        s->SetTransport(&hid);
        s->SetEnabled(true);
        // Connect must open the listed device, or every step after it would find the link closed.
        s->Connect();
        QVERIFY(s->DeviceOpen());
    }
    void cleanup()
    {
        // Destroys the session before the transport goes inactive, so no late write reaches the
        // device list.
        s.reset();
        hid.SetActive(false);
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('|'))));
    }

    void downloadStepByStep()
    {
        Recorder r(*s);
        // A second start while one download runs is refused with Busy. Only one request has been
        // written.
        QCOMPARE(s->StartDownload(), TLinkSession::Start::Started);
        QCOMPARE(s->StartDownload(), TLinkSession::Start::Busy);
        QCOMPARE(hid.written, QList<QByteArray>{report("00010100000100")});

        // Delivers the answer for position 0. It is counted, then emitted as a record, in that
        // order.
        s->Receive(LogRecordAnswer(0x8805, 0));
        QCOMPARE(r.take(), (QStringList{"counted 1", "record 0"}));
        QCOMPARE(r.records.last().EventWord, quint16(0x8805));
        QCOMPARE(r.records.last().LiftedLoad, qint16(125));
        // The next request differs from the first only in byte 4, which goes from 00 to 01 for
        // position 1.
        QCOMPARE(hid.written.last(), report("00010100010100"));

        // The same position again: counted, not kept, nothing asked.
        s->Receive(LogRecordAnswer(0x0801, 0));
        // Only the count moves: no record is emitted and no second request is written.
        QCOMPARE(r.take(), QStringList{"counted 2"});
        QCOMPARE(hid.written.size(), 2);

        // Memory never written ends the log: no further request.
        s->Receive(LogRecordAnswer(0xFFFF, 1));
        // The end comes as Done, right after the answer that carried it is counted.
        QCOMPARE(r.take(), (QStringList{"counted 3", QStringLiteral("download ended %1").arg(int(TLinkSession::End::Done))}));
        QCOMPARE(hid.written.size(), 2);
        QVERIFY(!s->Downloading());
        // With the download over, no answer is awaited, so a later timeout cannot resend anything.
        QVERIFY(!s->AnswerTimerOn());
    }

    void silentUnitIsAskedThreeTimesMore()
    {
        Recorder r(*s);
        s->StartDownload();
        s->Receive(LogRecordAnswer(0x0801, 0));
        r.take();
        // Each timeout while the answer timer runs writes the position-1 request again, unchanged.
        for (int retry = 1; retry <= TLinkSession::kRetries; ++retry) {
            QVERIFY(s->AnswerTimerOn());
            s->AnswerTimeout();
            QCOMPARE(hid.written.last(), report("00010100010100")); // the same request again
        }
        // Two writes before the retries: the first request and the one for position 1.
        QCOMPARE(hid.written.size(), 2 + TLinkSession::kRetries);
        // One timeout past the last retry ends the download with NoAnswer and writes nothing more.
        s->AnswerTimeout();
        QCOMPARE(r.take(), QStringList{QStringLiteral("download ended %1").arg(int(TLinkSession::End::NoAnswer))});
        QCOMPARE(hid.written.size(), 2 + TLinkSession::kRetries);
    }

    void craneIdThenBoardType()
    {
        Recorder r(*s);
        // Reading starts at address 1026, which sits in bytes 3-4 of the request.
        QCOMPARE(s->ReadCraneId(), TLinkSession::Start::Started);
        QCOMPARE(hid.written.last(), report("00000404020000"));
        s->Receive(CraneIdAnswer('A', 'B', 1026));
        // A pair of characters that ends in no zero asks for the next address, 1028.
        QCOMPARE(hid.written.last(), report("00000404040000"));
        // The identifier is not complete until a zero character arrives.
        QVERIFY(!s->CraneIdRead());
        // The zero in the second character ends the identifier after C. That ends the read with
        // Done.
        s->Receive(CraneIdAnswer('C', 0, 1028));
        QCOMPARE(r.take(), QStringList{QStringLiteral("id ended %1").arg(int(TLinkSession::End::Done))});
        QCOMPARE(s->CraneId(), QStringLiteral("ABC"));
        QVERIFY(s->CraneIdRead());
        // A completed identifier is followed at once by a board-type request.
        QCOMPARE(hid.written.last(), report("00010300000000"));

        s->Receive(Answer(haBoardType, {0x0082}));
        // The byte is kept as it came, bit 7 included.
        QCOMPARE(s->BoardType(), std::optional<quint8>(0x82));
        // Yet the rule type drops bit 7: 0x82 is treated as 0x02, the lattice type.
        QCOMPARE(int(s->RuleType()), int(ctLatt));
        // A board-type answer is counted only in database mode, and that mode stays off for
        // identifier reads.
        QVERIFY(r.take().isEmpty()); // not counted: database mode is off
    }

    void clearAcknowledgedOnlyWhenAsked()
    {
        Recorder r(*s);
        // An acknowledge that nobody asked for leaves the clear state idle.
        s->Receive(Answer(haClearAck, {0}));
        QCOMPARE(s->ClearState(), csIdle);
        // RequestClear accepts only while the state is idle. The second call finds a request
        // already pending and returns false.
        QVERIFY(s->RequestClear());
        QVERIFY(!s->RequestClear());
        QVERIFY(hid.written.isEmpty()); // sent on the tick
        // The request goes out on the tick, not when it is asked for.
        s->ClearTick();
        QCOMPARE(hid.written, QList<QByteArray>{report("00010200000000")});
        s->Receive(Answer(haClearAck, {0}));
        // An acknowledge after a sent request is accepted.
        QCOMPARE(s->ClearState(), csAcknowledged);
        s->ClearTick();
        // The tick after the acknowledge reports Cleared.
        QCOMPARE(r.take(), QStringList{QStringLiteral("clear ended %1").arg(int(TLinkSession::ClearEnd::Cleared))});
        s->ClearTick();
        // One more tick stops the clear timer, so it does not keep running once idle.
        QVERIFY(!s->ClearTimerOn());
    }
};

QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_linksession.moc"
