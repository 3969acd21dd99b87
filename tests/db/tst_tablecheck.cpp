// The start-up table check, field completion and the module's creation.
#include "tests/db/dbfixture.h"
#include "tests/testhome.h"

#include <QSignalSpy>

namespace {

// Returns the program's own CREATE TABLE statement ended with ';', so several statements can be
// joined into one setup script, also with other letter cases of a name.
QString proper(const QString &table)
{
    return CreateTableSql(table) + QLatin1Char(';');
}

} // namespace

// Each slot opens a DbFixture on a setup script and checks what the start-up table check, field
// completion or module creation does to it.
class TestTableCheck : public QObject {
    Q_OBJECT

private slots:
    void tableCheck_data()
    {
        QTest::addColumn<QString>("sql"); // null: a new database of the program
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("unfound");
        QTest::addColumn<QStringList>("tablesAfter");

        // The test checks that the journal table exists only when no table had to be made.
        const QStringList all{kDownloadReqTable, kEquipmentTable, kEventTable};
        // Opening a database whose tables are all there begins its journal.
        QTest::newRow("all present") << QString() << true << QStringList() << QString() << all + QStringList{kJournalTable};
        // Table names match regardless of letter case, so nothing is made and no prompt appears.
        QTest::newRow("names in other letter case")
            << proper("downloadreqtable") + proper("EQUIPMENTTABLE") + proper("eventTable") << true << QStringList() << QString()
            << QStringList{"downloadreqtable", "EQUIPMENTTABLE", "eventTable", kJournalTable};
        // When a table has to be made, the tables afterwards include no journal table.
        QTest::newRow("no EventTable") << proper(kDownloadReqTable) + proper(kEquipmentTable) << true
                                       << QStringList{"Created table :-  EventTable"} << QString() << all;
        // Each missing table gets its own prompt. The unrelated table Other stays.
        QTest::newRow("no tables at all") << QStringLiteral("CREATE TABLE Other (a);") << true
                                          << QStringList{"Created table :-  DownloadReqTable", "Created table :-  EquipmentTable",
                                                         "Created table :-  EventTable"}
                                          << QString() << QStringList{kDownloadReqTable, kEquipmentTable, kEventTable, "Other"};
        // A DownloadReqTable without the DownLoad column counts as missing and is made again. Only
        // one table of that name remains afterwards.
        QTest::newRow("DownloadReqTable without DownLoad")
            << QStringLiteral("CREATE TABLE DownloadReqTable (CraneID TEXT, DateTime TEXT); INSERT INTO DownloadReqTable VALUES ('x', 'y');")
                   + proper(kEquipmentTable) + proper(kEventTable)
            << true << QStringList{"Created table :-  DownloadReqTable"} << QString() << all;
        // An index already holds the name, so the table cannot be made; EventTable, missing
        // too, is not tried.
        QTest::newRow("EquipmentTable cannot be made")
            << proper(kDownloadReqTable) + QStringLiteral("CREATE TABLE Other (a); CREATE INDEX EquipmentTable ON Other (a);") << false
            << QStringList{"Error while trying to create table :- EquipmentTable"} << QString(kEquipmentTable)
            << QStringList{kDownloadReqTable, "Other"};
        QString many;
        // There are 150 older tables with long names, and the three required tables must still be
        // found among them.
        for (int i = 0; i < 150; ++i)
            many += QStringLiteral("CREATE TABLE A_rather_long_table_name_of_an_older_tool_%1 (a);").arg(i);
        // An empty tablesAfter skips the comparison of table names.
        QTest::newRow("long table list") << many + proper(kDownloadReqTable) + proper(kEquipmentTable) + proper(kEventTable) << true
                                         << QStringList() << QString() << QStringList();
    }
    void tableCheck()
    {
        QFETCH(QString, sql);
        QFETCH(bool, result);
        QFETCH(QStringList, messages);
        QFETCH(QString, unfound);
        QFETCH(QStringList, tablesAfter);

        DbFixture f(sql);
        // The spy is set before the check, so any statusText it sends is caught.
        QSignalSpy status(&f.dm, &TdmDataBase::statusText);
        QCOMPARE(f.dm.AllTablesFound(), result);
        QCOMPARE(f.prompts.texts(), messages);
        // UnfoundTable names the table that could not be made, and stays empty on success.
        QCOMPARE(f.dm.UnfoundTable, unfound);
        if (result) {
            QVERIFY(status.isEmpty());
        } else {
            // On failure there is exactly one statusText, whose second argument is true.
            QCOMPARE(status.size(), 1);
            QCOMPARE(status[0][0].toString(), QStringLiteral("Not all Tables Found!"));
            QCOMPARE(status[0][1].toBool(), true);
        }
        if (!tablesAfter.isEmpty()) {
            QStringList tables = f.dm.Engine().TableNames();
            QCOMPARE(tables, tablesAfter);
        }
        if (result) {
            // Made tables have the columns of the data sets, which open on them.
            for (const QString &t : RequiredTables())
                QVERIFY(f.dm.Engine().Columns(t).size() >= 2);
            // DownLoad is the first column of the download table.
            QCOMPARE(f.dm.Engine().Columns(kDownloadReqTable).first().name, QStringLiteral("DownLoad"));
            f.dm.ActivateDataSourceEventTable();
            f.dm.ActivateDataSourceDownLoadTable();
            QCOMPARE(f.dm.EventCount(), 0);
            QVERIFY(f.dm.Downloads().isEmpty());
            // The data sets open on the made tables, and a download record can be numbered on
            // them.
            QVERIFY(f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("1")) > 0);
            // A second check finds everything.
            f.prompts.shown.clear();
            QVERIFY(f.dm.AllTablesFound());
            QVERIFY(f.prompts.shown.isEmpty());
        }
    }

    // With no connection the check fails without a prompt, yet still sends statusText once.
    void tableCheckWithoutConnection()
    {
        DbFixture f({}, false);
        QSignalSpy status(&f.dm, &TdmDataBase::statusText);
        QVERIFY(!f.dm.AllTablesFound());
        QVERIFY(f.prompts.shown.isEmpty());
        QCOMPARE(status.size(), 1);
    }

    // Tables with more columns than the data sets know are completed by AddAllFields. The test
    // then checks which fields another file gets and which ones come back when this file is
    // reopened.
    void fieldCompletion()
    {
        // chopped(1) removes the last character of the event table statement, so the two extra
        // columns are added inside its column list.
        DbFixture f(proper(kDownloadReqTable)
                    + QStringLiteral("CREATE TABLE EquipmentTable (SerialNumber VARCHAR(15), Description VARCHAR(50), PlantNum TEXT, RegNum TEXT);"
                                     "INSERT INTO EquipmentTable VALUES ('A1', 'Crane', 'P-7', NULL);"
)
                    + CreateTableSql(kEventTable).chopped(1) + QStringLiteral(", LimitValue REAL, LimitEngSet REAL);"));
        const QStringList equipment = f.dm.Fields(dsEquipment);
        const QStringList events = f.dm.Fields(dsCrnEvent);
        f.dm.AddAllFields(dsCrnEvent);
        f.dm.AddAllFields(dsEquipment);
        // AddAllFields appends the table's extra columns after the existing fields, in table
        // order.
        QCOMPARE(f.dm.Fields(dsEquipment), equipment + QStringList({"PlantNum", "RegNum"}));
        QCOMPARE(f.dm.Fields(dsCrnEvent), events + QStringList({"LimitValue", "LimitEngSet"}));
        f.dm.AddAllFields(dsEquipment);
        // A second call adds nothing. The equipment data set keeps 2 own fields + 2 added = 4.
        QCOMPARE(f.dm.Fields(dsEquipment).size(), 4);
        const QList<TdmDataBase::EquipmentRow> rows = f.dm.EquipmentRows();
        QCOMPARE(rows.size(), 1);
        // Extra holds the values of the added columns in order: "P-7", then NULL for RegNum.
        QCOMPARE(rows[0].Extra.size(), 2);
        QCOMPARE(rows[0].Extra[0].toString(), QStringLiteral("P-7"));
        QVERIFY(rows[0].Extra[1].isNull());
        // Rows of an import still go in, the added columns left empty.
        f.import(QStringLiteral("A1"), {QStringLiteral("2016-03-01 10:00:00.000")});
        QCOMPARE(f.dm.EventCount(), 1);

        // Another file without those columns: its data sets open, with their own fields.
        const QString plain = f.dir.filePath(QStringLiteral("plain.mdb"));
        CreateEmptyDatabase(plain);
        f.dm.OpenDBConnection(plain);
        // The fields added for the first file do not carry over to another file.
        QCOMPARE(f.dm.Fields(dsEquipment), equipment);
        QVERIFY(f.dm.AddUnit(QStringLiteral("B2")));
        QCOMPARE(f.dm.EquipmentRows().size(), 1);
        f.dm.ActivateDataSourceEventTable();
        f.dm.OpenDBConnection(f.file);
        // Reopening the first file brings its four equipment fields back without calling
        // AddAllFields again.
        QCOMPARE(f.dm.Fields(dsEquipment).size(), 4);
    }

    void dataSetNeedsItsColumns()
    {
        QString sql = proper(kDownloadReqTable) + proper(kEquipmentTable) + proper(kEventTable);
        // This relies on the exact text of the WindSpeed column in CreateTableSql. If nothing is
        // replaced, the event data set opens and QFAIL reports it.
        sql.replace(QLatin1String(R"(, "WindSpeed" REAL)"), QString());
        DbFixture f(sql);
        try {
            f.dm.ActivateDataSourceEventTable();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("WindSpeed")), qPrintable(e.message()));
        }
    }

    // DataModuleCreate takes its file path from the Info variables set below. It is tried on a
    // missing file, a text file and a file lacking EventTable.
    void creation()
    {
        Info().RegPath = tInfo::kKeyPath;
        ScriptedPrompter prompts;
        // prompts collects the messages that the modules below show.
        PrompterScope scope(&prompts);
        QTemporaryDir dir;
        Info().SetVariable(ivDATABASEPATH, dir.path());
        Info().SetVariable(ivDATABASENAME, QStringLiteral("JibTrcrDB.mdb"));
        // The path is read only after both Info variables are set, so it names the file
        // DataModuleCreate will look for.
        const QString path = TdmDataBase::DatabaseFilePath();

        TdmDataBase missing;
        missing.DataModuleCreate();
        QVERIFY(!missing.Connected());
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Database Filename doesn't exist :- ") + path});
        QCOMPARE(prompts.shown[0].kind, MsgKind::Error);
        // Creating the module does not create the missing file.
        QVERIFY(!QFileInfo::exists(path));

        // A file that is no database of this program: the reason, and no connection.
        prompts.shown.clear();
        // A text file with the database's extension must be refused with an explanation.
        QFile text(dir.filePath(QStringLiteral("notes.mdb")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some notes\n");
        text.close();
        Info().SetVariable(ivDATABASENAME, QStringLiteral("notes.mdb"));
        TdmDataBase notes;
        notes.DataModuleCreate();
        QVERIFY(!notes.Connected());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, MsgKind::Error);
        QVERIFY2(prompts.shown[0].text.contains(QLatin1String("notes.mdb is not a database file of this program")),
                 qPrintable(prompts.shown[0].text));
        // The name is restored so the next module looks at JibTrcrDB.mdb again.
        Info().SetVariable(ivDATABASENAME, QStringLiteral("JibTrcrDB.mdb"));

        // A file without EventTable still opens; the start-up check then makes the table.
        prompts.shown.clear();
        // The file has two of the tables and one download row. The module opens and shows that row
        // before the table check creates EventTable.
        rawSql(path, proper(kDownloadReqTable) + proper(kEquipmentTable)
                         + QStringLiteral("INSERT INTO DownloadReqTable (CraneID, DateTime) VALUES ('1', '2016-03-01 10:00:00.000');"));
        TdmDataBase dm;
        dm.DataModuleCreate();
        QVERIFY(dm.Connected());
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(dm.Downloads().size(), 1);
        QVERIFY(dm.AllTablesFound());
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Created table :-  EventTable")});
        QCOMPARE(dm.EventCount(), 0);
    }
};

JT_TEST_MAIN(QCoreApplication, TestTableCheck)
#include "tst_tablecheck.moc"
