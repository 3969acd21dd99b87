#pragma once
// The program's settings: nine named variables of four kinds under one key of the
// per-user store, each read afresh at every use; the first read of a missing value stores
// its default.
#include "core/app/registry.h"

#include <QList>
#include <QString>
#include <memory>
#include <variant>

enum tINFOVARIABLE : quint8 {
    ivDATABASEPATH,
    ivDATABASENAME,
    ivLASTVERSIONCHECK,
    ivSUPERVISORPASSWORD,
    ivLOGFILE,
    ivSUPPRESSWARNINGS,
    ivDELETEONREADLOGFILE,
    ivBACKUPONREADLOGFILE,
    ivUSBLINK, // the direct link to a display unit on the USB cable
};
constexpr int kInfoVariableCount = 9;

enum tInfoKind : quint8 { ikText = 0, ikInteger = 1, ikReal = 2, ikYesNo = 3 };

// The tagged value settings travel in: empty, text, integer, real or flag.
using InfoValue = std::variant<std::monostate, QString, qint32, double, bool>;

// Text form: empty gives "", a flag "True" or "False".
QString VarToStr(const InfoValue &v);
// Flag form: "True"/"False" in any letter case, numbers (zero is no); empty is no.
// Anything else raises EConvertError.
bool VarToBool(const InfoValue &v);
qint32 VarToInt(const InfoValue &v);   // EConvertError when not a whole number
double VarToFloat(const InfoValue &v); // EConvertError when not a number

struct tInfoEntry {
    QString name;
    tInfoKind kind;
    InfoValue defaultValue;
};

class tInfo {
public:
    // The key every copy of the program uses.
    static const QString kKeyPath;            // "\software\Voltaran\JibTracerUSB"
    static const QString kMasterPasswordName; // value that holds the master password's hash

    explicit tInfo(std::unique_ptr<RegistryBackend> backend = nullptr);
    ~tInfo();

    QString RegPath;

    static const tInfoEntry &Entry(tINFOVARIABLE Indx);
    QString ReturnVariableName(int Indx) const; // empty above 7
    InfoValue ReturnVariableConst(tINFOVARIABLE Indx) const;
    InfoValue ReturnVariable(tINFOVARIABLE Indx);
    void SetVariable(tINFOVARIABLE Indx, const InfoValue &Value);

    QString Text(tINFOVARIABLE Indx) { return VarToStr(ReturnVariable(Indx)); }

    // Settings of other components kept under the same key beside the eight variables, each
    // described by its own table entry. A read of a missing value gives the default and
    // stores it unless storeDefault is off (a built-in secret stays out of the file).
    InfoValue ReturnEntry(const tInfoEntry &e, bool storeDefault = true);
    void SetEntry(const tInfoEntry &e, const InfoValue &Value);
    // An option counts as on when its text form reads "True".
    bool IsOn(tINFOVARIABLE Indx) { return Text(Indx) == QLatin1String("True"); }

    // Passwords are stored only as salted hashes. Both checks are exact and case-sensitive.
    bool VerifyMasterPassword(const QString &typed);
    bool VerifySupervisorPassword(const QString &typed);
    bool VerifyLogin(const QString &typed) { return VerifyMasterPassword(typed) || VerifySupervisorPassword(typed); }
    void SetMasterPassword(const QString &password);

    static QString HashPassword(const QString &password);
    static bool IsPasswordHash(const QString &text);

    // A settings file that cannot be read or is damaged is reported once (which file, which
    // line) and then left alone: reads give the defaults, or what was set since, which is
    // kept in memory only. Damage() is the report; empty while the file is sound.
    QString Damage() const { return m_damage; }
    // The user saves the settings: the damaged file is kept as "<file>.damaged" and a new
    // one is written with what was set since. Nothing happens while the file is sound.
    void ReplaceDamagedFile();

private:
    enum class KeyState { Closed, Open, Damaged };
    KeyState openKey();
    bool verifyStored(const QString &valueName, const QString &defaultPassword, const QString &typed);
    const InfoValue *remembered(const QString &name) const;
    void remember(const QString &name, tInfoKind kind, const InfoValue &value);
    void reportDamage(const QString &report);
    static InfoValue readValue(RegistryKey &key, const QString &name, tInfoKind kind);
    static void writeValue(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value);
    static InfoValue converted(tInfoKind kind, const InfoValue &value);
    // A value set by a command: a failed write is shown (error box) and raised.
    void store(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value);
    // A default stored by a first read: a failed write is left for a later read.
    void storeDefault(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value);
    std::unique_ptr<RegistryBackend> m_backend;
    QString m_damage;
    struct Remembered {
        QString name;
        tInfoKind kind;
        InfoValue value;
    };
    QList<Remembered> m_memory; // values set while the file is damaged
};

// The one store of the process.
tInfo &Info();
// Replaces the process-wide store (tests); nullptr makes a fresh one on next use.
void setInfoForTesting(std::unique_ptr<tInfo> info);
