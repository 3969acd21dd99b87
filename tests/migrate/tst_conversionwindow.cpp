// The offer to convert an Access database where the program meets one: at start-up (the
// stored location or a folder the search tries) and through "&Load Database File", with the
// real offer dialog and progress dialog pressed as a user would.
#include "gui/app/jibapplication.h"
#include "gui/app/settingspage.h"
#include "gui/migrate/convertdatabasedlg.h"
#include "tests/migrate/jetfixture.h"
#include "tests/views/programfixture.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <QPushButton>
#include <QTimer>

namespace {

// Presses a button of the dialog named dialog as soon as it is the active modal window;
// before() may fill the dialog first.
void pressWhenShown(const QString &dialog, const QString &button, std::function<void(QWidget *)> before = {})
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (before)
            before(w);
        if (auto *b = w->findChild<QPushButton *>(button))
            b->click();
    });
    timer->start();
}

const QString kConverted = QStringLiteral("JibTrcrDB (from Access).mdb");

} // namespace

class TestConversionWindow : public QObject {
    Q_OBJECT

    QtConversionShell m_shell;

private slots:
    void init() { installConversionShell(&m_shell); }
    void cleanup() { installConversionShell(nullptr); }

    void offeredAtStartUp_data()
    {
        QTest::addColumn<QString>("where");  // stored: the settings name it; data: the search finds it
        QTest::addColumn<QString>("button"); // pressed in the offer
        QTest::newRow("stored location, converted") << "stored" << "ConvertBTN";
        QTest::newRow("stored location, declined") << "stored" << "CancelBTN";
        QTest::newRow("found in the data folder, converted") << "data" << "ConvertBTN";
        QTest::newRow("found in the data folder, declined") << "data" << "CancelBTN";
    }
    void offeredAtStartUp()
    {
        QFETCH(QString, where);
        QFETCH(QString, button);
        ProgramFixture f;
        QDir().mkpath(f.dataFolder());
        const QString jet = copyOfLegacyJet(f.dataFolder());
        if (where == QLatin1String("stored"))
            Info().SetVariable(ivDATABASEPATH, f.dataFolder());
        const FileFingerprint before = fingerprint(jet);
        const bool convert = button == QLatin1String("ConvertBTN");
        f.prompts.answers = {mbCancel}; // "Update Registry?" when a declined file was found by the search

        pressWhenShown(QStringLiteral("ConvertDatabaseDlg"), button, [&](QWidget *dlg) {
            QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("TargetEDT"))->text(), f.dataFolder() + kConverted);
        });
        f.start();

        QCOMPARE(fingerprint(jet), before);
        const QString converted = f.dataFolder() + kConverted;
        QCOMPARE(QFileInfo::exists(converted), convert);
        const QStringList texts = f.prompts.texts();
        if (convert) {
            QCOMPARE(Info().Text(ivDATABASEPATH), f.dataFolder());
            QCOMPARE(Info().Text(ivDATABASENAME), kConverted);
            QVERIFY(f.dm()->Connected());
            QCOMPARE(QFileInfo(f.dm()->Engine().FilePath()).canonicalFilePath(), QFileInfo(converted).canonicalFilePath());
            QCOMPARE(f.dm()->Downloads().size(), 10);
            QCOMPARE(f.countText(), QStringLiteral("1650"));
            QVERIFY2(texts.size() == 1 && texts.first().contains(QStringLiteral("EventTable: 1650 rows")), qPrintable(texts.join('|')));
        } else {
            QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
            QVERIFY(!f.dm()->Connected());
            if (where == QLatin1String("stored"))
                QVERIFY2(texts.join('|').contains(QStringLiteral("Microsoft Access database file")), qPrintable(texts.join('|')));
            QCOMPARE(QDir(f.dataFolder()).entryList(QDir::Files), QStringList{"JibTrcrDB.mdb"});
        }
        QVERIFY(f.w()->isVisible());
    }

    // "&Load Database File" with an Access file: converted, then used and stored; "Change..."
    // puts the new database elsewhere; a name already taken is refused before anything starts.
    void loadDatabaseFileConverts_data()
    {
        QTest::addColumn<QString>("place"); // beside, elsewhere, taken
        QTest::newRow("beside the old file") << "beside";
        QTest::newRow("another place") << "elsewhere";
        QTest::newRow("a name already taken") << "taken";
    }
    void loadDatabaseFileConverts()
    {
        QFETCH(QString, place);
        ProgramFixture f;
        f.makeStoredDatabase();
        f.start();
        QTemporaryDir oldDir, otherDir;
        const QString jet = copyOfLegacyJet(oldDir.path(), QStringLiteral("cranes.mdb"));
        const FileFingerprint before = fingerprint(jet);
        QString expected = oldDir.filePath(QStringLiteral("cranes (from Access).mdb"));
        if (place == QLatin1String("elsewhere"))
            expected = otherDir.filePath(QStringLiteral("fleet.mdb"));
        if (place == QLatin1String("taken"))
            expected = f.dataFolder() + QStringLiteral("JibTrcrDB.mdb");
        f.chooser.answers = {jet};
        f.prompts.shown.clear();

        pressWhenShown(QStringLiteral("ConvertDatabaseDlg"), QStringLiteral("ConvertBTN"), [&](QWidget *dlg) {
            if (place == QLatin1String("beside"))
                return;
            f.chooser.answers = {expected};
            dlg->findChild<QPushButton *>(QStringLiteral("ChangeBTN"))->click();
            if (place == QLatin1String("taken")) // the refusal is a scripted box; then the user gives up
                pressWhenShown(QStringLiteral("ConvertDatabaseDlg"), QStringLiteral("CancelBTN"));
        });
        f.w()->LoadDatabaseFile1Click();

        QCOMPARE(fingerprint(jet), before);
        const QStringList texts = f.prompts.texts();
        if (place == QLatin1String("taken")) {
            QCOMPARE(texts, QStringList{QDir::toNativeSeparators(expected) + QStringLiteral(" already exists. A new database is never "
                                                                                             "written over a file; please choose another name.")});
            QVERIFY(f.dm()->Connected()); // still on the database it had
            QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
            QCOMPARE(QDir(oldDir.path()).entryList(QDir::Files), QStringList{"cranes.mdb"});
            return;
        }
        QVERIFY(QFileInfo::exists(expected));
        QCOMPARE(QFileInfo(f.dm()->Engine().FilePath()).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
        QCOMPARE(Info().Text(ivDATABASENAME), QFileInfo(expected).fileName());
        QCOMPARE(Info().Text(ivDATABASEPATH), QFileInfo(expected).absolutePath() + QLatin1Char('/'));
        QCOMPARE(f.dm()->Downloads().size(), 10);
        QVERIFY2(texts.size() == 1 && texts.first().startsWith(QStringLiteral("The old database has been converted into ")),
                 qPrintable(texts.join('|')));
    }

    // Cancel on the progress dialog stops the work on the worker thread; the program says so
    // and stays on the database it had.
    void cancelStopsTheConversion()
    {
        std::atomic<bool> stopped{false};
        QtConversionShell slowShell([&](const QString &, const QString &, MigrationProgress *progress) -> MigrationReport {
            // Stands for a long conversion: reports half way until told to stop.
            for (int i = 0; i < 2000; ++i) {
                if (!progress->progress(QStringLiteral("EventTable"), 5, 10)) {
                    stopped = true;
                    throw EMigrationCancelled(QStringLiteral("cancelled"));
                }
                QThread::msleep(5);
            }
            return {};
        });
        installConversionShell(&slowShell);
        ProgramFixture f;
        f.makeStoredDatabase();
        f.start();
        QTemporaryDir oldDir;
        f.chooser.answers = {copyOfLegacyJet(oldDir.path())};
        f.prompts.shown.clear();
        QString label;
        pressWhenShown(QStringLiteral("ConvertDatabaseDlg"), QStringLiteral("ConvertBTN"));
        // Cancel once the dialog shows the progress reported.
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto *dlg = qobject_cast<TConvertProgressDlg *>(QApplication::activeModalWidget());
            if (!dlg || dlg->value() <= 0)
                return;
            timer->stop();
            timer->deleteLater();
            label = dlg->labelText();
            dlg->findChild<QPushButton *>()->click();
        });
        timer->start();
        f.w()->LoadDatabaseFile1Click();

        QVERIFY(stopped);
        QCOMPARE(label, QStringLiteral("Copying EventTable: 5 of 10 rows"));
        QCOMPARE(f.prompts.texts(), QStringList{"The conversion was cancelled. No new database was made; the old file is unchanged."});
        QCOMPARE(Info().Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb"));
        QVERIFY(f.dm()->Connected());
    }
};

JT_TEST_MAIN(TJibApplication, TestConversionWindow)
#include "tst_conversionwindow.moc"
