/*
 * Stores registry-style typed values in one text file per key below a root folder, and gives typed
 * reads and writes over any backend. openKey maps a key path to a file, creating it with a header
 * when asked; value and setValue then reload and parse the whole file on every call, and setValue
 * rewrites it whole through WriteFileAtomically. Writing and parsing share one escape format, so
 * any name or string written reads back unchanged.
 */
#include "core/app/registry.h"

#include "core/app/errors.h"
#include "core/app/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cstring>

namespace {

// Every new or rewritten file starts with this line; load skips it because it begins with ';'.
const char kHeader[] = "; Settings of Jib Data Tracer, one value a line: \"name\"=value\n";

// Escapes exactly the four characters readQuoted understands, so a string with quotes or line
// breaks stays on one line: a"b is written a\"b.
QString escape(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Reads a quoted string starting at pos (on the opening quote); leaves pos after the
// closing quote. Returns false for an unterminated string or an unknown escape.
bool readQuoted(const QString &line, qsizetype &pos, QString &out)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the line's last character has no escape letter after it, so the string
        // counts as unterminated.
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        if (e == QLatin1Char('\\') || e == QLatin1Char('"'))
            out += e;
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            return false;
    }
    return false;
}

QString serialise(const RegValue &v)
{
    switch (v.type) {
    case RegType::String:
        return QLatin1Char('"') + escape(v.text) + QLatin1Char('"');
    case RegType::DWord:
        // Eight lowercase zero-padded hex digits: 255 is written dword:000000ff, and parseValue
        // accepts only exactly eight digits.
        return QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
    case RegType::Binary: {
        QStringList parts;
        // Each byte becomes two hex digits joined by commas; an empty array is written as bare
        // "hex:", which parseValue reads back as no bytes.
        for (unsigned char b : v.bytes)
            parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
        return QStringLiteral("hex:") + parts.join(QLatin1Char(','));
    }
    }
    return {};
}

bool parseValue(const QString &text, RegValue &v)
{
    if (text.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        v.type = RegType::String;
        // The closing quote must end the text; anything after it makes the value invalid.
        return readQuoted(text, pos, v.text) && pos == text.size();
    }
    if (text.startsWith(QLatin1String("dword:"))) {
        const QString digits = text.mid(6);
        bool ok = false;
        v.type = RegType::DWord;
        v.dword = digits.toUInt(&ok, 16);
        return ok && digits.size() == 8;
    }
    if (text.startsWith(QLatin1String("hex:"))) {
        v.type = RegType::Binary;
        const QString body = text.mid(4);
        if (body.isEmpty())
            return true;
        for (const QString &part : body.split(QLatin1Char(','))) {
            bool ok = false;
            const uint b = part.toUInt(&ok, 16);
            // Each part must be exactly two hex digits, so "f" or "100" marks the whole line as
            // damaged.
            if (!ok || part.size() != 2 || b > 0xFF)
                return false;
            v.bytes.append(char(b));
        }
        return true;
    }
    return false;
}

} // namespace

FileRegistry::FileRegistry(QString root) : m_root(std::move(root))
{
    if (m_root.isEmpty())
        m_root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString FileRegistry::fileForKey(const QString &root, const QString &keyPath)
{
    QStringList parts;
    // Backslashes and slashes both split the path, and empty parts are skipped:
    // "\software\Voltaran\JibTracerUSB" gives root/software/Voltaran/JibTracerUSB.reg.
    for (const QString &p : QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Never let a key name step outside the root.
        if (p == QLatin1String(".") || p == QLatin1String(".."))
            continue;
        parts << p;
    }
    // A path of only separators or dots names no key; callers treat the empty result as failure.
    if (parts.isEmpty())
        return {};
    const QString last = parts.takeLast();
    QString folder = root;
    for (const QString &p : parts)
        folder += QLatin1Char('/') + p;
    return QDir::cleanPath(folder + QLatin1Char('/') + last + QLatin1String(".reg"));
}

bool FileRegistry::openKey(const QString &keyPath, bool canCreate)
{
    // The previous key is dropped first, so a failed open leaves no key open rather than the old
    // one.
    m_file.clear();
    const QString file = fileForKey(m_root, keyPath);
    if (file.isEmpty())
        return false;
    QFileInfo info(file);
    if (info.exists()) {
        m_file = file;
        load(); // a damaged file is reported now, before anything relies on it
        return true;
    }
    if (!canCreate)
        return false;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // If the first write fails m_file stays empty, so the key counts as not opened.
    try {
        WriteFileAtomically(file, kHeader);
    } catch (const EInOutError &) {
        return false;
    }
    m_file = file;
    return true;
}

void FileRegistry::replaceDamagedKey(const QString &keyPath)
{
    m_file.clear();
    const QString file = fileForKey(m_root, keyPath);
    if (file.isEmpty())
        return;
    // An older set-aside copy is removed first so the rename has a free name.
    const QString aside = file + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (QFileInfo::exists(file) && !QFile::rename(file, aside))
        throw ERegistryException(QStringLiteral("Settings file %1 could not be set aside as %2.").arg(file, aside));
    WriteFileAtomically(file, kHeader);
}

void FileRegistry::closeKey()
{
    m_file.clear();
}

QList<std::pair<QString, RegValue>> FileRegistry::load() const
{
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly))
        throw ERegistryDamaged(QStringLiteral("Settings file %1 cannot be read: %2.").arg(m_file, in.errorString()));
    // The file is read as UTF-8 and split on LF; a CR before the LF is chopped per line below, so
    // CRLF files parse as well.
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    QList<std::pair<QString, RegValue>> values;
    // Counts every line, skipped ones included, so the damage message points at the file's real
    // line.
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        qsizetype pos = 0;
        QString name;
        RegValue v;
        // A valid line is a quoted name directly followed by '=' and a value, with no spaces
        // between; any other line stops the whole load.
        if (!readQuoted(line, pos, name) || pos >= line.size() || line[pos] != QLatin1Char('=')
            || !parseValue(line.mid(pos + 1), v)) {
            throw ERegistryDamaged(QStringLiteral("Settings file %1 is damaged at line %2.").arg(m_file).arg(lineNo));
        }
        values.append({name, v});
    }
    return values;
}

std::optional<RegValue> FileRegistry::value(const QString &name)
{
    if (m_file.isEmpty())
        return std::nullopt;
    // Every call rereads the file; with duplicate names the first match wins.
    for (const auto &[n, v] : load())
        if (n.compare(name, Qt::CaseInsensitive) == 0) // value names ignore letter case
            return v;
    return std::nullopt;
}

void FileRegistry::setValue(const QString &name, const RegValue &value)
{
    if (m_file.isEmpty())
        return;
    auto values = load();
    bool replaced = false;
    // Only the first entry matching ignoring case is replaced, keeping its place and its stored
    // spelling; a new name goes at the end.
    for (auto &[n, v] : values) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        values.append({name, value});
    // The file is rebuilt from the header and the values alone, so other comment and blank lines
    // are not kept.
    QByteArray text(kHeader);
    for (const auto &[n, v] : values)
        text += (QLatin1Char('"') + escape(n) + QLatin1String("\"=") + serialise(v) + QLatin1Char('\n')).toUtf8();
    try {
        WriteFileAtomically(m_file, text);
    } catch (const EInOutError &e) {
        // The old file stays as it was: nothing else is lost with this one value.
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': %2").arg(name, e.message()));
    }
}

RegValue RegistryKey::read(const QString &name, RegType expected)
{
    // A missing value and a value of another type both raise ERegistryException, with different
    // messages.
    const auto v = m_backend.value(name);
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != expected)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return *v;
}

QString RegistryKey::ReadString(const QString &name)
{
    return read(name, RegType::String).text;
}

qint32 RegistryKey::ReadInteger(const QString &name)
{
    // The stored 32 bits are reinterpreted as signed, so dword:ffffffff reads as -1.
    return qint32(read(name, RegType::DWord).dword);
}

double RegistryKey::ReadFloat(const QString &name)
{
    const RegValue v = read(name, RegType::Binary);
    if (v.bytes.size() != int(sizeof(double)))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    double d = 0;
    std::memcpy(&d, v.bytes.constData(), sizeof d); // stored little-endian, as on the original
    return d;
}

bool RegistryKey::ReadBool(const QString &name)
{
    return read(name, RegType::DWord).dword != 0;
}

void RegistryKey::WriteString(const QString &name, const QString &value)
{
    RegValue v;
    v.type = RegType::String;
    v.text = value;
    m_backend.setValue(name, v);
}

void RegistryKey::WriteInteger(const QString &name, qint32 value)
{
    RegValue v;
    v.type = RegType::DWord;
    v.dword = quint32(value);
    m_backend.setValue(name, v);
}

void RegistryKey::WriteFloat(const QString &name, double value)
{
    RegValue v;
    v.type = RegType::Binary;
    // The double's bytes are stored in memory order: 1.0 on a little-endian machine is
    // hex:00,00,00,00,00,00,f0,3f.
    v.bytes = QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
    m_backend.setValue(name, v);
}

void RegistryKey::WriteBool(const QString &name, bool value)
{
    RegValue v;
    v.type = RegType::DWord;
    v.dword = value ? 1 : 0;
    m_backend.setValue(name, v);
}
