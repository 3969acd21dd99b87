// jibtracer-cli init-db, downloads and events: make a database, list what it holds.
#include "cli/dbcli.h"

#include "core/db/csvtext.h"
#include "core/db/schema.h"

#include <QSqlQuery>

namespace {

// Exactly one positional argument, the location, is accepted. Each outcome of InitDatabase gets
// its own message. Tables already in place raise EDatabaseError, so the command fails and leaves
// the database as it was.
int initDb(const CliArgs &a)
{
    if (a.positional.size() != 1)
        throw CliUsageError{QStringLiteral("Expected the file name or server address of the new database.")};
    const QString location = a.positional.first();
    switch (InitDatabase(location)) {
    case tDatabaseInit::diFileCreated:
        cliOut(QStringLiteral("Created database ") + location);
        break;
    case tDatabaseInit::diTablesMade:
        cliOut(QStringLiteral("Created the tables of the event database in ") + DescribeDbLocation(location));
        break;
    case tDatabaseInit::diTablesPresent:
        // As for a file that is there already: nothing is made over it.
        throw EDatabaseError(DescribeDbLocation(location) + QStringLiteral(" already holds the tables of an event database; nothing was changed."));
    }
    return kExitOk;
}

// columns name the header and the kinds; select the expressions (the column names when empty).
void printTable(DbEngine &engine, const QList<SchemaColumn> &columns, QStringList select, const QString &from,
                const QVariantList &params)
{
    const QStringList names = ColumnNames(columns);
    csvLine(names);
    if (select.isEmpty())
        for (const QString &n : names)
            select << QuotedSqlName(n);
    QSqlQuery q = engine.Query(QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from), params);
    QStringList fields;
    while (q.next()) {
        // The list is reused across rows and emptied before each one.
        fields.clear();
        for (int i = 0; i < columns.size(); ++i)
            fields << StoredValueText(q.value(i), QString::fromLatin1(columns[i].declaredType));
        csvLine(fields);
    }
}

int downloads(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    auto dm = openCliDatabase(a);
    // The log file each download was read from follows the record's own columns, so those
    // keep their places; a download not read from a file here leaves them empty.
    QList<SchemaColumn> columns = DownloadReqColumns();
    QStringList select;
    for (const SchemaColumn &c : columns)
        select << QStringLiteral("d.") + QuotedSqlName(QString::fromLatin1(c.name));
    // Without the fingerprint table the same columns are still printed, filled with NULL, so the
    // header doesn't depend on whether the table exists.
    const bool fingerprints = HasFingerprintTable(dm->Engine());
    for (const SchemaColumn &c : FingerprintColumns()) {
        // DownLoad is skipped because the download record already supplies it.
        if (qstrcmp(c.name, "DownLoad") == 0)
            continue;
        columns << c;
        select << (fingerprints ? QStringLiteral("f.") + QuotedSqlName(QString::fromLatin1(c.name)) : QStringLiteral("NULL"));
    }
    // For each download the subquery picks the fingerprint row with the highest rowid, so a
    // download with several fingerprint rows still prints one line. LEFT JOIN keeps downloads that
    // have none.
    const QString from = fingerprints
        ? QStringLiteral(R"("DownloadReqTable" d LEFT JOIN "LogFileFingerprintTable" f ON f.rowid = )"
                         R"((SELECT max(rowid) FROM "LogFileFingerprintTable" WHERE "DownLoad" = d."DownLoad") ORDER BY d."DownLoad")")
        : QStringLiteral(R"("DownloadReqTable" d ORDER BY d."DownLoad")");
    printTable(dm->Engine(), columns, select, from, {});
    return kExitOk;
}

int events(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    QString from = QStringLiteral(R"("EventTable")");
    QVariantList params;
    // --download is parsed before the database is opened, and its number is bound as a parameter
    // rather than written into the SQL.
    if (a.has(QStringLiteral("--download"))) {
        bool ok = false;
        const qint32 n = a.value(QStringLiteral("--download")).toInt(&ok);
        if (!ok)
            throw CliUsageError{QStringLiteral("--download needs a download number.")};
        from += QStringLiteral(R"( WHERE "DownLoad" = ?)");
        params << n;
    }
    auto dm = openCliDatabase(a);
    // rowid breaks ties between events of the same download and time, so repeated runs print them
    // in one order.
    printTable(dm->Engine(), CraneEventColumns(), {}, from + QStringLiteral(R"( ORDER BY "DownLoad", "DateTime", rowid)"), params);
    return kExitOk;
}

} // namespace

// Registers init-db with no options, since the location comes as the one positional argument.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("init-db"),
    QStringLiteral("init-db FILE|postgresql://USER@HOST[:PORT]/DBNAME"),
    QStringLiteral("Creates a new empty event database (never over an existing file), or the tables of one in an empty "
                   "PostgreSQL database (never in one that has them)."),
    {},
    initDb,
});

// Registers downloads, which reads only the --db option.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("downloads"),
    QStringLiteral("downloads [--db FILE]"),
    QStringLiteral("Prints the download records as CSV, with the log file each was read from."),
    {kDbOption},
    downloads,
});

// Registers events; --download limits the rows to one download.
JT_CLI_COMMAND(CliCommand{
    QStringLiteral("events"),
    QStringLiteral("events [--download N] [--db FILE]"),
    QStringLiteral("Prints the event rows as CSV, by download and time."),
    {kDbOption, {QStringLiteral("--download"), QStringLiteral("N"), QStringLiteral("only the events of download N")}},
    events,
});
