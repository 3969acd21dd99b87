// Removable-drive discovery over fixture mount tables and sysfs trees, and the CLI's listing.
#include "tests/logfile/stickfixture.h"
#include "tests/testhome.h"

#include "core/logfile/drives.h"

#include "tests/common/clirunner.h"

// Tests removable-drive discovery against StickFixture's fake mount table and sysfs tree, which
// the fixture exposes through environment variables only while it lives, so each test builds its
// own fixture first. A test adds drives of chosen kinds, then checks RemovableDrives,
// GetDiskDrives, GetDiskDrivesText, ParseMountInfo or the CLI's drives command. DriveSpec lists
// reach the data-driven test through the QtTest table, which is why the metatype is declared.
struct DriveSpec {
    QString name;
    StickFixture::Kind kind;
};
Q_DECLARE_METATYPE(QList<DriveSpec>)

class TestDrives : public QObject {
    Q_OBJECT
private slots:
    void firstRemovableDrive_data();
    void firstRemovableDrive();
    void bindMountsAreNotDrives();
    void missingMountTableMeansNone();
    void parsesMountInfoLines();
    void cliListsDrives_data();
    void cliListsDrives();
};

void TestDrives::firstRemovableDrive_data()
{
    QTest::addColumn<QList<DriveSpec>>("drives");
    QTest::addColumn<QStringList>("expected"); // mount point names in the order found

    using K = StickFixture;
    // An internal disk is neither on the USB bus nor flagged removable, so nothing is expected.
    QTest::newRow("no removable drive") << QList<DriveSpec>{{"data", K::InternalDisk}} << QStringList{};
    QTest::newRow("usb stick") << QList<DriveSpec>{{"STICK", K::UsbStick}} << QStringList{"STICK"};
    // The disk's removable file holds 0 here, yet the drive is expected, so being on the USB bus
    // is enough.
    QTest::newRow("usb disk without the removable flag") << QList<DriveSpec>{{"PASSPORT", K::UsbDisk}} << QStringList{"PASSPORT"};
    QTest::newRow("card reader off the usb bus") << QList<DriveSpec>{{"SDCARD", K::CardReader}} << QStringList{"SDCARD"};
    // ZULU is added first and gets sdb, ALPHA third gets sdd; the expected order still puts ALPHA
    // first, so the result is sorted by mount point.
    QTest::newRow("two sticks: ordered by mount point, not by arrival")
        << QList<DriveSpec>{{"ZULU", K::UsbStick}, {"data", K::InternalDisk}, {"ALPHA", K::UsbStick}}
        << QStringList{"ALPHA", "ZULU"};
    // The fixture writes the space as \040 in mountinfo; the expected name is the decoded one.
    QTest::newRow("space in the mount point") << QList<DriveSpec>{{"MY STICK", K::UsbStick}} << QStringList{"MY STICK"};
}

void TestDrives::firstRemovableDrive()
{
    QFETCH(QList<DriveSpec>, drives);
    QFETCH(QStringList, expected);
    StickFixture fx;
    for (const DriveSpec &d : drives)
        fx.addDrive(d.name, d.kind);

    const QList<RemovableDrive> found = RemovableDrives();
    QStringList names;
    for (const RemovableDrive &d : found) {
        QVERIFY2(QDir(d.mountPoint).exists(), qPrintable(d.mountPoint));
        QVERIFY(d.device.startsWith(QLatin1String("/dev/sd")));
        // The label is expected to equal the mount point's last path component.
        QCOMPARE(d.label, QFileInfo(d.mountPoint).fileName());
        names << QFileInfo(d.mountPoint).fileName();
    }
    QCOMPARE(names, expected);

    const std::optional<RemovableDrive> first = GetDiskDrives();
    QCOMPARE(first.has_value(), !expected.isEmpty());
    // The text form is "-" when no drive is found, otherwise the full mount point of the first
    // drive.
    QCOMPARE(GetDiskDrivesText(), expected.isEmpty() ? QStringLiteral("-") : fx.root() + QStringLiteral("/media/") + expected.first());
}

void TestDrives::bindMountsAreNotDrives()
{
    StickFixture fx;
    const QString stick = fx.addDrive(QStringLiteral("STICK"));
    // The bind-mount line copies the stick's device numbers and source but has root /CRANE; its
    // name sorts before STICK, so counting it would change both size and first entry.
    fx.addBindMount(stick, QStringLiteral("/CRANE"), fx.root() + QStringLiteral("/media/AAA-crane-only"));
    const QList<RemovableDrive> found = RemovableDrives();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().mountPoint, stick);
}

void TestDrives::missingMountTableMeansNone()
{
    StickFixture fx;
    fx.addDrive(QStringLiteral("STICK"));
    // The drive's folders and sysfs entries remain; only the mount table is gone.
    QVERIFY(QFile::remove(fx.mountInfo()));
    QVERIFY(RemovableDrives().isEmpty());
    QCOMPARE(GetDiskDrivesText(), QStringLiteral("-"));
}

void TestDrives::parsesMountInfoLines()
{
    // Of these lines, three parse: the cut one ending at "-", the free text and the empty line are
    // skipped, while the zero and two optional-field cases both parse.
    const QByteArray text = "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
                            "not a mount line\n"
                            "40 21 8:17 / /media/u/A\\040B\\134C rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
                            "41 21 8:33 / /media/u/plain rw - vfat /dev/sdc1 rw\n"
                            "42 21 8:49 / /media/u/cut rw shared:5 -\n"
                            "\n";
    const QList<MountEntry> e = ParseMountInfo(text);
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].root, QStringLiteral("/mnt1"));
    QCOMPARE(e[0].fsType, QStringLiteral("ext3"));
    QCOMPARE(e[1].majorMinor, QStringLiteral("8:17"));
    // \040 decodes to a space and \134 to a backslash.
    QCOMPARE(e[1].mountPoint, QStringLiteral("/media/u/A B\\C"));
    QCOMPARE(e[1].source, QStringLiteral("/dev/sdb1"));
    QCOMPARE(e[2].mountPoint, QStringLiteral("/media/u/plain"));
    QCOMPARE(e[2].fsType, QStringLiteral("vfat"));
}

void TestDrives::cliListsDrives_data()
{
    QTest::addColumn<QStringList>("sticks");
    QTest::addColumn<QStringList>("expectedLines"); // "ROOT" stands for the fixture folder

    QTest::newRow("none") << QStringList{} << QStringList{"none"};
    QTest::newRow("two, first marked")
        << QStringList{"STICK_B", "STICK_A"}
        << QStringList{"* ROOT/media/STICK_A  /dev/sdc1  STICK_A", "  ROOT/media/STICK_B  /dev/sdb1  STICK_B"};
}

void TestDrives::cliListsDrives()
{
    QFETCH(QStringList, sticks);
    QFETCH(QStringList, expectedLines);
    StickFixture fx;
    for (const QString &s : sticks)
        fx.addDrive(s);

    const CliResult r = runCli({QStringLiteral("drives")});
    QCOMPARE(r.exitCode, 0);
    const QString out = r.out;
    QString expected = expectedLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The fixture folder is only known at run time, so the ROOT placeholder is filled in here.
    expected.replace(QStringLiteral("ROOT"), fx.root());
    QCOMPARE(out, expected);
}

JT_TEST_MAIN(QCoreApplication, TestDrives)
#include "tst_drives.moc"
