// The download records: all rows read at once, reread only when the file changed, and the
// records made without events.
#include "core/db/datamodule.h"

#include "core/db/journal.h"
#include "core/db/storedtime.h"

#include <QSqlQuery>

namespace {
const char *const kDownloadListSql = R"(SELECT "DownLoad", "CraneID", "DateTime" FROM "DownloadReqTable" ORDER BY "DownLoad")";
} // namespace

void TdmDataBase::loadDownloads()
{
    const qint64 version = m_engine.DataVersion();
    const qint64 changes = m_engine.TotalChanges();
    // Reopening an unchanged table gives the same rows: the start-up opens it several times.
    if (version >= 0 && version == m_downloadsVersion && changes == m_downloadsChanges)
        return;
    QList<DownloadRow> rows;
    if (m_engine.Backend() == DbBackend::Postgres) {
        QSqlQuery q = m_engine.Query(QString::fromLatin1(kDownloadListSql));
        while (q.next())
            rows.append(DownloadRow{q.value(0).toInt(), q.value(1).toString(), ParseStoredTime(q.value(2))});
    } else {
        SqliteStatement s(m_engine.Handle(), kDownloadListSql);
        while (s.next("reading the download list")) {
            // Stored as UTF-8: read the bytes as they are, without SQLite's UTF-16 conversion.
            const QByteArrayView id = s.text(1);
            rows.append(DownloadRow{qint32(s.int64(0)), id.data() ? QString::fromUtf8(id) : QString(), ParseStoredTime(s.text(2))});
        }
    }
    m_downloads = std::move(rows);
    m_downloadsChanges = changes;
    m_downloadsVersion = version;
    emit downloadListChanged(0);
}

const QList<TdmDataBase::DownloadRow> &TdmDataBase::Downloads()
{
    if (Connected() && !m_open[dsDownLoad])
        openDataSet(dsDownLoad);
    return m_downloads;
}

qint32 TdmDataBase::AppendDownload(const QString &craneId)
{
    std::unique_ptr<EventRowWriter> w = BeginDownload(craneId);
    w->m_action = journal::kRecord;
    w->commit();
    return w->downLoad();
}

qint32 TdmDataBase::DownloadTableUpdateFileSerialNum(const QString &SerialNum)
{
    return AppendDownload(SerialNum);
}
