// The settings store: kinds, defaults stored on first read, conversions, the file it keeps,
// and the passwords it must never keep in clear.
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/password.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "tests/testhome.h"

#include <QtTest>

namespace {
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

std::unique_ptr<tInfo> freshStore()
{
    auto info = std::make_unique<tInfo>();
    info->RegPath = tInfo::kKeyPath;
    return info;
}
} // namespace

class TestInfo : public QObject {
    Q_OBJECT
private slots:
    void defaultsAreStoredOnFirstRead_data()
    {
        QTest::addColumn<int>("variable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("storedLine");
        QTest::newRow("path") << int(ivDATABASEPATH) << "" << "\"DataBase Path\"=\"\"";
        QTest::newRow("name") << int(ivDATABASENAME) << "JibTrcrDB.mdb" << "\"DataBase Name\"=\"JibTrcrDB.mdb\"";
        QTest::newRow("version check") << int(ivLASTVERSIONCHECK) << "" << "\"Version Check\"=\"\"";
        QTest::newRow("log errors") << int(ivLOGFILE) << "False" << "\"Log Errors\"=dword:00000000";
        QTest::newRow("suppress") << int(ivSUPPRESSWARNINGS) << "False" << "\"Suppress Warnings\"=dword:00000000";
        QTest::newRow("delete") << int(ivDELETEONREADLOGFILE) << "False" << "\"Delete On Read\"=dword:00000000";
        QTest::newRow("backup") << int(ivBACKUPONREADLOGFILE) << "True" << "\"Backup On Read\"=dword:00000001";
        QTest::newRow("usb link") << int(ivUSBLINK) << "False" << "\"USB Link\"=dword:00000000";
    }

    void defaultsAreStoredOnFirstRead()
    {
        QFETCH(int, variable);
        QFETCH(QString, text);
        QFETCH(QString, storedLine);
        TestHome home;
        auto info = freshStore();
        const auto v = tINFOVARIABLE(variable);
        QCOMPARE(VarToStr(info->ReturnVariable(v)), text);
        QVERIFY2(readFile(home.configFile()).contains(storedLine), qPrintable(readFile(home.configFile())));
        // Only the variable read was stored.
        const QStringList lines = readFile(home.configFile()).split(QLatin1Char('\n'));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\""))).size(), 1);
        // The kind of the value follows the variable's kind.
        const bool isFlag = tInfo::Entry(v).kind == ikYesNo;
        QCOMPARE(std::holds_alternative<bool>(info->ReturnVariable(v)), isFlag);
    }

    // The settings keep "DataBase Path" ending in one separator; joining it to the name
    // keeps the program's doubled separator.
    void folderSeparators_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("withSeparator");
        QTest::addColumn<QString>("joined");
        QTest::newRow("plain folder") << "/data/cranes" << "/data/cranes/" << "/data/cranes/db.mdb";
        QTest::newRow("already ends in one") << "/data/cranes/" << "/data/cranes/" << "/data/cranes//db.mdb";
        QTest::newRow("root") << "/" << "/" << "//db.mdb";
        QTest::newRow("no folder is not the root") << "" << "" << "/db.mdb";
    }
    void folderSeparators()
    {
        QFETCH(QString, folder);
        QFETCH(QString, withSeparator);
        QFETCH(QString, joined);
        QCOMPARE(WithTrailingSeparator(folder), withSeparator);
        QCOMPARE(JoinPath(folder, QStringLiteral("db.mdb")), joined);
    }

    void namesAndKinds()
    {
        tInfo info;
        QCOMPARE(info.ReturnVariableName(0), QStringLiteral("DataBase Path"));
        QCOMPARE(info.ReturnVariableName(7), QStringLiteral("Backup On Read"));
        QCOMPARE(info.ReturnVariableName(8), QStringLiteral("USB Link"));
        QCOMPARE(info.ReturnVariableName(9), QString());
        QCOMPARE(info.ReturnVariableName(-1), QString());
        QCOMPARE(VarToStr(info.ReturnVariableConst(ivSUPERVISORPASSWORD)), QStringLiteral("kovel"));
        QCOMPARE(VarToStr(info.ReturnVariableConst(ivBACKUPONREADLOGFILE)), QStringLiteral("True"));
    }

    void flagConversions_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("readBack"); // empty: the write is refused
        QTest::newRow("True") << "True" << "True";
        QTest::newRow("lower true") << "true" << "True";
        QTest::newRow("upper FALSE") << "FALSE" << "False";
        QTest::newRow("zero") << "0" << "False";
        QTest::newRow("seven") << "7" << "True";
        QTest::newRow("word") << "maybe" << "";
        QTest::newRow("empty text") << "" << "";
    }

    void flagConversions()
    {
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        TestHome home;
        auto info = freshStore();
        QCOMPARE(info->Text(ivLOGFILE), QStringLiteral("False"));
        if (readBack.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, info->SetVariable(ivLOGFILE, written));
            QCOMPARE(info->Text(ivLOGFILE), QStringLiteral("False"));
        } else {
            info->SetVariable(ivLOGFILE, written);
            QCOMPARE(info->Text(ivLOGFILE), readBack);
        }
    }

    void nonZeroFlagReadsYesAndWrongTypeFails()
    {
        TestHome home;
        writeFile(home.configFile(), "\"Backup On Read\"=dword:00000005\n\"Log Errors\"=\"yes\"\n"
                                     "\"DataBase Name\"=dword:00000001\n");
        auto info = freshStore();
        QCOMPARE(info->Text(ivBACKUPONREADLOGFILE), QStringLiteral("True"));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, info->ReturnVariable(ivLOGFILE));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, info->ReturnVariable(ivDATABASENAME));
    }

    void integerAndRealKindsRoundTrip()
    {
        TestHome home;
        FileRegistry reg;
        QVERIFY(reg.openKey(tInfo::kKeyPath, true));
        RegistryKey key(reg);
        key.WriteInteger(QStringLiteral("Count"), -42);
        key.WriteFloat(QStringLiteral("Ratio"), 1.25);
        key.WriteString(QStringLiteral("Odd \"text\""), QStringLiteral("a\\b \"q\"\nline"));
        QCOMPARE(key.ReadInteger(QStringLiteral("Count")), -42);
        QCOMPARE(key.ReadFloat(QStringLiteral("Ratio")), 1.25);
        QCOMPARE(key.ReadString(QStringLiteral("Odd \"text\"")), QStringLiteral("a\\b \"q\"\nline"));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, key.ReadFloat(QStringLiteral("Count")));
        QVERIFY(readFile(home.configFile()).contains(QStringLiteral("\"Ratio\"=hex:00,00,00,00,00,00,f4,3f")));
    }

    void emptyKeyPathAsksForIt()
    {
        TestHome home;
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        tInfo info;
        QVERIFY(std::holds_alternative<std::monostate>(info.ReturnVariable(ivDATABASENAME)));
        info.SetVariable(ivLOGFILE, true);
        QCOMPARE(prompts.texts(), QStringList({"Set Info.RegPath", "Set Info.RegPath"}));
        QVERIFY(!QFile::exists(home.configFile()));
    }

    void keyThatCannotBeMadeIsSilent()
    {
        TestHome home;
        // A plain file where the key's folder must go.
        writeFile(home.path() + QStringLiteral("/.config/software"), "not a folder");
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        auto info = freshStore();
        QVERIFY(std::holds_alternative<std::monostate>(info->ReturnVariable(ivDATABASENAME)));
        info->SetVariable(ivLOGFILE, true);
        QVERIFY(prompts.shown.isEmpty());
    }

    void damagedFileIsReportedAndKept()
    {
        TestHome home;
        const QByteArray damaged = "\"DataBase Name\"=\"JibTrcrDB.mdb\"\n\"Log Errors\"=dword:zz\n";
        writeFile(home.configFile(), damaged);
        auto info = freshStore();
        try {
            info->ReturnVariable(ivDATABASENAME);
            QFAIL("a damaged settings file must be reported");
        } catch (const ERegistryException &e) {
            QVERIFY(e.message().contains(home.configFile()));
            QVERIFY(e.message().contains(QStringLiteral("line 2")));
        }
        QVERIFY_THROWS_EXCEPTION(ERegistryException, info->SetVariable(ivLOGFILE, true));
        QCOMPARE(readFile(home.configFile()).toUtf8(), damaged);
    }

    void passwordsAreHashedAndChecked()
    {
        TestHome home;
        auto info = freshStore();
        QVERIFY(info->VerifyLogin(QStringLiteral("kovel")));
        QVERIFY(info->VerifyLogin(QStringLiteral("bravo7")));
        QVERIFY(!info->VerifyLogin(QStringLiteral("BRAVO7")));
        QVERIFY(!info->VerifyLogin(QStringLiteral("Kovel")));
        QVERIFY(!info->VerifyLogin(QString()));
        const QString stored = info->Text(ivSUPERVISORPASSWORD);
        QVERIFY(IsPasswordHash(stored));

        info->SetVariable(ivSUPERVISORPASSWORD, QStringLiteral("s3cret"));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("s3cret")));
        QVERIFY(!info->VerifySupervisorPassword(QStringLiteral("kovel")));
        QVERIFY(info->VerifyMasterPassword(QStringLiteral("bravo7"))); // master is independent

        const QString file = readFile(home.configFile());
        for (const char *secret : {"kovel", "bravo7", "s3cret"})
            QVERIFY2(!file.contains(QLatin1String(secret)), secret);
        QVERIFY(file.contains(QStringLiteral("\"Master Password\"=\"$argon2")));
    }

    void handTypedPasswordIsReplacedByItsHash()
    {
        TestHome home;
        writeFile(home.configFile(), "\"Supervisor Password\"=\"letmein\"\n");
        auto info = freshStore();
        QVERIFY(!info->VerifySupervisorPassword(QStringLiteral("nope")));
        QVERIFY(!readFile(home.configFile()).contains(QStringLiteral("letmein")));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("letmein")));
    }

    void writesReplaceTheFileWhole()
    {
        TestHome home;
        auto info = freshStore();
        info->SetVariable(ivDATABASEPATH, QStringLiteral("/data/cranes"));
        info->SetVariable(ivDATABASEPATH, QStringLiteral("/data/other"));
        const QString file = readFile(home.configFile());
        QCOMPARE(file.count(QStringLiteral("DataBase Path")), 1);
        QCOMPARE(info->Text(ivDATABASEPATH), QStringLiteral("/data/other"));
        // No temporary files left beside it.
        QCOMPARE(QDir(QFileInfo(home.configFile()).absolutePath()).entryList(QDir::Files),
                 QStringList({"JibTracerUSB.reg"}));
    }
};

JT_TEST_MAIN(QCoreApplication, TestInfo)
#include "tst_info.moc"
