#pragma once
// The Access file of the earlier Windows program (a copy of the shared fixture, kept beside
// the tests so a fresh clone has it), mdb-export as an independent reader of it, and a
// fingerprint that shows whether a file was touched.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

inline QString legacyJetFixture()
{
    const QString path = qEnvironmentVariable("JT_SOURCE_DIR") + QStringLiteral("/tests/migrate/legacy-jet4.mdb");
    if (!QFileInfo::exists(path))
        qFatal("fixture missing: %s", qPrintable(path));
    return path;
}

// A copy in dir, so a test that goes wrong cannot harm the fixture itself.
inline QString copyOfLegacyJet(const QString &dir, const QString &name = QStringLiteral("JibTrcrDB.mdb"))
{
    const QString to = dir + QLatin1Char('/') + name;
    if (!QFile::copy(legacyJetFixture(), to))
        qFatal("cannot copy the fixture to %s", qPrintable(to));
    return to;
}

struct FileFingerprint {
    QByteArray sha256;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const FileFingerprint &o) const { return sha256 == o.sha256 && modified == o.modified && size == o.size; }
};

inline FileFingerprint fingerprint(const QString &path)
{
    FileFingerprint f;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&file);
        f.sha256 = h.result();
    }
    const QFileInfo info(path);
    f.modified = info.fileTime(QFileDevice::FileModificationTime);
    f.size = info.size();
    return f;
}

// One field of mdb-export's CSV: its text and whether it stood in quotes (mdb-export leaves
// empty values unquoted).
struct OracleField {
    QString text;
    bool quoted = false;
};
using OracleRow = QList<OracleField>;

// mdb-export FILE TABLE with ISO date-times: the header row first, then the rows.
inline QList<OracleRow> mdbExport(const QString &file, const QString &table)
{
    QProcess p;
    p.start(QStringLiteral("mdb-export"), {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("mdb-export failed on %s %s", qPrintable(file), qPrintable(table));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QList<OracleRow> rows;
    OracleRow row;
    OracleField field;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field.text += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                field.text += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            field.quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field = {};
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row = {};
            field = {};
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field.text += c;
            any = true;
        }
    }
    if (any || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}
