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

    void programCarriesAKey()
    {
        QCOMPARE(ReleasePublicKey().size(), 32);
        // A file signed with any other key is not believed by the program.
        QVERIFY_THROWS_EXCEPTION(EUpdateError, ParseControlFile(SignControlFile(sample(), m_keys.secretKey), ReleasePublicKey()));
    }
};

JT_TEST_MAIN(QCoreApplication, TestControlFile)
#include "tst_controlfile.moc"
