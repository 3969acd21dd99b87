// The download list: the current download as the user moves it, and how it follows the data
// module's rows (stored, reread, cleared, closed).
#include "core/views/downloadlist.h"
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

class TestDownloadList : public QObject {
    Q_OBJECT

private slots:
    void navigation()
    {
        DbFixture f;
        TDownloadList list(&f.dm);
        QVERIFY(list.Bof() && list.Eof());
        list.Next();
        QCOMPARE(list.Current(), -1);
        const qint32 a = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("A"));
        const qint32 b = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("B"));
        const qint32 c = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("C"));
        list.First();
        QVERIFY(list.Bof() && !list.Eof());
        QCOMPARE(list.CurrentRow()->DownLoad, a);
        list.Prior();
        QCOMPARE(list.CurrentRow()->DownLoad, a);
        list.Next();
        QCOMPARE(list.CurrentRow()->DownLoad, b);
        list.Last();
        QVERIFY(list.Eof() && !list.Bof());
        QCOMPARE(list.CurrentRow()->DownLoad, c);
        QVERIFY(list.Locate(b));
        QCOMPARE(list.Current(), 1);
        QVERIFY(!list.Locate(999));
        QCOMPARE(list.Current(), 1);
        // Reopening the list keeps the download the user was on.
        f.dm.ActivateDataSourceDownLoadTable();
        QCOMPARE(list.CurrentRow()->DownLoad, b);
    }

    void followsTheDataModule()
    {
        DbFixture f;
        const qint32 first = f.import(QStringLiteral("1234"), {QStringLiteral("2016-03-12 14:45:30.000")});
        // A list made on rows already read starts at the top.
        f.dm.ActivateDataSourceDownLoadTable();
        TDownloadList list(&f.dm);
        QCOMPARE(list.CurrentRow()->DownLoad, first);

        // A download just stored (with its events, or without) becomes the current one.
        const qint32 second = f.import(QStringLiteral("5678"), {QStringLiteral("2016-03-13 08:00:00.000")});
        QCOMPARE(list.Rows().size(), 2);
        QCOMPARE(list.CurrentRow()->DownLoad, second);
        QCOMPARE(list.CurrentRow()->CraneID, QStringLiteral("5678"));
        QVERIFY(!list.Bof() && !list.Eof());
        const qint32 empty = f.dm.AppendDownload(QStringLiteral("9999"));
        QCOMPARE(list.CurrentValue()->DownLoad, empty);

        // The current download cleared away: the reread list starts at the top again.
        QVERIFY(f.dm.DeleteRecordsRange(QDate(2016, 3, 13), QDate(2016, 3, 13)));
        QCOMPARE(list.Rows().size(), 1);
        QCOMPARE(list.CurrentRow()->DownLoad, first);

        // A closed connection leaves no current download; the reopened file starts at the top.
        list.Last();
        f.dm.CloseDBConnection();
        QVERIFY(list.Rows().isEmpty());
        QVERIFY(!list.CurrentRow());
        QVERIFY(!list.CurrentValue());
        f.dm.OpenDBConnection(f.file);
        QCOMPARE(list.Rows().size(), 1);
        QCOMPARE(list.CurrentRow()->DownLoad, first);
    }
};

JT_TEST_MAIN(QCoreApplication, TestDownloadList)
#include "tst_downloadlist.moc"
