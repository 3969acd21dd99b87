#include "core/app/info.h"

#include "core/app/errors.h"
#include "core/app/addresspassword.h"
#include "core/app/password.h"
#include "core/app/prompter.h"

#include <array>
#include <cmath>
#include <utility>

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

tInfo::KeyState tInfo::openKey()
{
    if (RegPath.isEmpty()) {
        prompter().message(QStringLiteral("Set Info.RegPath"));
        return KeyState::Closed;
    }
    // A damaged file stays out of use for the rest of the run (or until it is replaced).
    if (!m_damage.isEmpty())
        return KeyState::Damaged;
    try {
        return m_backend->openKey(RegPath, true) ? KeyState::Open : KeyState::Closed;
    } catch (const ERegistryDamaged &e) {
        m_backend->closeKey();
        reportDamage(e.message());
        return KeyState::Damaged;
    }
}

void tInfo::reportDamage(const QString &report)
{
    m_damage = report;
    prompter().warning(report
                       + QStringLiteral(" The default settings are used, and the file is left as it is until the "
                                        "settings are saved."));
}

const InfoValue *tInfo::remembered(const QString &name) const
{
    for (const Remembered &r : m_memory)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return &r.value;
    return nullptr;
}

void tInfo::remember(const QString &name, tInfoKind kind, const InfoValue &value)
{
    for (Remembered &r : m_memory) {
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) {
            r.value = value;
            return;
        }
    }
    m_memory.append(Remembered{name, kind, value});
}

InfoValue tInfo::readValue(RegistryKey &key, const QString &name, tInfoKind kind)
{
    switch (kind) {
    case ikText: return key.ReadString(name);
    case ikInteger: return key.ReadInteger(name);
    case ikReal: return key.ReadFloat(name);
    case ikYesNo: return key.ReadBool(name);
    }
    return {};
}

void tInfo::writeValue(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value)
{
    switch (kind) {
    case ikText: key.WriteString(name, VarToStr(value)); break;
    case ikInteger: key.WriteInteger(name, VarToInt(value)); break;
    case ikReal: key.WriteFloat(name, VarToFloat(value)); break;
    case ikYesNo: key.WriteBool(name, VarToBool(value)); break;
    }
}

void tInfo::store(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value)
{
    try {
        writeValue(key, name, kind, value);
    } catch (const ERegistryException &e) {
        // A setting the user changed was not kept: say so (the command stops here).
        prompter().error(e.message() + QStringLiteral(" The settings file was left as it was."));
        throw;
    }
}

void tInfo::storeDefault(RegistryKey &key, const QString &name, tInfoKind kind, const InfoValue &value)
{
    try {
        writeValue(key, name, kind, value);
    } catch (const ERegistryException &) {
        // The read still gives the default; a later read stores it.
    }
}

InfoValue tInfo::converted(tInfoKind kind, const InfoValue &value)
{
    switch (kind) {
    case ikText: return VarToStr(value);
    case ikInteger: return VarToInt(value);
    case ikReal: return VarToFloat(value);
    case ikYesNo: return VarToBool(value);
    }
    return {};
}

InfoValue tInfo::ReturnVariable(tINFOVARIABLE Indx)
{
    const tInfoEntry &e = Entry(Indx);
    // The supervisor password is never kept in clear: its default is stored hashed.
    const auto storedDefault = [&]() -> InfoValue {
        return Indx == ivSUPERVISORPASSWORD ? InfoValue(HashPassword(VarToStr(e.defaultValue))) : e.defaultValue;
    };
    switch (openKey()) {
    case KeyState::Closed:
        return {};
    case KeyState::Damaged:
        if (!remembered(e.name))
            remember(e.name, e.kind, storedDefault());
        return *remembered(e.name);
    case KeyState::Open:
        break;
    }
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    if (key.ValueExists(e.name))
        return readValue(key, e.name, e.kind);
    const InfoValue def = storedDefault();
    storeDefault(key, e.name, e.kind, def);
    return def;
}

void tInfo::SetVariable(tINFOVARIABLE Indx, const InfoValue &Value)
{
    // Whichever way a database address reaches the store, a password in it never does.
    if ((Indx == ivDATABASENAME || Indx == ivDATABASEPATH) && AddressHasPassword(VarToStr(Value))) {
        prompter().error(AddressPasswordRefusal());
        throw ERegistryException(AddressPasswordRefusal());
    }
    // The supervisor password is never kept in clear: it is stored hashed (as text).
    SetEntry(Entry(Indx), Indx == ivSUPERVISORPASSWORD ? InfoValue(HashPassword(VarToStr(Value))) : Value);
}

InfoValue tInfo::ReturnEntry(const tInfoEntry &e, bool storeDefault)
{
    switch (openKey()) {
    case KeyState::Closed:
        return {};
    case KeyState::Damaged: {
        const InfoValue *v = remembered(e.name);
        return v ? *v : e.defaultValue;
    }
    case KeyState::Open:
        break;
    }
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    if (key.ValueExists(e.name))
        return readValue(key, e.name, e.kind);
    if (storeDefault)
        this->storeDefault(key, e.name, e.kind, e.defaultValue);
    return e.defaultValue;
}

void tInfo::SetEntry(const tInfoEntry &e, const InfoValue &Value)
{
    const InfoValue value = converted(e.kind, Value);
    switch (openKey()) {
    case KeyState::Closed:
        return;
    case KeyState::Damaged:
        remember(e.name, e.kind, value);
        return;
    case KeyState::Open:
        break;
    }
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    store(key, e.name, e.kind, value);
}

void tInfo::ReplaceDamagedFile()
{
    if (m_damage.isEmpty() || RegPath.isEmpty())
        return;
    m_backend->replaceDamagedKey(RegPath);
    m_damage.clear();
    const QList<Remembered> memory = std::exchange(m_memory, {});
    if (openKey() != KeyState::Open)
        return;
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    for (const Remembered &r : memory)
        store(key, r.name, r.kind, r.value);
}

bool tInfo::verifyStored(const QString &valueName, const QString &defaultPassword, const QString &typed)
{
    QString stored;
    switch (openKey()) {
    case KeyState::Closed:
        return false;
    case KeyState::Damaged: {
        const InfoValue *v = remembered(valueName);
        if (!v)
            return typed == defaultPassword;
        stored = VarToStr(*v);
        break;
    }
    case KeyState::Open: {
        const KeyCloser closer{*m_backend};
        RegistryKey key(*m_backend);
        if (!key.ValueExists(valueName))
            key.WriteString(valueName, HashPassword(defaultPassword));
        stored = key.ReadString(valueName);
        if (!IsPasswordHash(stored)) {
            // A password typed into the file by hand: accept it once and keep only its hash.
            const bool match = stored == typed;
            key.WriteString(valueName, HashPassword(stored));
            return match;
        }
        break;
    }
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
    const QString hash = HashPassword(password);
    switch (openKey()) {
    case KeyState::Closed:
        return;
    case KeyState::Damaged:
        remember(kMasterPasswordName, ikText, hash);
        return;
    case KeyState::Open:
        break;
    }
    const KeyCloser closer{*m_backend};
    RegistryKey key(*m_backend);
    store(key, kMasterPasswordName, ikText, hash);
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
