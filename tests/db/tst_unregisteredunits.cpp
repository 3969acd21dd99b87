// The unit register page lists the serial numbers downloads name but the register lacks; on
// both kinds of database the list is the same, and a unit added from it leaves it.
#include "core/db/unregisteredunits.h"
#include "tests/common/pgtest.h" // the run starts its test server for this test
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

class TestUnregisteredUnits : public QObject {
    Q_OBJECT

    static QStringList listed(BackendDb &db)
    {
        QStringList out;
        for (const UnregisteredUnit &u : UnregisteredUnits(db.dm.Engine()))
            out << QStringLiteral("%1:%2").arg(u.SerialNumber).arg(u.Downloads);
        return out;
    }

private slots:
    void listAndAdd_data() { backendRows(); }
    void listAndAdd()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        QVERIFY(listed(db).isEmpty());
        db.import(QStringLiteral("A1"), {QStringLiteral("2016-03-01 10:00:00.000")});
        db.dm.AppendDownload(QStringLiteral("A1")); // a download without events counts too
        db.import(QStringLiteral("a1"), {QStringLiteral("2016-03-01 11:00:00.000")}); // letter case matters
        db.import(QStringLiteral("B2"), {QStringLiteral("2016-03-01 12:00:00.000")});
        db.import(QStringLiteral("A1 "), {QStringLiteral("2016-03-01 13:00:00.000")}); // a blank matters too
        db.dm.AppendDownload(QString()); // no serial number: nothing to register
        QVERIFY(db.dm.AddUnit(QStringLiteral("B2"), QStringLiteral("Tower crane")));
        QVERIFY(db.dm.AddUnit(QStringLiteral("C3"))); // registered, never downloaded

        QCOMPARE(listed(db), (QStringList{QStringLiteral("A1:2"), QStringLiteral("A1 :1"), QStringLiteral("a1:1")}));

        // Added with its description in one step, it leaves the list and names its downloads.
        QVERIFY(db.dm.AddUnit(QStringLiteral("A1"), QStringLiteral("Mobile 60 t")));
        QCOMPARE(listed(db), (QStringList{QStringLiteral("A1 :1"), QStringLiteral("a1:1")}));
        QCOMPARE(db.dm.DownloadPlantIDQuery(QStringLiteral("A1")), QStringLiteral("Mobile 60 t"));

        // Removed from the register, it is listed again.
        QCOMPARE(db.dm.RemoveUnit(QStringLiteral("B2")), 1);
        QCOMPARE(listed(db), (QStringList{QStringLiteral("A1 :1"), QStringLiteral("B2:1"), QStringLiteral("a1:1")}));
    }
};

JT_TEST_MAIN(QCoreApplication, TestUnregisteredUnits)
#include "tst_unregisteredunits.moc"
