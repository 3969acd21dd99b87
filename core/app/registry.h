#pragma once
// A per-user store of named, typed values under a key path, modelled on the registry of
// the current user. The backend only keeps raw typed values; RegistryKey gives the typed
// readers and writers with their type checks.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

enum class RegType { String, DWord, Binary };

struct RegValue {
    RegType type = RegType::String;
    QString text;        // String
    quint32 dword = 0;   // DWord
    QByteArray bytes;    // Binary
};

class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;
    // Opens the key, creating it when canCreate; false when it cannot be opened.
    // Raises ERegistryException when the stored key exists but cannot be read.
    virtual bool openKey(const QString &keyPath, bool canCreate) = 0;
    virtual void closeKey() = 0;
    virtual std::optional<RegValue> value(const QString &name) = 0;
    virtual void setValue(const QString &name, const RegValue &value) = 0;
    // Keeps a damaged key's values aside (they are no longer read) and starts the key empty.
    // A store that cannot be damaged (one in memory) has nothing to do.
    virtual void replaceDamagedKey(const QString &keyPath) { Q_UNUSED(keyPath); }
};

// Keeps each key as a text file below $XDG_CONFIG_HOME (default ~/.config) whose place
// follows the key path: "\software\Voltaran\JibTracerUSB" is
// ~/.config/software/Voltaran/JibTracerUSB.reg. The file reads like a registry export:
//   "DataBase Name"="JibTrcrDB.mdb"
//   "Log Errors"=dword:00000000
//   "Ratio"=hex:00,00,00,00,00,00,f0,3f
// Every write replaces the file atomically (mode 0600: it holds the password hashes); a
// failed write leaves the old file as it was. A file that cannot be read or parsed raises
// ERegistryDamaged and is never written over, only set aside on request.
class FileRegistry : public RegistryBackend {
public:
    // root: the folder that stands for the current user's root key; empty means the
    // user's config folder.
    explicit FileRegistry(QString root = {});
    bool openKey(const QString &keyPath, bool canCreate) override;
    void closeKey() override;
    std::optional<RegValue> value(const QString &name) override;
    void setValue(const QString &name, const RegValue &value) override;
    // The damaged file becomes "<file>.damaged" (replacing an older one) beside a new file.
    void replaceDamagedKey(const QString &keyPath) override;

    static QString fileForKey(const QString &root, const QString &keyPath);
    QString currentFile() const { return m_file; }

private:
    QList<std::pair<QString, RegValue>> load() const;
    QString m_root;
    QString m_file; // empty while no key is open
};

// Typed access to the open key of a backend, raising ERegistryException for a stored
// value of another type than the one asked for.
class RegistryKey {
public:
    explicit RegistryKey(RegistryBackend &backend) : m_backend(backend) {}
    bool ValueExists(const QString &name) { return m_backend.value(name).has_value(); }
    QString ReadString(const QString &name);
    qint32 ReadInteger(const QString &name);
    double ReadFloat(const QString &name);
    bool ReadBool(const QString &name);
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    void WriteFloat(const QString &name, double value);
    void WriteBool(const QString &name, bool value);

private:
    RegValue read(const QString &name, RegType expected);
    RegistryBackend &m_backend;
};
