// Version texts compare as numbers; the control file is believed only with a good signature.
#include "core/update/controlfile.h"
#include "core/update/updateerror.h"
#include "core/update/versioncompare.h"
#include "tests/testhome.h"
#include "tests/update/updatefixture.h"

#include <QtTest>

class TestControlFile : public QObject {
    Q_OBJECT
private:
    TestKeys m_keys;
    UpdateControl sample() const
    {
        UpdateControl c;
        c.version = QStringLiteral("1.2.0.0");
        c.package = QStringLiteral("jibtracer-1.2.0.0.tar.gz");
        c.size = 1234;
        c.sha256 = sha256("package");
        return c;
    }

private slots:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // -1, 0, 1; 9 = not comparable
        QTest::newRow("numeric, not text") << "1.10" << "1.9" << 1;
        QTest::newRow("older") << "1.0.0.0" << "1.0.0.1" << -1;
        QTest::newRow("missing parts are 0") << "1.2" << "1.2.0.0" << 0;
        QTest::newRow("leading zeros") << "1.02" << "1.2" << 0;
        QTest::newRow("major wins") << "2.0" << "1.99.99" << 1;
        QTest::newRow("empty") << "" << "1.0" << 9;
        QTest::newRow("letters") << "1.0b" << "1.0" << 9;
        QTest::newRow("sign") << "+1.0" << "1.0" << 9;
        QTest::newRow("empty part") << "1..0" << "1.0" << 9;
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto r = CompareVersions(a, b);
        if (expected == 9) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QCOMPARE(*r, expected);
        QCOMPARE(*CompareVersions(b, a), -expected);
    }

    void signedFileReadsBack()
    {
        const QByteArray text = SignControlFile(sample(), m_keys.secretKey);
        const UpdateControl c = ParseControlFile(text, m_keys.publicKey);
        QCOMPARE(c.version, sample().version);
        QCOMPARE(c.package, sample().package);
        QCOMPARE(c.size, sample().size);
        QCOMPARE(c.sha256, sample().sha256);
        // Line ends changed on the way (a server in text mode) break the signature.
        QByteArray crlf = text;
        crlf.replace("\n", "\r\n");
        QVERIFY_THROWS_EXCEPTION(EUpdateError, ParseControlFile(crlf, m_keys.publicKey));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<QString>("why");
        const QByteArray good = SignControlFile(sample(), m_keys.secretKey);
        QByteArray bumped = good;
        bumped.replace("Version: 1.2.0.0", "Version: 9.2.0.0");
        QByteArray resized = good;
        resized.replace("Size: 1234", "Size: 1235");
        QTest::newRow("version changed after signing") << bumped << false << "signature does not match";
        QTest::newRow("size changed after signing") << resized << false << "signature does not match";
        QTest::newRow("signed with another key") << good << true << "signature does not match";
        QTest::newRow("no signature") << good.left(good.indexOf("Signature:")) << false << "not signed";
        QTest::newRow("short signature") << good.left(good.indexOf("Signature:") + 20) + "\n" << false << "unreadable";
        auto signedWith = [this](UpdateControl c) { return SignControlFile(c, m_keys.secretKey); };
        UpdateControl c = sample();
        c.package = QStringLiteral("../jibtracer.tar.gz");
        QTest::newRow("package leaves the folder") << signedWith(c) << false << "no valid package";
        c.package = QStringLiteral("sub/jibtracer.tar.gz");
        QTest::newRow("package in a folder") << signedWith(c) << false << "no valid package";
        c.package = QStringLiteral("jibtracer.exe");
        QTest::newRow("package not an archive") << signedWith(c) << false << "no valid package";
        c = sample();
        c.version = QStringLiteral("latest");
        QTest::newRow("version not a number") << signedWith(c) << false << "no valid version";
        c = sample();
        c.size = 0;
        QTest::newRow("size zero") << signedWith(c) << false << "no valid package size";
        c.size = kMaxPackageBytes + 1;
        QTest::newRow("size too large") << signedWith(c) << false << "no valid package size";
        c = sample();
        c.sha256 = QByteArray(31, 'x');
        QTest::newRow("hash too short") << signedWith(c) << false << "no valid package hash";
        QTest::newRow("too large") << QByteArray(kMaxControlFileBytes + 1, 'x') << false << "too large";
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, otherKey);
        QFETCH(QString, why);
        const QByteArray key = otherKey ? TestKeys().publicKey : m_keys.publicKey;
        try {
            ParseControlFile(text, key);
            QFAIL("accepted");
        } catch (const EUpdateError &e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
        }
    }

    // scripts/sign-release: a key pair made by it signs a package whose control file the
    // program believes with the public half, and with no other key.
    void releaseScript()
    {
        QTemporaryDir dir;
        const QString script = qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/scripts/sign-release");
        auto run = [&](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("bash"), QStringList{script} + args);
            if (!p.waitForFinished(60000))
                return -1;
            if (p.exitCode() != 0)
                qWarning("%s", p.readAllStandardError().constData());
            return p.exitCode();
        };
        const QString key = dir.filePath(QStringLiteral("release.key"));
        QCOMPARE(run({QStringLiteral("--new-key"), key}), 0);
        QCOMPARE(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const QByteArray publicKey = QByteArray::fromHex(readFile(key + QStringLiteral(".pub")).trimmed());
        QCOMPARE(publicKey.size(), 32);
        QCOMPARE(run({QStringLiteral("--new-key"), key}), 1); // never over an existing key

        const QByteArray package = makeTarGz({{QStringLiteral("jibtracer"), "program 1.2.3"}});
        const QString packageFile = dir.filePath(QStringLiteral("jibtracer-1.2.3.tar.gz"));
        QVERIFY(writeFile(packageFile, package));
        QCOMPARE(run({key, packageFile, QStringLiteral("1.2.3")}), 0);
        const QByteArray control = readFile(dir.filePath(QStringLiteral("JibTracerUSB.INF")));
        const UpdateControl c = ParseControlFile(control, publicKey);
        QCOMPARE(c.version, QStringLiteral("1.2.3"));
        QCOMPARE(c.package, QStringLiteral("jibtracer-1.2.3.tar.gz"));
        QCOMPARE(c.size, package.size());
        QCOMPARE(c.sha256, sha256(package));
        QVERIFY_THROWS_EXCEPTION(EUpdateNotSigned, ParseControlFile(control, TestKeys().publicKey));

        // The secret half is never made or used inside the source tree.
        const QString inTree = qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/release-test.key");
        QCOMPARE(run({QStringLiteral("--new-key"), inTree}), 1);
        QVERIFY(!QFile::exists(inTree));
        QCOMPARE(run({key, packageFile, QStringLiteral("latest")}), 1);
    }

    // The program carries the public key of the file its build named.
    void buildKeyIsTheNamedFile()
    {
        QFile cache(qEnvironmentVariable("JT_TEST_BIN_DIR") + QStringLiteral("/../CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QString keyFile;
        for (const QByteArray &line : cache.readAll().split('\n'))
            if (line.startsWith("JT_RELEASE_PUBLIC_KEY_FILE:"))
                keyFile = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
        QVERIFY(!keyFile.isEmpty());
        QCOMPARE(ReleasePublicKey().toHex(), readFile(keyFile).trimmed().toLower());
    }

    void programCarriesAKey()
    {
        QCOMPARE(ReleasePublicKey().size(), 32);
        // A file signed with any other key is not believed by the program.
        QVERIFY_THROWS_EXCEPTION(EUpdateError, ParseControlFile(SignControlFile(sample(), m_keys.secretKey), ReleasePublicKey()));
    }
};

JT_TEST_MAIN(QCoreApplication, TestControlFile)
#include "tst_controlfile.moc"
