// Several programs importing into one PostgreSQL database at once: every event row ends up
// under its own file's download record, as the file reads on its own.
#include "tests/common/clirunner.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/testhome.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

class TestConcurrentImport : public QObject {
    Q_OBJECT

    // Events of one file, distinct from every other file's: its own loads, programs and days.
    static QByteArray logFile(int k, int records)
    {
        QList<LogRecord> rs;
        for (int i = 0; i < records; ++i) {
            LogRecord r;
            r.LogEvent = LogRecord::event(1, (i + k) % 7, i % 2 == 0);
            r.ProgNumb = qint16(i % 2);
            r.LiftedLoad = qint16(k * 1000 + i % 997);
            r.RatedCap = 5000;
            r.Radius = qint16(i % 300);
            r.LogTime = LogRecord::time((i / 3600) % 24, (i / 60) % 60, i % 60);
            r.LogDate = LogRecord::date(16, 3, 1 + k);
            rs << r;
        }
        return LogFileBuilder::plain({QByteArray("PROG\\") + QByteArray::number(k), QByteArray("FLY\tJIB")}, rs);
    }

    static QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return f.fileName();
    }

    // The CSV rows of one download's events without the download number: what the file
    // itself holds. (A program name may hold a line break: rows are found by their start.)
    static QStringList eventLines(const QString &db, int downLoad)
    {
        const CliResult r = runCli({QStringLiteral("events"), QStringLiteral("--db"), db, QStringLiteral("--download"),
                                    QString::number(downLoad)});
        if (r.exitCode != 0)
            qWarning("%s", qPrintable(r.err));
        const QString start = QStringLiteral("\n%1,").arg(downLoad);
        QStringList rows = r.out.split(start);
        rows.removeFirst(); // header
        return rows;
    }

    // File name -> download number, from the downloads listing.
    static QHash<QString, int> downloadsByFile(const QString &db)
    {
        const CliResult r = runCli({QStringLiteral("downloads"), QStringLiteral("--db"), db});
        QHash<QString, int> out;
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(QLatin1Char(','));
            if (f.size() > 5)
                out.insert(f[5], f[0].toInt());
        }
        return out;
    }

private slots:
    void fourImportersAtOnce()
    {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        // The tables exist before the race starts, as on a server already in use.
        QCOMPARE(runCli({QStringLiteral("downloads"), QStringLiteral("--db"), uri}).exitCode, 0);

        QTemporaryDir dir;
        constexpr int kFiles = 4;
        QStringList names;
        QList<QStringList> expected;
        for (int k = 0; k < kFiles; ++k) {
            const QByteArray bytes = logFile(k, 12000 + 1000 * k);
            const QString name = QStringLiteral("ABCDE100%1_16030%2.crs").arg(k).arg(k + 1);
            names << name;
            // Each file on its own, into a database file of its own: the rows it must give.
            const QString alone = dir.filePath(QStringLiteral("alone%1.db").arg(k));
            QCOMPARE(runCli({QStringLiteral("init-db"), alone}).exitCode, 0);
            const QString path = writeFile(dir.filePath(QStringLiteral("alone%1").arg(k)), name, bytes);
            const CliResult r = runCli({QStringLiteral("import"), QStringLiteral("--db"), alone, QStringLiteral("--yes"), path});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            expected << eventLines(alone, 1);
            QCOMPARE(expected.last().size(), 12000 + 1000 * k);
            QVERIFY(writeFile(dir.filePath(QStringLiteral("race%1").arg(k)), name, bytes).size() > 0);
        }

        QList<QProcess *> running;
        for (int k = 0; k < kFiles; ++k) {
            auto *p = new QProcess(this);
            p->setProgram(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/jibtracer-cli"));
            p->setArguments({QStringLiteral("import"), QStringLiteral("--db"), uri, QStringLiteral("--yes"),
                             dir.filePath(QStringLiteral("race%1/").arg(k)) + names[k]});
            running << p;
        }
        for (QProcess *p : running)
            p->start();
        for (QProcess *p : running) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        }

        const QHash<QString, int> downloads = downloadsByFile(uri);
        QCOMPARE(downloads.size(), kFiles);
        for (int k = 0; k < kFiles; ++k) {
            QVERIFY2(downloads.contains(names[k]), qPrintable(names[k]));
            const QStringList got = eventLines(uri, downloads[names[k]]);
            QCOMPARE(got.size(), expected[k].size());
            QCOMPARE(got, expected[k]);
        }
    }
};

JT_TEST_MAIN(QCoreApplication, TestConcurrentImport)
#include "tst_concurrentimport.moc"
