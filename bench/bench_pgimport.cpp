// Import into a PostgreSQL server: starts a throw-away server (scripts/pg-test-server, fsync
// on, so every commit costs what it would), generates four log files of N records each
// (default 200,000) and prints, over the same files' rows and the same schema:
//   raw COPY limit   the rows sent with libpq's COPY straight away, one transaction per file
//                    with its download record, nothing else done;
//   full import      the program's import of the four files into a fresh database;
//   their ratio (target at least 0.8);
//   1 importer       one importer process reading one file;
//   4 importers      four importer processes at once, one file each, into one database;
//   their ratio (the total rate of four against one).
// Rates are rows per second by the wall clock (the server works in processes of its own);
// the raw limit and the import alternate and each keeps its best run. The machine is shared,
// so the figures swing with the neighbours' load.
//
//   bench_pgimport [RECORDS] [RUNS]
//   bench_pgimport --import URI FILE...   (one importer process; used by the bench itself)
#include "bench/benchlogs.h"

#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/engine.h"
#include "core/db/schema.h"
#include "core/logfile/importer.h"
#include "core/vocab/vocab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFiles = 4;

class QuietPrompter : public Prompter {
public:
    int show(const PromptRecord &p) override { return p.defaultButton; }
    using Prompter::show;
};

[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench_pgimport: %s\n", qPrintable(why));
    std::exit(1);
}

// The settings of a run: the log files stay where they are, nothing asks.
void quietSettings()
{
    Info().RegPath = tInfo::kKeyPath;
    Info().SetVariable(ivBACKUPONREADLOGFILE, false);
    Info().SetVariable(ivDELETEONREADLOGFILE, false);
    Info().SetVariable(ivSUPPRESSWARNINGS, false);
}

// The throw-away server of the run, stopped when the bench ends.
class Server {
public:
    explicit Server(const QString &dir) : m_dir(dir)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JT_PG_FSYNC"), QStringLiteral("on"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(JT_SOURCE_DIR "/scripts/pg-test-server"), QStringLiteral("start"), dir});
        if (!p.waitForFinished(180000) || p.exitCode() != 0)
            die(QStringLiteral("the PostgreSQL test server did not start (exit %1)").arg(p.exitCode()));
        m_started = true;
        QFile uri(dir + QStringLiteral("/uri"));
        if (!uri.open(QIODevice::ReadOnly))
            die(QStringLiteral("no %1").arg(uri.fileName()));
        m_uri = QString::fromUtf8(uri.readAll()).trimmed();
        // The password where libpq looks for it, in the bench's own home.
        const QString pgpass = QDir::homePath() + QStringLiteral("/.pgpass");
        QFile::remove(pgpass);
        if (!QFile::copy(dir + QStringLiteral("/pgpass"), pgpass))
            die(QStringLiteral("cannot write %1").arg(pgpass));
        QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner);
        m_admin = PQconnectdb(m_uri.toUtf8().constData());
        if (PQstatus(m_admin) != CONNECTION_OK)
            die(QString::fromUtf8(PQerrorMessage(m_admin)));
    }
    ~Server()
    {
        PQfinish(m_admin);
        if (m_started)
            QProcess::execute(QStringLiteral("bash"), {QStringLiteral(JT_SOURCE_DIR "/scripts/pg-test-server"), QStringLiteral("stop"), m_dir});
    }
    // A new empty database; its URI.
    QString freshDatabase(const QString &name)
    {
        PGresult *r = PQexec(m_admin, QStringLiteral("CREATE DATABASE %1").arg(name).toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die(QString::fromUtf8(PQresultErrorMessage(r)));
        PQclear(r);
        QUrl url(m_uri);
        url.setPath(QLatin1Char('/') + name);
        return url.toString();
    }

private:
    QString m_dir;
    QString m_uri;
    PGconn *m_admin = nullptr;
    bool m_started = false;
};

PGresult *exec(PGconn *c, const char *sql, ExecStatusType expected)
{
    PGresult *r = PQexec(c, sql);
    if (PQresultStatus(r) != expected)
        die(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(PQresultErrorMessage(r))));
    return r;
}

void field(QByteArray &line, const QByteArray &text)
{
    for (char ch : text) {
        switch (ch) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default: line += ch;
        }
    }
    line += '\t';
}
void field(QByteArray &line, double v)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    line.append(buf, end - buf);
    line += '\t';
}
void field(QByteArray &line, long long v)
{
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    line.append(buf, end - buf);
    line += '\t';
}
void nullField(QByteArray &line) { line += "\\N\t"; }

void put2(char *out, int v)
{
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}

// The rows of the files straight through libpq's COPY: what the server and the wire allow.
double rawCopy(const QString &uri, qint64 records)
{
    {
        DbEngine schema; // the same tables and indexes the program makes
        schema.OpenFile(uri);
    }
    PGconn *c = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        die(QString::fromUtf8(PQerrorMessage(c)));

    // Texts as the parser makes them (header layout).
    QList<QByteArray> alarms, actions, progs, winds;
    for (int code = 0; code < 60; ++code)
        alarms << errorName(code) + '\n';
    for (int code = 0; code < 8; ++code)
        actions << OperatorActionName(code)->toUtf8();
    for (int p = 0; p < kProgNames; ++p)
        progs << progName(p) + '\n';
    for (int w = 0; w < 4; ++w)
        winds << WindUnitName(w)->toUtf8();
    QStringList quotedColumns;
    for (const QString &name : ColumnNames(CraneEventColumns()))
        quotedColumns << QLatin1Char('"') + name + QLatin1Char('"');
    const QByteArray copySql = QStringLiteral("COPY \"EventTable\" (%1) FROM STDIN").arg(quotedColumns.join(QStringLiteral(", "))).toUtf8();
    const auto tenth = [](qint16 v) { return double(float(v) / 10.0f); };

    QElapsedTimer t;
    t.start();
    for (int file = 0; file < kFiles; ++file) {
        PQclear(exec(c, "BEGIN", PGRES_COMMAND_OK));
        PGresult *r = exec(c, "INSERT INTO \"DownloadReqTable\" (\"CraneID\", \"DateTime\") VALUES ('1234', '2026-12-13 00:00:00') "
                              "RETURNING \"DownLoad\"",
                           PGRES_TUPLES_OK);
        const long long download = std::atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        PQclear(exec(c, copySql.constData(), PGRES_COPY_IN));
        QByteArray chunk;
        char when[24] = "2016-01-01 00:00:00.000";
        for (qint64 i = file * records; i < (file + 1) * records; ++i) {
            const LogRecord rec = benchRecord(i);
            const EventWord w = SplitEventWord(rec.LogEvent);
            field(chunk, download);
            nullField(chunk);
            field(chunk, w.type == 2 ? actions[w.code] : alarms[w.code]);
            field(chunk, (long long)w.state);
            const int day = rec.LogDate & 0x1F, month = (rec.LogDate >> 5) & 0x0F, year = rec.LogDate >> 9;
            put2(when + 2, year);
            put2(when + 5, month);
            put2(when + 8, day);
            put2(when + 11, int(rec.LogTime >> 16) & 0xFF);
            put2(when + 14, int(rec.LogTime >> 8) & 0xFF);
            put2(when + 17, int(rec.LogTime) & 0xFF);
            field(chunk, QByteArray::fromRawData(when, 23));
            field(chunk, (long long)rec.ProgNumb);
            field(chunk, progs[rec.ProgNumb]);
            nullField(chunk);
            field(chunk, (long long)rec.Reeving);
            field(chunk, tenth(rec.LiftedLoad));
            field(chunk, tenth(rec.RatedCap));
            field(chunk, double(float(rec.Radius) / 100.0f));
            field(chunk, tenth(rec.MainAng));
            field(chunk, tenth(rec.AuxAng));
            field(chunk, tenth(rec.TotLen));
            field(chunk, tenth(rec.JibLen));
            nullField(chunk);
            nullField(chunk);
            field(chunk, tenth(rec.TipHeight));
            field(chunk, (long long)(rec.RollerOpen != 0));
            field(chunk, (long long)(rec.KeySw != 0));
            for (qint16 v : rec.TeleLen)
                field(chunk, tenth(v));
            for (qint16 v : rec.TelePerc)
                field(chunk, (long long)v);
            nullField(chunk);
            if (rec.WindUnit >= 0 && rec.WindUnit < 4)
                field(chunk, winds[rec.WindUnit]);
            else
                nullField(chunk);
            field(chunk, tenth(rec.WindLimit));
            field(chunk, tenth(rec.WindSpeed));
            for (int o = 0; o < 4; ++o)
                nullField(chunk);
            chunk[chunk.size() - 1] = '\n';
            if (chunk.size() > (1 << 18)) {
                if (PQputCopyData(c, chunk.constData(), int(chunk.size())) != 1)
                    die(QString::fromUtf8(PQerrorMessage(c)));
                chunk.clear();
            }
        }
        if (PQputCopyData(c, chunk.constData(), int(chunk.size())) != 1 || PQputCopyEnd(c, nullptr) != 1)
            die(QString::fromUtf8(PQerrorMessage(c)));
        PGresult *end = PQgetResult(c);
        if (PQresultStatus(end) != PGRES_COMMAND_OK)
            die(QString::fromUtf8(PQresultErrorMessage(end)));
        PQclear(end);
        while (PGresult *more = PQgetResult(c))
            PQclear(more);
        PQclear(exec(c, "COMMIT", PGRES_COMMAND_OK));
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    PQfinish(c);
    return double(kFiles * records) / seconds;
}

// What the desktop program does for each ticked file, into the database at uri; the rows.
qint64 importFiles(const QString &uri, const QStringList &files)
{
    TdmDataBase dm;
    dm.OpenDBConnection(uri);
    TLogFileImporter importer(&dm);
    importer.Duplicates = drRead;
    qint64 rows = 0;
    for (const QString &f : files) {
        const ImportFileResult r = importer.ReadLogFile(f);
        if (!r.ok())
            die(QStringLiteral("the import of %1 failed").arg(f));
        rows += r.rows;
    }
    dm.CloseDBConnection();
    return rows;
}

double fullImport(const QString &uri, const QStringList &files, qint64 records)
{
    QElapsedTimer t;
    t.start();
    const qint64 rows = importFiles(uri, files);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (rows != kFiles * records)
        die(QStringLiteral("the import stored %1 rows, expected %2").arg(rows).arg(kFiles * records));
    return double(rows) / seconds;
}

// Importer processes at once, one file each, into the database at uri; rows per second.
double importers(const QString &uri, const QStringList &files, qint64 records)
{
    {
        DbEngine schema; // made before: the processes start on the program's tables
        schema.OpenFile(uri);
    }
    std::vector<std::unique_ptr<QProcess>> children;
    QElapsedTimer t;
    t.start();
    for (const QString &f : files) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import"), uri, f});
        children.push_back(std::move(p));
    }
    for (auto &p : children)
        if (!p->waitForFinished(-1) || p->exitCode() != 0)
            die(QStringLiteral("an importer process failed"));
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    return double(files.size() * records) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--import") == 0) {
        QCoreApplication app(argc, argv);
        QuietPrompter quiet;
        PrompterScope scope(&quiet);
        quietSettings();
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QFile::decodeName(argv[i]);
        std::printf("%lld\n", importFiles(QString::fromUtf8(argv[2]), files));
        return 0;
    }
    const qint64 records = argc > 1 ? std::atoll(argv[1]) : 200000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 2;
    if (records <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_pgimport [RECORDS] [RUNS]\n");
        return 2;
    }
    QTemporaryDir tmp;
    // A home of its own: settings, folders and the password file never reach the user's.
    UsePrivateHome(tmp.path());
    unsetenv("PGPASSFILE");
    QCoreApplication app(argc, argv);
    QuietPrompter quiet;
    PrompterScope scope(&quiet);
    quietSettings();

    Server server(tmp.filePath(QStringLiteral("server")));
    QStringList files;
    qint64 bytes = 0;
    for (int k = 0; k < kFiles; ++k) {
        files << tmp.filePath(QStringLiteral("BNCH%1_160101.crs").arg(1000 + k));
        bytes += writeFile(files.last(), true, records, k * records);
    }
    std::printf("%d files of %lld records (header layout), %.1f MB; rows/s by the wall clock, best of %d\n", kFiles,
                static_cast<long long>(records), double(bytes) / 1e6, runs);
    std::fflush(stdout);

    double raw = 0, import = 0;
    for (int run = 0; run < runs; ++run) {
        raw = std::max(raw, rawCopy(server.freshDatabase(QStringLiteral("raw_%1").arg(run)), records));
        import = std::max(import, fullImport(server.freshDatabase(QStringLiteral("import_%1").arg(run)), files, records));
    }
    std::printf("  raw COPY limit    %10.0f\n"
                "  full import       %10.0f\n"
                "  import/raw-limit  %10.2f (target at least 0.80)\n",
                raw, import, import / raw);
    std::fflush(stdout);

    double one = 0, four = 0;
    for (int run = 0; run < runs; ++run) {
        one = std::max(one, importers(server.freshDatabase(QStringLiteral("one_%1").arg(run)), files.mid(0, 1), records));
        four = std::max(four, importers(server.freshDatabase(QStringLiteral("four_%1").arg(run)), files, records));
    }
    std::printf("  1 importer        %10.0f\n"
                "  4 importers       %10.0f (total of four processes at once)\n"
                "  4/1               %10.2f\n",
                one, four, four / one);
    return 0;
}
