// The viewer's evidence: the current download's log file and fingerprint, the evidence export
// into a chosen folder and the check of the backed-up files, answered through the prompter.
#include "gui/app/mainfrm.h"
#include "gui/views/dbviewerpage.h"
#include "tests/common/logfilebuilder.h"
#include "tests/views/programfixture.h"

#include "core/app/paths.h"
#include "core/logfile/importer.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Runs one long scenario in which each step depends on the state the step before it left behind.
class TestViewerEvidence : public QObject {
    Q_OBJECT
private slots:
    void fileShownExportedAndVerified()
    {
        ProgramFixture f;
        f.makeStoredDatabase();
        TMainFrm *w = f.start();
        TDatabaseViewerPage *page = w->DatabaseViewerSHT;
        // The export button stays disabled until a download is shown.
        QVERIFY(!page->ExportEvidenceBTN->isEnabled()); // no download yet

        LogRecord r;
        r.LiftedLoad = 120;
        // Three identical records give three event rows, which is the count the export message
        // reports as "3 event rows of download 1".
        const QByteArray bytes = LogFileBuilder::plain({"PROG"}, {r, r, r});
        const QString stick = f.home.path() + QStringLiteral("/stick");
        QDir().mkpath(stick);
        // The backup checked later is found by this same base name with the ".c~s" extension.
        const QString path = stick + QStringLiteral("/ABCDE1234_160312.crs");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        TLogFileImporter importer(f.dm());
        QVERIFY(importer.ReadLogFile(path).ok());
        // The download cursor is moved to the last row first, and MainDBNavClick then makes the
        // page show that download.
        f.downloads()->Last();
        page->MainDBNavClick();

        // SHA-256 over the exact bytes written; the label and the exported sheet must both contain
        // it in hex.
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QVERIFY2(page->LogFileLBL->text().contains(QStringLiteral("ABCDE1234_160312.crs")), qPrintable(page->LogFileLBL->text()));
        QVERIFY(page->LogFileLBL->text().contains(sha));
        QVERIFY2(page->LogFileLBL->text().contains(QStringLiteral(", unchanged")), qPrintable(page->LogFileLBL->text()));
        QVERIFY(page->ExportEvidenceBTN->isEnabled());

        // Cancelled: nothing written, nothing said.
        const qsizetype before = f.prompts.shown.size();
        // An empty folder answer counts as cancel: no file is written and no prompt is shown.
        f.chooser.answers = {QString()};
        page->ExportEvidenceBTN->click();
        QCOMPARE(f.prompts.shown.size(), before);

        QTemporaryDir out;
        f.chooser.answers = {out.path()};
        page->ExportEvidenceBTN->click();
        QCOMPARE(f.prompts.shown.size(), before + 1);
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Information);
        QVERIFY2(f.prompts.shown.last().text.startsWith(QStringLiteral("3 event rows of download 1")), qPrintable(f.prompts.shown.last().text));
        QFile sheet(out.filePath(QStringLiteral("download-1-evidence.txt")));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(sheet.readAll()).contains(sha));

        page->VerifyBackupsBTN->click();
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Information);
        QVERIFY2(f.prompts.shown.last().text.startsWith(QStringLiteral("1 backed-up log files checked: 1 intact")),
                 qPrintable(f.prompts.shown.last().text));

        QFile backup(QDir(BackupFolder()).filePath(QStringLiteral("ABCDE1234_160312.c~s")));
        QVERIFY(backup.open(QIODevice::ReadWrite));
        // Overwriting one byte at offset 10 changes the file's hash, so the next check must warn
        // that it changed.
        backup.seek(10);
        QVERIFY(backup.write("\x7f", 1) == 1);
        backup.close();
        page->VerifyBackupsBTN->click();
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Warning);
        QVERIFY2(f.prompts.shown.last().text.contains(QStringLiteral("has changed since it was read")),
                 qPrintable(f.prompts.shown.last().text));

        // A load changed beside the program: the journal line says so.
        f.dm()->Engine().Execute(QStringLiteral(R"(UPDATE "EventTable" SET "LiftedLoad" = 1)"));
        page->MainDBNavClick();
        QVERIFY2(page->LogFileLBL->text().endsWith(QStringLiteral(", changed")), qPrintable(page->LogFileLBL->text()));

        // Into a folder that cannot be written: said, not thrown.
        f.chooser.answers = {out.filePath(QStringLiteral("gone"))};
        page->ExportEvidenceBTN->click();
        QCOMPARE(f.prompts.shown.last().kind, MsgKind::Error);
    }
};

JT_TEST_MAIN(QApplication, TestViewerEvidence)
#include "tst_viewerevidence.moc"
