#pragma once
// The display-unit link in a test: a fresh home, scripted message boxes, an event database,
// timers stepped by hand, and either the simulated unit or a bare device list whose reports
// the test writes itself.
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/usblink/simulatedunit.h"
#include "core/usblink/usblink.h"
#include "tests/testhome.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// A device list with nothing behind it: opens always work, writes are recorded, answers
// come only from the test.
class ListedDevices : public THidTransport {
public:
    QList<HidDeviceEntry> list;
    QList<QByteArray> written;
    QList<int> opened; // device indexes, in order
    int length = kOutStrSize;

protected:
    QList<HidDeviceEntry> enumerate() override { return list; }
    void openDevice(const HidDeviceEntry &d) override { opened << int(list.indexOf(d)); }
    void closeDevice() override {}
    bool write(const QByteArray &report) override
    {
        written << report;
        return true;
    }
    int outputReportLength() const override { return length; }
};

inline bool operator==(const HidDeviceEntry &a, const HidDeviceEntry &b)
{
    return a.InstanceId == b.InstanceId && a.NameFriendly == b.NameFriendly && a.Path == b.Path;
}

// An input report of 21 bytes: eight words high byte first, then the answer type.
inline QByteArray Answer(quint8 type, std::initializer_list<quint16> words)
{
    QByteArray a(21, '\0');
    int k = 0;
    for (quint16 w : words) {
        a[1 + 2 * k] = char(w >> 8);
        a[2 + 2 * k] = char(w & 0xFF);
        ++k;
    }
    a[17] = char(type);
    return a;
}

inline QByteArray LogRecordAnswer(quint16 eventWord, quint16 position)
{
    // 2026-03-04 10:20:30: time 0x000A141E, date day 4 | month 3 << 5 | 26 << 9
    return Answer(haLogRecord, {eventWord, 0x000A, 0x141E, quint16(4 | 3 << 5 | 26 << 9), 125, 400, 1050, position});
}

inline QByteArray CraneIdAnswer(quint8 c1, quint8 c2, quint16 address)
{
    return Answer(haCraneId, {quint16(c1 << 8 | c2), address});
}

struct LinkFixture {
    TestHome home;
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    QTemporaryDir dir;
    QString file;
    TdmDataBase dm;
    TUsbLink link;

    LinkFixture()
    {
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        file = dir.filePath(QStringLiteral("JibTrcrDB.mdb"));
        CreateEmptyDatabase(file);
        dm.OpenDBConnection(file);
        link.SetDataModule(&dm);
        link.SetTimersSteppedByHand(true);
        link.SetEnabled(true);
    }
    ~LinkFixture() { setInfoForTesting(nullptr); }

    TLinkSession &session() { return link.Session(); }

    // Lets answers on their way arrive, and the requests they cause be answered, until the
    // unit has nothing more to say.
    void settle(THidTransport &t)
    {
        int seen = -1;
        int now = 0;
        const auto c = QObject::connect(&t, &THidTransport::OnAfterReceive, [&now] { ++now; });
        while (seen != now) {
            seen = now;
            QCoreApplication::processEvents();
        }
        QObject::disconnect(c);
    }

    // Connects to the unit and reads its crane identifier (and board type).
    void readId(TSimulatedUnit &unit)
    {
        link.SetTransport(&unit);
        QVERIFY(link.Connect());
        QVERIFY(link.DeviceOpen());
        link.GetCraneID();
        settle(unit);
        QVERIFY(link.DownloadEnabled());
    }

    // Runs a download to its end, stepping the answer timer whenever the unit falls silent.
    void download(TSimulatedUnit &unit)
    {
        link.Download();
        for (int guard = 0; link.Downloading() && guard < 100000; ++guard) {
            settle(unit);
            if (link.Downloading())
                link.Session().AnswerTimeout();
        }
    }

    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return dm.Engine().Scalar(sql, params).toLongLong();
    }
};
