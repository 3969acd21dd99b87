// The import driver on real database files in a temporary home: download records, event rows,
// backup and deletion of clean files, damaged and unreadable files, progress; and the
// jibtracer-cli import command end to end.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/testhome.h"

#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"

namespace {

const QString kHyd = QStringLiteral(" Records were read into Database from Hydraulic Crane");

// A fresh home with an empty database open in it and a stick folder for log files.
struct ImportFixture {
    TestHome home;
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    QString dbFile;
    QString crane;
    TdmDataBase dm;

    ImportFixture()
    {
        setInfoForTesting(nullptr); // a store over this home's settings
        Info().RegPath = tInfo::kKeyPath;
        dbFile = home.path() + QStringLiteral("/JibTrcrDB.mdb");
        CreateEmptyDatabase(dbFile);
        dm.OpenDBConnection(dbFile);
        crane = home.path() + QStringLiteral("/stick/CRANE");
        QDir().mkpath(crane);
    }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = crane + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

    void options(bool backup, bool remove)
    {
        Info().SetVariable(ivBACKUPONREADLOGFILE, backup);
        Info().SetVariable(ivDELETEONREADLOGFILE, remove);
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return dm.Engine().Scalar(sql, params); }
    int rowsOf(qint32 downLoad)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {downLoad}).toInt();
    }
    QString backup(const QString &name) const { return QDir(BackupFolder()).filePath(name); }
};

QByteArray cleanFile(int records)
{
    QList<LogRecord> rs;
    for (int i = 0; i < records; ++i) {
        LogRecord r;
        r.LogEvent = LogRecord::event(1, 5, i % 2 == 0);
        r.LiftedLoad = qint16(i);
        rs << r;
    }
    return LogFileBuilder::plain({"PROG"}, rs);
}

// Two clean records around one whose terminator is missing.
QByteArray damagedFile()
{
    LogRecord broken;
    broken.Termination = 0;
    return LogFileBuilder()
        .entry("PROG", 34)
        .marker()
        .record(LogRecord())
        .record(broken)
        .fill(12, 0x22)
        .record(LogRecord())
        .bytes;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void options_data();
    void options();
    void threeFilesSecondDamaged();
    void backupNeverOverwrites();
    void backupFailureKeepsFile();
    void unreadableFileLetsOthersGoOn();
    void cancelKeepsStoredRows();
    void progressAndStop();
    void databaseNotConnected();
    void databaseClosedDuringImport();
    void cli_data();
    void cli();
};

void TestImport::names_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("backupName");
    QTest::newRow("usual") << "ABCDE1234_160312.crs" << "1234" << "ABCDE1234_160312.c~s";
    QTest::newRow("nine characters") << "ABCDE1234" << "1234" << "ABCDE1234.c~s";
    QTest::newRow("seven characters") << "ABCDE12" << "12" << "ABCDE12.c~s";
    QTest::newRow("five characters") << "ABCDE" << "" << "ABCDE.c~s";
    QTest::newRow("dots") << "AB.DE12.4.crs" << "12.4" << "AB.DE12.4.c~s";
    QTest::newRow("only the first 15 count") << "ABCDEFGHIJKLMNOPQRS" << "FGHI" << "ABCDEFGHIJKLMNOPQRS.c~s";
}

void TestImport::names()
{
    QFETCH(QString, fileName);
    QTEST(TLogFileImporter::SerialNumberFromFileName(fileName), "serial");
    QTEST(TLogFileImporter::BackupFileName(fileName), "backupName");
}

void TestImport::options_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("disposition");

    QTest::newRow("defaults: backup") << true << false << false << int(ImportFileResult::BackedUp);
    QTest::newRow("delete") << false << true << false << int(ImportFileResult::Deleted);
    QTest::newRow("both: backup wins") << true << true << false << int(ImportFileResult::BackedUp);
    QTest::newRow("neither") << false << false << false << int(ImportFileResult::Kept);
    QTest::newRow("damaged, backup on") << true << false << true << int(ImportFileResult::Kept);
    QTest::newRow("damaged, delete on") << false << true << true << int(ImportFileResult::Kept);
}

void TestImport::options()
{
    QFETCH(bool, backup);
    QFETCH(bool, remove);
    QFETCH(bool, damaged);
    QFETCH(int, disposition);
    ImportFixture f;
    if (QTest::currentDataTag() != QLatin1String("defaults: backup"))
        f.options(backup, remove);
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), damaged ? damagedFile() : cleanFile(3));
    const QByteArray before = damaged ? damagedFile() : cleanFile(3);

    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(r.loaded);
    QCOMPARE(r.clean, !damaged);
    QCOMPARE(int(r.disposition), disposition);
    QCOMPARE(r.rows, 3);
    QCOMPARE(f.rowsOf(r.downLoad), 3);
    QCOMPARE(f.scalar(QStringLiteral("SELECT CraneID FROM DownloadReqTable WHERE DownLoad = ?"), {r.downLoad}).toString(),
             QStringLiteral("1234"));
    // No question about deleting, no message beyond the parser's own.
    QCOMPARE(f.prompts.texts().last(), QStringLiteral("3") + kHyd);
    QCOMPARE(f.prompts.texts().size(), damaged ? 2 : 1);

    const QString backupPath = f.backup(QStringLiteral("ABCDE1234_160312.c~s"));
    QCOMPARE(QFileInfo::exists(path), disposition == ImportFileResult::Kept);
    QCOMPARE(QFileInfo::exists(backupPath), disposition == ImportFileResult::BackedUp);
    QVERIFY(!QFileInfo::exists(f.crane + QStringLiteral("/ABCDE1234_160312.c~s")));
    const QString survivor = disposition == ImportFileResult::BackedUp ? backupPath : path;
    if (disposition != ImportFileResult::Deleted) {
        QFile kept(survivor);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
    }
    if (disposition == ImportFileResult::BackedUp)
        QCOMPARE(r.movedTo, QDir::toNativeSeparators(backupPath));
}

void TestImport::threeFilesSecondDamaged()
{
    ImportFixture f;
    const QStringList paths{f.write(QStringLiteral("AAAAA0001_160101.crs"), cleanFile(2)),
                            f.write(QStringLiteral("BBBBB0002_160101.crs"), damagedFile()),
                            f.write(QStringLiteral("CCCCC0003_160101.crs"), cleanFile(4))};
    QList<int> started;
    TLogFileImporter importer(&f.dm);
    ImportCallbacks cb;
    cb.fileStarted = [&](int i, int n, const QString &path) {
        QCOMPARE(n, 3);
        QCOMPARE(path, paths[i]);
        started << i;
    };
    const QList<ImportFileResult> rs = importer.ReadLogFiles(paths, cb);
    QCOMPARE(started, (QList<int>{0, 1, 2}));
    QCOMPARE(rs.size(), 3);
    QVERIFY(rs[0].ok() && !rs[1].ok() && rs[2].ok());
    QVERIFY(rs[0].downLoad < rs[1].downLoad && rs[1].downLoad < rs[2].downLoad);
    QCOMPARE(f.rowsOf(rs[0].downLoad), 2);
    QCOMPARE(f.rowsOf(rs[1].downLoad), 3);
    QCOMPARE(f.rowsOf(rs[2].downLoad), 4);
    QVERIFY(!QFileInfo::exists(paths[0]) && QFileInfo::exists(paths[1]) && !QFileInfo::exists(paths[2]));
    QVERIFY(QFileInfo::exists(f.backup(QStringLiteral("AAAAA0001_160101.c~s"))));
    QVERIFY(QFileInfo::exists(f.backup(QStringLiteral("CCCCC0003_160101.c~s"))));
    QCOMPARE(f.prompts.texts(), (QStringList{QStringLiteral("2") + kHyd, QStringLiteral("Error Reading Data in Record 1"),
                                             QStringLiteral("3") + kHyd, QStringLiteral("4") + kHyd}));
}

void TestImport::backupNeverOverwrites()
{
    ImportFixture f;
    QDir().mkpath(BackupFolder());
    for (const QString &name : {QStringLiteral("ABCDE1234_160312.c~s"), QStringLiteral("ABCDE1234_160312 (2).c~s")}) {
        QFile old(f.backup(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older backup");
    }
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(1));
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QCOMPARE(int(r.disposition), int(ImportFileResult::BackedUp));
    QCOMPARE(r.movedTo, QDir::toNativeSeparators(f.backup(QStringLiteral("ABCDE1234_160312 (3).c~s"))));
    QCOMPARE(QFileInfo(f.backup(QStringLiteral("ABCDE1234_160312.c~s"))).size(), qint64(12));
    QCOMPARE(QFileInfo(r.movedTo).size(), qint64(cleanFile(1).size()));
    QVERIFY(!QFileInfo::exists(path));
}

void TestImport::backupFailureKeepsFile()
{
    ImportFixture f;
    // A plain file where the backup folder should be: the folder cannot be made.
    QDir().mkpath(ProgramDataFolder());
    QFile blocker(BackupFolder().chopped(1));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(2));
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(r.clean);
    QVERIFY(!r.ok());
    QCOMPARE(int(r.disposition), int(ImportFileResult::BackupFailed));
    QVERIFY(QFileInfo::exists(path)); // still there under its own name
    QVERIFY(!QFileInfo::exists(f.crane + QStringLiteral("/ABCDE1234_160312.c~s")));
    QCOMPARE(f.prompts.shown.size(), 2);
    QCOMPARE(f.prompts.shown[1].kind, MsgKind::Error);
    QVERIFY2(f.prompts.shown[1].text.startsWith(QStringLiteral("Could not move log file \"") + path), qPrintable(f.prompts.shown[1].text));
    QVERIFY(f.prompts.shown[1].text.endsWith(QStringLiteral("The file was left where it is.")));
    QCOMPARE(f.rowsOf(r.downLoad), 2);
}

void TestImport::unreadableFileLetsOthersGoOn()
{
    ImportFixture f;
    f.options(false, false);
    const QString missing = f.crane + QStringLiteral("/GONE00001_160101.crs");
    const QString folder = f.crane + QStringLiteral("/AFOLDER01_160101.crs");
    QDir().mkpath(folder);
    const QString good = f.write(QStringLiteral("GOOD00002_160101.crs"), cleanFile(1));
    TLogFileImporter importer(&f.dm);
    const QList<ImportFileResult> rs = importer.ReadLogFiles({missing, folder, good});
    QVERIFY(!rs[0].loaded && !rs[1].loaded && rs[2].ok());
    QCOMPARE(rs[0].downLoad, 0);
    // Only the readable file left a download record.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 1);
    const QStringList texts = f.prompts.texts();
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts[0].startsWith(QStringLiteral("Could not read log file \"") + missing + QStringLiteral("\": ")), qPrintable(texts[0]));
    QVERIFY2(texts[1].startsWith(QStringLiteral("Could not read log file \"") + folder + QStringLiteral("\": ")), qPrintable(texts[1]));
    QCOMPARE(texts[2], QStringLiteral("1") + kHyd);
}

void TestImport::cancelKeepsStoredRows()
{
    ImportFixture f;
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), damagedFile());
    f.prompts.answers = {mbCancel};
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(r.cancelled && !r.clean);
    QCOMPARE(r.rows, 1);
    QCOMPARE(f.rowsOf(r.downLoad), 1);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Error Reading Data in Record 1")});

    // A file without any record still leaves its download record.
    const QString empty = f.write(QStringLiteral("EMPTY0000_160312.crs"), LogFileBuilder::plain({"P"}, {}));
    const ImportFileResult e = importer.ReadLogFile(empty);
    QVERIFY(e.ok());
    QVERIFY(e.downLoad > r.downLoad);
    QCOMPARE(f.rowsOf(e.downLoad), 0);
    QCOMPARE(f.prompts.texts().last(), QStringLiteral("0") + kHyd);
}

void TestImport::progressAndStop()
{
    ImportFixture f;
    const int records = 3 * TLogFileParser::kProgressStep + 10;
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(records));
    QList<int> rowsSeen;
    ImportCallbacks cb;
    cb.progress = [&](qsizetype done, qsizetype total, int rows) {
        [&] { QVERIFY(done > 0 && done <= total); }();
        rowsSeen << rows;
        return rowsSeen.size() < 2; // stop at the second report
    };
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path, cb);
    QCOMPARE(rowsSeen.size(), 2);
    QVERIFY(rowsSeen[0] < rowsSeen[1]);
    QVERIFY(r.cancelled && !r.clean);
    QCOMPARE(r.rows, rowsSeen[1]);
    QCOMPARE(f.rowsOf(r.downLoad), rowsSeen[1]);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(f.prompts.texts().isEmpty()); // stopped: no summary
}

void TestImport::databaseNotConnected()
{
    ImportFixture f;
    f.dm.CloseDBConnection();
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(2));
    TLogFileImporter importer(&f.dm);
    const QList<ImportFileResult> rs = importer.ReadLogFiles({path, path});
    QVERIFY(!rs[0].ok() && !rs[1].ok());
    QVERIFY(QFileInfo::exists(path));
    const QString expected = QStringLiteral("Could not store the events of log file \"") + path
                             + QStringLiteral("\": Connection to DataBase Failed");
    QCOMPARE(f.prompts.texts(), (QStringList{expected, expected}));
}

void TestImport::databaseClosedDuringImport()
{
    // The shell runs its event loop in the progress report; should the database be closed
    // there, the file stops at once instead of warning for every record left.
    ImportFixture f;
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(3 * TLogFileParser::kProgressStep));
    ImportCallbacks cb;
    cb.progress = [&](qsizetype, qsizetype, int) {
        f.dm.CloseDBConnection();
        return true;
    };
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path, cb);
    QVERIFY(!r.ok() && !r.clean);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(f.prompts.texts().size(), 1);
    QVERIFY(f.prompts.texts()[0].startsWith(QStringLiteral("Could not store the events of log file")));
}

void TestImport::cli_data()
{
    QTest::addColumn<QStringList>("files"); // name=kind: clean, damaged, lattice, missing
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");
    QTest::addColumn<QStringList>("backedUp");

    QTest::newRow("two clean files")
        << QStringList{"AAAAA0001_160101.crs=clean", "LLLLL0002_160101.crs=lattice"} << 0
        << QStringList{"3" + kHyd, "2 Records were read into Database from Lattice Crane"} << QStringList{}
        << QStringList{"AAAAA0001_160101.c~s", "LLLLL0002_160101.c~s"};
    QTest::newRow("one damaged") << QStringList{"AAAAA0001_160101.crs=damaged", "BBBBB0002_160101.crs=clean"} << 1
                                 << QStringList{"3" + kHyd, "3" + kHyd} << QStringList{"Error Reading Data in Record 1"}
                                 << QStringList{"BBBBB0002_160101.c~s"};
    QTest::newRow("one missing") << QStringList{"AAAAA0001_160101.crs=missing", "BBBBB0002_160101.crs=clean"} << 1
                                 << QStringList{"3" + kHyd} << QStringList{"Could not read log file"}
                                 << QStringList{"BBBBB0002_160101.c~s"};
    QTest::newRow("no files") << QStringList{} << 2 << QStringList{} << QStringList{"Name at least one log file."}
                              << QStringList{};
}

void TestImport::cli()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, err);
    ImportFixture f;
    QStringList args{QStringLiteral("import"), QStringLiteral("--db"), f.dbFile};
    for (const QString &entry : files) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString kind = entry.section(QLatin1Char('='), 1);
        LogRecord latt;
        latt.TeleLen[0] = 50;
        if (kind == QLatin1String("clean"))
            args << f.write(name, cleanFile(3));
        else if (kind == QLatin1String("damaged"))
            args << f.write(name, damagedFile());
        else if (kind == QLatin1String("lattice"))
            args << f.write(name, LogFileBuilder::withHeader(ctLatt, {"E"}, {"P"}, {latt, latt}));
        else
            args << f.crane + QLatin1Char('/') + name;
    }
    f.dm.CloseDBConnection();
    const CliResult r = runCli(args);
    QTEST(r.exitCode, "exitCode");
    QTEST(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), "out");
    const QStringList errLines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(errLines.size() >= err.size(), true);
    for (int i = 0; i < err.size(); ++i)
        QVERIFY2(errLines[i].startsWith(err[i]), qPrintable(r.err));
    QFETCH(QStringList, backedUp);
    const QStringList inBackup = QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(inBackup, backedUp);

    if (QTest::currentDataTag() == QLatin1String("two clean files")) {
        f.dm.OpenDBConnection(f.dbFile);
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(CraneID, ',') FROM DownloadReqTable")).toString(),
                 QStringLiteral("0001,0002"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE Tele1Length = -1 AND Tele6Perc = -1")).toInt(), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE Tele6Perc IS NULL")).toInt(), 3);
    }
}

JT_TEST_MAIN(QCoreApplication, TestImport)
#include "tst_import.moc"
