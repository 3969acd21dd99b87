#include "core/usblink/downloadsink.h"

#include "core/app/errors.h"
#include "core/db/datamodule.h"
#include "core/logfile/parser.h"
#include "core/vocab/vocab.h"

namespace {

// A downloaded event is named as a log file names the same event word: operator actions by
// their table, types that name nothing "Not Supported". Alarms take the unit's own table for
// its type, since a download brings no name list with it.
QString eventName(const EventWord &w, quint8 equipmentType)
{
    switch (w.type) {
    case 1: return DisplayUnitEventName(w.code, equipmentType).value_or(QString());
    case 2: return OperatorActionName(w.code).value_or(QString());
    default: return QStringLiteral("Not Supported");
    }
}

} // namespace

TdmDataBase *TDownloadSink::module() const
{
    return m_dm ? m_dm : dmDataBase();
}

bool TDownloadSink::Connected() const
{
    TdmDataBase *dm = module();
    return dm && dm->Connected();
}

qint32 TDownloadSink::Begin(const QString &craneId)
{
    TdmDataBase *dm = module();
    if (!dm)
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    m_pending.clear();
    m_stored = 0;
    m_downLoad = dm->AppendDownload(craneId);
    return m_downLoad;
}

std::optional<CraneEventRow> TDownloadSink::RowOf(const HidLogRecord &rec, quint8 equipmentType)
{
    const EventWord w = SplitEventWord(rec.EventWord);
    if (w.type > 7)
        return std::nullopt; // as for log files: no such event type
    const QDateTime stamp = TLogFileParser::GetDateTimeStamp(rec.LogTime, rec.LogDate);
    if (!stamp.isValid())
        return std::nullopt; // no calendar day: a damaged record
    CraneEventRow row;
    row.EventString = eventName(w, equipmentType);
    row.EventState = w.state;
    row.DateTime = stamp;
    row.LiftedLoad = float(rec.LiftedLoad) / 10.0f;
    row.RatedCap = float(rec.RatedCap) / 10.0f;
    row.Radius = float(rec.Radius) / 100.0f;
    return row;
}

bool TDownloadSink::Store(const HidLogRecord &record, quint8 equipmentType)
{
    std::optional<CraneEventRow> row = RowOf(record, equipmentType);
    if (!row)
        return false;
    row->DownLoad = m_downLoad;
    m_pending.append(*row);
    if (m_pending.size() >= kBatchRows)
        Flush();
    return true;
}

void TDownloadSink::Flush()
{
    if (m_pending.isEmpty())
        return;
    const QList<CraneEventRow> rows = std::exchange(m_pending, {});
    TdmDataBase *dm = module();
    if (!dm || !dm->Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    auto writer = dm->BeginEventRows(m_downLoad);
    for (const CraneEventRow &row : rows) {
        if (!writer->append(row))
            throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    }
    writer->commit();
    m_stored += int(rows.size());
}
