// The deletion of old records: events of a range of days, then downloads left without events,
// each step with its journal entries in its transaction.
#include "core/db/datamodule.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/db/journal.h"
#include "core/db/storedtime.h"
#include "core/db/transaction.h"

#include <QSqlQuery>
#include <algorithm>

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
        // The deletion and its journal entries stand or fall together. Whole days, whatever
        // the time of day: the first day's midnight up to, not including, the midnight after
        // the last (a from-day after the to-day matches nothing).
        DbTransaction tx(m_engine);
        const QString lock = m_engine.Dialect().JournalLock();
        if (!lock.isEmpty())
            m_engine.Scalar(lock); // no importer extends the chain between the digests and the entry
        const QVariantList days{WallClock(from, QTime(0, 0)), WallClock(to.addDays(1), QTime(0, 0))};
        QList<qint32> touched;
        {
            QSqlQuery q = m_engine.Query(QStringLiteral(R"(SELECT DISTINCT "DownLoad" FROM "EventTable" WHERE "DateTime" >= ? AND "DateTime" < ?)"), days);
            while (q.next())
                if (!q.value(0).isNull())
                    touched << q.value(0).toInt();
        }
        count = m_engine.Execute(QStringLiteral(R"(DELETE FROM "EventTable" WHERE "DateTime" >= ? AND "DateTime" < ?)"), days);
        const QString range = QStringLiteral("%1 to %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        JournalEntry clear;
        clear.Action = QLatin1String(journal::kClear);
        clear.RowCount = count;
        clear.Detail = QStringLiteral("days %1: %2 event(s) deleted from %3 download(s)").arg(range).arg(count).arg(touched.size());
        QList<JournalEntry> entries{clear};
        std::sort(touched.begin(), touched.end());
        for (qint32 d : touched) {
            // What is left of the download is what later checks compare with.
            const DownloadDigest left = ReadDownloadDigest(m_engine, d);
            JournalEntry e;
            e.Action = QLatin1String(journal::kCleared);
            e.DownLoad = d;
            e.RowCount = left.Rows;
            e.Digest = left.Sha256;
            e.Detail = QStringLiteral("events of days %1 deleted").arg(range);
            entries << e;
        }
        if (count > 0)
            AppendJournal(m_engine, entries);
        tx.commit();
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
        DbTransaction tx(m_engine);
        QList<qint32> empty;
        {
            // NOT EXISTS rather than NOT IN: one event without a download number would make
            // NOT IN match no download at all.
            QSqlQuery q = m_engine.Query(QStringLiteral(R"(SELECT "DownLoad" FROM "DownloadReqTable" WHERE NOT EXISTS )"
                                                        R"((SELECT 1 FROM "EventTable" WHERE "EventTable"."DownLoad" = "DownloadReqTable"."DownLoad") ORDER BY "DownLoad")"));
            while (q.next())
                empty << q.value(0).toInt();
        }
        QList<JournalEntry> entries;
        for (qint32 d : empty) {
            // One at a time, each still without events: on a server another program's rows
            // may have arrived since the list was read.
            if (m_engine.Execute(QStringLiteral(R"(DELETE FROM "DownloadReqTable" WHERE "DownLoad" = ? AND NOT EXISTS )"
                                                R"((SELECT 1 FROM "EventTable" WHERE "EventTable"."DownLoad" = ?))"),
                                 {d, d}) == 0)
                continue;
            ++count;
            JournalEntry e;
            e.Action = QLatin1String(journal::kRemoved);
            e.DownLoad = d;
            e.Detail = QStringLiteral("download record without events deleted");
            entries << e;
        }
        if (!entries.isEmpty())
            AppendJournal(m_engine, entries);
        tx.commit();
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
