#include "core/app/info.h"

#include "core/app/errors.h"
#include "core/app/password.h"
#include "core/app/prompter.h"

#include <array>
#include <cmath>

const QString tInfo::kKeyPath = QStringLiteral("\\software\\Voltaran\\JibTracerUSB");
const QString tInfo::kMasterPasswordName = QStringLiteral("Master Password");

namespace {

const QString kDefaultMasterPassword = QStringLiteral("bravo7");

const std::array<tInfoEntry, kInfoVariableCount> &entries()
{
    static const std::array<tInfoEntry, kInfoVariableCount> table = {{
        {QStringLiteral("DataBase Path"), ikText, QString()},
        {QStringLiteral("DataBase Name"), ikText, QStringLiteral("JibTrcrDB.mdb")},
        {QStringLiteral("Version Check"), ikText, QString()},
        {QStringLiteral("Supervisor Password"), ikText, QStringLiteral("kovel")},
        {QStringLiteral("Log Errors"), ikYesNo, false},
        {QStringLiteral("Suppress Warnings"), ikYesNo, false},
        {QStringLiteral("Delete On Read"), ikYesNo, false},
        {QStringLiteral("Backup On Read"), ikYesNo, true},
        {QStringLiteral("USB Link"), ikYesNo, false},
    }};
    return table;
}

std::unique_ptr<tInfo> g_info;

// Each operation opens the key, does its work and closes it again, also when it fails.
struct KeyCloser {
    RegistryBackend &backend;
    ~KeyCloser() { backend.closeKey(); }
};

} // namespace

QString VarToStr(const InfoValue &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *i = std::get_if<qint32>(&v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    return {};
}

bool VarToBool(const InfoValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return false;
    if (const auto *b = std::get_if<bool>(&v))
        return *b;
    if (const auto *i = std::get_if<qint32>(&v))
        return *i != 0;
    if (const auto *d = std::get_if<double>(&v))
        return *d != 0.0;
    const QString s = std::get<QString>(v).trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        return d != 0.0;
    throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Boolean): '%1'").arg(std::get<QString>(v)));
}

qint32 VarToInt(const InfoValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (const auto *i = std::get_if<qint32>(&v))
        return *i;
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? -1 : 0;
    if (const auto *d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || *d < -2147483648.0 || *d > 2147483647.0)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(*d));
        return qint32(std::llround(*d));
    }
    bool ok = false;
    const qint32 n = std::get<QString>(v).trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(std::get<QString>(v)));
    return n;
}

double VarToFloat(const InfoValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return 0.0;
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<qint32>(&v))
        return *i;
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? -1.0 : 0.0;
    bool ok = false;
    const double d = std::get<QString>(v).trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(std::get<QString>(v)));
    return d;
}

tInfo::tInfo(std::unique_ptr<RegistryBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<FileRegistry>())
{
}

tInfo::~tInfo() = default;

const tInfoEntry &tInfo::Entry(tINFOVARIABLE Indx)
{
    return entries().at(Indx);
}

QString tInfo::ReturnVariableName(int Indx) const
{
    if (Indx < 0 || Indx >= kInfoVariableCount)
        return {};
    return entries()[size_t(Indx)].name;
}

InfoValue tInfo::ReturnVariableConst(tINFOVARIABLE Indx) const
{
    return Entry(Indx).defaultValue;
}

bool tInfo::openKey()
{
    if (RegPath.isEmpty()) {
        prompter().message(QStringLiteral("Set Info.RegPath"));
        return false;
    }
    return m_backend->openKey(RegPath, true);
}

InfoValue tInfo::ReturnVariable(tINFOVARIABLE Indx)
{
    if (!openKey())
        return {};
    const KeyCloser closer{*m_backend};

    const tInfoEntry &e = Entry(Indx);
    RegistryKey key(*m_backend);
    if (key.ValueExists(e.name)) {
        switch (e.kind) {
        case ikText: return key.ReadString(e.name);
        case ikInteger: return key.ReadInteger(e.name);
        case ikReal: return key.ReadFloat(e.name);
        case ikYesNo: return key.ReadBool(e.name);
        }
    }
    switch (e.kind) {
    case ikText:
        // The supervisor password is never kept in clear: its default is stored hashed.
        key.WriteString(e.name, Indx == ivSUPERVISORPASSWORD ? HashPassword(VarToStr(e.defaultValue))
                                                             : VarToStr(e.defaultValue));
        if (Indx == ivSUPERVISORPASSWORD)
            return key.ReadString(e.name);
        break;
    case ikInteger: key.WriteInteger(e.name, VarToInt(e.defaultValue)); break;
    case ikReal: key.WriteFloat(e.name, VarToFloat(e.defaultValue)); break;
    case ikYesNo: key.WriteBool(e.name, VarToBool(e.defaultValue)); break;
    }
    return e.defaultValue;
}

void tInfo::SetVariable(tINFOVARIABLE Indx, const InfoValue &Value)
{
    if (!openKey())
        return;
    const KeyCloser closer{*m_backend};

    const tInfoEntry &e = Entry(Indx);
    RegistryKey key(*m_backend);
    switch (e.kind) {
    case ikText:
        if (Indx == ivSUPERVISORPASSWORD)
            key.WriteString(e.name, HashPassword(VarToStr(Value)));
        else
            key.WriteString(e.name, VarToStr(Value));
        break;
    case ikInteger: key.WriteInteger(e.name, VarToInt(Value)); break;
    case ikReal: key.WriteFloat(e.name, VarToFloat(Value)); break;
    case ikYesNo: key.WriteBool(e.name, VarToBool(Value)); break;
    }
}

InfoValue tInfo::ReturnEntry(const tInfoEntry &e, bool storeDefault)
{
    if (!openKey())
        return {};
    const KeyCloser closer{*m_backend};

    RegistryKey key(*m_backend);
    if (key.ValueExists(e.name)) {
        switch (e.kind) {
        case ikText: return key.ReadString(e.name);
        case ikInteger: return key.ReadInteger(e.name);
        case ikReal: return key.ReadFloat(e.name);
        case ikYesNo: return key.ReadBool(e.name);
        }
    }
    if (storeDefault) {
        switch (e.kind) {
        case ikText: key.WriteString(e.name, VarToStr(e.defaultValue)); break;
        case ikInteger: key.WriteInteger(e.name, VarToInt(e.defaultValue)); break;
        case ikReal: key.WriteFloat(e.name, VarToFloat(e.defaultValue)); break;
        case ikYesNo: key.WriteBool(e.name, VarToBool(e.defaultValue)); break;
        }
    }
    return e.defaultValue;
}

void tInfo::SetEntry(const tInfoEntry &e, const InfoValue &Value)
{
    if (!openKey())
        return;
    const KeyCloser closer{*m_backend};

    RegistryKey key(*m_backend);
    switch (e.kind) {
    case ikText: key.WriteString(e.name, VarToStr(Value)); break;
    case ikInteger: key.WriteInteger(e.name, VarToInt(Value)); break;
    case ikReal: key.WriteFloat(e.name, VarToFloat(Value)); break;
    case ikYesNo: key.WriteBool(e.name, VarToBool(Value)); break;
    }
}

bool tInfo::verifyStored(const QString &valueName, const QString &defaultPassword, const QString &typed)
{
    if (!openKey())
        return false;
    const KeyCloser closer{*m_backend};

    RegistryKey key(*m_backend);
    if (!key.ValueExists(valueName))
        key.WriteString(valueName, HashPassword(defaultPassword));
    QString stored = key.ReadString(valueName);
    if (!IsPasswordHash(stored)) {
        // A password typed into the file by hand: accept it once and keep only its hash.
        const bool match = stored == typed;
        key.WriteString(valueName, HashPassword(stored));
        return match;
    }
    return PasswordMatches(stored, typed);
}

bool tInfo::VerifyMasterPassword(const QString &typed)
{
    return verifyStored(kMasterPasswordName, kDefaultMasterPassword, typed);
}

bool tInfo::VerifySupervisorPassword(const QString &typed)
{
    const tInfoEntry &e = Entry(ivSUPERVISORPASSWORD);
    return verifyStored(e.name, VarToStr(e.defaultValue), typed);
}

void tInfo::SetMasterPassword(const QString &password)
{
    if (!openKey())
        return;
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    key.WriteString(kMasterPasswordName, HashPassword(password));
}

tInfo &Info()
{
    if (!g_info)
        g_info = std::make_unique<tInfo>();
    return *g_info;
}

void setInfoForTesting(std::unique_ptr<tInfo> info)
{
    g_info = std::move(info);
}
