// The settings store: kinds, defaults stored on first read, conversions, the file it keeps,
// and the passwords it must never keep in clear.
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "tests/common/filesizelimit.h"
#include "tests/testhome.h"

#include <QtTest>
#include <sys/stat.h>

namespace {
// Returns empty text for a missing file, so the "contains" checks fail plainly instead of
// erroring.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Makes the parent folder first. A failed QVERIFY here returns from this helper only, though the
// test is still marked failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A store with RegPath set to the standard key. Without it, the store prompts "Set Info.RegPath"
// instead of using the file, as emptyKeyPathAsksForIt shows.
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
    // Each row gives the variable, its text through VarToStr, and the line its first read must
    // write. Flags are stored as dword:0000000x and texts as quoted strings, so Backup On Read's
    // default True is stored as dword:00000001.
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
        // This first read is what creates the file and writes the default into it.
        QCOMPARE(VarToStr(info->ReturnVariable(v)), text);
        QVERIFY2(readFile(home.configFile()).contains(storedLine), qPrintable(readFile(home.configFile())));
        // Only the variable read was stored.
        const QStringList lines = readFile(home.configFile()).split(QLatin1Char('\n'));
        // Value lines start with a quote, so exactly one such line means only the variable that
        // was read got stored.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\""))).size(), 1);
        // The kind of the value follows the variable's kind.
        const bool isFlag = tInfo::Entry(v).kind == ikYesNo;
        // The value is a bool for a variable of kind ikYesNo and some other alternative for every
        // other kind.
        QCOMPARE(std::holds_alternative<bool>(info->ReturnVariable(v)), isFlag);
    }

    // Variables are named by index 0 through 8. Index 9 and -1 are out of range and give an empty
    // name. ReturnVariableConst gives the built-in default, here on a store with no RegPath.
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

    // The flag parser ignores case for True and False, reads 0 as False, and reads any other
    // number as True. A word or empty text is refused. An empty readBack marks a row whose write
    // must throw.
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
            // The throw leaves the stored flag as it was, still "False".
            QVERIFY_THROWS_EXCEPTION(EConvertError, info->SetVariable(ivLOGFILE, written));
            QCOMPARE(info->Text(ivLOGFILE), QStringLiteral("False"));
        } else {
            info->SetVariable(ivLOGFILE, written);
            QCOMPARE(info->Text(ivLOGFILE), readBack);
        }
    }

    // A dword of 5 reads as True, since any value other than zero counts. A quoted string under a
    // flag, or a dword under a text, throws ERegistryException instead of being converted.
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

    // Works on the layer beneath tInfo, where values carry their own kinds. Texts with quotes, a
    // backslash and a newline are escaped and come back whole. A float is stored as the eight
    // bytes of an IEEE double, least significant first: 1.25 is 0x3FF4000000000000, so
    // "hex:00,00,00,00,00,00,f4,3f". Reading an integer as a float throws.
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

    // A store with no RegPath prompts once for each read and each write, gives std::monostate for
    // reads, and creates no file.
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

    // Writing a file where the key's folder must go makes the key impossible to open. Reads then
    // give std::monostate and writes go nowhere, with no prompt shown.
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

    // A damaged file is reported once with its line, the
    // program runs on defaults and on what it sets meanwhile, and the file is never written
    // over until the settings are saved; then it is kept beside the new one.
    void damagedFileIsReportedAndKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where"); // what the report names besides the file
        QTest::newRow("bad number") << QByteArray("\"DataBase Name\"=\"Fleet.mdb\"\n\"Log Errors\"=dword:zz\n") << "line 2";
        QTest::newRow("cut-off line") << QByteArray("; Settings\n\"DataBase Path\"=\"/srv/cr") << "line 2";
    }
    void damagedFileIsReportedAndKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        TestHome home;
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        writeFile(home.configFile(), content);
        auto info = freshStore();
        QCOMPARE(info->Text(ivDATABASENAME), QStringLiteral("JibTrcrDB.mdb")); // the default
        QVERIFY(info->IsOn(ivBACKUPONREADLOGFILE));
        // One Warning names both the file and the place in it.
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, MsgKind::Warning);
        QVERIFY2(prompts.shown[0].text.contains(home.configFile()), qPrintable(prompts.shown[0].text));
        QVERIFY2(prompts.shown[0].text.contains(where), qPrintable(prompts.shown[0].text));
        QVERIFY(!info->Damage().isEmpty());

        // Values set meanwhile hold for this run, in memory only.
        info->SetVariable(ivDATABASEPATH, QStringLiteral("/srv/cranes"));
        info->SetVariable(ivSUPERVISORPASSWORD, QStringLiteral("s3cret"));
        QCOMPARE(info->Text(ivDATABASEPATH), QStringLiteral("/srv/cranes"));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("s3cret")));
        // The master password keeps its default, so someone can still get in while the file is
        // damaged.
        QVERIFY(info->VerifyMasterPassword(QStringLiteral("bravo7")));
        // A refused write raises its own exception but adds no second prompt about the damage.
        QVERIFY_THROWS_EXCEPTION(EConvertError, info->SetVariable(ivLOGFILE, QStringLiteral("maybe")));
        QCOMPARE(prompts.shown.size(), 1); // said once
        // The file on disk is still the original bytes; the values set above live only in this
        // store.
        QCOMPARE(readFile(home.configFile()).toUtf8(), content);

        // Saving sets the damaged file aside and starts a sound one.
        info->ReplaceDamagedFile();
        QVERIFY(info->Damage().isEmpty());
        QCOMPARE(readFile(home.configFile() + QStringLiteral(".damaged")).toUtf8(), content);
        // A new store reads back what was set during the damaged run, with the password kept only
        // as a hash.
        auto reopened = freshStore();
        QCOMPARE(reopened->Text(ivDATABASEPATH), QStringLiteral("/srv/cranes"));
        QVERIFY(reopened->VerifySupervisorPassword(QStringLiteral("s3cret")));
        QVERIFY(!readFile(home.configFile()).contains(QStringLiteral("s3cret")));
        QCOMPARE(prompts.shown.size(), 1);
    }

    // Login accepts either default password, matched case by case, and refuses an empty string.
    // The value stored for the supervisor password passes IsPasswordHash.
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
        QVERIFY(tInfo::IsPasswordHash(stored));

        info->SetVariable(ivSUPERVISORPASSWORD, QStringLiteral("s3cret"));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("s3cret")));
        QVERIFY(!info->VerifySupervisorPassword(QStringLiteral("kovel")));
        // A new supervisor password leaves the master password as it was.
        QVERIFY(info->VerifyMasterPassword(QStringLiteral("bravo7"))); // master is independent

        const QString file = readFile(home.configFile());
        for (const char *secret : {"kovel", "bravo7", "s3cret"})
            QVERIFY2(!file.contains(QLatin1String(secret)), secret);
        // The master password, though never set here, is written to the file as an argon2-encoded
        // string.
        QVERIFY(file.contains(QStringLiteral("\"Master Password\"=\"$argon2")));
    }

    // A clear password typed into the file by hand is swapped for its hash on the first check,
    // even when that check fails, and the clear word still verifies afterwards.
    void handTypedPasswordIsReplacedByItsHash()
    {
        TestHome home;
        writeFile(home.configFile(), "\"Supervisor Password\"=\"letmein\"\n");
        auto info = freshStore();
        QVERIFY(!info->VerifySupervisorPassword(QStringLiteral("nope")));
        QVERIFY(!readFile(home.configFile()).contains(QStringLiteral("letmein")));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("letmein")));
    }

    // A disk that fills up while a value is written: the command fails, and the file keeps
    // every setting it had (the password hashes too, so the default passwords stay shut out).
    void fullDiskKeepsEverySetting_data()
    {
        QTest::addColumn<int>("room"); // bytes a file may grow to; -1: half the settings file
        QTest::newRow("nothing fits") << 0;
        // -1 stands for a limit of half the file, worked out from the snapshot below.
        QTest::newRow("half the file fits") << -1;
    }
    void fullDiskKeepsEverySetting()
    {
        QFETCH(int, room);
        TestHome home;
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        auto info = freshStore();
        info->SetVariable(ivDATABASEPATH, QStringLiteral("/data/cranes"));
        info->SetVariable(ivSUPERVISORPASSWORD, QStringLiteral("s3cret"));
        info->SetVariable(ivBACKUPONREADLOGFILE, false);
        const QString before = readFile(home.configFile());
        // More than 200 characters, so half the file is a real partial write and not next to
        // nothing.
        QVERIFY(before.size() > 200);
        {
            // FileSizeLimit is given an absolute size, either room or half the snapshot's length,
            // for as long as the block lasts.
            FileSizeLimit full(room < 0 ? rlim_t(before.size() / 2) : rlim_t(room));
            QVERIFY_THROWS_EXCEPTION(ERegistryException, info->SetVariable(ivDATABASEPATH, QStringLiteral("/data/other")));
            QVERIFY_THROWS_EXCEPTION(ERegistryException, info->SetVariable(ivLOGFILE, true));
            // A first read whose default cannot be stored still gives the default.
            QCOMPARE(info->Text(ivLASTVERSIONCHECK), QString());
        }
        // Each failed change is said, naming the setting.
        QCOMPARE(prompts.shown.size(), 2);
        // Two Error prompts, one for each failed set. The default read on the line above adds
        // none, even though it could not be stored.
        QCOMPARE(prompts.shown[0].kind, MsgKind::Error);
        QVERIFY2(prompts.shown[0].text.contains(QLatin1String("DataBase Path")), qPrintable(prompts.shown[0].text));
        QVERIFY2(prompts.shown[1].text.contains(QLatin1String("Log Errors")), qPrintable(prompts.shown[1].text));
        // The file matches the snapshot, and the store in memory still holds its earlier values: a
        // failed set changes neither.
        QCOMPARE(readFile(home.configFile()), before);
        QCOMPARE(info->Text(ivDATABASEPATH), QStringLiteral("/data/cranes"));
        QVERIFY(!info->IsOn(ivBACKUPONREADLOGFILE));
        QVERIFY(info->VerifySupervisorPassword(QStringLiteral("s3cret")));
        QVERIFY(!info->VerifySupervisorPassword(QStringLiteral("kovel")));
        // Hidden files are listed too, so a leftover temporary dot-file would show up here.
        QCOMPARE(QDir(QFileInfo(home.configFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"JibTracerUSB.reg"}));
    }

    // The file holds the password hashes: only its owner may read it, also when an older
    // copy of the file was readable by others.
    void settingsFileIsPrivate()
    {
        TestHome home;
        // Returns only the permission bits of the settings file.
        auto mode = [&] {
            struct stat st {};
            stat(QFile::encodeName(home.configFile()).constData(), &st);
            return int(st.st_mode & 0777);
        };
        auto info = freshStore();
        // The first read creates the file, with owner read and write only.
        info->ReturnVariable(ivDATABASENAME);
        QCOMPARE(mode(), 0600);
        // Loosening the file by hand to 0644 is undone by the next write, which sets 0600 again.
        QFile::setPermissions(home.configFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(mode(), 0644);
        info->SetVariable(ivSUPERVISORPASSWORD, QStringLiteral("s3cret"));
        QCOMPARE(mode(), 0600);
    }

    // A settings file that is a link (kept on another disk, say) stays a link: the file it
    // points to is the one replaced.
    void fileReachedThroughALinkStaysALink()
    {
        TestHome home;
        // The real file lives in another folder, and configFile() becomes a link to it.
        const QString real = home.path() + QStringLiteral("/elsewhere/JibTracerUSB.reg");
        writeFile(real, "\"DataBase Name\"=\"Fleet.mdb\"\n");
        QDir().mkpath(QFileInfo(home.configFile()).absolutePath());
        QVERIFY(QFile::link(real, home.configFile()));
        auto info = freshStore();
        info->SetVariable(ivDATABASEPATH, QStringLiteral("/data/cranes"));
        // After the write the path is still a link, the target holds the new path, and the
        // target's other values are kept.
        QVERIFY(QFileInfo(home.configFile()).isSymLink());
        QVERIFY(readFile(real).contains(QStringLiteral("\"DataBase Path\"=\"/data/cranes\"")));
        QCOMPARE(info->Text(ivDATABASENAME), QStringLiteral("Fleet.mdb"));
    }

    // Setting the same name twice leaves one line for it, because the whole file is rewritten, not
    // appended to.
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
