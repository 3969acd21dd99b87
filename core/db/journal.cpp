/*
 * Keeps an append-only journal in "JournalTable" whose entries are chained by SHA-256, and checks
 * it. AppendJournal works inside the caller's transaction. It numbers new entries after the newest
 * one, stamps them all with one time, user and host, and chains each hash from the entry before.
 * On an empty journal it first writes a "begun" entry and one "found" entry with each download's
 * row digest. ReadJournal, JournalHead and DownloadStatus read the table back. VerifyJournal walks
 * the whole chain in one snapshot, replays the last thing said of each download, and compares that
 * with the digest of its rows computed now.
 */
#include "core/db/journal.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/db/engine.h"
#include "core/db/rowdigest.h"
#include "core/db/schema.h"
#include "core/db/storedtime.h"
#include "core/db/transaction.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>

namespace {

// An invalid time hashes as an empty field; a valid one hashes as exactly kStoredTimeSize bytes of
// its stored text.
QByteArray storedText(const QDateTime &t)
{
    if (!t.isValid())
        return {};
    char when[kStoredTimeSize];
    WriteStoredTime(t, when);
    return QByteArray(when, kStoredTimeSize);
}

// The length prefix keeps field boundaries unambiguous: "ab" then "c" gives "2:ab1:c", while "a"
// then "bc" gives "1:a2:bc".
void addField(QCryptographicHash &h, const QByteArray &utf8)
{
    h.addData(QByteArray::number(utf8.size()) + ':');
    h.addData(utf8);
}

QString isoTime(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

// Who makes the change: on a server the login it was let in by; the host in both cases.
void whoIsChanging(DbEngine &engine, QString &user, QString &host)
{
    // A dialect with a login query (the server) names the user by its database login. Otherwise
    // USER, LOGNAME and USERNAME are tried in that order, the first non-empty one wins, and
    // "unknown" is the last resort.
    const QString login = engine.Dialect().LoginQuery();
    if (!login.isEmpty())
        user = engine.Scalar(login).toString();
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        if (!user.isEmpty())
            break;
        user = qEnvironmentVariable(name);
    }
    if (user.isEmpty())
        user = QStringLiteral("unknown");
    host = QSysInfo::machineHostName();
}

// Every download the database holds: those with a record and those with events only.
QList<qint32> downloadsPresent(DbEngine &engine)
{
    // The set counts a download that has both a record and events only once, and skips events
    // whose download is NULL. The result is sorted ascending, so "found" entries come out in
    // download order.
    QSet<qint32> seen;
    for (const char *sql : {R"(SELECT "DownLoad" FROM "DownloadReqTable")", R"(SELECT DISTINCT "DownLoad" FROM "EventTable")"}) {
        QSqlQuery q = engine.Query(QString::fromLatin1(sql));
        while (q.next())
            if (!q.value(0).isNull())
                seen.insert(q.value(0).toInt());
    }
    QList<qint32> all(seen.begin(), seen.end());
    std::sort(all.begin(), all.end());
    return all;
}

// Builds the entries that open a journal: "begun" with the number of downloads, then one "found"
// entry per download with its current row count and digest.
QList<JournalEntry> openingEntries(DbEngine &engine)
{
    const QList<qint32> found = downloadsPresent(engine);
    QList<JournalEntry> entries;
    JournalEntry begun;
    begun.Action = QLatin1String(journal::kBegun);
    begun.RowCount = found.size();
    begun.Detail = QStringLiteral("journal begun on %1; %2 download(s) found")
                       .arg(currentDateTime().date().toString(Qt::ISODate))
                       .arg(found.size());
    entries << begun;
    for (qint32 d : found) {
        const DownloadDigest digest = ReadDownloadDigest(engine, d);
        JournalEntry e;
        e.Action = QLatin1String(journal::kFound);
        e.DownLoad = d;
        e.RowCount = digest.Rows;
        e.Digest = digest.Sha256;
        entries << e;
    }
    return entries;
}

} // namespace

// Hashes the previous hash first (nothing for the first entry), then the fields in a fixed order.
// Hash itself is left out. Changing the order or the set of fields here would make every stored
// entry fail VerifyJournal.
QByteArray JournalEntry::ChainHash(const QByteArray &previous) const
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(previous);
    addField(h, QByteArray::number(Entry));
    addField(h, storedText(DateTime));
    addField(h, UserName.toUtf8());
    addField(h, Host.toUtf8());
    addField(h, Action.toUtf8());
    // An absent download hashes as "0:", which differs from download 0, which hashes as "1:0".
    addField(h, DownLoad ? QByteArray::number(*DownLoad) : QByteArray());
    addField(h, QByteArray::number(RowCount));
    addField(h, Detail.toUtf8());
    addField(h, Digest);
    return h.result().toHex();
}

// For download 7 with 30 rows, this appends "  download 7: 30 row(s)". Only the first 16 hex
// digits of the digest are shown.
QString JournalEntry::Text() const
{
    QString t = QStringLiteral("%1  %2  %3@%4  %5").arg(Entry).arg(isoTime(DateTime), UserName, Host, Action);
    if (DownLoad)
        t += QStringLiteral("  download %1: %2 row(s)").arg(*DownLoad).arg(RowCount);
    else if (RowCount)
        t += QStringLiteral("  %1").arg(RowCount);
    if (!Digest.isEmpty())
        t += QStringLiteral("  digest %1").arg(QString::fromLatin1(Digest.left(16)));
    if (!Detail.isEmpty())
        t += QStringLiteral("  %1").arg(Detail);
    return t;
}

bool HasJournal(DbEngine &engine)
{
    return engine.TableNames().contains(kJournalTable, Qt::CaseInsensitive);
}

void EnsureJournal(DbEngine &engine)
{
    try {
        // Nothing to do in the common case, without taking the write lock.
        if (HasJournal(engine) && engine.Scalar(QStringLiteral(R"(SELECT 1 FROM "JournalTable" LIMIT 1)")).isValid())
            return;
        // There is no caller's transaction here, so EnsureJournal opens its own. An empty entry
        // list is enough, because AppendJournal begins an empty journal with its opening entries.
        DbTransaction tx(engine);
        AppendJournal(engine, {});
        tx.commit();
    } catch (const EDatabaseError &) {
        // May only read, or the start-up check has tables to make first: the first change
        // begins the journal then.
    }
}

void AppendJournal(DbEngine &engine, QList<JournalEntry> entries)
{
    // The lock must be taken before the newest entry is read below; otherwise two writers could
    // both number from the same entry.
    const QString lock = engine.Dialect().JournalLock();
    if (!lock.isEmpty())
        engine.Scalar(lock);
    // The table and its indexes are made inside the caller's transaction, so they roll back with
    // it.
    if (!HasJournal(engine))
        for (const QString &sql : QStringList{CreateTableSql(kJournalTable, engine.Dialect())} + CreateIndexSql(kJournalTable))
            engine.Execute(sql);
    qint64 last = 0;
    QByteArray previous;
    {
        QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT "Entry", "Hash" FROM "JournalTable" ORDER BY "Entry" DESC LIMIT 1)"));
        if (q.next()) {
            last = q.value(0).toLongLong();
            previous = q.value(1).toString().toLatin1();
        }
    }
    // Numbering starts at zero only on an empty journal, and then the opening entries go first.
    // Example: with two downloads present and one entry passed, "begun" is 1, the two "found"
    // entries are 2 and 3, and the caller's entry is 4.
    if (last == 0)
        entries = openingEntries(engine) + entries;
    // A journal that already has entries, given none, is left untouched and the user is never
    // looked up.
    if (entries.isEmpty())
        return;
    QString user, host;
    whoIsChanging(engine, user, host);
    const QDateTime now = currentDateTime();
    // The whole batch shares this one timestamp.
    const QDateTime when = WallClock(now.date(), now.time());
    for (JournalEntry &e : entries) {
        e.Entry = ++last;
        e.DateTime = when;
        e.UserName = user;
        e.Host = host;
        e.Hash = e.ChainHash(previous);
        previous = e.Hash;
        // A null detail is stored as "" and an empty digest as NULL. Both read back as empty text,
        // which is what ChainHash hashed when writing, so the stored hash still matches.
        engine.Execute(QStringLiteral(R"(INSERT INTO "JournalTable" ("Entry", "DateTime", "UserName", "Host", "Action", "DownLoad", "RowCount", "Detail", "Digest", "Hash") )"
                                      R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"),
                       {e.Entry, e.DateTime, e.UserName, e.Host, e.Action, e.DownLoad ? QVariant(*e.DownLoad) : QVariant(),
                        e.RowCount, e.Detail.isNull() ? QString(QLatin1String("")) : e.Detail,
                        e.Digest.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(e.Digest)), QString::fromLatin1(e.Hash)});
    }
}

QList<JournalEntry> ReadJournal(DbEngine &engine, QDate from, QDate to)
{
    // The time is selected through the dialect's stored-time text, so ParseStoredTime and
    // ChainHash see it as it was written.
    QString sql = QStringLiteral(R"(SELECT "Entry", %1, "UserName", "Host", "Action", "DownLoad", "RowCount", "Detail", "Digest", "Hash" FROM "JournalTable")")
                      .arg(engine.Dialect().StoredTimeTextOf(QStringLiteral(R"("DateTime")")));
    QVariantList params;
    if (from.isValid() || to.isValid()) {
        QStringList where;
        if (from.isValid()) {
            where << QStringLiteral(R"("DateTime" >= ?)");
            params << WallClock(from, QTime(0, 0));
        }
        if (to.isValid()) {
            where << QStringLiteral(R"("DateTime" < ?)");
            // The bound is midnight after to, which makes to inclusive. With from and to on the
            // same day, the window runs from that day's 00:00 up to the next day's 00:00.
            params << WallClock(to.addDays(1), QTime(0, 0));
        }
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    sql += QStringLiteral(R"( ORDER BY "Entry")");
    QList<JournalEntry> entries;
    QSqlQuery q = engine.Query(sql, params);
    while (q.next()) {
        JournalEntry e;
        e.Entry = q.value(0).toLongLong();
        e.DateTime = ParseStoredTime(q.value(1));
        e.UserName = q.value(2).toString();
        e.Host = q.value(3).toString();
        e.Action = q.value(4).toString();
        // A NULL download leaves the optional empty, matching the absent field ChainHash hashed
        // when writing.
        if (!q.value(5).isNull())
            e.DownLoad = q.value(5).toInt();
        e.RowCount = q.value(6).toLongLong();
        e.Detail = q.value(7).toString();
        e.Digest = q.value(8).toString().toLatin1();
        e.Hash = q.value(9).toString().toLatin1();
        entries << e;
    }
    return entries;
}

QString JournalHead(DbEngine &engine)
{
    if (!HasJournal(engine))
        return {};
    QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT "Entry", "Hash" FROM "JournalTable" ORDER BY "Entry" DESC LIMIT 1)"));
    if (!q.next())
        return {};
    // The format is, for example, "42-" followed by entry 42's 64 hex digits; VerifyJournal parses
    // this form when given a head.
    return QStringLiteral("%1-%2").arg(q.value(0).toLongLong()).arg(q.value(1).toString());
}

std::optional<DownloadJournalStatus> DownloadStatus(DbEngine &engine, qint32 downLoad)
{
    if (!HasJournal(engine))
        return std::nullopt;
    // Only the newest entry that names this download counts.
    QSqlQuery q = engine.Query(QStringLiteral(R"(SELECT "Action", "UserName", %1, "RowCount", "Digest" FROM "JournalTable" WHERE "DownLoad" = ? ORDER BY "Entry" DESC LIMIT 1)")
                                   .arg(engine.Dialect().StoredTimeTextOf(QStringLiteral(R"("DateTime")"))),
                               {downLoad});
    if (!q.next())
        return std::nullopt;
    DownloadJournalStatus s;
    s.Action = q.value(0).toString();
    s.UserName = q.value(1).toString();
    s.DateTime = ParseStoredTime(q.value(2));
    const qint64 rows = q.value(3).toLongLong();
    const QByteArray digest = q.value(4).toString().toLatin1();
    // Finishes the open query before ReadDownloadDigest runs its own on the same engine.
    q = QSqlQuery();
    const DownloadDigest now = ReadDownloadDigest(engine, downLoad);
    // The download is unchanged only when both its row count and its digest equal what that entry
    // recorded.
    s.Unchanged = now.Rows == rows && now.Sha256 == digest;
    return s;
}

namespace {

// What the journal last said of a download.
struct DownloadState {
    // These fields are overwritten by each later entry for the same download, so after the walk
    // they hold the newest one.
    bool removed = false;
    qint64 rows = 0;
    QByteArray digest;
    QString since; // "read on …", "the journal began on …"
};

// Any action other than the three named ones (import, new download, rows added and so on) reads as
// "they were read on".
QString sinceText(const JournalEntry &e)
{
    const QString when = isoTime(e.DateTime);
    if (e.Action == QLatin1String(journal::kFound))
        return QStringLiteral("the journal began on %1").arg(when);
    if (e.Action == QLatin1String(journal::kCleared))
        return QStringLiteral("the clearing on %1").arg(when);
    if (e.Action == QLatin1String(journal::kRemoved))
        return QStringLiteral("it was deleted on %1").arg(when);
    return QStringLiteral("they were read on %1").arg(when);
}

} // namespace

JournalCheck VerifyJournal(DbEngine &engine, const QString &head)
{
    JournalCheck check;
    if (!HasJournal(engine)) {
        check.Problems << QStringLiteral("the journal is missing");
        return check;
    }
    // One view of the database for the whole check, whatever commits meanwhile.
    DbTransaction snapshot(engine, DbTransaction::Snapshot);
    const QList<JournalEntry> entries = ReadJournal(engine);
    check.Entries = entries.size();
    if (entries.isEmpty())
        check.Problems << QStringLiteral("the journal holds no entry");
    QByteArray previous;
    // Expects entry 1 first, as AppendJournal numbers from 1.
    qint64 expected = 1;
    QMap<qint32, DownloadState> states;
    for (const JournalEntry &e : entries) {
        bool gap = false;
        // Example: if 5 is expected, entry 8 gives "journal entries 5 to 7 removed" and entry 6
        // gives "journal entry 5 removed". After a gap, the hash is not checked, because its
        // predecessor is missing; the chain resumes from this entry's stored hash.
        if (e.Entry > expected) {
            check.Problems << (e.Entry == expected + 1 ? QStringLiteral("journal entry %1 removed").arg(expected)
                                                       : QStringLiteral("journal entries %1 to %2 removed").arg(expected).arg(e.Entry - 1));
            gap = true;
        } else if (e.Entry < expected) {
            check.Problems << QStringLiteral("journal entry %1 out of order").arg(e.Entry);
        }
        if (!gap && e.ChainHash(previous) != e.Hash)
            check.Problems << QStringLiteral("journal entry %1 altered").arg(e.Entry);
        // The stored hash is carried on even when it failed. A single altered entry is then
        // reported alone, and the next entry still verifies against it.
        previous = e.Hash;
        expected = e.Entry + 1;
        if (!e.DownLoad)
            continue;
        DownloadState &s = states[*e.DownLoad];
        s.removed = e.Action == QLatin1String(journal::kRemoved);
        s.rows = e.RowCount;
        s.digest = e.Digest;
        s.since = sinceText(e);
    }
    // The head uses JournalHead's "N-hash" form, so it can be given back on a later check.
    check.Head = entries.isEmpty() ? QString() : QStringLiteral("%1-%2").arg(entries.last().Entry).arg(QString::fromLatin1(entries.last().Hash));
    if (!head.isEmpty()) {
        // The text before the first dash must be a number. No dash or a leading dash is refused.
        // For "42-ABC ", entry 42's hash is compared with "abc".
        const qsizetype dash = head.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 n = head.left(dash).toLongLong(&ok);
        const auto at = std::find_if(entries.begin(), entries.end(), [n](const JournalEntry &e) { return e.Entry == n; });
        if (dash <= 0 || !ok)
            check.Problems << QStringLiteral("the head given (%1) is not one verify --print-head prints").arg(head);
        else if (at == entries.end())
            check.Problems << QStringLiteral("journal entry %1 of the head given is missing").arg(n);
        else if (QString::fromLatin1(at->Hash) != head.mid(dash + 1).trimmed().toLower())
            check.Problems << QStringLiteral("journal entry %1 does not match the head given").arg(n);
    }
    // Any download with rows or a record but no journal entry was stored outside the program.
    const QList<qint32> present = downloadsPresent(engine);
    for (qint32 d : present)
        if (!states.contains(d))
            check.Problems << QStringLiteral("download %1: not in the journal (stored without the program)").arg(d);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const qint32 d = it.key();
        const DownloadState &s = it.value();
        // A deleted download is not digested; it is reported only if it is present again.
        if (s.removed) {
            if (present.contains(d))
                check.Problems << QStringLiteral("download %1: there again since %2").arg(d).arg(s.since);
            continue;
        }
        // Each download that has not been deleted is digested afresh and compared with the last
        // count and digest recorded for it; Downloads counts these.
        const DownloadDigest now = ReadDownloadDigest(engine, d);
        ++check.Downloads;
        if (now.Rows != s.rows || now.Sha256 != s.digest)
            check.Problems << QStringLiteral("download %1: rows changed since %2 (%3 row(s) then, %4 now)").arg(d).arg(s.since).arg(s.rows).arg(now.Rows);
    }
    return check;
}
