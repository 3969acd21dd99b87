// Fingerprints of the log files read: kept with each import, looked up before the next.
#include "core/db/datamodule.h"

#include "core/db/schema.h"

#include <QCryptographicHash>
#include <QSqlQuery>

// Hashes the whole content in one pass; toHex gives lower-case digits, the form FindLogFile
// matches against. DownLoad and ReadTime keep their defaults here.
LogFileFingerprint LogFileFingerprint::Of(const QString &fileName, QByteArrayView bytes)
{
    LogFileFingerprint f;
    f.FileName = fileName;
    f.FileSize = bytes.size();
    f.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return f;
}

namespace {

// Reads one row in kFingerprintSelect's column order. The stored hash is lower-cased, so comparing
// it with Of's output does not depend on how it was written.
LogFileFingerprint fromRow(const QSqlQuery &q)
{
    LogFileFingerprint f;
    f.DownLoad = q.value(0).toInt();
    f.FileName = q.value(1).toString();
    f.FileSize = q.value(2).toLongLong();
    f.Sha256 = q.value(3).toString().toLatin1().toLower();
    f.ReadTime = ParseStoredTime(q.value(4));
    return f;
}

const QString kFingerprintSelect = QStringLiteral(
    R"(SELECT f."DownLoad", f."FileName", f."FileSize", f."Sha256", f."ReadTime" FROM "LogFileFingerprintTable" f)");

} // namespace

std::optional<LogFileFingerprint> TdmDataBase::FindLogFile(const LogFileFingerprint &file)
{
    // No connection or no fingerprint table yet means no file has been recorded, so the result is
    // "not found" rather than an error.
    if (!Connected() || !HasFingerprintTable(m_engine))
        return std::nullopt;
    // The inner join drops fingerprints whose download record is gone, so the file of a deleted
    // download can be read again. Of several matches, the newest download wins.
    QSqlQuery q = m_engine.Query(kFingerprintSelect
                                     + QStringLiteral(R"( JOIN "DownloadReqTable" d ON d."DownLoad" = f."DownLoad")"
                                                      R"( WHERE f."Sha256" = ? AND f."FileSize" = ? ORDER BY f."DownLoad" DESC LIMIT 1)"),
                                 {QString::fromLatin1(file.Sha256), file.FileSize});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// Builds the query shared by the readers: the join goes right after the select, the optional
// download filter next, and the order last. The list is empty when there is no connection or no
// table.
QList<LogFileFingerprint> TdmDataBase::readFingerprints(const QString &join, std::optional<qint32> downLoad, const QString &order)
{
    QList<LogFileFingerprint> all;
    if (!Connected() || !HasFingerprintTable(m_engine))
        return all;
    QString sql = kFingerprintSelect + join;
    QVariantList params;
    if (downLoad) {
        sql += QStringLiteral(R"( WHERE f."DownLoad" = ?)");
        params << *downLoad;
    }
    QSqlQuery q = m_engine.Query(sql + order, params);
    while (q.next())
        all << fromRow(q);
    return all;
}

QList<LogFileFingerprint> TdmDataBase::LogFileFingerprints(std::optional<qint32> downLoad)
{
    // Returns every stored fingerprint, grouped by download and in stored order within each.
    return readFingerprints({}, downLoad, QStringLiteral(R"( ORDER BY f."DownLoad", f.rowid)"));
}

QList<LogFileFingerprint> TdmDataBase::KeptLogFileFingerprints(std::optional<qint32> downLoad)
{
    // Works as LogFileFingerprints does, but keeps only fingerprints whose download record still
    // exists.
    return readFingerprints(QStringLiteral(R"( JOIN "DownloadReqTable" d ON d."DownLoad" = f."DownLoad")"), downLoad,
                            QStringLiteral(R"( ORDER BY f."DownLoad", f.rowid)"));
}

std::optional<LogFileFingerprint> TdmDataBase::DownloadFingerprint(qint32 downLoad)
{
    // One file per download; should a download hold more, the last one stored tells.
    const QList<LogFileFingerprint> f = readFingerprints({}, downLoad, QStringLiteral(" ORDER BY f.rowid DESC LIMIT 1"));
    // A download with no stored file gives nothing.
    if (f.isEmpty())
        return std::nullopt;
    return f.first();
}
