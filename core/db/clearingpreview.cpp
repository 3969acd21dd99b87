#include "core/db/clearingpreview.h"

#include "core/app/datetext.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/db/engine.h"
#include "core/db/storedtime.h"

#include <QLocale>
#include <QSqlQuery>

namespace {

// The same bounds the deletion uses: from the start of the first day to the start of the day
// after the last, as stored wall-clock times.
QVariantList dayBounds(const QDate &from, const QDate &to)
{
    return {WallClock(from, QTime(0, 0)), WallClock(to.addDays(1), QTime(0, 0))};
}

QString plural(qint64 n, const char *one, const char *many)
{
    return QLocale().toString(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

} // namespace

ClearingPreview PreviewClearing(DbEngine &engine, const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        throw EConvertError(QStringLiteral("A date of the range to delete is not a valid date."));
    ClearingPreview p;
    // Per unit: events of those days and the downloads holding them. Events whose download
    // record is gone count under no unit.
    QSqlQuery q = engine.Query(QStringLiteral("SELECT \"DownloadReqTable\".\"CraneID\", count(*), count(DISTINCT \"EventTable\".\"DownLoad\") "
                                              "FROM \"EventTable\" LEFT JOIN \"DownloadReqTable\" "
                                              "ON \"DownloadReqTable\".\"DownLoad\" = \"EventTable\".\"DownLoad\" "
                                              "WHERE \"EventTable\".\"DateTime\" >= ? AND \"EventTable\".\"DateTime\" < ? "
                                              "GROUP BY \"DownloadReqTable\".\"CraneID\""),
                               dayBounds(from, to));
    while (q.next()) {
        p.Events += q.value(1).toLongLong();
        p.Downloads += q.value(2).toLongLong();
        if (!q.value(0).isNull())
            p.Units << q.value(0).toString();
    }
    p.Units.sort();
    if (p.Events == 0)
        return p;
    // Downloads with no event outside those days (an event without a time stays). Those
    // already empty count too: the deletion takes every download left without events.
    QVariantList bounds = dayBounds(from, to);
    p.EmptiedDownloads = engine.Scalar(QStringLiteral("SELECT count(*) FROM \"DownloadReqTable\" WHERE NOT EXISTS "
                                                      "(SELECT 1 FROM \"EventTable\" WHERE \"EventTable\".\"DownLoad\" = \"DownloadReqTable\".\"DownLoad\" "
                                                      "AND (\"EventTable\".\"DateTime\" IS NULL OR \"EventTable\".\"DateTime\" < ? "
                                                      "OR \"EventTable\".\"DateTime\" >= ?))"),
                                       bounds)
                             .toLongLong();
    return p;
}

QString ClearingQuestion(const ClearingPreview &p, const QDate &from, const QDate &to)
{
    const QString days = from == to ? QStringLiteral("on ") + MessageDate(from)
                                    : QStringLiteral("from %1 to %2").arg(MessageDate(from), MessageDate(to));
    // A long fleet would make a box taller than the screen: the first units, then how many more.
    constexpr int kNamed = 12;
    QStringList named = p.Units.mid(0, kNamed);
    for (QString &u : named)
        if (u.isEmpty())
            u = QStringLiteral("(no serial number)");
    QString units = named.join(QStringLiteral(", "));
    if (p.Units.size() > kNamed)
        units += QStringLiteral(" and %1 more").arg(p.Units.size() - kNamed);
    QString text = QStringLiteral("Delete %1 logged %2?\n\n").arg(plural(p.Events, "event", "events"), days);
    text += QStringLiteral("They belong to %1").arg(plural(p.Downloads, "download", "downloads"));
    if (!p.Units.isEmpty())
        text += p.Units.size() == 1 ? QStringLiteral(" of unit ") + units : QStringLiteral(" of the units ") + units;
    text += QStringLiteral(".\n");
    if (p.EmptiedDownloads > 0)
        text += QStringLiteral("%1 left without events %2 deleted as well.\n")
                    .arg(plural(p.EmptiedDownloads, "download record", "download records"),
                         p.EmptiedDownloads == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    text += QStringLiteral("\nThis cannot be undone.");
    return text;
}

bool ConfirmClearing(DbEngine &engine, const QDate &from, const QDate &to)
{
    ClearingPreview p;
    try {
        p = PreviewClearing(engine, from, to);
    } catch (const EDatabaseError &e) {
        HandleApplicationException(e);
        prompter().show(MsgKind::Warning, QStringLiteral("The records of those days could not be counted, so nothing was deleted.\n")
                                              + e.message(),
                        mbOK, mbOK);
        return false;
    }
    if (p.Events == 0)
        return true;
    return prompter().show(MsgKind::Confirmation, ClearingQuestion(p, from, to), mbYes | mbNo, mbNo) == mbYes;
}
