// Fingerprints of the log files read: kept with each import, looked up before the next.
#include "core/db/datamodule.h"

#include "core/db/schema.h"

#include <QCryptographicHash>
#include <QSqlQuery>

LogFileFingerprint LogFileFingerprint::Of(const QString &fileName, QByteArrayView bytes)
{
    LogFileFingerprint f;
    f.FileName = fileName;
    f.FileSize = bytes.size();
    f.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return f;
}

namespace {

LogFileFingerprint fromRow(const QSqlQuery &q)
{
    LogFileFingerprint f;
    f.DownLoad = q.value(0).toInt();
    f.FileName = q.value(1).toString();
    f.FileSize = q.value(2).toLongLong();
    f.Sha256 = q.value(3).toString().toLatin1();
    f.ReadTime = ParseStoredTime(q.value(4));
    return f;
}

const QString kFingerprintSelect = QStringLiteral(
    "SELECT f.DownLoad, f.FileName, f.FileSize, f.Sha256, f.ReadTime FROM LogFileFingerprintTable f");

} // namespace

std::optional<LogFileFingerprint> TdmDataBase::FindLogFile(const LogFileFingerprint &file)
{
    if (!Connected() || !HasFingerprintTable(m_engine))
        return std::nullopt;
    QSqlQuery q = m_engine.Query(kFingerprintSelect
                                     + QStringLiteral(" JOIN DownloadReqTable d ON d.DownLoad = f.DownLoad"
                                                      " WHERE f.Sha256 = ? AND f.FileSize = ? ORDER BY f.DownLoad DESC LIMIT 1"),
                                 {QString::fromLatin1(file.Sha256), file.FileSize});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

QList<LogFileFingerprint> TdmDataBase::LogFileFingerprints()
{
    QList<LogFileFingerprint> all;
    if (!Connected() || !HasFingerprintTable(m_engine))
        return all;
    QSqlQuery q = m_engine.Query(kFingerprintSelect + QStringLiteral(" ORDER BY f.DownLoad, f.rowid"));
    while (q.next())
        all << fromRow(q);
    return all;
}
