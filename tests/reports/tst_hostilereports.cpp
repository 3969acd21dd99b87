// Report input from anywhere. Templates: every number finite and on the page, size limits that
// keep a hostile template cheap, text only as UTF-8, and only regular files read. Texts:
// reordering controls printed as their codes.
#include "core/app/visibletext.h"
#include "core/reports/report.h"
#include "core/reports/reportjob.h"
#include "core/reports/template.h"
#include "tests/common/clirunner.h"
#include "tests/reports/reportfixture.h"
#include "tests/testhome.h"

#include <QGuiApplication>
#include <QLocalServer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

const QString kHead = QStringLiteral("report\n  page = A4 portrait\n  margins = 5 5 5 5\n"
                                     "band data\n  dataset = EventQueryDataSet\n  height = 20\n");

QString textObject(const QString &at, const QString &more = {})
{
    return QStringLiteral("text\n  at = %1\n  text = x\n").arg(at) + more;
}

} // namespace

class TestHostileReports : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("why");
        const QString band = QStringLiteral("band data\n  dataset = EventQueryDataSet\n");
        QTest::newRow("height nan") << QStringLiteral("report\n") + band + QStringLiteral("  height = nan\n") << 4 << "needs a number";
        QTest::newRow("height inf") << QStringLiteral("report\n") + band + QStringLiteral("  height = inf\n") << 4 << "needs a number";
        QTest::newRow("margin nan") << QStringLiteral("report\n  margins = 5 nan 5 5\n") + band + QStringLiteral("  height = 9\n")
                                    << 2 << "needs a number";
        QTest::newRow("at nan") << kHead + textObject(QStringLiteral("0 0 nan 4")) << 8 << "needs a number";
        QTest::newRow("at -inf") << kHead + textObject(QStringLiteral("-inf 0 10 4")) << 8 << "needs a number";
        QTest::newRow("font size nan") << kHead + textObject(QStringLiteral("0 0 10 4"), QStringLiteral("  font = nan\n")) << 10
                                       << "needs a number";
        QTest::newRow("line width nan") << kHead + QStringLiteral("line\n  at = 0 0 10 0\n  width = nan\n") << 9 << "needs a number";
        QTest::newRow("line width huge") << kHead + QStringLiteral("line\n  at = 0 0 10 0\n  width = 1e9\n") << 9 << "0 to 20 points";
        QTest::newRow("decimals nan") << kHead + textObject(QStringLiteral("0 0 10 4"), QStringLiteral("  format = decimals nan\n"))
                                      << 10 << "needs a number";
        QTest::newRow("object right of the page") << kHead + textObject(QStringLiteral("190 0 20 4")) << 7 << "outside the page";
        QTest::newRow("object left of the page") << kHead + textObject(QStringLiteral("-1 0 20 4")) << 7 << "outside the page";
        QTest::newRow("object far below") << kHead + textObject(QStringLiteral("0 1e6 20 4")) << 7 << "outside the page";
        // Coordinates of 1e300 are finite numbers, so they pass the number check and are caught by
        // the page check.
        QTest::newRow("object huge") << kHead + textObject(QStringLiteral("0 0 1e300 1e300")) << 7 << "outside the page";
        QTest::newRow("margins leave no room") << QStringLiteral("report\n  page = A5 portrait\n  margins = 70 5 70 5\n") + band
                                                      + QStringLiteral("  height = 9\n")
                                               << 3 << "leave less than";
        QTest::newRow("long line") << kHead + QStringLiteral("# ") + QString(5000, QLatin1Char('x')) + QLatin1Char('\n') << 7
                                   << "longer than 2000 characters";
        QString many = kHead;
        for (int i = 0; i < 1001; ++i)
            many += QStringLiteral("line\n  at = 0 0 10 0\n");
        QTest::newRow("too many objects") << many << 7 + 2 * 1000 << "at most 1000 objects";
        QString bands = QStringLiteral("report\n");
        for (int i = 0; i < 51; ++i)
            bands += QStringLiteral("band groupheader\n  height = 1\n  condition = [Page]\n");
        QTest::newRow("too many bands") << bands << 2 + 3 * 50 << "at most 50 bands";
    }
    // Each row must make the parser throw ETemplateError. The message must contain the row's
    // reason and the error's line must equal the row's line.
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, why);
        try {
            ParseReportTemplate(text, QStringLiteral("t.fr3"));
            // Reached only when ParseReportTemplate returned without throwing.
            QFAIL("accepted");
        } catch (const ETemplateError &e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
            QCOMPARE(e.line, line);
        }
    }

    // The limits leave room: the shipped layouts and a template near every limit load.
    void withinLimits()
    {
        QVERIFY(!ParseReportTemplate(BuiltInTemplateText(), QStringLiteral("built-in")).bands.isEmpty());
        // One 200 by 20 text object, 20 being the band's height, plus a comment line of 1992
        // characters, just under the 2000-character limit.
        QString big = kHead + textObject(QStringLiteral("0 0 200 20")) + QStringLiteral("# ") + QString(1990, QLatin1Char('x'))
                      + QLatin1Char('\n');
        // 999 line objects plus the text object above give exactly 1000 objects, the highest count
        // allowed.
        for (int i = 0; i < 999; ++i)
            big += QStringLiteral("line\n  at = 0 0 200 0\n");
        QCOMPARE(ParseReportTemplate(big, QStringLiteral("t.fr3")).bands.first().objects.size(), 1000);
    }

    void notUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("latin1.fr3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // "Hebelgerät" in Latin-1 on line 8.
        f.write(kHead.toUtf8() + "text\n  at = 0 0 50 4\n  text = Hebelger\xe4t\n");
        f.close();
        try {
            LoadReportTemplate(path);
            QFAIL("accepted");
        } catch (const ETemplateError &e) {
            // The bad byte is on the "text =" line, the ninth: kHead's six lines, then the
            // object's heading and its "at" line.
            QCOMPARE(e.line, 9);
            QVERIFY2(e.message().contains(QStringLiteral("not UTF-8")), qPrintable(e.message()));
        }
        // The same text in UTF-8 loads, umlaut and all.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 0xC3 0xA4 is the UTF-8 encoding of "ä".
        f.write(kHead.toUtf8() + "text\n  at = 0 0 50 4\n  text = Hebelger\xc3\xa4t\n");
        f.close();
        // The decoded text arrives as the first literal piece of the object's text.
        QCOMPARE(LoadReportTemplate(path).bands.first().objects.first().text.pieces.first().literal, QStringLiteral("Hebelgerät"));
    }

    // --template naming something that is no regular file: said what it is, never "not found",
    // and no wait on a pipe nobody writes to.
    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("folder") << "folder" << "is a folder, not a template file";
        QTest::newRow("fifo") << "fifo" << "is a named pipe (FIFO), not a template file";
        QTest::newRow("device") << "device" << "is a device, not a template file";
        QTest::newRow("socket") << "socket" << "is a socket, not a template file";
        // The path is never created for this row, so the message is the same "file Not found!"
        // text used for a missing default template.
        QTest::newRow("missing") << "missing" << "file Not found!";
    }
    void onlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        // A registered unit with events, so the only thing that can fail is the template.
        ReportFixture f;
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Truck crane"));
        f.importFull(QStringLiteral("1234"), minutes(2));
        QString path = f.dir.filePath(QStringLiteral("special.fr3"));
        // Declared outside the branches so that, for the socket row, the listening socket file
        // exists until the test ends.
        QLocalServer socket;
        // Each branch leaves at "path" something that is no regular file. The device row uses
        // /dev/zero, which never reaches end of file.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/zero");
        else if (kind == QLatin1String("socket"))
            QVERIFY(socket.listen(path));

        ReportRequest r;
        r.plantId = QStringLiteral("1234");
        r.allDates = true;
        r.templatePath = path;
        // The same path taken through the report preparation: no job, and exactly one prompt that
        // names both the reason and the path.
        QVERIFY(!PrepareUnitReport(f.dm, r));
        QCOMPARE(f.prompts.shown.size(), 1);
        const QString message = f.prompts.shown.first().text;
        QVERIFY2(message.contains(why), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));

        // The command line must refuse the same path with exit code 1 and the same reason on
        // stderr.
        const CliResult cli = runCli({QStringLiteral("report"), QStringLiteral("--unit"), QStringLiteral("1234"),
                                      QStringLiteral("--template"), path, QStringLiteral("--csv"),
                                      f.dir.filePath(QStringLiteral("out.csv")), QStringLiteral("--db"), f.file});
        QCOMPARE(cli.exitCode, 1);
        QVERIFY2(cli.err.contains(why), qPrintable(cli.err));
    }

    // A right-to-left override in a description is printed as its code, and the text after it
    // reads as written.
    void bidiControlsShownNotApplied()
    {
        ReportFixture f;
        // U+202E, the right-to-left override, would reverse how the text after it is displayed.
        f.addUnit(QStringLiteral("1234"), QStringLiteral("Crane \u202Efdp.exe 35 t"));
        f.importFull(QStringLiteral("1234"), minutes(2));
        ReportRequest r;
        r.plantId = QStringLiteral("1234");
        r.allDates = true;
        auto job = PrepareUnitReport(f.dm, r);
        QVERIFY(job);
        const QString pdf = f.dir.filePath(QStringLiteral("unit.pdf"));
        QVERIFY(WriteReportPdf(job->Report(), pdf));
        const QString text = PdfText(pdf);
        // Only the first 600 characters are printed on failure, to keep the log short.
        QVERIFY2(text.contains(QStringLiteral("Description: Crane [U+202E]fdp.exe 35 t")), qPrintable(text.left(600)));
        // The raw control character must not reach the PDF at all.
        QVERIFY(!text.contains(QChar(0x202E)));
        // Other directional controls are also replaced by their codes: U+2066 (left-to-right
        // isolate) and U+200F (right-to-left mark).
        QCOMPARE(VisibleBidiControls(QStringLiteral("a\u2066b\u200Fc")), QStringLiteral("a[U+2066]b[U+200F]c"));
        // Hebrew letters are ordinary right-to-left text and pass through unchanged; only the
        // control characters are replaced.
        QCOMPARE(VisibleBidiControls(QStringLiteral("\u05E9\u05DC\u05D5\u05DD")), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"));
    }
};

JT_TEST_MAIN(QGuiApplication, TestHostileReports)
#include "tst_hostilereports.moc"
