// The import driver on real database files in a temporary home: download records, event rows,
// backup and deletion of clean files, damaged and unreadable files, progress; and the
// jibtracer-cli import command end to end.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/privatemount.h"
#include "tests/testhome.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"
#include "core/logfile/logfileio.h"

#include <QCryptographicHash>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The summary tail the importer puts after the stored record count of a file read as a hydraulic
// crane; tests compare whole messages such as "3" + kHyd for three records, while a lattice file
// ends its message with "Lattice Crane" instead.
const QString kHyd = QStringLiteral(" Records were read into Database from Hydraulic Crane");

// A fresh home with an empty database open in it and a stick folder for log files.
struct ImportFixture {
    // Declared first, so it is destroyed last, after the database connection in dm has been closed
    // by that member's own destruction.
    TestHome home;
    ScriptedPrompter prompts;
    // Routes every prompt to the scripted prompter for the fixture's lifetime; it must be declared
    // after prompts because it takes its address, and it is destroyed before prompts for the same
    // reason.
    PrompterScope scope{&prompts};
    QString dbFile;
    QString crane;
    // Declared last, so its destructor runs first, while the home and its database file still
    // exist.
    TdmDataBase dm;

    // The order matters: the settings store must be set up over this home before Info() is used,
    // and the database must exist before the connection is opened.
    ImportFixture()
    {
        setInfoForTesting(nullptr); // a store over this home's settings
        Info().RegPath = tInfo::kKeyPath;
        // The database sits in the home itself; the CLI tests pass this path with --db after
        // closing the fixture's own connection.
        dbFile = home.path() + QStringLiteral("/JibTrcrDB.mdb");
        CreateEmptyDatabase(dbFile);
        dm.OpenDBConnection(dbFile);
        // mkpath creates both "stick" and "CRANE", so write() can drop log files there without
        // making folders itself.
        crane = home.path() + QStringLiteral("/stick/CRANE");
        QDir().mkpath(crane);
    }

    // Stops the whole test run with qFatal on a failed open or a short write, since every later
    // check would be meaningless; returns the full path that the importer and the CLI are given.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = crane + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

    // Sets the backup-on-read and delete-on-read options; a test that never calls this runs with
    // the store's defaults, which the options test's first row expects to be backup on, delete
    // off.
    void options(bool backup, bool remove)
    {
        Info().SetVariable(ivBACKUPONREADLOGFILE, backup);
        Info().SetVariable(ivDELETEONREADLOGFILE, remove);
    }

    // Runs on the fixture's own connection, so tests that closed it for the CLI reopen it with
    // OpenDBConnection before querying.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return dm.Engine().Scalar(sql, params); }
    // Counts the event rows of one download, e.g. rowsOf(rs[1].downLoad) is 3 for the damaged
    // file.
    int rowsOf(qint32 downLoad)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = ?"), {downLoad}).toInt();
    }
    // Only builds the path; the backup folder itself is made by the importer or by a test's own
    // mkpath.
    QString backup(const QString &name) const { return QDir(BackupFolder()).filePath(name); }
};

// LiftedLoad takes the record's index, so each record differs from the last, and the event flag
// alternates between even and odd records.
QByteArray cleanFile(int records)
{
    QList<LogRecord> rs;
    for (int i = 0; i < records; ++i) {
        LogRecord r;
        r.LogEvent = LogRecord::event(1, 5, i % 2 == 0);
        r.LiftedLoad = qint16(i);
        rs << r;
    }
    // The file the importer reads as a hydraulic crane, as the kHyd messages in the tests show.
    return LogFileBuilder::plain({"PROG"}, rs);
}

// Two clean records around one whose terminator is missing.
QByteArray damagedFile()
{
    // With no terminator this record is the one the importer warns about; the tests still expect
    // all three records to be stored from this file, with the damage only noted in the message and
    // the clean flag.
    LogRecord broken;
    broken.Termination = 0;
    // The tests expect the warning "Error Reading Data in Record 1" from this file and three
    // stored rows, whatever the filler bytes after the broken record.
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
    // Each test slot builds its own ImportFixture, so every case starts from a fresh home, an
    // empty database and an empty stick folder, and nothing carries over between cases.
    void names_data();
    void names();
    void options_data();
    void options();
    void threeFilesSecondDamaged();
    void backupNeverOverwrites();
    void backupFailureKeepsFile();
    void unreadableFileLetsOthersGoOn();
    void cancelStoresNothing();
    void progressAndStop();
    void databaseNotConnected();
    void databaseClosedDuringImport();
    void cli_data();
    void cli();
    void duplicates_data();
    void duplicates();
    void summaryOnlyAfterCommit();
    void failureStoresNothing();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void nameNotUtf8();
    void backupCopyAcrossFileSystems_data();
    void backupCopyAcrossFileSystems();
    void backupToFullDisk();
};

// The serial is the text from the sixth character up to the ninth: "ABCDE1234_160312.crs" gives
// "1234", "ABCDE12" gives "12", "ABCDE" gives nothing, and "AB.DE12.4.crs" gives "12.4" since dots
// count as characters; the backup name replaces the last extension with ".c~s", or appends it when
// there is none.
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
    // QTEST compares against the named column of the current data row.
    QTEST(TLogFileImporter::SerialNumberFromFileName(fileName), "serial");
    QTEST(TLogFileImporter::BackupFileName(fileName), "backupName");
}

// backup and remove set the two options, damaged picks the damaged file, and disposition is what
// the importer must do with the file afterwards; with both options on, the backup wins.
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
    // A move loses nothing; a deletion of a damaged file waits for an OK (Cancel the default).
    QTest::newRow("damaged, backup on") << true << false << true << int(ImportFileResult::BackedUp);
    QTest::newRow("damaged, delete on") << false << true << true << int(ImportFileResult::Kept);
}

void TestImport::options()
{
    QFETCH(bool, backup);
    QFETCH(bool, remove);
    QFETCH(bool, damaged);
    QFETCH(int, disposition);
    ImportFixture f;
    // The defaults row leaves the options untouched, so it checks the store's own defaults rather
    // than values the test set.
    if (QTest::currentDataTag() != QLatin1String("defaults: backup"))
        f.options(backup, remove);
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), damaged ? damagedFile() : cleanFile(3));
    // A second call of the same builder gives the bytes the surviving file must still hold after
    // the import.
    const QByteArray before = damaged ? damagedFile() : cleanFile(3);

    TLogFileImporter importer(&f.dm);
    // A single file read: the result carries whether it loaded, whether every record was clean,
    // the row count, the download number, the disposition and any new location.
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(r.loaded);
    QCOMPARE(r.clean, !damaged);
    QCOMPARE(int(r.disposition), disposition);
    // Even the damaged file stores all three rows; damage only clears the clean flag.
    QCOMPARE(r.rows, 3);
    QCOMPARE(f.rowsOf(r.downLoad), 3);
    // The download record keeps the serial taken from the file name, "1234" here.
    QCOMPARE(f.scalar(QStringLiteral("SELECT CraneID FROM DownloadReqTable WHERE DownLoad = ?"), {r.downLoad}).toString(),
             QStringLiteral("1234"));
    // No message beyond the parser's own; a question only before deleting a damaged file.
    const bool asked = damaged && remove && !backup;
    QCOMPARE(f.prompts.texts().filter(kHyd), QStringList{QStringLiteral("3") + kHyd});
    // Summary, plus the damage warning for a damaged file, plus the question when asked: "damaged,
    // delete on" gives 1 + 1 + 1 = 3 prompts.
    QCOMPARE(f.prompts.texts().size(), 1 + (damaged ? 1 : 0) + (asked ? 1 : 0));
    QCOMPARE(f.prompts.texts().contains(QStringLiteral("Some Records Corrupt - Continue with Delete?")), asked);

    const QString backupPath = f.backup(QStringLiteral("ABCDE1234_160312.c~s"));
    // The source stays only when Kept, and a backup exists only when BackedUp; for Deleted neither
    // is present.
    QCOMPARE(QFileInfo::exists(path), disposition == ImportFileResult::Kept);
    QCOMPARE(QFileInfo::exists(backupPath), disposition == ImportFileResult::BackedUp);
    // The backup name never shows up beside the source, so a move or copy goes only into
    // BackupFolder().
    QVERIFY(!QFileInfo::exists(f.crane + QStringLiteral("/ABCDE1234_160312.c~s")));
    const QString survivor = disposition == ImportFileResult::BackedUp ? backupPath : path;
    // A kept or moved file must be byte-identical to what was written, so no step writes into it.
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
    // Delete on Read: the clean files go, the damaged one stays (the question's default).
    ImportFixture f;
    f.options(false, true);
    // Delete on read with backup off, so only the question's default decides whether the damaged
    // file survives; no answers are scripted, so the default is taken.
    const QStringList paths{f.write(QStringLiteral("AAAAA0001_160101.crs"), cleanFile(2)),
                            f.write(QStringLiteral("BBBBB0002_160101.crs"), damagedFile()),
                            f.write(QStringLiteral("CCCCC0003_160101.crs"), cleanFile(4))};
    QList<int> started;
    TLogFileImporter importer(&f.dm);
    ImportCallbacks cb;
    // QCOMPARE inside this void lambda only returns from the lambda on failure; the failure is
    // still recorded and the import goes on.
    cb.fileStarted = [&](int i, int n, const QString &path) {
        QCOMPARE(n, 3);
        QCOMPARE(path, paths[i]);
        started << i;
    };
    // One result per path, in the order given.
    const QList<ImportFileResult> rs = importer.ReadLogFiles(paths, cb);
    QCOMPARE(started, (QList<int>{0, 1, 2}));
    QCOMPARE(rs.size(), 3);
    QVERIFY(rs[0].ok() && !rs[1].ok() && rs[2].ok());
    // Download numbers rise in file order, and the damaged file gets one of its own, as it stores
    // rows too.
    QVERIFY(rs[0].downLoad < rs[1].downLoad && rs[1].downLoad < rs[2].downLoad);
    QCOMPARE(f.rowsOf(rs[0].downLoad), 2);
    QCOMPARE(f.rowsOf(rs[1].downLoad), 3);
    QCOMPARE(f.rowsOf(rs[2].downLoad), 4);
    // The clean first and third files are deleted; the damaged second one stays because the
    // question was answered with its default.
    QVERIFY(!QFileInfo::exists(paths[0]) && QFileInfo::exists(paths[1]) && !QFileInfo::exists(paths[2]));
    QCOMPARE(int(rs[0].disposition), int(ImportFileResult::Deleted));
    QCOMPARE(int(rs[1].disposition), int(ImportFileResult::Kept));
    // Several files: only the warning and the question on the way, the counts in the results.
    QCOMPARE(f.prompts.texts(), (QStringList{QStringLiteral("Error Reading Data in Record 1"),
                                             QStringLiteral("Some Records Corrupt - Continue with Delete?")}));
    QCOMPARE(rs[0].message, QStringLiteral("2") + kHyd);
    // A file that was not wholly clean gets this sentence added after the usual count and crane
    // tail.
    QCOMPARE(rs[1].message, QStringLiteral("3") + kHyd + QStringLiteral("; some of its records were damaged or could not be stored."));
    QCOMPARE(rs[2].message, QStringLiteral("4") + kHyd);
}

void TestImport::backupNeverOverwrites()
{
    ImportFixture f;
    // The folder has to exist before the older backups can be written into it.
    QDir().mkpath(BackupFolder());
    // Both the plain backup name and its "(2)" variant are taken, so the next free name must be
    // "(3)".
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
    // 12 is the length of "older backup", so the first old backup was left untouched.
    QCOMPARE(QFileInfo(f.backup(QStringLiteral("ABCDE1234_160312.c~s"))).size(), qint64(12));
    QCOMPARE(QFileInfo(r.movedTo).size(), qint64(cleanFile(1).size()));
    QVERIFY(!QFileInfo::exists(path));
}

void TestImport::backupFailureKeepsFile()
{
    // The default backup-on option is in force, so the import tries to move the file into
    // BackupFolder().
    ImportFixture f;
    // A plain file where the backup folder should be: the folder cannot be made.
    QDir().mkpath(ProgramDataFolder());
    // chopped(1) drops BackupFolder()'s trailing separator, so the plain file takes the folder's
    // own path and the backup folder cannot be made.
    QFile blocker(BackupFolder().chopped(1));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(2));
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(r.clean);
    // Clean yet not ok(): a failed backup alone makes the result fail.
    QVERIFY(!r.ok());
    QCOMPARE(int(r.disposition), int(ImportFileResult::BackupFailed));
    QVERIFY(QFileInfo::exists(path)); // still there under its own name
    QVERIFY(!QFileInfo::exists(f.crane + QStringLiteral("/ABCDE1234_160312.c~s")));
    // The summary first, then the error about the move.
    QCOMPARE(f.prompts.shown.size(), 2);
    QCOMPARE(f.prompts.shown[1].kind, MsgKind::Error);
    QVERIFY2(f.prompts.shown[1].text.startsWith(QStringLiteral("Could not move log file \"") + path), qPrintable(f.prompts.shown[1].text));
    // The events are in: the message says so, so nobody reads the file again.
    QVERIFY(f.prompts.shown[1].text.endsWith(QStringLiteral("Its events are stored in the database (download %1); the file was left where it is.").arg(r.downLoad)));
    QCOMPARE(f.rowsOf(r.downLoad), 2);
}

void TestImport::unreadableFileLetsOthersGoOn()
{
    ImportFixture f;
    // Neither option on, so the readable file simply stays after its import.
    f.options(false, false);
    const QString missing = f.crane + QStringLiteral("/GONE00001_160101.crs");
    const QString folder = f.crane + QStringLiteral("/AFOLDER01_160101.crs");
    QDir().mkpath(folder);
    const QString good = f.write(QStringLiteral("GOOD00002_160101.crs"), cleanFile(1));
    TLogFileImporter importer(&f.dm);
    // A missing path, a folder named like a log file and one good file: the first two must fail
    // without stopping the third.
    const QList<ImportFileResult> rs = importer.ReadLogFiles({missing, folder, good});
    QVERIFY(!rs[0].loaded && !rs[1].loaded && rs[2].ok());
    // A file that could not be read gets no download number.
    QCOMPARE(rs[0].downLoad, 0);
    // Only the readable file left a download record.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 1);
    QVERIFY(f.prompts.texts().isEmpty()); // several files: all in the summary
    QVERIFY2(rs[0].message.startsWith(QStringLiteral("Could not read log file \"") + missing + QStringLiteral("\": ")), qPrintable(rs[0].message));
    QVERIFY2(rs[1].message.startsWith(QStringLiteral("Could not read log file \"") + folder + QStringLiteral("\": ")), qPrintable(rs[1].message));
    QCOMPARE(rs[2].message, QStringLiteral("1") + kHyd);
}

void TestImport::cancelStoresNothing()
{
    // Rows of a stopped file kept without its fingerprint would be stored twice by the next
    // read: a stopped file stores nothing and stays.
    ImportFixture f;
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), damagedFile());
    // The damage warning is the only prompt here (backup is on by default, so no delete question),
    // and the scripted Cancel answers it.
    f.prompts.answers = {mbCancel};
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    // Cancelled before anything was committed: no rows, no download number, and the file stays.
    QVERIFY(r.cancelled && !r.clean && !r.loaded);
    QCOMPARE(r.rows, 0);
    QCOMPARE(r.downLoad, 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 0);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Error Reading Data in Record 1")});

    // A file without any record leaves no download record either.
    const QString empty = f.write(QStringLiteral("EMPTY0000_160312.crs"), LogFileBuilder::plain({"P"}, {}));
    const ImportFileResult e = importer.ReadLogFile(empty);
    QVERIFY(!e.ok() && !e.loaded);
    QCOMPARE(e.downLoad, 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 0);
    // This failure, with a single file, is shown as a prompt; last() is used because the prompts
    // of the first read are still in the list.
    QVERIFY(f.prompts.texts().last().startsWith(QStringLiteral("No event record could be read from log file")));
}

void TestImport::progressAndStop()
{
    ImportFixture f;
    // Enough records for several progress steps, so the stop at the second report comes before the
    // file ends.
    const int records = 3 * TLogFileParser::kProgressStep + 10;
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(records));
    QList<int> rowsSeen;
    ImportCallbacks cb;
    cb.progress = [&](qsizetype done, qsizetype total, int rows) {
        // Wrapped in a void lambda because QVERIFY returns on failure and the progress callback
        // must return a bool.
        [&] { QVERIFY(done > 0 && done <= total); }();
        rowsSeen << rows;
        // Returning true lets the read go on; returning false at the second report stops it.
        return rowsSeen.size() < 2; // stop at the second report
    };
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path, cb);
    QCOMPARE(rowsSeen.size(), 2);
    // Rows counted so far grow between reports.
    QVERIFY(rowsSeen[0] < rowsSeen[1]);
    QVERIFY(r.cancelled && !r.clean);
    QCOMPARE(r.rows, 0); // stopped: nothing of it kept
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 0);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(f.prompts.texts().isEmpty()); // stopped: no summary
}

void TestImport::databaseNotConnected()
{
    ImportFixture f;
    // Closed before the import, so every file fails to store.
    f.dm.CloseDBConnection();
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(2));
    TLogFileImporter importer(&f.dm);
    // The same path twice: each attempt fails on its own with the same message, and neither
    // touches the file.
    const QList<ImportFileResult> rs = importer.ReadLogFiles({path, path});
    QVERIFY(!rs[0].ok() && !rs[1].ok());
    QVERIFY(QFileInfo::exists(path));
    const QString expected = QStringLiteral("Could not store the events of log file \"") + path
                             + QStringLiteral("\": Connection to DataBase Failed. Nothing of it was stored.");
    QVERIFY(f.prompts.texts().isEmpty()); // several files: told in the summary
    QCOMPARE(rs[0].message, expected);
    QCOMPARE(rs[1].message, expected);
}

void TestImport::databaseClosedDuringImport()
{
    // The shell runs its event loop in the progress report; should the database be closed
    // there, the file stops at once instead of warning for every record left.
    ImportFixture f;
    // Records for several progress steps, so the first report comes while rows are still to be
    // stored.
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(3 * TLogFileParser::kProgressStep));
    ImportCallbacks cb;
    cb.progress = [&](qsizetype, qsizetype, int) {
        // Closing the connection inside the first report is what the shell's event loop could do;
        // returning true shows the stop comes from the closed database, not from the callback.
        f.dm.CloseDBConnection();
        return true;
    };
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path, cb);
    QVERIFY(!r.ok() && !r.clean);
    QVERIFY(QFileInfo::exists(path));
    // One message for the whole file, not one for each record left.
    QCOMPARE(f.prompts.texts().size(), 1);
    QVERIFY(f.prompts.texts()[0].startsWith(QStringLiteral("Could not store the events of log file")));
}

void TestImport::cli_data()
{
    // Each entry is "name=kind": clean, damaged and lattice files are written, while any other
    // kind only adds the path of a file that does not exist.
    QTest::addColumn<QStringList>("files"); // name=kind: clean, damaged, lattice, missing
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");
    QTest::addColumn<QStringList>("backedUp");

    // out: one file's own message, or the summary's lines of several files, simplified.
    QTest::newRow("one clean file") << QStringList{"AAAAA0001_160101.crs=clean"} << 0 << QStringList{"3" + kHyd}
                                    << QStringList{} << QStringList{"AAAAA0001_160101.c~s"};
    // The summary adds up the stored records: 3 from the clean file and 2 from the lattice file
    // give 5; the Unit column shows each file's serial.
    QTest::newRow("two clean files")
        << QStringList{"AAAAA0001_160101.crs=clean", "LLLLL0002_160101.crs=lattice"} << 0
        << QStringList{"2 log files: 2 read, 0 not or not wholly read; 5 records stored.", "File Unit Records Log file Message",
                       "AAAAA0001_160101.crs 0001 3 backed up 3" + kHyd,
                       "LLLLL0002_160101.crs 0002 2 backed up 2 Records were read into Database from Lattice Crane"}
        << QStringList{} << QStringList{"AAAAA0001_160101.c~s", "LLLLL0002_160101.c~s"};
    // Any file not wholly read makes the exit code 1, while its 3 rows still count: 3 + 3 = 6
    // records stored.
    QTest::newRow("one damaged") << QStringList{"AAAAA0001_160101.crs=damaged", "BBBBB0002_160101.crs=clean"} << 1
                                 << QStringList{"2 log files: 1 read, 1 not or not wholly read; 6 records stored.",
                                                "File Unit Records Log file Message",
                                                "AAAAA0001_160101.crs 0001 3 backed up 3" + kHyd
                                                    + "; some of its records were damaged or could not be stored.",
                                                "BBBBB0002_160101.crs 0002 3 backed up 3" + kHyd}
                                 << QStringList{"Error Reading Data in Record 1"}
                                 << QStringList{"AAAAA0001_160101.c~s", "BBBBB0002_160101.c~s"};
    QTest::newRow("one missing") << QStringList{"AAAAA0001_160101.crs=missing", "BBBBB0002_160101.crs=clean"} << 1
                                 << QStringList{"2 log files: 1 read, 1 not or not wholly read; 3 records stored.",
                                                "File Unit Records Log file Message",
                                                "AAAAA0001_160101.crs 0001 - left Could not read log file "
                                                "\"%CRANE%/AAAAA0001_160101.crs\": No such file or directory",
                                                "BBBBB0002_160101.crs 0002 3 backed up 3" + kHyd}
                                 << QStringList{} << QStringList{"BBBBB0002_160101.c~s"};
    // No file named at all is a usage error: exit code 2 and a hint on stderr.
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
        // The lattice records carry a length in the first telescope, so the stored rows differ
        // from the hydraulic ones.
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
    // The tool opens the database itself, so the fixture's connection is closed first and reopened
    // below only when the rows are checked.
    f.dm.CloseDBConnection();
    const CliResult r = runCli(args);
    QTEST(r.exitCode, "exitCode");
    QStringList outLines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : outLines)
        line = line.simplified();
    QFETCH(QStringList, out);
    out.replaceInStrings(QStringLiteral("%CRANE%"), f.crane);
    QCOMPARE(outLines, out);
    const QStringList errLines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // stderr must have at least the expected lines, and each must start with the expected text, in
    // order; anything after them is not checked.
    QCOMPARE(errLines.size() >= err.size(), true);
    for (int i = 0; i < err.size(); ++i)
        QVERIFY2(errLines[i].startsWith(err[i]), qPrintable(r.err));
    QFETCH(QStringList, backedUp);
    // Sorted by name, so the comparison does not depend on the order the folder lists entries in.
    const QStringList inBackup = QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(inBackup, backedUp);

    if (QTest::currentDataTag() == QLatin1String("two clean files")) {
        f.dm.OpenDBConnection(f.dbFile);
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(CraneID, ',') FROM DownloadReqTable")).toString(),
                 QStringLiteral("0001,0002"));
        // The two lattice rows hold -1 in both telescope columns, and the three hydraulic rows
        // leave Tele6Perc NULL.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE Tele1Length = -1 AND Tele6Perc = -1")).toInt(), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE Tele6Perc IS NULL")).toInt(), 3);
    }
}

void TestImport::duplicates_data()
{
    QTest::addColumn<int>("rule");
    // 0 means no scripted answer, so the question's default is taken.
    QTest::addColumn<int>("answer");   // to the question, when one is asked
    QTest::addColumn<bool>("cleared"); // the first download was cleared before the second read
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("asked, default No") << int(drAsk) << 0 << false << false;
    QTest::newRow("asked, Yes") << int(drAsk) << int(mbYes) << false << true;
    QTest::newRow("skipped") << int(drSkip) << 0 << false << false;
    QTest::newRow("read again") << int(drRead) << 0 << false << true;
    QTest::newRow("first download cleared") << int(drAsk) << 0 << true << true;
}

void TestImport::duplicates()
{
    QFETCH(int, rule);
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    QFETCH(bool, readAgain);
    ImportFixture f;
    f.options(false, false);
    // The question is never hidden: a Yes would store every event twice.
    Info().SetVariable(ivSUPPRESSWARNINGS, true);
    // A fixed clock, so the stored ReadTime and the date in the question's text can be compared
    // exactly; it is reset right after the first read.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15)); });
    const QByteArray bytes = cleanFile(3);
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), bytes);
    TLogFileImporter importer(&f.dm);
    const ImportFileResult first = importer.ReadLogFile(path);
    setClockForTesting(nullptr);
    QVERIFY(first.ok());

    // The fingerprint went in with the events.
    const QList<LogFileFingerprint> prints = f.dm.LogFileFingerprints();
    QCOMPARE(prints.size(), 1);
    QCOMPARE(prints[0].DownLoad, first.downLoad);
    QCOMPARE(prints[0].FileName, QStringLiteral("ABCDE1234_160312.crs"));
    QCOMPARE(prints[0].FileSize, qint64(bytes.size()));
    QCOMPARE(prints[0].Sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QCOMPARE(prints[0].ReadTime, WallClock(QDate(2026, 12, 1), QTime(9, 30, 15)));

    // With the first download gone the fingerprint no longer blocks a second read, as the "first
    // download cleared" row expects.
    if (cleared)
        f.dm.Engine().Execute(QStringLiteral("DELETE FROM DownloadReqTable"));
    // A copy under another name is the same file.
    const QString again = f.write(QStringLiteral("COPY_1234_160312.crs"), bytes);
    f.prompts.shown.clear();
    if (answer)
        f.prompts.answers = {answer};
    importer.Duplicates = tDuplicateRule(rule);
    const ImportFileResult second = importer.ReadLogFile(again);

    // %1 is the earlier download and %2 its read time; in the drSkip branch an empty %2 leaves
    // only the text up to "on ", which the warning must start with.
    const QString told = QStringLiteral("This log file was already read as download %1 on %2").arg(first.downLoad);
    if (rule == drAsk && !cleared) {
        QVERIFY(!f.prompts.shown.isEmpty());
        const PromptRecord &q = f.prompts.shown[0];
        QCOMPARE(q.kind, MsgKind::Confirmation);
        QCOMPARE(q.buttons, int(mbYes | mbNo));
        QCOMPARE(q.defaultButton, int(mbNo));
        // The question shows the read time as the locale's short date plus the time, here
        // 09:30:15.
        QVERIFY2(q.text.startsWith(told.arg(QLocale().toString(QDate(2026, 12, 1), QLocale::ShortFormat) + QStringLiteral(" 09:30:15"))),
                 qPrintable(q.text));
        QVERIFY(q.text.endsWith(QStringLiteral(". Read it again?")));
    } else if (rule == drSkip) {
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].kind, MsgKind::Warning);
        QVERIFY2(f.prompts.shown[0].text.startsWith(told.arg(QString())), qPrintable(f.prompts.shown[0].text));
    } else {
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("3") + kHyd});
    }
    // With the first download cleared, the table starts from zero before the second read.
    const int downloadsBefore = cleared ? 0 : 1;
    QCOMPARE(second.ok(), readAgain);
    QCOMPARE(second.duplicateOf, readAgain ? 0 : first.downLoad);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), downloadsBefore + (readAgain ? 1 : 0));
    // The three event rows of the first read stay even after its download record was cleared.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 3 + (readAgain ? 3 : 0));
    // Each stored read adds one fingerprint.
    QCOMPARE(f.dm.LogFileFingerprints().size(), readAgain ? 2 : 1);
    QVERIFY(QFileInfo::exists(again)); // neither option on: the file stays either way
}

// A prompter that, when the summary shows, looks at the file through a connection of its own:
// the user is told the events are in only once anyone can read them.
class CommitCheckingPrompter : public ScriptedPrompter {
public:
    QString file;
    // Stays -1 when no summary was shown or the count could not be read.
    int storedAtSummary = -1;
    int show(const PromptRecord &p) override
    {
        // Only the summary message ends with kHyd, so other prompts are passed on without a check.
        if (p.text.endsWith(kHyd)) {
            sqlite3 *db = nullptr;
            // A separate read-only connection sees only what the importer has committed, not rows
            // still inside its transaction.
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM EventTable", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                storedAtSummary = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            sqlite3_close(db);
        }
        // The base class still records the prompt and gives the scripted answer.
        return ScriptedPrompter::show(p);
    }
    using Prompter::show;
};

void TestImport::summaryOnlyAfterCommit()
{
    ImportFixture f;
    CommitCheckingPrompter p;
    p.file = f.dbFile;
    // Replaces the fixture's prompter for this test; the fixture's own scope is restored when this
    // one ends.
    PrompterScope scope(&p);
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(5));
    TLogFileImporter importer(&f.dm);
    QVERIFY(importer.ReadLogFile(path).ok());
    // All five rows were visible from outside when the summary showed, so the commit came before
    // it.
    QCOMPARE(p.storedAtSummary, 5);
}

void TestImport::failureStoresNothing()
{
    // The engine refuses the fourth row halfway through the file, as a full disk would.
    ImportFixture f;
    // The abort happens inside the import's inserts, so the whole file must be rolled back rather
    // than kept in part.
    f.dm.Engine().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON EventTable WHEN NEW.LiftedLoad > 0.25 "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), cleanFile(8));
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(!r.ok() && !r.loaded);
    QCOMPARE(r.downLoad, 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 0);
    QVERIFY(f.dm.LogFileFingerprints().isEmpty());
    QVERIFY(f.dm.Downloads().isEmpty());
    QVERIFY(QFileInfo::exists(path));
    const QStringList texts = f.prompts.texts();
    // Only the error: a failed store shows no summary.
    QCOMPARE(texts.size(), 1); // no summary
    QVERIFY2(texts[0].contains(QStringLiteral("disk full")) && texts[0].endsWith(QStringLiteral("Nothing of it was stored.")),
             qPrintable(texts[0]));

    // Nothing stored means nothing to catch as a duplicate: the same file reads once fixed.
    f.dm.Engine().Execute(QStringLiteral("DROP TRIGGER refuse"));
    f.prompts.shown.clear();
    const ImportFileResult again = importer.ReadLogFile(path);
    QVERIFY(again.ok());
    QCOMPARE(f.rowsOf(again.downLoad), 8);
}

void TestImport::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << "fifo" << "it is a named pipe, not a log file";
    QTest::newRow("endless device") << "/dev/zero" << "it is a device, not a log file";
    QTest::newRow("folder") << "folder" << "it is a folder, not a file";
}

void TestImport::onlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ImportFixture f;
    // For the device row the path starts as the device itself and is then replaced by a link under
    // a log file's name.
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = f.crane + QStringLiteral("/PIPE00001_160101.crs");
        // mkfifo returns 0 on success; a pipe opened for reading would block, so the importer must
        // refuse it by its type.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = f.crane + QStringLiteral("/AFOLDER01_160101.crs");
        QDir().mkpath(path);
    } else {
        // Under a log file's name, so the name passes and the device itself is refused.
        path = f.crane + QStringLiteral("/ZERO000001_160101.crs");
        // A symbolic link, so the importer must follow it to the device and refuse that, not the
        // name.
        QVERIFY(QFile::link(kind, path));
    }
    TLogFileImporter importer(&f.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(!r.loaded);
    QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Could not read log file \"%1\": %2").arg(path, reason)});
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 0);
}

void TestImport::nameNotUtf8()
{
    // A stick written by another system: the name's bytes are Latin-1.
    ImportFixture f;
    const QByteArray folder = QFile::encodeName(f.crane);
    // The file name holds a byte that is not valid UTF-8, so it must be handled as raw bytes all
    // the way through.
    const QByteArray path = folder + "/KR\xc4NE1234_160312.crs";
    const QByteArray bytes = cleanFile(2);
    {
        // Created with the raw name bytes and O_EXCL, bypassing any QString conversion of the
        // name.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const QByteArray backup = QFile::encodeName(BackupFolder()) + "/KR\xc4NE1234_160312.c~s";

    const CliResult r = [&] {
        // The tool opens the database itself, so the fixture's connection is closed before it
        // runs.
        f.dm.CloseDBConnection();
        QProcess p;
        // Through a shell, so the name reaches the tool as the very bytes it has.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" import --db \"$1\" \"$(printf '%s/KR\\304NE1234_160312.crs' \"$2\")\""),
                                             qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"), f.dbFile, f.crane});
        // Waits up to 60 seconds for the tool to finish.
        p.waitForFinished(60000);
        return CliResult{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }();
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("2") + kHyd + QLatin1Char('\n'));
    struct stat st;
    // Checked with stat on the raw bytes, since a conversion of the name could point at another
    // file.
    QVERIFY(::stat(path.constData(), &st) != 0);   // moved away...
    QVERIFY(::stat(backup.constData(), &st) == 0); // ...under its own bytes
    f.dm.OpenDBConnection(f.dbFile);
    // The serial is still taken from the name, whatever the byte before it.
    QCOMPARE(f.scalar(QStringLiteral("SELECT CraneID FROM DownloadReqTable")).toString(), QStringLiteral("1234"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 2);
}

void TestImport::backupCopyAcrossFileSystems_data()
{
    QTest::addColumn<bool>("changedSinceRead");
    QTest::newRow("copied, checked, source removed") << false;
    QTest::newRow("changed since read: source kept") << true;
}

void TestImport::backupCopyAcrossFileSystems()
{
    QFETCH(bool, changedSinceRead);
    ImportFixture f;
    const QByteArray bytes = cleanFile(4);
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), bytes);
    // MoveFileInto is given the SHA-256 the source must still have; the changed row passes a hash
    // of other bytes so the check fails.
    QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (changedSinceRead)
        sha = QCryptographicHash::hash("other bytes", QCryptographicHash::Sha256).toHex();
    QDir().mkpath(BackupFolder());
    const QByteArray folder = QFile::encodeName(BackupFolder());
    QByteArray moved;
    try {
        moved = MoveFileInto(QFile::encodeName(path), folder, "ABCDE1234_160312.c~s", sha, true);
    } catch (const EInOutError &e) {
        QVERIFY2(changedSinceRead, qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("changed after it was read")), qPrintable(e.message()));
    }
    QCOMPARE(QFileInfo::exists(path), changedSinceRead);
    // Hidden entries are listed too, so a leftover partial copy under a dot name would be found.
    const QStringList inBackup = QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden);
    if (changedSinceRead) {
        QVERIFY2(inBackup.isEmpty(), qPrintable(inBackup.join(',')));
        return;
    }
    QCOMPARE(inBackup, QStringList{QStringLiteral("ABCDE1234_160312.c~s")});
    // The returned path is raw bytes and is decoded back for QFile.
    QFile copy(QFile::decodeName(moved));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
}

void TestImport::backupToFullDisk()
{
    // The backup folder on a file system of its own, too small for the log file: the copy
    // fails, the partial copy goes, the log file stays and the user is told the events are in.
    JT_REQUIRE_PRIVATE_MOUNTS();
    ImportFixture f;
    QDir().mkpath(BackupFolder());
    LogFileBuilder b;
    b.entry("PROG", 34).marker();
    // Far more data than the small tmpfs mounted over the backup folder below can hold.
    for (int i = 0; i < 2000; ++i) { // 132 kB
        LogRecord r;
        r.LiftedLoad = qint16(i);
        b.record(r);
    }
    const QString path = f.write(QStringLiteral("ABCDE1234_160312.crs"), b.bytes);
    // The tool runs in a child process and opens the database itself.
    f.dm.CloseDBConnection();
    QProcess p;
    // In a private mount namespace the shell mounts a 64k tmpfs over the backup folder, exits 99
    // if that fails, runs the import, then prints the folder's contents with ls -A so hidden
    // leftovers show too.
    p.start(QStringLiteral("unshare"),
            PrivateMountsCommand({QStringLiteral("/bin/sh"),
             QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o size=64k jt-full \"$1\" || exit 99; \"$0\" import --db \"$2\" \"$3\"; rc=$?; "
                            "echo \"in backup: [$(ls -A \"$1\")]\"; exit $rc"),
             qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"), BackupFolder(), f.dbFile, path}));
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // 99 only comes from the mount step, so it tells a setup failure apart from the import's own
    // exit code.
    QVERIFY2(p.exitCode() != 99, "the small tmpfs could not be mounted in the namespace");
    QCOMPARE(p.exitCode(), 1);
    // Download 1, the first in the fresh database: the events are in even though the copy failed.
    QVERIFY2(err.contains(QStringLiteral("Its events are stored in the database (download 1); the file was left where it is.")),
             qPrintable(err));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), b.bytes);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("in backup: []")), qPrintable(out)); // no partial copy left
    // Reopened only after the tool has exited, to count the rows it stored.
    f.dm.OpenDBConnection(f.dbFile);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt(), 2000);
}

JT_TEST_MAIN(QCoreApplication, TestImport)
#include "tst_import.moc"
