#pragma once
// What must hold for any bytes handed to the log-file parser and the import, whatever they
// are: shared by the libFuzzer targets (which abort on a broken rule) and the corpus test
// (which feeds every kept input through the same rules under ctest). Each check returns an
// empty string when every rule held, else what broke.
//
// The import check works in a temporary home of its own (settings, documents, backup folder,
// the stick and the database all live in it), so it never writes anywhere else.
#include "tests/testhome.h"

#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/app/registry.h"
#include "core/db/datamodule.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"
#include "core/logfile/parser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <sqlite3.h>

namespace fuzzcheck {

// Settings kept in memory: the checks change options for every input, and a settings file
// written thousands of times a second would only measure the disk.
class MemoryRegistry : public RegistryBackend {
public:
    bool openKey(const QString &, bool) override { return true; }
    void closeKey() override {}
    std::optional<RegValue> value(const QString &name) override
    {
        const auto it = m_values.constFind(name);
        return it == m_values.cend() ? std::nullopt : std::optional<RegValue>(*it);
    }
    void setValue(const QString &name, const RegValue &value) override { m_values.insert(name, value); }

private:
    QHash<QString, RegValue> m_values;
};

// Answers every question with its default button, or with Cancel where a question offers
// it; counts the questions that offered Cancel.
class AnsweringPrompter : public Prompter {
public:
    int show(const PromptRecord &p) override
    {
        if (p.buttons & mbCancel) {
            ++cancellable;
            if (cancel)
                return mbCancel;
        }
        // The header's own warning leaves the records to be read cleanly; every other error
        // box is about a record.
        if (p.kind == MsgKind::Error && p.text != QLatin1String("Found Termination Error File"))
            ++recordErrors;
        return p.defaultButton;
    }
    using Prompter::show;
    void reset(bool cancelAtFirst)
    {
        cancel = cancelAtFirst;
        cancellable = recordErrors = 0;
    }
    bool cancel = false;
    int cancellable = 0;
    int recordErrors = 0;
};

// Keeps every row the parser hands over.
class RowList : public EventRowSink {
public:
    bool connected() const override { return true; }
    qint32 lastDownLoad() override { return kDownLoad; }
    void append(const CraneEventRow &row) override { rows.append(row); }
    void finish() override { ++finished; }
    static constexpr qint32 kDownLoad = 7;
    QList<CraneEventRow> rows;
    int finished = 0;
};

struct ParseOutcome {
    bool clean = false;
    bool cancelled = false;
    bool damaged = false;
    int rowCount = 0;
    qsizetype recordsStart = 0;
    tCraneType type = ctHydPT;
    tFileVersions layout = fvNoProgsNoErrors;
    QStringList errorNames, progNames;
    QList<CraneEventRow> rows;
    int finished = 0;
    int cancellable = 0; // questions that offered Cancel
    int recordErrors = 0; // error boxes about records answered with their default
};

inline ParseOutcome parse(TLogFileParser &parser, AnsweringPrompter &prompts, QByteArrayView data, bool cancel)
{
    prompts.reset(cancel);
    RowList sink;
    ParseOutcome o;
    o.clean = parser.ReadLogData(data, &sink);
    o.cancelled = parser.Cancelled;
    o.damaged = parser.Damaged;
    o.rowCount = parser.RowCount;
    o.recordsStart = parser.RecordsStart;
    o.type = parser.CrnType;
    o.layout = parser.FileVersions;
    o.errorNames = parser.slErrorNames;
    o.progNames = parser.slProgNames;
    o.rows = std::move(sink.rows);
    o.finished = sink.finished;
    o.cancellable = prompts.cancellable;
    o.recordErrors = prompts.recordErrors;
    return o;
}

inline bool sameRow(const CraneEventRow &a, const CraneEventRow &b)
{
    bool same = a.DownLoad == b.DownLoad && a.LogEvent == b.LogEvent && a.EventString == b.EventString
        && a.EventString.isNull() == b.EventString.isNull() && a.EventState == b.EventState && a.DateTime == b.DateTime
        && a.Program == b.Program && a.ProgName == b.ProgName && a.FlyFitted == b.FlyFitted && a.Reeving == b.Reeving
        && a.LiftedLoad == b.LiftedLoad && a.RatedCap == b.RatedCap && a.Radius == b.Radius && a.MainAngle == b.MainAngle
        && a.AuxAngle == b.AuxAngle && a.TotalLength == b.TotalLength && a.JibLength == b.JibLength
        && a.NonFlyDeduction == b.NonFlyDeduction && a.FlyDeduction == b.FlyDeduction && a.TipHeight == b.TipHeight
        && a.RollerSw == b.RollerSw && a.KeySw == b.KeySw && a.WindUnits == b.WindUnits
        && a.WindUnits.isNull() == b.WindUnits.isNull() && a.WindLimit == b.WindLimit && a.WindSpeed == b.WindSpeed;
    for (int i = 0; i < 6; ++i)
        same = same && a.TeleLength[i] == b.TeleLength[i] && a.TelePerc[i] == b.TelePerc[i];
    for (int i = 0; i < 4; ++i)
        same = same && a.OutRigger[i] == b.OutRigger[i];
    return same;
}

// Where two outcomes first differ; empty when they agree.
inline QString difference(const ParseOutcome &a, const ParseOutcome &b)
{
    if (a.clean != b.clean || a.cancelled != b.cancelled)
        return QStringLiteral("clean/cancelled %1/%2 then %3/%4").arg(a.clean).arg(a.cancelled).arg(b.clean).arg(b.cancelled);
    if (a.type != b.type || a.layout != b.layout || a.recordsStart != b.recordsStart)
        return QStringLiteral("layout or first record differs (records at %1 then %2)").arg(a.recordsStart).arg(b.recordsStart);
    if (a.errorNames != b.errorNames || a.progNames != b.progNames)
        return QStringLiteral("name lists differ (%1/%2 then %3/%4 names)")
            .arg(a.errorNames.size()).arg(a.progNames.size()).arg(b.errorNames.size()).arg(b.progNames.size());
    if (a.rows.size() != b.rows.size())
        return QStringLiteral("%1 rows then %2").arg(a.rows.size()).arg(b.rows.size());
    for (qsizetype i = 0; i < a.rows.size(); ++i)
        if (!sameRow(a.rows[i], b.rows[i]))
            return QStringLiteral("row %1 differs").arg(i);
    return {};
}

// A clean file with a header, two error names and two program names: parsed between two
// parses of the same input, so that state one file leaves behind cannot change the next.
inline QByteArray otherFile()
{
    QByteArray b("\x55\xaa\x02", 3);
    b.append(QByteArray(19, '\0'));
    b.append("\x55\xaa", 2);
    for (const QByteArray &n : {QByteArray("OVERLOAD\0FRONT", 14), QByteArray("A2B\0MAIN", 8)})
        b.append(n.leftJustified(35, '\0'));
    b.append("\x55\xaa", 2);
    for (const char *n : {"BOOM", "JIB"})
        b.append(QByteArray(n).leftJustified(35, '\0'));
    b.append("\x55\xaa", 2);
    QByteArray rec(66, '\0');
    rec[1] = char(0x88); // alarm 0, on
    rec[58] = 30;  // 14:45:30 on 12 March 2016
    rec[59] = 45;
    rec[60] = 14;
    rec[62] = char(0x6C);
    rec[63] = 0x20;
    rec[64] = 0x55;
    rec[65] = char(0xAA);
    b.append(rec).append(rec);
    return b;
}

// The record layout's size: a stored row consumes at least one whole record of the file.
constexpr qsizetype kRecordSize = 66;

// The parser's rules for one input.
class ParserCheck {
public:
    ParserCheck()
    {
        setInfoForTesting(std::make_unique<tInfo>(std::make_unique<MemoryRegistry>()));
        Info().RegPath = tInfo::kKeyPath;
    }

    QString check(QByteArrayView data)
    {
        PrompterScope scope(&m_prompts);
        TLogFileParser parser;
        const ParseOutcome a = parse(parser, m_prompts, data, false);
        if (a.cancelled)
            return QStringLiteral("the parse stopped though no question was answered Cancel");
        if (a.finished != 1)
            return QStringLiteral("the rows were finished %1 times, not once").arg(a.finished);
        if (a.rowCount != a.rows.size())
            return QStringLiteral("%1 rows counted but %2 handed over").arg(a.rowCount).arg(a.rows.size());
        // (A header cut short leaves the records' start beyond the end: nothing is read there.)
        if (a.recordsStart < 0)
            return QStringLiteral("records start at %1").arg(a.recordsStart);
        if (qsizetype(a.rows.size()) * kRecordSize > std::max<qsizetype>(0, data.size() - a.recordsStart))
            return QStringLiteral("%1 rows from %2 bytes of records").arg(a.rows.size()).arg(data.size() - a.recordsStart);
        for (const CraneEventRow &r : a.rows)
            if (!r.DateTime.isValid() || r.DownLoad != RowList::kDownLoad)
                return QStringLiteral("a row without a valid time or with another download number");
        // A file read cleanly raised no error about a record; a file not read cleanly said why.
        if (a.clean && a.recordErrors > 0)
            return QStringLiteral("read cleanly but %1 record errors were shown").arg(a.recordErrors);
        if (!a.clean && a.recordErrors == 0)
            return QStringLiteral("not read cleanly but no record error was shown");

        // The parser is reused from file to file: another file between two parses of these
        // bytes changes nothing.
        parse(parser, m_prompts, QByteArrayView(m_other), false);
        const ParseOutcome again = parse(parser, m_prompts, data, false);
        if (const QString d = difference(a, again); !d.isEmpty())
            return QStringLiteral("a second parse after another file differs: ") + d;

        // Cancel at the first question: stops there with the rows before it, unfinished.
        TLogFileParser fresh;
        const ParseOutcome c = parse(fresh, m_prompts, data, true);
        if (c.cancellable == 0) {
            if (const QString d = difference(a, c); !d.isEmpty())
                return QStringLiteral("no question was asked, yet the parse differs: ") + d;
        } else {
            if (!c.cancelled || c.clean || c.finished != 0 || c.cancellable != 1)
                return QStringLiteral("Cancel did not stop the parse at once (cancelled %1, clean %2, finished %3, %4 questions)")
                    .arg(c.cancelled).arg(c.clean).arg(c.finished).arg(c.cancellable);
            if (c.rowCount != c.rows.size() || c.rows.size() > a.rows.size())
                return QStringLiteral("Cancel kept %1 rows (counted %2) of %3").arg(c.rows.size()).arg(c.rowCount).arg(a.rows.size());
            for (qsizetype i = 0; i < c.rows.size(); ++i)
                if (!sameRow(a.rows[i], c.rows[i]))
                    return QStringLiteral("row %1 before Cancel differs from the full parse").arg(i);
        }
        return {};
    }

private:
    AnsweringPrompter m_prompts;
    QByteArray m_other = otherFile();
};

// What happens to a file after a clean import, and whether the first question is cancelled:
// picked from the input's bytes, so an input always takes the same path.
struct ImportMode {
    bool cancel = false;
    bool backup = false;
    bool remove = false;

    static ImportMode of(QByteArrayView data)
    {
        quint32 h = 2166136261u; // FNV-1a
        for (char c : data)
            h = (h ^ quint8(c)) * 16777619u;
        const quint32 pick = h % 6;
        return {pick >= 3, pick % 3 == 1, pick % 3 == 2};
    }
    QString text() const
    {
        return QStringLiteral("%1, %2").arg(cancel ? QStringLiteral("Cancel at the first question") : QStringLiteral("default answers"),
                                            backup ? QStringLiteral("backup on read")
                                                   : remove ? QStringLiteral("delete on read") : QStringLiteral("file kept"));
    }
};

// The import's rules for one input: the file is imported into a fresh database and what is
// on the disk afterwards is compared with an independent parse of the same bytes.
class ImportCheck {
public:
    static constexpr const char *kFileName = "ABCDE1234_160312.crs";

    ImportCheck()
    {
        setInfoForTesting(std::make_unique<tInfo>(std::make_unique<MemoryRegistry>()));
        Info().RegPath = tInfo::kKeyPath;
        m_template = m_home.path() + QStringLiteral("/template.mdb");
        CreateEmptyDatabase(m_template);
        QFile t(m_template);
        if (!t.open(QIODevice::ReadOnly))
            qFatal("cannot read the empty database");
        m_empty = t.readAll();
        m_dbFile = m_home.path() + QStringLiteral("/JibTrcrDB.mdb");
        m_crane = m_home.path() + QStringLiteral("/stick/CRANE");
        m_stickFile = m_crane + QLatin1Char('/') + QLatin1String(kFileName);
        m_backupFile = BackupFolder() + QStringLiteral("ABCDE1234_160312.c~s");
    }

    QString folder() const { return m_home.path(); }

    QString check(const QByteArray &data)
    {
        const ImportMode mode = ImportMode::of(data);
        const QString what = check(data, mode);
        return what.isEmpty() ? what : what + QStringLiteral(" (") + mode.text() + QLatin1Char(')');
    }

    QString check(const QByteArray &data, const ImportMode mode)
    {
        PrompterScope scope(&m_prompts);
        if (QString e = reset(data); !e.isEmpty())
            return e;
        Info().SetVariable(ivBACKUPONREADLOGFILE, mode.backup);
        Info().SetVariable(ivDELETEONREADLOGFILE, mode.remove);

        TLogFileParser parser;
        const ParseOutcome expected = parse(parser, m_prompts, data, mode.cancel);

        ImportFileResult result;
        {
            TdmDataBase dm;
            dm.OpenDBConnection(m_dbFile);
            TLogFileImporter importer(&dm);
            importer.Duplicates = drRead;
            m_prompts.reset(mode.cancel);
            result = importer.ReadLogFile(m_stickFile);
            dm.CloseDBConnection();
        }

        // A stopped file and one without a single record leave nothing behind.
        const bool stores = !expected.cancelled && !expected.rows.isEmpty();
        if (result.loaded != stores)
            return stores ? QStringLiteral("the file was not stored") : QStringLiteral("a file without stored events counts as read");
        if (result.cancelled != expected.cancelled || result.damaged != expected.damaged
            || (stores && (result.clean != expected.clean || result.rows != expected.rows.size())))
            return QStringLiteral("import clean %1, cancelled %2, damaged %3, %4 rows; the parse alone: %5, %6, %7, %8")
                .arg(result.clean).arg(result.cancelled).arg(result.damaged).arg(result.rows)
                .arg(expected.clean).arg(expected.cancelled).arg(expected.damaged).arg(expected.rows.size());
        if (QString e = stored(result, stores ? expected.rows.size() : -1, expected); !e.isEmpty())
            return e;
        return disposition(data, result, mode, stores && (mode.backup || !expected.damaged));
    }

private:
    // A fresh database, the input as the stick's only file, an empty backup folder.
    QString reset(const QByteArray &data)
    {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_dbFile + QLatin1String(suffix));
        QDir(BackupFolder()).removeRecursively();
        QDir(m_crane).removeRecursively();
        QDir().mkpath(m_crane);
        for (const auto &[path, bytes] : {std::pair{m_dbFile, m_empty}, std::pair{m_stickFile, data}}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return QStringLiteral("cannot write ") + path;
        }
        return {};
    }

    // What the database file holds, read through a connection of its own.
    // rows: the event rows the file must have left, or -1 for none and no download record.
    QString stored(const ImportFileResult &result, qsizetype rows, const ParseOutcome &expected)
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("the database cannot be opened after the import");
        }
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, sqlite3_close);
        const auto count = [db](const char *sql) {
            sqlite3_stmt *s = nullptr;
            qint64 n = -1;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            return n;
        };
        if (rows < 0) {
            if (count("SELECT count(*) FROM DownloadReqTable") != 0 || count("SELECT count(*) FROM EventTable") != 0
                || count("SELECT count(*) FROM LogFileFingerprintTable") > 0 || result.downLoad != 0)
                return QStringLiteral("a file not read left a download record, event rows or a fingerprint");
            return {};
        }
        if (count("SELECT count(*) FROM DownloadReqTable") != 1
            || count("SELECT max(DownLoad) FROM DownloadReqTable") != result.downLoad
            || count("SELECT count(*) FROM DownloadReqTable WHERE CraneID = '1234'") != 1)
            return QStringLiteral("not one download record for unit 1234 numbered %1").arg(result.downLoad);
        if (count("SELECT count(*) FROM LogFileFingerprintTable") != 1
            || count("SELECT max(DownLoad) FROM LogFileFingerprintTable") != result.downLoad)
            return QStringLiteral("not one fingerprint for download %1").arg(result.downLoad);
        const qint64 events = count("SELECT count(*) FROM EventTable");
        if (events != expected.rows.size()
            || count("SELECT count(*) FROM EventTable WHERE DownLoad = (SELECT max(DownLoad) FROM DownloadReqTable)") != events)
            return QStringLiteral("%1 event rows stored, %2 parsed").arg(events).arg(expected.rows.size());

        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT EventString, ProgName, DateTime, Program, EventState, LiftedLoad, TipHeight "
                                   "FROM EventTable ORDER BY rowid", -1, &s, nullptr) != SQLITE_OK)
            return QStringLiteral("the event rows cannot be read back");
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalizer(s, sqlite3_finalize);
        const auto text = [s](int column) {
            if (sqlite3_column_type(s, column) == SQLITE_NULL)
                return QString();
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                     sqlite3_column_bytes(s, column));
        };
        for (const CraneEventRow &row : expected.rows) {
            if (sqlite3_step(s) != SQLITE_ROW)
                return QStringLiteral("fewer event rows read back than stored");
            const qsizetype i = &row - expected.rows.constData();
            const bool same = text(0) == row.EventString && text(0).isNull() == row.EventString.isNull()
                && text(1) == row.ProgName && text(2) == StoredTimeText(row.DateTime)
                && sqlite3_column_int(s, 3) == row.Program && (sqlite3_column_int(s, 4) != 0) == row.EventState
                && sqlite3_column_double(s, 5) == row.LiftedLoad && sqlite3_column_double(s, 6) == row.TipHeight;
            if (!same)
                return QStringLiteral("stored event row %1 differs from the parsed one").arg(i);
        }
        return {};
    }

    // A file stored whole is backed up as asked, or deleted when it was clean (a damaged one
    // only after an OK, which these checks never give); any other stays where it was, untouched.
    QString disposition(const QByteArray &data, const ImportFileResult &result, const ImportMode mode, bool dealtWith)
    {
        const auto content = [](const QString &path) -> std::optional<QByteArray> {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return f.readAll();
        };
        const std::optional<QByteArray> onStick = content(m_stickFile);
        const std::optional<QByteArray> backedUp = content(m_backupFile);
        if (dealtWith && mode.backup) {
            if (onStick || backedUp != data || result.disposition != ImportFileResult::BackedUp)
                return QStringLiteral("the file was not moved intact into the backup folder");
        } else if (dealtWith && mode.remove) {
            if (onStick || backedUp || result.disposition != ImportFileResult::Deleted)
                return QStringLiteral("the file was not deleted");
        } else if (onStick != data || backedUp || result.disposition != ImportFileResult::Kept) {
            return QStringLiteral("the file did not stay where it was, untouched");
        }
        return {};
    }

    TestHome m_home;
    AnsweringPrompter m_prompts;
    QString m_template, m_dbFile, m_crane, m_stickFile, m_backupFile;
    QByteArray m_empty;
};

} // namespace fuzzcheck
