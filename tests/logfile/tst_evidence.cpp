// Evidence of imported files: the check of backed-up log files against the fingerprints taken
// when they were read, the export of a download's events with its evidence sheet, and the
// file columns of the download list; through the core and through jibtracer-cli.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/csvtext.h"
#include "core/db/datamodule.h"
#include "core/db/journal.h"
#include "core/db/schema.h"
#include "core/logfile/evidence.h"
#include "core/app/companyblock.h"
#include "core/logfile/importer.h"

#include <QCryptographicHash>

namespace {

// A home of its own with an empty database and a stick folder; imports back files up.
struct EvidenceFixture {
    TestHome home;
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    QString dbFile;
    QString crane;
    TdmDataBase dm;

    EvidenceFixture()
    {
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        Info().SetVariable(ivBACKUPONREADLOGFILE, true);
        Info().SetVariable(ivDELETEONREADLOGFILE, false);
        dbFile = home.path() + QStringLiteral("/JibTrcrDB.mdb");
        CreateEmptyDatabase(dbFile);
        dm.OpenDBConnection(dbFile);
        crane = home.path() + QStringLiteral("/stick/CRANE");
        QDir().mkpath(crane);
    }

    // Imports bytes under name; returns the download number.
    qint32 import(const QString &name, const QByteArray &bytes)
    {
        const QString path = crane + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        f.close();
        TLogFileImporter importer(&dm);
        importer.Duplicates = drRead;
        const ImportFileResult r = importer.ReadLogFile(path);
        if (!r.ok())
            qFatal("fixture import of %s failed", qPrintable(name));
        return r.downLoad;
    }
    QString backup(const QString &name) const { return QDir(BackupFolder()).filePath(name); }

    // The same on a server database (a fresh one of the run's test server).
    void useServer(const QString &uri)
    {
        dm.CloseDBConnection();
        dbFile = uri;
        dm.OpenDBConnection(uri);
    }
};

// A clean log file of `records` load events one minute apart; seed makes the bytes differ.
QByteArray logFile(int records, int seed = 0)
{
    QList<LogRecord> rs;
    for (int i = 0; i < records; ++i) {
        LogRecord r;
        r.LogEvent = LogRecord::event(1, 5, i % 2 == 0);
        r.LiftedLoad = qint16(100 + i + seed);
        r.RatedCap = 200;
        r.LogTime = LogRecord::time(10, i % 60, seed % 60);
        rs << r;
    }
    return LogFileBuilder::plain({"PROG"}, rs);
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

const QString kName = QStringLiteral("ABCDE1234_160312.crs");
const QString kBackup = QStringLiteral("ABCDE1234_160312.c~s");

} // namespace

class TestEvidence : public QObject {
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void verifyOneDownloadAndClearedOnes_data() { backendRows(); }
    void verifyOneDownloadAndClearedOnes();
    void evidenceSheet_data() { backendRows(); }
    void evidenceSheet();
    void evidenceWithoutLogFile();
    void evidenceErrors();
    void downloadsListTheFile();
};

void TestEvidence::verify_data()
{
    // What happens to the backup folder after two files were read: download 1 from kName and
    // download 2 from another unit's file.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("results"); // per download
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");       // a part of the CLI's output

    using B = BackupCheck;
    QTest::newRow("untouched") << "none" << QList<int>{B::Intact, B::Intact} << 0 << "2 intact, 0 missing, 0 changed";
    QTest::newRow("one byte changed") << "flip" << QList<int>{B::Changed, B::Intact} << 1 << "has changed since it was read";
    QTest::newRow("one byte added") << "append" << QList<int>{B::Changed, B::Intact} << 1 << "has changed since it was read";
    QTest::newRow("deleted") << "delete" << QList<int>{B::Missing, B::Intact} << 1 << "is missing";
    // An older program wrote a later file of the same name over the backup: said as such.
    QTest::newRow("overwritten by a later file of the name")
        << "overwrite" << QList<int>{B::Replaced, B::Intact, B::Intact} << 1 << "later file of the same name read as download 3";
    // Today's import keeps both: the later one goes beside it under a numbered name.
    QTest::newRow("later file of the name beside it") << "beside" << QList<int>{B::Intact, B::Intact, B::Intact} << 0
                                                      << "3 intact";
    // Altered and a known file beside it: the altered one is what matters.
    QTest::newRow("changed, later file beside") << "beside+flip" << QList<int>{B::Changed, B::Intact, B::Intact} << 1
                                                << "has changed";
}

void TestEvidence::verify()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, results);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    EvidenceFixture f;
    const QByteArray first = logFile(5);
    QCOMPARE(f.import(kName, first), 1);
    QCOMPARE(f.import(QStringLiteral("ABCDE5678_160312.crs"), logFile(3, 7)), 2);
    if (change.startsWith(QLatin1String("beside")) || change == QLatin1String("overwrite")) {
        QCOMPARE(f.import(kName, logFile(4, 1)), 3);
        QVERIFY(QFileInfo::exists(f.backup(QStringLiteral("ABCDE1234_160312 (2).c~s"))));
    }
    if (change == QLatin1String("overwrite")) {
        QFile::remove(f.backup(kBackup));
        QVERIFY(QFile::rename(f.backup(QStringLiteral("ABCDE1234_160312 (2).c~s")), f.backup(kBackup)));
    }
    if (change.endsWith(QLatin1String("flip"))) {
        QByteArray bytes = readAll(f.backup(kBackup));
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        writeAll(f.backup(kBackup), bytes);
    }
    if (change == QLatin1String("append"))
        writeAll(f.backup(kBackup), first + '\0');
    if (change == QLatin1String("delete"))
        QVERIFY(QFile::remove(f.backup(kBackup)));

    const QList<BackupCheck> checks = VerifyBackups(f.dm, BackupFolder());
    QList<int> got;
    for (const BackupCheck &c : checks)
        got << c.Result;
    QCOMPARE(got, results);
    QCOMPARE(checks.first().File.DownLoad, 1);
    if (results.first() == BackupCheck::Replaced)
        QCOMPARE(checks.first().ReplacedBy, 3);
    if (results.first() == BackupCheck::Changed) {
        QCOMPARE(checks.first().Path, f.backup(kBackup));
        QCOMPARE(checks.first().ActualSha256, sha256(readAll(f.backup(kBackup))));
    }

    const CliResult r = runCli({QStringLiteral("verify"), QStringLiteral("--db"), f.dbFile});
    QVERIFY2(r.out.contains(says), qPrintable(r.out + r.err));
    QCOMPARE(r.exitCode, exitCode);
    // Only the faults are listed (and the summaries of the backups and of the journal), each
    // naming its download.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 2 + results.size() - results.count(BackupCheck::Intact));
}

void TestEvidence::verifyOneDownloadAndClearedOnes()
{
    EvidenceFixture f;
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgres")) {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        f.useServer(uri);
    }
    f.import(kName, logFile(5));
    f.import(QStringLiteral("ABCDE5678_160312.crs"), logFile(3, 7));
    QVERIFY(QFile::remove(f.backup(QStringLiteral("ABCDE5678_160312.c~s"))));

    const QList<BackupCheck> one = VerifyBackups(f.dm, BackupFolder(), 1);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first().Result, BackupCheck::Intact);
    QCOMPARE(runCli({QStringLiteral("verify"), QStringLiteral("--download"), QStringLiteral("1"), QStringLiteral("--db"), f.dbFile}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("verify"), QStringLiteral("--db"), f.dbFile}).exitCode, 1);

    // A cleared download is no longer evidence of anything in the database: not checked.
    // Deleted as the program deletes, with its journal entry: verify then has nothing to say
    // of the rows either.
    {
        DbTransaction tx(f.dm.Engine());
        f.dm.Engine().Execute(QStringLiteral(R"(DELETE FROM "EventTable" WHERE "DownLoad" = 2)"));
        f.dm.Engine().Execute(QStringLiteral(R"(DELETE FROM "DownloadReqTable" WHERE "DownLoad" = 2)"));
        JournalEntry removed;
        removed.Action = QLatin1String(journal::kRemoved);
        removed.DownLoad = 2;
        AppendJournal(f.dm.Engine(), {removed});
        tx.commit();
    }
    QCOMPARE(VerifyBackups(f.dm, BackupFolder()).size(), 1);
    const CliResult r = runCli({QStringLiteral("verify"), QStringLiteral("--all"), QStringLiteral("--db"), f.dbFile});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("Download 1: %1 is intact.").arg(f.backup(kBackup))), qPrintable(r.out));

    // Another folder (a copy handed to an investigator) can be checked in its place.
    QTemporaryDir copy;
    QVERIFY(QFile::copy(f.backup(kBackup), copy.filePath(kBackup)));
    QCOMPARE(runCli({QStringLiteral("verify"), QStringLiteral("--folder"), copy.path(), QStringLiteral("--db"), f.dbFile}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("verify"), QStringLiteral("--folder"), copy.filePath(QStringLiteral("none")), QStringLiteral("--db"), f.dbFile}).exitCode,
             1);
}

void TestEvidence::evidenceSheet()
{
    EvidenceFixture f;
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgres")) {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        f.useServer(uri);
    }
    const QByteArray bytes = logFile(7);
    f.import(QStringLiteral("ABCDE5678_160312.crs"), logFile(3, 7));
    QCOMPARE(f.import(kName, bytes), 2);
    QVERIFY(f.dm.AddUnit(QStringLiteral("1234"), QStringLiteral("Tower crane, north")));
    // The company of the settings issues the sheet (a line end typed in its name stays out).
    WriteCompanyBlock(Info(), {QStringLiteral("Harbour Lifting\nLtd"), QString(), QString()});

    QTemporaryDir out;
    const CliResult r = runCli({QStringLiteral("evidence"), QStringLiteral("--download"), QStringLiteral("2"), QStringLiteral("--out"),
                                out.path(), QStringLiteral("--db"), f.dbFile});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString eventsPath = out.filePath(QStringLiteral("download-2-events.csv"));
    const QByteArray events = readAll(eventsPath);
    const QString sheet = QString::fromUtf8(readAll(out.filePath(QStringLiteral("download-2-evidence.txt"))));

    // The events file is what `events` prints for the download, nothing of download 1.
    const CliResult listed = runCli({QStringLiteral("events"), QStringLiteral("--download"), QStringLiteral("2"), QStringLiteral("--db"), f.dbFile});
    QCOMPARE(QString::fromUtf8(events), listed.out);
    const qint64 rows = f.dm.Engine().Scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable" WHERE "DownLoad" = 2)")).toLongLong();
    QCOMPARE(rows, 7);
    QCOMPARE(events.count("\n2,"), rows); // a program name may hold a line break: count rows by their start
    QVERIFY(!events.contains("\n1,"));

    const QStringList expected{
        QStringLiteral("Issued by:            Harbour Lifting Ltd"),
        QStringLiteral("Unit:                 1234 (Tower crane, north)"),
        QStringLiteral("Log file:             ") + kName,
        QStringLiteral("Log file size:        %1 bytes").arg(bytes.size()),
        QStringLiteral("Log file SHA-256:     ") + QString::fromLatin1(sha256(bytes)),
        QStringLiteral("Backup:               Download 2: %1 is intact.").arg(f.backup(kBackup)),
        QStringLiteral("Event rows:           %1").arg(rows),
        QStringLiteral("Events file:          download-2-events.csv"),
        QStringLiteral("Events file SHA-256:  ") + QString::fromLatin1(sha256(events)),
    };
    for (const QString &line : expected)
        QVERIFY2(sheet.contains(line + QLatin1Char('\n')), qPrintable(line + QStringLiteral("\n---\n") + sheet));
    const std::optional<LogFileFingerprint> fp = DownloadFingerprint(f.dm, 2);
    QVERIFY(fp);
    QVERIFY(sheet.contains(QStringLiteral("Log file read:        ") + fp->ReadTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

    // The inspection report's cover names the same file, fingerprint and time of reading.
    const QString report = out.filePath(QStringLiteral("inspection.csv"));
    const CliResult inspection = runCli({QStringLiteral("report"), QStringLiteral("--unit"), QStringLiteral("1234"), QStringLiteral("--layout"),
                                         QStringLiteral("inspection"), QStringLiteral("--csv"), report, QStringLiteral("--db"), f.dbFile});
    QVERIFY2(inspection.exitCode == 0, qPrintable(inspection.err));
    const QString cover = QString::fromUtf8(readAll(out.filePath(QStringLiteral("inspection-cover.csv"))));
    const QRegularExpression line(QStringLiteral("\\nCoverDownloadDataSet,2,1234,[0-9: -]+,%1,%2,%3,rows unchanged\\r\\n")
                                      .arg(QRegularExpression::escape(kName), QString::fromLatin1(sha256(bytes)),
                                           fp->ReadTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    QVERIFY2(line.match(cover).hasMatch(), qPrintable(cover));
    QVERIFY(!cover.contains(QStringLiteral("CoverDownloadDataSet,1,")));

    // Exported again after the backup was altered: the sheet says so, the events stay the same.
    QByteArray altered = readAll(f.backup(kBackup));
    altered[40] = char(altered[40] ^ 0x20);
    writeAll(f.backup(kBackup), altered);
    const DownloadEvidence again = ExportDownloadEvidence(f.dm, 2, out.path());
    QCOMPARE(again.EventsSha256, sha256(events));
    QVERIFY(again.BackupState.contains(QStringLiteral("has changed since it was read")));
    QVERIFY(QString::fromUtf8(readAll(again.SheetPath)).contains(again.BackupState));
}

void TestEvidence::evidenceWithoutLogFile()
{
    EvidenceFixture f;
    const qint32 n = f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("9999"));
    QTemporaryDir out;
    const DownloadEvidence e = ExportDownloadEvidence(f.dm, n, out.path());
    QVERIFY(!e.File);
    QCOMPARE(e.Rows, 0);
    const QString sheet = QString::fromUtf8(readAll(e.SheetPath));
    QVERIFY2(sheet.contains(QStringLiteral("Log file:             none recorded")), qPrintable(sheet));
    QVERIFY(!sheet.contains(QStringLiteral("Backup:")));
    QCOMPARE(readAll(e.EventsPath), CsvLine(ColumnNames(CraneEventColumns())).toUtf8());
}

void TestEvidence::evidenceErrors()
{
    EvidenceFixture f;
    f.import(kName, logFile(2));
    QTemporaryDir out;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ExportDownloadEvidence(f.dm, 42, out.path()));
    QVERIFY_THROWS_EXCEPTION(EInOutError, ExportDownloadEvidence(f.dm, 1, out.filePath(QStringLiteral("none"))));
    QVERIFY(QDir(out.path()).isEmpty());

    const CliResult unknown = runCli({QStringLiteral("evidence"), QStringLiteral("--download"), QStringLiteral("42"), QStringLiteral("--out"),
                                      out.path(), QStringLiteral("--db"), f.dbFile});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("no download 42")), qPrintable(unknown.err));
    QCOMPARE(runCli({QStringLiteral("evidence"), QStringLiteral("--download"), QStringLiteral("1"), QStringLiteral("--db"), f.dbFile}).exitCode, 2);
}

void TestEvidence::downloadsListTheFile()
{
    EvidenceFixture f;
    const QByteArray bytes = logFile(3);
    f.import(kName, bytes);
    f.dm.DownloadTableUpdateFileSerialNum(QStringLiteral("9999"));
    const std::optional<LogFileFingerprint> fp = DownloadFingerprint(f.dm, 1);
    QVERIFY(fp);

    const CliResult r = runCli({QStringLiteral("downloads"), QStringLiteral("--db"), f.dbFile});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("DownLoad,CraneID,DateTime,FromDate,ToDate,FileName,FileSize,Sha256,ReadTime"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("1,1234,")), qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(QStringLiteral(",%1,%2,%3,%4")
                                   .arg(kName)
                                   .arg(bytes.size())
                                   .arg(QString::fromLatin1(sha256(bytes)), StoredTimeText(fp->ReadTime))),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("2,9999,")) && lines[2].endsWith(QStringLiteral(",,,,,,")), qPrintable(lines[2]));
}

JT_TEST_MAIN(QCoreApplication, TestEvidence)
#include "tst_evidence.moc"
