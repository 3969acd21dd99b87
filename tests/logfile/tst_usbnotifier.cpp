// The notifier's mount-table watch: drives that appear or go are reported once each, also when
// a handler runs a nested event loop, and the fixture table is picked up by polling.
#include "tests/logfile/stickfixture.h"
#include "tests/testhome.h"

#include "core/logfile/usbnotifier.h"

// Tests how the notifier reports drives being added and removed. Each test builds a StickFixture
// and a TUsbClass, attaches handlers, changes the fixture's drives and compares what the handlers
// received. With NoSystemSources the tests call MountTableChanged themselves. With MountWatch the
// test waits for the notifier to notice the change on its own. The mapping from udev properties to
// device strings is checked separately, using a lookup built from data rows.
class TestUsbNotifier : public QObject {
    Q_OBJECT
private slots:
    void mountTableChangesAreReported();
    void nestedCheckReportsOnce();
    void watchPicksUpFixtureTable();
    void stringsFromUdevProperties_data();
    void stringsFromUdevProperties();

private:
    struct Recorder {
        QStringList events; // "in <device> <label>" / "out <device> <label>"
        // The handlers capture this, so the Recorder must stay alive and in place for as long as n
        // can still report.
        void attach(TUsbClass &n)
        {
            n.OnUsbInsertion = [this](TUsbClass *, const QString &, const QString &d, const QString &f) {
                events << QStringLiteral("in %1 %2").arg(d, f);
            };
            n.OnUsbRemoval = [this](TUsbClass *, const QString &, const QString &d, const QString &f) {
                events << QStringLiteral("out %1 %2").arg(d, f);
            };
        }
    };
};

void TestUsbNotifier::mountTableChangesAreReported()
{
    StickFixture fx;
    const QString present = fx.addDrive(QStringLiteral("OLD"));
    TUsbClass n(nullptr, TUsbClass::NoSystemSources);
    Recorder r;
    r.attach(n);

    n.MountTableChanged(); // a stick present at start is no arrival
    QCOMPARE(r.events, QStringList{});

    fx.addDrive(QStringLiteral("NEW"));
    fx.addDrive(QStringLiteral("disk"), StickFixture::InternalDisk);
    // The internal disk must not be reported, and the second call must add nothing because the
    // table has not changed since the first.
    n.MountTableChanged();
    n.MountTableChanged();
    // The fixture hands out device names in order: OLD took /dev/sdb1, so NEW is /dev/sdc1.
    QCOMPARE(r.events, QStringList{"in /dev/sdc1 NEW"});

    r.events.clear();
    fx.unmount(present);
    n.MountTableChanged();
    QCOMPARE(r.events, QStringList{"out /dev/sdb1 OLD"});

    // Arrival and removal keep reaching the handlers from the udev side too.
    r.events.clear();
    n.DeviceArrived(QStringLiteral("Flash Disk"), QStringLiteral("usb"), QStringLiteral("Acme Flash Disk"));
    n.DeviceRemoved(QStringLiteral("Mouse"), QString(), QString());
    // The removal passes an empty device and label, so the formatted event is "out" followed by
    // two spaces.
    QCOMPARE(r.events, (QStringList{"in usb Acme Flash Disk", "out  "}));
}

void TestUsbNotifier::nestedCheckReportsOnce()
{
    StickFixture fx;
    TUsbClass n(nullptr, TUsbClass::NoSystemSources);
    int insertions = 0;
    // A handler's message box runs the event loop, in which the watch may look again.
    n.OnUsbInsertion = [&](TUsbClass *self, const QString &, const QString &, const QString &) {
        ++insertions;
        // A second look from inside the handler must not report STICK again, so the count stays at
        // 1.
        self->MountTableChanged();
    };
    fx.addDrive(QStringLiteral("STICK"));
    n.MountTableChanged();
    QCOMPARE(insertions, 1);
}

void TestUsbNotifier::watchPicksUpFixtureTable()
{
    StickFixture fx;
    TUsbClass n(nullptr, TUsbClass::MountWatch);
    Recorder r;
    r.attach(n);
    fx.addDrive(QStringLiteral("STICK"));
    // The macro keeps running the event loop for up to 5000 ms, which gives the watch time to poll
    // the table.
    QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"in /dev/sdb1 STICK"}, 5000);
}

void TestUsbNotifier::stringsFromUdevProperties_data()
{
    QTest::addColumn<QStringList>("properties"); // NAME=value
    QTest::addColumn<QStringList>("strings");    // ADevType, ADriverName, AFriendlyName

    QTest::newRow("hardware database names")
        << QStringList{"ID_VENDOR_FROM_DATABASE=SanDisk Corp.", "ID_MODEL_FROM_DATABASE=Cruzer Blade", "ID_VENDOR=SanDisk",
                       "ID_MODEL=Cruzer_Blade", "DRIVER=usb"}
        << QStringList{"Cruzer Blade", "usb", "SanDisk Corp. Cruzer Blade"};
    // With no database names, the raw ID_ names are used unchanged, underscores included.
    QTest::newRow("device's own names only")
        << QStringList{"ID_VENDOR=Generic", "ID_MODEL=Flash_Disk"} << QStringList{"Flash_Disk", "", "Generic Flash_Disk"};
    QTest::newRow("nothing known") << QStringList{} << QStringList{"", "", ""};
    // The trailing space in the vendor is trimmed, and a missing model adds no separator.
    QTest::newRow("vendor only") << QStringList{"ID_VENDOR=Acme "} << QStringList{"", "", "Acme"};
}

void TestUsbNotifier::stringsFromUdevProperties()
{
    QFETCH(QStringList, properties);
    QFETCH(QStringList, strings);
    QHash<QString, QString> props;
    for (const QString &p : properties)
        props.insert(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    // A name absent from props looks up as an empty string.
    const UsbDeviceStrings s = UsbStringsFromProperties([&](const char *name) { return props.value(QLatin1String(name)); });
    QCOMPARE((QStringList{s.ADevType, s.ADriverName, s.AFriendlyName}), strings);
}

JT_TEST_MAIN(QCoreApplication, TestUsbNotifier)
#include "tst_usbnotifier.moc"
