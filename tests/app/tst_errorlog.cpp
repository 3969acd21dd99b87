// The error log and the central handler: entries, their format, and that logging can never
// fail the program.
#include "core/app/clock.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "tests/common/filesizelimit.h"
#include "tests/testhome.h"

#include <QtTest>
#include <sys/stat.h>

namespace {
// Returns an empty array when there is no log yet, so tests compare contents without failing on
// the open first.
QByteArray readLog()
{
    QFile f(ErrorLogFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Installs a new tInfo as the program's settings, with RegPath set to the standard key and the Log
// Errors flag as given. The handler reads that flag to decide whether it writes at all.
void useFreshSettings(bool logErrors)
{
    auto info = std::make_unique<tInfo>();
    info->RegPath = tInfo::kKeyPath;
    info->SetVariable(ivLOGFILE, logErrors);
    setInfoForTesting(std::move(info));
}
} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT
private slots:
    // Undoes any fixed clock, so a test's made-up time cannot reach the next test.
    void cleanup() { setClockForTesting(nullptr); }

    void twoErrorsGiveTwoEntriesOldestFirst()
    {
        TestHome home;
        useFreshSettings(true);
        // A fixed clock makes the stamp predictable: 15:07 on 10 December 2026 is written in
        // 12-hour form as "03:07 pm".
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 10), QTime(15, 7)); });
        HandleApplicationException(EDatabaseError(QStringLiteral("table is locked")));
        HandleApplicationException(EConvertError(QStringLiteral("'x' is not a valid integer value")));

        const QByteArray log = readLog();
        // Every entry closes with the "-->>" marker and CR LF, so entries are appended after one
        // another.
        QVERIFY(log.endsWith("-->>\r\n"));
        const QList<QByteArray> lines = log.split('\n');
        // Each entry has four lines (stamp, class, message, marker), so two entries give eight
        // lines.
        QCOMPARE(lines.size(), 9); // 8 lines, then the empty tail after the last CR LF
        for (int i = 0; i < 8; ++i)
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
        QVERIFY(lines[0].startsWith("Error Time Stamp: 03"));
        QVERIFY(lines[0].contains("07 pm on 10"));
        QVERIFY(lines[0].contains("2026"));
        QCOMPARE(lines[1], QByteArray("Error Class: EDatabaseError\r"));
        QCOMPARE(lines[2], QByteArray("Error Message: table is locked\r"));
        QCOMPARE(lines[3], QByteArray("-->>\r"));
        // The second entry starts at index 4, after the first: new entries go at the end, so the
        // oldest comes first.
        QCOMPARE(lines[5], QByteArray("Error Class: EConvertError\r"));
        QCOMPARE(lines[7], QByteArray("-->>\r"));
    }

    // Rows cover the 12-hour edges. Hour 0 becomes "12 am" and noon becomes "12 pm", not "00" or
    // "12 am".
    void timeAndDateFormat_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("half");
        QTest::newRow("afternoon") << QTime(15, 7) << "03" << "07" << "pm";
        QTest::newRow("just after midnight") << QTime(0, 5) << "12" << "05" << "am";
        QTest::newRow("noon") << QTime(12, 0) << "12" << "00" << "pm";
        QTest::newRow("morning") << QTime(9, 59) << "09" << "59" << "am";
    }

    void timeAndDateFormat()
    {
        QFETCH(QTime, time);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, half);
        // The time is always eight characters, "hh:mm am". For example 15:07 gives "03:07 pm": the
        // hour at 0–1, the minute at 3–4, and a space and the half at the end.
        const QString t = ErrorLogTime(QDateTime(QDate(2026, 3, 1), time));
        QCOMPARE(t.size(), 8);
        QCOMPARE(t.left(2), hour);
        QCOMPARE(t.mid(3, 2), minute);
        QCOMPARE(t.right(3), QLatin1Char(' ') + half);
        // The date uses the system locale's short month name, not QLocale's default, with a
        // two-digit day and a four-digit year.
        const QString d = ErrorLogDate(QDateTime(QDate(2026, 3, 1), time));
        QVERIFY(d.startsWith(QLatin1String("01")));
        QVERIFY(d.contains(QLocale::system().monthName(3, QLocale::ShortFormat)));
        QVERIFY(d.endsWith(QLatin1String("2026")));
    }

    void multiLineMessageKeepsItsBreaks()
    {
        TestHome home;
        useFreshSettings(true);
        HandleApplicationException(EInOutError(QStringLiteral("first line\r\nsecond line")));
        const QByteArray log = readLog();
        QVERIFY(log.contains("Error Message: first line\r\nsecond line\r\n-->>\r\n"));
        // Five CR LFs: the stamp, the class, the message's first line, its second line, and the
        // marker. The break inside the message is kept as it was, not doubled.
        QCOMPARE(log.count("\r\n"), 5);
    }

    // With logging off, no log file is created and no message is shown. ScriptedPrompter records
    // any prompt that PrompterScope sends to it.
    void switchedOffLeavesNoTrace()
    {
        TestHome home;
        useFreshSettings(false);
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        HandleApplicationException(Exception(QStringLiteral("boom")));
        QVERIFY(!QFile::exists(ErrorLogFile()));
        QVERIFY(prompts.shown.isEmpty());
    }

    void unwritableLogIsSwallowed()
    {
        TestHome home;
        useFreshSettings(true);
        // A file where the program data folder must be: the log cannot be written.
        QFile blocker(DocumentsFolder() + QStringLiteral("/JibTracer"));
        // An empty file takes the name of the program data folder, so the folder cannot be created
        // under it.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // LogError reports the failure by returning false rather than by throwing.
        QVERIFY(!LogError(QStringLiteral("Exception"), QStringLiteral("lost")));
        HandleApplicationException(Exception(QStringLiteral("lost too"))); // must not throw
    }

    // A disk that fills up while an entry is written costs that entry only: the entries
    // before it stay whole, without a torn half entry after them.
    void fullDiskKeepsTheEarlierEntries_data()
    {
        QTest::addColumn<int>("room"); // bytes the log may grow beyond its present size
        QTest::newRow("no room at all") << 0;
        // Thirty bytes let part of the entry be written, which checks that a torn tail is taken
        // back too.
        QTest::newRow("room for part of the entry") << 30;
    }
    void fullDiskKeepsTheEarlierEntries()
    {
        QFETCH(int, room);
        TestHome home;
        useFreshSettings(true);
        HandleApplicationException(EDatabaseError(QStringLiteral("first")));
        HandleApplicationException(EDatabaseError(QStringLiteral("second")));
        const QByteArray before = readLog();
        QVERIFY(before.endsWith("-->>\r\n"));
        {
            // The limit is an absolute file size: the log's present size plus room, so only growth
            // beyond it is capped.
            FileSizeLimit full(rlim_t(before.size() + room));
            QVERIFY(!LogError(QStringLiteral("EInOutError"), QStringLiteral("the disk is full")));
            HandleApplicationException(EDatabaseError(QStringLiteral("lost too"))); // must not throw
        }
        // The log matches the snapshot byte for byte, with no partial third entry.
        QCOMPARE(readLog(), before);
        // Once there is room again, logging goes on after the kept entries.
        QVERIFY(LogError(QStringLiteral("Exception"), QStringLiteral("third")));
        QVERIFY(readLog().startsWith(before));
        QVERIFY(readLog().endsWith("Error Message: third\r\n-->>\r\n"));
    }

    void logIsCreatedPrivate()
    {
        TestHome home;
        useFreshSettings(true);
        QVERIFY(LogError(QStringLiteral("Exception"), QStringLiteral("first")));
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(ErrorLogFile()).constData(), &st), 0);
        // Only the owner's read and write bits are set, with nothing for group or others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // The settings are dropped and rebuilt with RegPath set, and the file they read is filled with
    // a line that cannot be parsed. The handler must still return without throwing and must write
    // no log.
    void damagedSettingsNeverFailTheHandler()
    {
        TestHome home;
        setInfoForTesting(nullptr);
        Info().RegPath = tInfo::kKeyPath;
        // Creates the folder the settings file lives in, so the garbage can be written at
        // configFile().
        QDir().mkpath(home.path() + QStringLiteral("/.config/software/Voltaran"));
        QFile f(home.configFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage\n");
        f.close();
        HandleApplicationException(Exception(QStringLiteral("while settings are damaged")));
        QVERIFY(!QFile::exists(ErrorLogFile()));
    }
};

JT_TEST_MAIN(QCoreApplication, TestErrorLog)
#include "tst_errorlog.moc"
