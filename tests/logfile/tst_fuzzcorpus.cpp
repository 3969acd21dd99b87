// Every input kept in fuzz/corpus (the seeds, and every input that once broke a rule under
// the fuzzers) through the parser's and the import's rules of fuzz/fuzzcheck.h, with the
// normal build: what a fuzzer found once stays fixed.
#include "fuzz/fuzzcheck.h"
#include "tests/testhome.h"

#include "core/app/paths.h"

#include <QCoreApplication>

class TestFuzzCorpus : public QObject {
    Q_OBJECT

    static QString corpusFolder() { return qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/fuzz/corpus"); }

    static void corpus()
    {
        QTest::addColumn<QString>("file");
        QStringList files = QDir(corpusFolder()).entryList(QDir::Files);
        files.sort();
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << QDir(corpusFolder()).filePath(name);
    }

    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file));
        return f.readAll();
    }

    std::unique_ptr<fuzzcheck::ImportCheck> m_import;

private slots:
    void initTestCase()
    {
        // An empty or missing folder would pass every case below without looking at anything.
        QVERIFY2(QDir(corpusFolder()).entryList(QDir::Files).size() >= 10, qPrintable(corpusFolder()));
        m_import = std::make_unique<fuzzcheck::ImportCheck>();
        // The import's files (backup folder included) stay in the checker's own home.
        QVERIFY(BackupFolder().startsWith(m_import->folder() + QLatin1Char('/')));
    }

    void parser_data() { corpus(); }
    void parser()
    {
        QFETCH(QString, file);
        fuzzcheck::ParserCheck check;
        const QString broken = check.check(bytesOf(file));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // Every answer and every option for each input, not only the one the fuzzer picks.
    void import_data() { corpus(); }
    void import()
    {
        QFETCH(QString, file);
        const QByteArray bytes = bytesOf(file);
        for (bool cancel : {false, true})
            for (int option = 0; option < 3; ++option) {
                const fuzzcheck::ImportMode mode{cancel, option == 1, option == 2};
                const QString broken = m_import->check(bytes, mode);
                QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral(" (") + mode.text() + QLatin1Char(')')));
            }
    }
};

JT_TEST_MAIN(QCoreApplication, TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
