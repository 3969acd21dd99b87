// What the import does with a log file it did not wholly store: a damaged file is deleted only
// after the user agrees, a stopped or empty file leaves no download record and no fingerprint,
// a name without a whole serial number is refused, backup copies of two importers never meet,
// and a read of several files ends in one summary. Rows are checked on both kinds of database.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/logfile/importer.h"
#include "core/logfile/importsummary.h"
#include "core/logfile/logfileio.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <csignal>
#include <unistd.h>

namespace {

// The leading space lets a count be put in front of this text, as in "3" plus kHyd for a file
// whose three records were stored; the cases match the whole line that way.
const QString kHyd = QStringLiteral(" Records were read into Database from Hydraulic Crane");
// This is the confirmation the importer shows before it deletes a file it did not wholly store.
// The cases check whether it appears and what its buttons and default are.
const QString kDeleteQuestion = QStringLiteral("Some Records Corrupt - Continue with Delete?");
const QString kHeaderWarning = QStringLiteral("Found Termination Error File");

// Builds an otherwise default record whose LogEvent comes from LogRecord::event with the given
// type. The kinds below use types 9 and 12 to make records that give no row.
LogRecord typed(int type)
{
    LogRecord r;
    r.LogEvent = LogRecord::event(type, 5, true);
    return r;
}

// The log files of the cases, by kind.
QByteArray logFile(const QString &kind)
{
    // Each kind starts from LogFileBuilder, except random bytes and empty, so the same kind gives
    // the same bytes each time. Tests rely on this when they compare a kept file with what was
    // written.
    if (kind == QLatin1String("clean"))
        return LogFileBuilder::plain({"PROG"}, {LogRecord(), LogRecord(), LogRecord()});
    if (kind == QLatin1String("header warning")) {
        // No marker where the error names should begin: one "Found Termination Error File".
        return LogFileBuilder()
            .header(ctHydPT)
            .entry("E1")
            .entry("E2")
            .entry("E3")
            .marker()
            .entry("P")
            .marker()
            .records({LogRecord(), LogRecord(), LogRecord()})
            .bytes;
    }
    if (kind == QLatin1String("record skipped")) // a type units never log: no row
        return LogFileBuilder::plain({"PROG"}, {LogRecord(), typed(9), LogRecord(), LogRecord()});
    // One default record, a record with Termination 0, twelve 0x22 bytes, then another default
    // record. deleteDecision still expects three stored rows from this file and the delete
    // question when deleting.
    if (kind == QLatin1String("record damaged")) {
        LogRecord broken;
        broken.Termination = 0;
        return LogFileBuilder().entry("PROG", 34).marker().record(LogRecord()).record(broken).fill(12, 0x22).record(LogRecord()).bytes;
    }
    // The fixed seed 27 makes these 4000 bytes the same on every run, so a failure can be
    // repeated.
    if (kind == QLatin1String("random bytes")) {
        QByteArray b(4000, Qt::Uninitialized);
        QRandomGenerator gen(27);
        for (char &c : b)
            c = char(gen.bounded(256));
        // Never a marker: nothing in it reads as a record.
        return b.replace("\x55\xaa", "\x11\x22").replace("\xaa\x55", "\x11\x22");
    }
    // This kind and the three that follow are the inputs that noRecordsIsAFailure expects to fail:
    // nothing stored, the file kept, one error message.
    if (kind == QLatin1String("no records"))
        return LogFileBuilder::plain({"PROG"}, {});
    if (kind == QLatin1String("only skipped records"))
        return LogFileBuilder::plain({"PROG"}, {typed(9), typed(12)});
    if (kind == QLatin1String("empty"))
        return QByteArray();
    // qFatal stops the run, so a misspelt kind in a data table cannot give an empty file and pass
    // by chance.
    qFatal("no log file of kind %s", qPrintable(kind));
}

// A clean file of three records whose bytes differ by seed (equal bytes are caught as read before).
QByteArray cleanFile(int seed)
{
    // The seed goes into LiftedLoad of all three records. For example, seeds 4 and 5 give files
    // that differ only there, so fiftyFilesOneSummary's fifty files are never taken for one
    // another.
    LogRecord r;
    r.LiftedLoad = qint16(seed);
    return LogFileBuilder::plain({"PROG"}, {r, r, r});
}

// Makes the folder if needed and writes the whole byte array, aborting on a failed open or a short
// write. deleteDecision calls it again on the same path to put the file back before a second read.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Callers pass either (backup, !backup) so that exactly one of backup and delete is on, or both
// false for a read that must leave the file where it is. Warnings are switched on here so prompts
// get recorded; some cases switch them off again afterwards.
void setOptions(bool backup, bool remove)
{
    Info().SetVariable(ivBACKUPONREADLOGFILE, backup);
    Info().SetVariable(ivDELETEONREADLOGFILE, remove);
    Info().SetVariable(ivSUPPRESSWARNINGS, false);
}

// Without QDir::Hidden, dot-named partial copies are not listed. Only finished backups such as
// ABCDE1234_160312.c~s appear, sorted by name.
QStringList backedUp()
{
    return QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
}

// A process number no process can have: above the system's largest.
qint64 deadPid()
{
    // The fallback 4194304 is used only when the file cannot be opened, giving 4194305. The result
    // goes into a partial-copy name that the import should treat as belonging to a dead process.
    QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
    qint64 max = 4194304;
    if (f.open(QIODevice::ReadOnly))
        max = f.readAll().trimmed().toLongLong();
    return max + 1;
}

} // namespace

// QTest runs each private slot as a case, with init before it and cleanup after. The hand-written
// _data slots add every row once for sqlite and once for postgres.
class TestImportRule : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every data row as well, so no row sees settings, backups or database
    // files left by another.
    void init()
    {
        // A fresh home each time: settings and backup folder of this case alone.
        m_home = std::make_unique<TestHome>();
        // RegPath is set after the reset so that the Info settings used by the cases are read and
        // written under tInfo::kKeyPath.
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
    }
    // Drops the home made in init, so the next case starts without it.
    void cleanup() { m_home.reset(); }

    void deleteDecision_data();
    void deleteDecision();
    void noRecordsIsAFailure_data();
    void noRecordsIsAFailure();
    void shortNamesRefused_data();
    void shortNamesRefused();
    void backupCopiesOfTwoImporters();
    void staleCopiesRemoved_data() { backendRows(); }
    void staleCopiesRemoved();
    void severalFilesOneSummary_data() { backendRows(); }
    void severalFilesOneSummary();
    void fiftyFilesOneSummary_data() { backendRows(); }
    void fiftyFilesOneSummary();
    void stopBetweenFiles_data() { backendRows(); }
    void stopBetweenFiles();
    void cliSummary();
    void cliDuplicateDateIso();
    void cliDeletesDamagedOnlyWithYes_data();
    void cliDeletesDamagedOnlyWithYes();

private:
    // This is owned here and replaced in each init. Paths built from m_home->path() are valid only
    // within one case.
    std::unique_ptr<TestHome> m_home;
};

// Each row gives a log file kind, the option in force, scripted answers and the expected outcome.
// Once an answer list runs out, the remaining prompts take their default.
void TestImportRule::deleteDecision_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("backup");        // else Delete on Read
    QTest::addColumn<QList<int>>("answers"); // to the questions in turn (the rest: default)
    QTest::addColumn<bool>("asked");         // "Some Records Corrupt - Continue with Delete?"
    QTest::addColumn<int>("disposition");
    QTest::addColumn<int>("rows");           // stored; 0 with no download record

    const QList<int> none;
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // The tag is prefixed with the backend so row names stay unique across both loops. The
        // backend column is filled here, so each row list starts with the kind.
        const auto row = [&](const char *tag) -> QTestData & { return QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(tag))) << backend; };
        row("clean, delete") << "clean" << false << none << false << int(ImportFileResult::Deleted) << 3;
        row("clean, backup") << "clean" << true << none << false << int(ImportFileResult::BackedUp) << 3;
        // header warning, summary, question
        row("header warning OK, delete, OK") << "header warning" << false << QList<int>{mbOK, mbOK, mbOK} << true
                                             << int(ImportFileResult::Deleted) << 3;
        // Worked case: OK to the header warning and to the summary, then Cancel to the delete
        // question. The file is kept, but the three rows stay stored.
        row("header warning OK, delete, Cancel") << "header warning" << false << QList<int>{mbOK, mbOK, mbCancel} << true
                                                 << int(ImportFileResult::Kept) << 3;
        row("header warning OK, backup") << "header warning" << true << none << false << int(ImportFileResult::BackedUp) << 3;
        // With no answers, the delete question takes its default Cancel, so the file is kept even
        // though delete on read is set.
        row("record skipped, delete, default") << "record skipped" << false << none << true << int(ImportFileResult::Kept) << 3;
        row("record skipped, delete, OK") << "record skipped" << false << QList<int>{mbOK, mbOK} << true
                                          << int(ImportFileResult::Deleted) << 3;
        row("record skipped, backup") << "record skipped" << true << none << false << int(ImportFileResult::BackedUp) << 3;
        row("record damaged, delete, default") << "record damaged" << false << none << true << int(ImportFileResult::Kept) << 3;
        row("record damaged, backup") << "record damaged" << true << none << false << int(ImportFileResult::BackedUp) << 3;
        // Cancel at the first prompt stops the read. Nothing is stored, the delete question never
        // comes, and the file stays.
        row("cancelled at the header, delete") << "header warning" << false << QList<int>{mbCancel} << false
                                               << int(ImportFileResult::Kept) << 0;
        // Stopping wins over backup. The file is neither moved nor stored.
        row("cancelled at a record, backup") << "record damaged" << true << QList<int>{mbCancel} << false
                                             << int(ImportFileResult::Kept) << 0;
    }
}

void TestImportRule::deleteDecision()
{
    QFETCH(QString, kind);
    QFETCH(bool, backup);
    QFETCH(QList<int>, answers);
    QFETCH(bool, asked);
    QFETCH(int, disposition);
    QFETCH(int, rows);
    // The database, its data manager and the scripted prompter live in db. The prompts it records
    // are what the checks below read.
    BackendDb db;
    JT_OPEN_BACKEND(db);
    setOptions(backup, !backup);
    const QByteArray bytes = logFile(kind);
    const QString crane = m_home->path() + QStringLiteral("/stick/CRANE");
    // The name puts 1234 in characters 6 to 9. The CraneID check below expects that serial.
    const QString path = writeFile(crane, QStringLiteral("ABCDE1234_160312.crs"), bytes);

    db.prompts.answers = answers;
    TLogFileImporter importer(&db.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    const QStringList texts = db.prompts.texts();
    QCOMPARE(texts.contains(kDeleteQuestion), asked);
    if (asked) {
        // The question must be the last prompt, so nothing is asked after the delete decision.
        const PromptRecord &q = db.prompts.shown.last();
        QCOMPARE(q.text, kDeleteQuestion);
        QCOMPARE(q.kind, MsgKind::Confirmation);
        QCOMPARE(q.buttons, int(mbOK | mbCancel));
        // A Cancel default is why the "default" rows keep their file.
        QCOMPARE(q.defaultButton, int(mbCancel));
    }
    QCOMPARE(int(r.disposition), disposition);
    // The log file is still in place only when the disposition is Kept. Deleted and BackedUp both
    // take it away.
    QCOMPARE(QFileInfo::exists(path), disposition == ImportFileResult::Kept);
    // A backup keeps the name with the extension written as c~s. Any other disposition leaves the
    // backup folder empty.
    QCOMPARE(backedUp(), disposition == ImportFileResult::BackedUp ? QStringList{"ABCDE1234_160312.c~s"} : QStringList{});
    if (disposition == ImportFileResult::Kept) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // A kept file must be byte for byte what was written, so a refused delete never truncates
        // or rewrites it.
        QCOMPARE(kept.readAll(), bytes);
    }

    // A stopped file leaves nothing: no download record with 0 rows, no fingerprint.
    QCOMPARE(r.rows, rows);
    // When rows are stored, exactly one download record and one fingerprint exist. A stopped read
    // leaves neither.
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), rows ? 1 : 0);
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), rows);
    QCOMPARE(db.dm.LogFileFingerprints().size(), rows ? 1 : 0);
    QCOMPARE(db.dm.Downloads().size(), rows ? 1 : 0);
    if (rows) {
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT "CraneID" FROM "DownloadReqTable")")).toString(), QStringLiteral("1234"));
        // Exactly one "Records were read" message is shown for a stored file, even when questions
        // followed it.
        QCOMPARE(texts.filter(kHyd).size(), 1);
    } else {
        QVERIFY2(texts.filter(kHyd).isEmpty(), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // Read again: a file stored before brings the duplicate question, a stopped one reads
    // as if new.
    writeFile(crane, QStringLiteral("ABCDE1234_160312.crs"), bytes);
    // Both options off and warnings suppressed, so the second read neither moves the file nor
    // stops at warnings. Only the duplicate question is left to observe.
    setOptions(false, false);
    db.prompts.shown.clear();
    db.prompts.answers.clear();
    Info().SetVariable(ivSUPPRESSWARNINGS, true);
    const ImportFileResult again = importer.ReadLogFile(path);
    // The duplicate question is detected by its text.
    const bool duplicate = db.prompts.texts().filter(QStringLiteral("This log file was already read as download")).size() == 1;
    QCOMPARE(duplicate, rows != 0);
    // duplicateOf carries the first read's download number, and 0 when the first read stored
    // nothing.
    QCOMPARE(again.duplicateOf, rows ? r.downLoad : 0);
    // The file whose first read stopped now reads its three records as a new file.
    if (!rows)
        QCOMPARE(again.rows, 3);
}

// Sixteen rows: two backends, four failing kinds, with backup and with delete.
void TestImportRule::noRecordsIsAFailure_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("backup");
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const char *kind : {"random bytes", "no records", "only skipped records", "empty"})
            for (bool backup : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2, %3").arg(backend, QLatin1String(kind), backup ? "backup" : "delete")))
                    << backend << QString::fromLatin1(kind) << backup;
}

void TestImportRule::noRecordsIsAFailure()
{
    QFETCH(QString, kind);
    QFETCH(bool, backup);
    BackendDb db;
    JT_OPEN_BACKEND(db);
    setOptions(backup, !backup);
    // Warnings are suppressed, yet the one error message below must still appear, so this failure
    // is not treated as a warning.
    Info().SetVariable(ivSUPPRESSWARNINGS, true);
    const QByteArray bytes = logFile(kind);
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), QStringLiteral("ABCDE1234_160312.crs"), bytes);

    TLogFileImporter importer(&db.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QVERIFY(!r.ok());
    QVERIFY(!r.loaded);
    QCOMPARE(r.downLoad, 0);
    // Even with delete on read the disposition is Kept, and the backup check below shows that
    // backup on moves nothing either.
    QCOMPARE(int(r.disposition), int(ImportFileResult::Kept));
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 0);
    QCOMPARE(db.dm.LogFileFingerprints().size(), 0);
    QVERIFY(backedUp().isEmpty());
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    // One message, naming the file, and no "0 Records were read".
    const QList<PromptRecord> &shown = db.prompts.shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MsgKind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("No event record could be read from log file \"%1\". Nothing was stored and the file "
                                           "was left where it is.")
                                .arg(path));
    // The result carries the same text that was shown, so a batch summary can repeat it without
    // asking again.
    QCOMPARE(r.message, shown[0].text);
}

// The serial sits in characters 6 to 9 of the name. "ABCDE1234" gives "1234", while "ABCDE123.crs"
// is refused despite its twelve characters, so total length alone does not decide.
void TestImportRule::shortNamesRefused_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("serial");
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        const auto row = [&](const char *tag) -> QTestData & { return QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(tag))) << backend; };
        row("four characters") << "AB12.crs" << true << "";
        row("seven characters") << "ABCDE12.crs" << true << "";
        row("one character") << "x.crs" << true << "";
        row("eight characters") << "ABCDE123.crs" << true << "";
        row("nine characters") << "ABCDE1234.crs" << false << "1234";
        row("nine, no extension") << "ABCDE1234" << false << "1234";
        row("usual") << "ABCDE1234_160312.crs" << false << "1234";
    }
}

void TestImportRule::shortNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(QString, serial);
    // The name rule is checked on its own first, then through a full import, so the two cannot
    // disagree.
    QCOMPARE(TLogFileImporter::NameHoldsSerialNumber(name), !refused);

    BackendDb db;
    JT_OPEN_BACKEND(db);
    // With backup on, an accepted file moves away. So the file still being there means the same as
    // refused.
    setOptions(true, false);
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), name, logFile(QStringLiteral("clean")));

    TLogFileImporter importer(&db.dm);
    const ImportFileResult r = importer.ReadLogFile(path);
    QCOMPARE(r.loaded, !refused);
    QCOMPARE(QFileInfo::exists(path), refused);
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), refused ? 0 : 1);
    if (refused) {
        // A refused name gives this one prompt and nothing else, with no read message and no
        // question.
        QCOMPARE(db.prompts.texts(), QStringList{QStringLiteral("Log file \"%1\" was not read: its name is too short to hold the "
                                                             "unit serial number in characters 6 to 9 (as in "
                                                             "ABCDE1234_160312.crs). Nothing was stored and the file was left "
                                                             "where it is.")
                                                  .arg(path)});
        QVERIFY(backedUp().isEmpty());
    } else {
        // The stored unit is taken from the name, characters 6 to 9.
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT "CraneID" FROM "DownloadReqTable")")).toString(), serial);
    }
}

void TestImportRule::backupCopiesOfTwoImporters()
{
    // Another importer is copying a file of the same name into the backup folder: its partial
    // copy, under the name earlier versions used as well, must survive ours.
    const QByteArray bytes = logFile(QStringLiteral("clean"));
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), QStringLiteral("ABCDE1234_160312.crs"), bytes);
    QDir().mkpath(BackupFolder());
    // This is the partial-copy name without a leading dot. It must be neither overwritten nor
    // removed.
    const QString foreign = QDir(BackupFolder()).filePath(QStringLiteral("ABCDE1234_160312.c~s.part"));
    // This hidden partial-copy name carries the parent's process number, which belongs to a
    // running process, so the move must leave it alone as another importer's live copy.
    const QString foreignNew = QDir(BackupFolder()).filePath(QStringLiteral(".ABCDE1234_160312.c~s.part-%1-1a2b").arg(::getppid()));
    for (const QString &f : {foreign, foreignNew})
        writeFile(QFileInfo(f).path(), QFileInfo(f).fileName(), "another importer's copy");

    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // Moves the log file into the backup folder under the c~s name, given its SHA-256 in hex. It
    // returns the path the file ended at.
    const QByteArray moved = MoveFileInto(QFile::encodeName(path), QFile::encodeName(BackupFolder()), "ABCDE1234_160312.c~s", sha, true);
    // cleanPath removes any doubled separators, so the returned path compares equal to the folder
    // joined with the name.
    QCOMPARE(QDir::cleanPath(QFile::decodeName(moved)), QDir(BackupFolder()).filePath(QStringLiteral("ABCDE1234_160312.c~s")));
    for (const QString &f : {foreign, foreignNew}) {
        QFile other(f);
        QVERIFY2(other.open(QIODevice::ReadOnly), qPrintable(f));
        QCOMPARE(other.readAll(), QByteArray("another importer's copy"));
    }
    QVERIFY(!QFileInfo::exists(path));
    // Our own copy left nothing behind.
    QCOMPARE(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{foreignNew.section(QLatin1Char('/'), -1), "ABCDE1234_160312.c~s", "ABCDE1234_160312.c~s.part"}));
}

void TestImportRule::staleCopiesRemoved()
{
    // A copy whose process died (killed mid-copy) goes at the next import; one of a process
    // that still runs stays, and so do the backups themselves.
    QDir().mkpath(BackupFolder());
    const QString folder = BackupFolder();
    // This name carries a process number above pid_max, so no running process can own it.
    const QString dead = QStringLiteral(".AAAAA0001_160101.c~s.part-%1-77").arg(deadPid());
    // The parent's process number is alive while the test runs, so this copy must stay.
    const QString live = QStringLiteral(".BBBBB0002_160101.c~s.part-%1-78").arg(::getppid());
    for (const QString &name : {dead, live, QStringLiteral("CCCCC0003_160101.c~s")})
        writeFile(folder, name, "x");

    BackendDb db;
    JT_OPEN_BACKEND(db);
    setOptions(true, false);
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), QStringLiteral("DDDDD0004_160101.crs"),
                                   logFile(QStringLiteral("clean")));
    TLogFileImporter importer(&db.dm);
    // The import itself triggers the clean-up. No separate call removes stale copies.
    QVERIFY(importer.ReadLogFile(path).ok());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{live, "CCCCC0003_160101.c~s", "DDDDD0004_160101.c~s"}));
}

void TestImportRule::severalFilesOneSummary()
{
    BackendDb db;
    JT_OPEN_BACKEND(db);
    ScriptedPrompter &prompts = db.prompts;
    // Delete on read is set, so a file that was not wholly stored brings the delete question.
    setOptions(false, true);
    const QString crane = m_home->path() + QStringLiteral("/stick/CRANE");
    // The four files are clean, unreadable, partly skipped, and a name too short to hold a serial.
    // Each is meant to get a different summary row.
    const QStringList paths{writeFile(crane, QStringLiteral("AAAAA0001_160101.crs"), logFile(QStringLiteral("clean"))),
                            writeFile(crane, QStringLiteral("BBBBB0002_160101.crs"), logFile(QStringLiteral("random bytes"))),
                            writeFile(crane, QStringLiteral("CCCCC0003_160101.crs"), logFile(QStringLiteral("record skipped"))),
                            writeFile(crane, QStringLiteral("x.crs"), logFile(QStringLiteral("clean")))};
    TLogFileImporter importer(&db.dm);
    const QList<ImportFileResult> rs = importer.ReadLogFiles(paths);
    QVERIFY(!importer.Summarise);

    // Only the question was asked on the way; everything else waits for the summary.
    QCOMPARE(prompts.texts(), QStringList{kDeleteQuestion});
    QCOMPARE(rs.size(), 4);
    QCOMPARE(rs[0].message, QStringLiteral("3") + kHyd);
    QVERIFY(rs[1].message.startsWith(QStringLiteral("No event record could be read from log file \"%1\"").arg(paths[1])));
    // Three rows were still stored, and the suffix marks the file as not wholly stored.
    QCOMPARE(rs[2].message, QStringLiteral("3") + kHyd + QStringLiteral("; some of its records were damaged or could not be stored."));
    QVERIFY(rs[3].message.startsWith(QStringLiteral("Log file \"%1\" was not read").arg(paths[3])));

    const QList<ImportSummaryRow> rows = ImportSummaryRows(rs);
    const auto line = [](const ImportSummaryRow &r) { return QStringList{r.file, r.unit, r.records, r.outcome}; };
    QCOMPARE(line(rows[0]), (QStringList{"AAAAA0001_160101.crs", "0001", "3", "deleted"}));
    QCOMPARE(line(rows[1]), (QStringList{"BBBBB0002_160101.crs", "0002", "-", "left"}));
    QCOMPARE(line(rows[2]), (QStringList{"CCCCC0003_160101.crs", "0003", "3", "left"}));
    // The short name has no unit and no count.
    QCOMPARE(line(rows[3]), (QStringList{"x.crs", "", "-", "left"}));
    // Six records are AAAAA0001's three plus CCCCC0003's three. Only AAAAA0001 counts as read,
    // because CCCCC0003 was not wholly stored.
    QCOMPARE(ImportSummaryHeadline(rs), QStringLiteral("4 log files: 1 read, 3 not or not wholly read; 6 records stored."));
    QVERIFY(!QFileInfo::exists(paths[0]) && QFileInfo::exists(paths[1]) && QFileInfo::exists(paths[2]) && QFileInfo::exists(paths[3]));

    // One file alone keeps its own box.
    prompts.shown.clear();
    // cleanFile(4) differs from the clean file read above, so it is not taken for a duplicate. As
    // the only file of its batch, it shows its own message box.
    const QList<ImportFileResult> one = importer.ReadLogFiles({writeFile(crane, QStringLiteral("DDDDD0004_160101.crs"), cleanFile(4))});
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("3") + kHyd});
}

void TestImportRule::fiftyFilesOneSummary()
{
    // A season's stick: fifty clean files and one of random bytes read at once end in one
    // summary, with not a single box on the way; the random file stays and is not recorded.
    BackendDb db;
    JT_OPEN_BACKEND(db);
    setOptions(true, false);
    const QString crane = m_home->path() + QStringLiteral("/stick/CRANE");
    QStringList paths;
    // Names run from AAAAA1001 to AAAAA1050, so characters 6 to 9 give serials 1001 to 1050, with
    // seeds 1 to 50.
    for (int i = 1; i <= 50; ++i)
        paths << writeFile(crane, QStringLiteral("AAAAA%1_160101.crs").arg(1000 + i), cleanFile(i));
    const QString random = writeFile(crane, QStringLiteral("RANDM9999_160101.crs"), logFile(QStringLiteral("random bytes")));
    // Putting the unreadable file at index 25, amid the batch, shows that the files after it are
    // still read.
    paths.insert(25, random);
    TLogFileImporter importer(&db.dm);
    const QList<ImportFileResult> rs = importer.ReadLogFiles(paths);
    QVERIFY2(db.prompts.shown.isEmpty(), qPrintable(db.prompts.texts().join(QLatin1Char('|'))));
    QCOMPARE(rs.size(), 51);
    QCOMPARE(ImportSummaryRows(rs).size(), 51);
    // The fifty clean files store three records each, 50 × 3 = 150, and the unreadable file adds
    // none.
    QCOMPARE(ImportSummaryHeadline(rs), QStringLiteral("51 log files: 50 read, 1 not or not wholly read; 150 records stored."));
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 50);
    // No download record carries the random file's serial 9999.
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable" WHERE "CraneID" = ?)"), {QStringLiteral("9999")}).toInt(), 0);
    QCOMPARE(backedUp().size(), 50);
    QVERIFY(QFileInfo::exists(random));
}

void TestImportRule::stopBetweenFiles()
{
    BackendDb db;
    JT_OPEN_BACKEND(db);
    setOptions(true, false);
    const QString crane = m_home->path() + QStringLiteral("/stick/CRANE");
    QStringList paths;
    for (int i = 1; i <= 4; ++i)
        paths << writeFile(crane, QStringLiteral("AAAAA000%1_160101.crs").arg(i), cleanFile(i));
    int asked = 0;
    ImportCallbacks cb;
    // goOn answers true on its first call and false from its second. The asserts below expect the
    // first two files read and the last two not started.
    cb.goOn = [&] { return ++asked < 2; }; // Cancel while the second file is read
    TLogFileImporter importer(&db.dm);
    const QList<ImportFileResult> rs = importer.ReadLogFiles(paths, cb);
    QCOMPARE(rs.size(), 4);
    QVERIFY(rs[0].ok() && rs[1].ok());
    QVERIFY(rs[2].notStarted && rs[3].notStarted);
    QCOMPARE(rs[2].message, QStringLiteral("Not read: the import was stopped before this file."));
    QVERIFY(QFileInfo::exists(paths[2]) && QFileInfo::exists(paths[3]));
    // Only the two files read made download records.
    QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 2);
    // A file that was never started is summarised as left, like a failed one.
    QCOMPARE(ImportSummaryRows(rs)[3].outcome, QStringLiteral("left"));
}

void TestImportRule::cliSummary()
{
    const QString dbFile = m_home->path() + QStringLiteral("/JibTrcrDB.mdb");
    CreateEmptyDatabase(dbFile);
    setOptions(true, false);
    const QString crane = m_home->path() + QStringLiteral("/stick/CRANE");
    const QString clean = writeFile(crane, QStringLiteral("AAAAA0001_160101.crs"), logFile(QStringLiteral("clean")));
    const QString random = writeFile(crane, QStringLiteral("BBBBB0002_160101.crs"), logFile(QStringLiteral("random bytes")));
    const CliResult r = runCli({QStringLiteral("import"), QStringLiteral("--db"), dbFile, clean, random});
    // One of the two files failed, so the command exits with 1 even though the other was stored.
    QCOMPARE(r.exitCode, 1);
    const QStringList out = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The output is the headline, a column header, then one line per file in input order.
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[0], QStringLiteral("2 log files: 1 read, 1 not or not wholly read; 3 records stored."));
    QVERIFY2(out[1].startsWith(QStringLiteral("File ")) && out[1].endsWith(QStringLiteral("Message")), qPrintable(out[1]));
    // simplified() collapses the column padding, so only the order of the fields is checked.
    QCOMPARE(out[2].simplified(), QStringLiteral("AAAAA0001_160101.crs 0001 3 backed up 3") + kHyd);
    QVERIFY2(out[3].simplified().startsWith(QStringLiteral("BBBBB0002_160101.crs 0002 - left No event record could be read")),
             qPrintable(out[3]));
    QVERIFY(QFileInfo::exists(random));
    QCOMPARE(backedUp(), QStringList{"AAAAA0001_160101.c~s"});
}

void TestImportRule::cliDuplicateDateIso()
{
    // The command line writes the earlier read's time as its CSV does, whatever the locale.
    const QString dbFile = m_home->path() + QStringLiteral("/JibTrcrDB.mdb");
    CreateEmptyDatabase(dbFile);
    setOptions(false, false);
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), QStringLiteral("ABCDE1234_160312.crs"),
                                   logFile(QStringLiteral("clean")));
    const QStringList args{QStringLiteral("import"), QStringLiteral("--db"), dbFile, path};
    // The first run stores the file as download 1 and exits 0. The second run must report that
    // earlier read.
    QCOMPARE(runCli(args).exitCode, 0);
    const CliResult again = runCli(args);
    // The earlier read's time must appear as year-month-day and 24-hour time, whatever the locale.
    static const QRegularExpression told(QStringLiteral("already read as download 1 on \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\."));
    QVERIFY2(told.match(again.out + again.err).hasMatch(), qPrintable(again.out + again.err));
}

void TestImportRule::cliDeletesDamagedOnlyWithYes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("deleted");
    // A clean file is deleted without --yes. A damaged one is deleted only when --yes answers the
    // question.
    QTest::newRow("clean") << "clean" << false << true;
    QTest::newRow("damaged, the question's default") << "record skipped" << false << false;
    QTest::newRow("damaged, --yes") << "record skipped" << true << true;
}

void TestImportRule::cliDeletesDamagedOnlyWithYes()
{
    QFETCH(QString, kind);
    QFETCH(bool, yes);
    QFETCH(bool, deleted);
    const QString dbFile = m_home->path() + QStringLiteral("/JibTrcrDB.mdb");
    CreateEmptyDatabase(dbFile);
    // Delete on read is on, so whether the file survives shows how the command line answered the
    // delete question.
    setOptions(false, true);
    const QString path = writeFile(m_home->path() + QStringLiteral("/stick/CRANE"), QStringLiteral("ABCDE1234_160312.crs"), logFile(kind));
    QStringList args{QStringLiteral("import"), QStringLiteral("--db"), dbFile, path};
    if (yes)
        args << QStringLiteral("--yes");
    const CliResult r = runCli(args);
    QCOMPARE(QFileInfo::exists(path), !deleted);
    const QStringList out = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The read message comes first in either case. Three records are stored even from the file
    // with a skipped record.
    QCOMPARE(out.value(0), QStringLiteral("3") + kHyd);
    // The question is printed for the damaged file whether or not --yes is given.
    QCOMPARE(out.contains(kDeleteQuestion), kind != QLatin1String("clean"));
    // A damaged file needs a look, deleted or not.
    QCOMPARE(r.exitCode, kind == QLatin1String("clean") ? 0 : 1);
}

JT_TEST_MAIN(QCoreApplication, TestImportRule)
#include "tst_importrule.moc"
