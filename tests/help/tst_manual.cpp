// The user manual as shipped: every help context lands on a page and section that exist, and
// no link or picture inside the manual leads nowhere.
#include "core/help/helptopics.h"
#include "tests/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The same build folder tst_helpkey links into the program; here the pages are read in place.
QString ManualFolder()
{
    return qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/help");
}

// An unreadable or absent file gives an empty string, which callers treat as a missing page with
// no anchors.
QString ReadPage(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The anchors a page offers (id="..." or name="...").
QSet<QString> AnchorsOf(const QString &html)
{
    QSet<QString> anchors;
    // Only double-quoted attribute values are seen. Capture 1 is the anchor name, so id="grid"
    // yields "grid".
    static const QRegularExpression re(QStringLiteral("(?:id|name)\\s*=\\s*\"([^\"]+)\""));
    for (auto it = re.globalMatch(html); it.hasNext();)
        anchors.insert(it.next().captured(1));
    return anchors;
}

// Says what is wrong with a link of a page of the manual, or nothing.
QString CheckLink(const QString &folder, const QString &fromPage, const QString &link)
{
    // Links with a scheme are accepted only for http, https and mailto, and are not followed. Any
    // other scheme, a file: link say, is reported as a fault.
    const QUrl url(link);
    if (!url.scheme().isEmpty())
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto")
                   ? QString()
                   : QStringLiteral("%1: link %2 of an unexpected kind").arg(fromPage, link);
    // A link of only a section, like "#password", has an empty path and is checked against the
    // page it sits on.
    const QString path = url.path().isEmpty() ? fromPage : url.path();
    const QString file = QDir(folder).filePath(path);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("%1: link %2 leads to a missing file").arg(fromPage, link);
    // The fragment must be an id or name in the target page, so renaming a section breaks every
    // link to it.
    if (url.hasFragment() && !AnchorsOf(ReadPage(file)).contains(url.fragment()))
        return QStringLiteral("%1: link %2 leads to a missing section").arg(fromPage, link);
    return QString();
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private slots:
    void everyContextHasItsPageAndSection_data();
    void everyContextHasItsPageAndSection();
    void linksAndPicturesResolve();
};

void TestManual::everyContextHasItsPageAndSection_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");
    // The four long-standing numbers first.
    QTest::newRow("event grid 500") << int(hcEventGrid) << "viewer.html#event-data";
    QTest::newRow("settings page 100") << int(hcSettingsPage) << "settings.html";
    QTest::newRow("settings grid 330") << int(hcSettingsGrid) << "settings.html#grid";
    QTest::newRow("password box 340") << int(hcPasswordBox) << "settings.html#password";
    QTest::newRow("database viewer") << int(hcDatabaseViewer) << "viewer.html";
    QTest::newRow("log file list") << int(hcLogFileList) << "importing.html";
    QTest::newRow("unit register") << int(hcUnitRegister) << "units.html";
    QTest::newRow("clearing") << int(hcClearRecords) << "clearing.html";
    QTest::newRow("debug sheet") << int(hcDebugSheet) << "display-unit.html#debug-sheet";
    QTest::newRow("reports") << int(hcReports) << "reports.html";
    QTest::newRow("fleet summary") << int(hcFleetSummary) << "fleet.html";
    QTest::newRow("none") << int(hcNone) << "index.html";
    // Numbers without a topic, known or not, fall back to the contents page.
    QTest::newRow("unknown number") << 12345 << "index.html";
}

void TestManual::everyContextHasItsPageAndSection()
{
    QFETCH(int, context);
    QFETCH(QString, page);
    QCOMPARE(HelpTopicPage(context), page);
    // Beyond the page name, the file must exist with a <title>. When a section is named, the page
    // must also have an anchor of that name.
    const QUrl url = HelpTopicUrl(ManualFolder(), context);
    const QString html = ReadPage(url.toLocalFile());
    QVERIFY2(!html.isEmpty(), qPrintable(url.toLocalFile()));
    QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
    if (url.hasFragment())
        QVERIFY2(AnchorsOf(html).contains(url.fragment()), qPrintable(page));
}

void TestManual::linksAndPicturesResolve()
{
    const QString folder = ManualFolder();
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
    // Getting started, importing, viewer, units, reports, clearing, settings, troubleshooting
    // and the display unit, with the contents page.
    QVERIFY2(pages.size() >= 10, qPrintable(pages.join(QLatin1Char(' '))));
    // href and src are both checked, so pictures count as links; only double-quoted values are
    // seen.
    static const QRegularExpression re(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]+)\""));
    QStringList wrong;
    QSet<QString> linkedFromContents;
    for (const QString &page : pages) {
        const QString html = ReadPage(QDir(folder).filePath(page));
        for (auto it = re.globalMatch(html); it.hasNext();) {
            const QString link = it.next().captured(1);
            if (const QString fault = CheckLink(folder, page, link); !fault.isEmpty())
                wrong << fault;
            // Paths linked from the contents page are collected. A bare section link adds an empty
            // path, which matches no page.
            if (page == QLatin1String(kHelpContentsPage))
                linkedFromContents.insert(QUrl(link).path());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // Every page can be reached from the contents.
    for (const QString &page : pages)
        if (page != QLatin1String(kHelpContentsPage))
            QVERIFY2(linkedFromContents.contains(page), qPrintable(page + QStringLiteral(" is not in the contents")));
}

JT_TEST_MAIN(QCoreApplication, TestManual)
#include "tst_manual.moc"
