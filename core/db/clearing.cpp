// The deletion of old records: events of a range of days, then downloads left without events.
#include "core/db/datamodule.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/db/storedtime.h"

namespace {

// A login that may only read learns why from the message itself: the server's refusal is
// added to it (other failures go to the error log only, as ever).
QString refusal(const EDatabaseError &e)
{
    return e.message().startsWith(QLatin1String("Not allowed")) ? QLatin1Char('\n') + e.message() : QString();
}

} // namespace

int TdmDataBase::DeleteEventRecordRange(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        throw EConvertError(QStringLiteral("A date of the range to delete is not a valid date."));
    int count = 0;
    try {
        // Whole days, whatever the time of day: the first day's midnight up to, not including,
        // the midnight after the last (a from-day after the to-day matches nothing).
        count = m_engine.Execute(QStringLiteral(R"(DELETE FROM "EventTable" WHERE "DateTime" >= ? AND "DateTime" < ?)"),
                                 {WallClock(from, QTime(0, 0)), WallClock(to.addDays(1), QTime(0, 0))});
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
        m_clearFailed = true;
        prompter().show(MsgKind::Information, QStringLiteral("Error Deleting Event Records!") + refusal(e), mbOK, mbOK);
        return 0;
    }
    eventRowsChanged(-count);
    prompter().show(MsgKind::Information, QString::number(count) + QStringLiteral(" Event Records Deleted!"), mbOK, mbOK);
    return count;
}

int TdmDataBase::DeleteDownloadRecordRange()
{
    int count = 0;
    try {
        // NOT EXISTS rather than NOT IN: one event without a download number would make NOT IN
        // match no download at all.
        count = m_engine.Execute(QStringLiteral(R"(DELETE FROM "DownloadReqTable" WHERE NOT EXISTS )"
                                                R"((SELECT 1 FROM "EventTable" WHERE "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad"))"));
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
        m_clearFailed = true;
        prompter().show(MsgKind::Information, QStringLiteral("Error Deleting Download Records!") + refusal(e), mbOK, mbOK);
        return 0;
    }
    prompter().show(MsgKind::Information, QString::number(count) + QStringLiteral(" Downloads Records Deleted!"), mbOK, mbOK);
    return count;
}

bool TdmDataBase::DeleteRecordsRange(const QDate &from, const QDate &to)
{
    m_clearFailed = false;
    if (DeleteEventRecordRange(from, to) == 0)
        return !m_clearFailed;
    DeleteDownloadRecordRange();
    m_open[dsCrnEvent] = m_open[dsDownLoad] = false;
    ActivateDataSourceEventTable();
    ActivateDataSourceDownLoadTable();
    return !m_clearFailed;
}
