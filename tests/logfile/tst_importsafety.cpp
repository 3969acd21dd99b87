// The import as separate programs meet it: killed at any moment, two importers at once, a
// clearing and an import at once, parallel additions to the unit register. Each runs the
// built jibtracer-cli on one database file in a temporary home.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/testhome.h"

#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"

#include <QElapsedTimer>
#include <QThread>
#include <QSqlQuery>
#include <csignal>

namespace {

QString cliPath()
{
    return qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli");
}

// A clean log file whose every record carries mark as its program number, so each stored
// row tells which file it came from.
QByteArray markedFile(int records, qint16 mark)
{
    LogFileBuilder b;
    b.entry("PROG", 34).marker();
    for (int i = 0; i < records; ++i) {
        LogRecord r;
        r.ProgNumb = mark;
        r.Radius = qint16(i % 30000);
        b.record(r);
    }
    return b.bytes;
}

struct SafetyFixture {
    TestHome home;
    QString dbFile;
    QString crane;

    SafetyFixture()
    {
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        dbFile = home.path() + QStringLiteral("/JibTrcrDB.mdb");
        CreateEmptyDatabase(dbFile);
        crane = home.path() + QStringLiteral("/stick/CRANE");
        QDir().mkpath(crane);
        // Files stay where they are, so every one can be looked at afterwards.
        Info().SetVariable(ivBACKUPONREADLOGFILE, false);
        Info().SetVariable(ivDELETEONREADLOGFILE, false);
    }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = crane + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

    // The file of mark m: its serial number (characters 6 to 9 of the name) is m in four digits.
    static QString name(int m) { return QStringLiteral("UNIT_%1_161212.crs").arg(m, 4, 10, QLatin1Char('0')); }

    QProcess *start(const QStringList &args) const
    {
        auto *p = new QProcess;
        p->setProgram(cliPath());
        p->setArguments(args + QStringList{QStringLiteral("--db"), dbFile});
        p->start();
        if (!p->waitForStarted(10000))
            qFatal("jibtracer-cli did not start");
        return p;
    }
};

// Every row lies under a download of the file it came from, and every download that has
// rows has all rows of its file.
void checkFiledRight(TdmDataBase &dm, int recordsPerFile)
{
    QSqlQuery q = dm.Engine().Query(QStringLiteral(
        "SELECT d.DownLoad, d.CraneID, count(e.DownLoad), min(e.Program), max(e.Program) "
        "FROM DownloadReqTable d LEFT JOIN EventTable e ON e.DownLoad = d.DownLoad GROUP BY d.DownLoad"));
    while (q.next()) {
        const QString what = QStringLiteral("download %1 of %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        QVERIFY2(q.value(2).toInt() == recordsPerFile, qPrintable(what + QStringLiteral(": rows ") + q.value(2).toString()));
        QVERIFY2(q.value(3).toInt() == q.value(1).toInt() && q.value(4).toInt() == q.value(1).toInt(),
                 qPrintable(what + QStringLiteral(" holds rows of unit ") + q.value(3).toString()));
    }
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad NOT IN "
                                               "(SELECT DownLoad FROM DownloadReqTable)")).toInt(), 0);
}

} // namespace

class TestImportSafety : public QObject {
    Q_OBJECT

private slots:
    void killedAnywhere();
    void twoImportersAtOnce();
    void clearDuringImport();
    void parallelUnitsAdd();
};

void TestImportSafety::killedAnywhere()
{
    // A file large enough that an import takes a while; the kill falls at points spread over
    // one undisturbed import's time, from before the database opens to after the commit.
    SafetyFixture f;
    const int records = 60000;
    const QByteArray bytes = markedFile(records, 7);
    const QString path = f.write(SafetyFixture::name(7), bytes);

    QElapsedTimer clock;
    clock.start();
    {
        QScopedPointer<QProcess> p(f.start({QStringLiteral("import"), path}));
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
    }
    const qint64 whole = clock.elapsed();
    QFile::remove(f.dbFile);
    QFile::remove(f.dbFile + QStringLiteral("-wal"));
    QFile::remove(f.dbFile + QStringLiteral("-shm"));
    CreateEmptyDatabase(f.dbFile);

    // Per cent of that time; closer together near the end, where the commit is.
    const QList<int> points{0, 10, 20, 30, 40, 50, 60, 70, 80, 85, 90, 93, 96, 98, 100};
    int committed = 0, before = 0;
    for (int k = 0; k < points.size(); ++k) {
        QScopedPointer<QProcess> p(f.start({QStringLiteral("import"), QStringLiteral("--allow-duplicates"), path}));
        QThread::msleep(quint64(whole * points[k] / 100));
        const qint64 pid = p->processId();
        if (pid > 0 && p->state() == QProcess::Running)
            ::kill(pid_t(pid), SIGKILL);
        p->waitForFinished(30000);

        TdmDataBase dm;
        dm.OpenDBConnection(f.dbFile);
        const int downloads = dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt();
        const int rows = dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM EventTable")).toInt();
        const int prints = int(dm.LogFileFingerprints().size());
        // The whole file with its fingerprint, or nothing more than before.
        QVERIFY2((downloads == before || downloads == before + 1) && rows == downloads * records && prints == downloads,
                 qPrintable(QStringLiteral("kill %1: %2 downloads, %3 rows, %4 fingerprints").arg(k).arg(downloads).arg(rows).arg(prints)));
        checkFiledRight(dm, records);
        committed += downloads - before;
        before = downloads;
        // The log file is where it was, whole.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }
    qInfo("%d of %d killed imports had committed, the others left nothing", committed, int(points.size()));
}

void TestImportSafety::twoImportersAtOnce()
{
    // Two programs importing different units' files at the same moment, round after round.
    SafetyFixture f;
    const int records = 20;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        // New files every round (other radii), so none is a re-read of an earlier one.
        QStringList a, b;
        for (int m = 1; m <= 30; ++m) {
            QByteArray one = markedFile(records, qint16(m)), other = markedFile(records, qint16(100 + m));
            one[0] = other[0] = char('A' + round); // first byte of the program name
            a << f.write(QStringLiteral("R%1_").arg(round) + SafetyFixture::name(m).mid(3), one);
            b << f.write(QStringLiteral("R%1_").arg(round) + SafetyFixture::name(100 + m).mid(3), other);
        }
        QScopedPointer<QProcess> p(f.start(QStringList{QStringLiteral("import")} + a));
        QScopedPointer<QProcess> q(f.start(QStringList{QStringLiteral("import")} + b));
        QVERIFY(p->waitForFinished(120000) && q->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        QVERIFY2(q->exitCode() == 0, q->readAllStandardError().constData());
    }
    TdmDataBase dm;
    dm.OpenDBConnection(f.dbFile);
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), rounds * 60);
    checkFiledRight(dm, records);
}

void TestImportSafety::clearDuringImport()
{
    // "Clear Records" of one old day, run again and again while another program imports: it
    // may remove only downloads that really have no events, never one whose rows are coming.
    SafetyFixture f;
    const int records = 20;
    QStringList files;
    for (int m = 1; m <= 40; ++m)
        files << f.write(SafetyFixture::name(m), markedFile(records, qint16(m)));
    TdmDataBase mine;
    mine.OpenDBConnection(f.dbFile);
    QScopedPointer<QProcess> importer(f.start(QStringList{QStringLiteral("import")} + files));
    int clears = 0;
    while (importer->state() != QProcess::NotRunning && clears < 200) {
        // An old event for the clearing to delete, so it goes on to remove empty downloads.
        auto w = mine.BeginDownload(QStringLiteral("9999"));
        CraneEventRow old;
        old.Program = 9999;
        old.DateTime = QDateTime(QDate(2001, 1, 1), QTime(12, 0));
        w->append(old);
        w->commit();
        w.reset();
        QScopedPointer<QProcess> c(f.start({QStringLiteral("clear"), QStringLiteral("--from"), QStringLiteral("2001-01-01"),
                                            QStringLiteral("--to"), QStringLiteral("2001-01-01")}));
        QVERIFY(c->waitForFinished(60000));
        QVERIFY2(c->exitCode() == 0, c->readAllStandardError().constData());
        ++clears;
    }
    mine.CloseDBConnection();
    QVERIFY(importer->waitForFinished(120000));
    QVERIFY2(importer->exitCode() == 0, importer->readAllStandardError().constData());
    TdmDataBase dm;
    dm.OpenDBConnection(f.dbFile);
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM DownloadReqTable")).toInt(), 40);
    checkFiledRight(dm, records);
}

void TestImportSafety::parallelUnitsAdd()
{
    // Four programs adding the same ten units at once store each unit once.
    SafetyFixture f;
    QList<QProcess *> running;
    for (int i = 0; i < 4; ++i) {
        QStringList script;
        for (int s = 0; s < 10; ++s)
            script << QStringLiteral("\"$0\" units add U%1 --db \"$1\" 2>/dev/null;").arg(s);
        auto *p = new QProcess;
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script.join(QLatin1Char(' ')), cliPath(), f.dbFile});
        running << p;
    }
    for (QProcess *p : running) {
        QVERIFY(p->waitForFinished(120000));
        delete p;
    }
    TdmDataBase dm;
    dm.OpenDBConnection(f.dbFile);
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM EquipmentTable")).toInt(), 10);
    QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(DISTINCT SerialNumber) FROM EquipmentTable")).toInt(), 10);
}

JT_TEST_MAIN(QCoreApplication, TestImportSafety)
#include "tst_importsafety.moc"
