// A database on a disk that has no room left: opening it says the disk is full, not that the
// file is no database of this program.
#include "core/db/schema.h"
#include "core/db/datamodule.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "tests/common/clirunner.h"
#include "tests/common/privatemount.h"
#include "tests/testhome.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void openOnAFullDisk()
    {
        JT_REQUIRE_PRIVATE_MOUNTS();
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("JibTrcrDB.mdb"));
        CreateEmptyDatabase(db);
        {
            // Opened once, as the program does: the file is in WAL mode from then on.
            ScriptedPrompter prompts;
            PrompterScope scope(&prompts);
            Info().RegPath = tInfo::kKeyPath;
            TdmDataBase dm;
            dm.OpenDBConnection(db);
            dm.CloseDBConnection();
        }
        const QString full = dir.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(full));
        QProcess p;
        p.start(QStringLiteral("unshare"),
                PrivateMountsCommand(
                    {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o size=512k jt-full \"$1\" || exit 99; cp \"$2\" \"$1\"/ || exit 98; "
                                    "dd if=/dev/zero of=\"$1\"/filler bs=4k 2>/dev/null; "
                                    "\"$0\" downloads --db \"$1\"/JibTrcrDB.mdb"),
                     qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"), full, db}));
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitCode() != 99 && p.exitCode() != 98, qPrintable(err));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("the disk is full")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("is not a database file")), qPrintable(err));
    }
};

JT_TEST_MAIN(QCoreApplication, TestFullDisk)
#include "tst_fulldisk.moc"
