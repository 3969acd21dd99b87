// Unpacking update packages and swapping them into a program folder: only plain files and
// folders inside the target are taken, and a refused package leaves everything as it was.
#include "core/update/installer.h"
#include "core/update/packagearchive.h"
#include "core/update/updateerror.h"
#include "tests/testhome.h"
#include "tests/update/updatefixture.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Every file below a folder with its content, so "nothing changed" compares whole trees.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // Hidden files count and folders do not, so a leftover dot-file shows up in a compare but an
    // empty folder does not.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(QDir(folder).relativeFilePath(f), readFile(f));
    }
    return out;
}

// Returns the file's inode number, or 0 when stat fails. Comparing it before and after an install
// tells a kept file from a replaced copy.
ino_t inode(const QString &file)
{
    struct stat st;
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Runs UnpackPackage and InstallPackage on temporary folders, without a server or signatures.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void unpacks_data()
    {
        QTest::addColumn<bool>("cab");
        QTest::newRow("tar.gz") << false;
        QTest::newRow("cabinet") << true;
    }
    // Both rows pack the same three entries, in tar.gz or cabinet format, and unpack them with a
    // reference folder.
    void unpacks()
    {
        QFETCH(bool, cab);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("t"));
        QDir().mkpath(target);
        const QString reference = dir.filePath(QStringLiteral("ref"));
        // The reference holds an owner-executable jibtracer. The package packs jibtracer as 0644,
        // yet the test expects it to end up executable, so its mode follows the reference folder.
        QVERIFY(writeFile(reference + QStringLiteral("/jibtracer"), "old"));
        QFile::setPermissions(reference + QStringLiteral("/jibtracer"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray big(100000, 'b'); // more than one cabinet data block
        const QList<PackageEntry> entries = {
            {QStringLiteral("jibtracer"), "new program", PackageEntry::File, 0644},
            {QStringLiteral("reports/all.fr3"), big, PackageEntry::File, 0644},
            {QStringLiteral("./readme.txt"), "hello", PackageEntry::File, 0644},
        };
        const QString archive = dir.filePath(cab ? QStringLiteral("p.cab") : QStringLiteral("p.tar.gz"));
        QVERIFY(writeFile(archive, cab ? makeCab(entries) : makeTarGz(entries)));

        // Returns the written paths relative to the target in archive order, with "./readme.txt"
        // coming back as "readme.txt".
        const QStringList written = UnpackPackage(archive, target, reference);
        QCOMPARE(written, (QStringList{"jibtracer", "reports/all.fr3", "readme.txt"}));
        QCOMPARE(readFile(target + QStringLiteral("/jibtracer")), QByteArray("new program"));
        QCOMPARE(readFile(target + QStringLiteral("/reports/all.fr3")), big);
        QCOMPARE(readFile(target + QStringLiteral("/readme.txt")), QByteArray("hello"));
        // The program it replaces was executable, so it stays so; the others do not become so.
        QVERIFY(QFileInfo(target + QStringLiteral("/jibtracer")).isExecutable());
        QVERIFY(!QFileInfo(target + QStringLiteral("/readme.txt")).isExecutable());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("why");
        const PackageEntry ok{QStringLiteral("ok.txt"), "fine"};
        QTest::newRow("parent folder") << makeTarGz({ok, {QStringLiteral("../x"), "evil"}}) << "outside the program folder";
        // "a/../../x" starts inside the folder but resolves to ../x.
        QTest::newRow("parent further down") << makeTarGz({{QStringLiteral("a/../../x"), "evil"}}) << "outside the program folder";
        QTest::newRow("absolute path") << makeTarGz({{QStringLiteral("/tmp/x"), "evil"}}) << "absolute path";
        QTest::newRow("symbolic link") << makeTarGz({ok, {QStringLiteral("lib"), "/etc", PackageEntry::Symlink}}) << "is a link";
        QTest::newRow("hard link") << makeTarGz({ok, {QStringLiteral("h"), "/etc/passwd", PackageEntry::Hardlink}}) << "is a link";
        QTest::newRow("cabinet parent folder") << makeCab({ok, {QStringLiteral("..\\x"), "evil"}}) << "outside the program folder";
        // A leading backslash and a drive letter both count as absolute for cabinet names.
        QTest::newRow("cabinet absolute path") << makeCab({{QStringLiteral("\\x"), "evil"}}) << "absolute path";
        QTest::newRow("cabinet drive letter") << makeCab({{QStringLiteral("C:\\x"), "evil"}}) << "absolute path";
        QTest::newRow("twice the same file") << makeTarGz({ok, ok}) << "there twice";
        QTest::newRow("empty") << makeTarGz({}) << "holds no file";
        QTest::newRow("not an archive") << QByteArray("just some text, not a package") << "not a package";
        QByteArray cut = makeTarGz({{QStringLiteral("big"), QByteArray(200000, 'z')}});
        // The first half of a tar.gz holding 200000 'z' bytes must be refused as truncated.
        QTest::newRow("cut short") << cut.left(cut.size() / 2) << "truncated";
    }
    void refused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, why);
        QTemporaryDir dir;
        // The target sits two levels deep, so an escape through ".." would land at deep/x, which
        // is checked below.
        const QString target = dir.filePath(QStringLiteral("deep/t"));
        QDir().mkpath(target);
        // Cabinet rows are also saved as p.tar.gz, so the format must be recognised by content,
        // not by name.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("p.tar.gz")), archive));
        try {
            UnpackPackage(dir.filePath(QStringLiteral("p.tar.gz")), target);
            QFAIL("accepted");
        } catch (const EUpdateError &e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
        }
        // Nothing landed beside the target or above it.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("deep/x"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
        // /tmp/x may exist for other reasons, so only whether it holds "evil" is checked.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/x")) || readFile(QStringLiteral("/tmp/x")) != "evil");
    }

    void installSwapsTheFolder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin"));
        QVERIFY(writeFile(program + QStringLiteral("/jibtracer"), "old program"));
        QVERIFY(writeFile(program + QStringLiteral("/JibTrcrDB.mdb"), "user data"));
        QVERIFY(writeFile(program + QStringLiteral("/reports/all.fr3"), "old report"));
        // The data file's inode is taken before the install to compare with afterwards.
        const ino_t dataInode = inode(program + QStringLiteral("/JibTrcrDB.mdb"));
        const QString package = dir.filePath(QStringLiteral("p.tar.gz"));
        QVERIFY(writeFile(package, makeTarGz({{QStringLiteral("jibtracer"), "new program", PackageEntry::File, 0755},
                                              {QStringLiteral("reports/all.fr3"), "new report"},
                                              {QStringLiteral("added.txt"), "added"}})));

        // Files in the package replace or join the old ones, and JibTrcrDB.mdb, which the package
        // does not hold, stays.
        InstallPackage(package, program);
        const QMap<QString, QByteArray> expected{{"jibtracer", "new program"},
                                                 {"JibTrcrDB.mdb", "user data"},
                                                 {"reports/all.fr3", "new report"},
                                                 {"added.txt", "added"}};
        QCOMPARE(tree(program), expected);
        QVERIFY(QFileInfo(program + QStringLiteral("/jibtracer")).isExecutable());
        // A database kept beside the program is the very same file, so a copy of the program
        // that still has it open keeps writing where the new one will read.
        QCOMPARE(inode(program + QStringLiteral("/JibTrcrDB.mdb")), dataInode);
        // No staging folder or old copy is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"bin", "p.tar.gz"}));
    }

    void installThroughALinkedFolder()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("app-1.0"));
        QVERIFY(writeFile(real + QStringLiteral("/jibtracer"), "old program"));
        QVERIFY(QFile::link(real, dir.filePath(QStringLiteral("app"))));
        const QString package = dir.filePath(QStringLiteral("p.tar.gz"));
        QVERIFY(writeFile(package, makeTarGz({{QStringLiteral("jibtracer"), "new program"}})));
        // The program folder is given as a link with a trailing slash. Afterwards it must still be
        // that link, now showing the new program, with no extra entry beside it.
        InstallPackage(package, dir.filePath(QStringLiteral("app")) + QLatin1Char('/'));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("app"))).isSymLink());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("app/jibtracer"))), QByteArray("new program"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"app", "app-1.0", "p.tar.gz"}));
    }

    void refusedInstallChangesNothing()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin"));
        QVERIFY(writeFile(program + QStringLiteral("/jibtracer"), "old program"));
        const QMap<QString, QByteArray> before = tree(program);
        const QString package = dir.filePath(QStringLiteral("p.tar.gz"));
        // The good entry comes before the escaping one, so the refusal must also undo anything
        // already unpacked.
        QVERIFY(writeFile(package, makeTarGz({{QStringLiteral("jibtracer"), "new program"}, {QStringLiteral("../escape"), "x"}})));
        QVERIFY_THROWS_EXCEPTION(EUpdateError, InstallPackage(package, program));
        QCOMPARE(tree(program), before);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"bin", "p.tar.gz"}));
    }
};

JT_TEST_MAIN(QCoreApplication, TestPackage)
#include "tst_package.moc"
