// What a conversion that crashed leaves beside its target (NEW.mdb.part-... and its journal)
// is gone after the next start and after the next conversion; a conversion still running,
// and any file that is no temporary database, are left alone.
#include "core/migrate/migration.h"
#include "core/migrate/pendingfiles.h"
#include "tests/common/clirunner.h"
#include "tests/migrate/jetfixture.h"
#include "tests/testhome.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Kills its own process in the middle of the events, as a crash or kill -9 would.
class DieInTheEvents : public MigrationProgress {
public:
    bool progress(const QString &table, qint64 done, qint64) override
    {
        if (table == QLatin1String("EventTable") && done > 0)
            ::raise(SIGKILL);
        return true;
    }
};

// Converts in a child process that dies part-way; returns what it left in dir.
QStringList crashedConversion(const QString &source, const QString &target)
{
    const pid_t child = ::fork();
    if (child == 0) {
        DieInTheEvents progress;
        try {
            MigrateJetDatabase(source, target, &progress);
        } catch (...) {
        }
        ::_exit(3); // never reached when the kill came
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        qFatal("the conversion was meant to die part-way");
    return QDir(QFileInfo(target).absolutePath()).entryList({QFileInfo(target).fileName() + QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden);
}

QStringList records()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/jibtracer/pending"))
        .entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestPendingFiles : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        RemoveConversionLeftovers();
        QCOMPARE(records(), QStringList());
    }

    // The next start of the program (here jibtracer-cli) removes the crashed conversion's files.
    void crashLeftoversGoAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString source = copyOfLegacyJet(dir.path());
        const QStringList left = crashedConversion(source, dir.filePath(QStringLiteral("new.mdb")));
        QVERIFY2(left.size() >= 2, qPrintable(left.join(QLatin1Char(' ')))); // the file and its journal
        QCOMPARE(records().size(), 1);

        const CliResult r = runCli({QStringLiteral("settings")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"JibTrcrDB.mdb"});
        QCOMPARE(records(), QStringList());
    }

    // The next conversion removes them too, and then does its own work.
    void crashLeftoversGoAtTheNextConversion()
    {
        QTemporaryDir dir;
        const QString source = copyOfLegacyJet(dir.path());
        QVERIFY(!crashedConversion(source, dir.filePath(QStringLiteral("new.mdb"))).isEmpty());
        MigrateJetDatabase(source, dir.filePath(QStringLiteral("other.mdb")), nullptr);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"JibTrcrDB.mdb", "other.mdb"}));
        QCOMPARE(records(), QStringList());
    }

    // A running conversion's file (its record locked) stays; a record naming a file that is no
    // temporary database removes nothing but itself.
    void onlyLeftoversAreRemoved()
    {
        QTemporaryDir dir;
        const QString running = dir.filePath(QStringLiteral("new.mdb.part-0123abcd"));
        const QString precious = dir.filePath(QStringLiteral("JibTrcrDB.mdb"));
        for (const QString &path : {running, running + QStringLiteral("-journal"), precious}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("data");
        }
        TPendingFile live(running);
        {
            QFile stale(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/jibtracer/pending/1-feedbeef"));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write(QFile::encodeName(precious));
        }
        QCOMPARE(records().size(), 2);
        QCOMPARE(RemoveConversionLeftovers(), QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"JibTrcrDB.mdb", "new.mdb.part-0123abcd", "new.mdb.part-0123abcd-journal"}));
        QCOMPARE(records().size(), 1); // the running one's
    }
};

JT_TEST_MAIN(QCoreApplication, TestPendingFiles)
#include "tst_pendingfiles.moc"
