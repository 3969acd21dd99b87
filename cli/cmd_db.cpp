// jibtracer-cli init-db, downloads and events: make a database, list what it holds.
#include "cli/dbcli.h"

#include "core/db/schema.h"

#include <QLocale>
#include <QSqlQuery>

#include <charconv>

namespace {

int initDb(const CliArgs &a)
{
    if (a.positional.size() != 1)
        throw CliUsageError{QStringLiteral("Expected the file name of the new database.")};
    CreateEmptyDatabase(a.positional.first());
    cliOut(QStringLiteral("Created database ") + a.positional.first());
    return kExitOk;
}

// Text of one stored value in the kind its column declares.
QString cellText(const QVariant &v, const QString &declaredType)
{
    if (v.isNull())
        return {};
    const QString type = declaredType.toUpper();
    if (type == QLatin1String("BOOLEAN"))
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (type == QLatin1String("REAL") && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)) {
        const double d = v.toDouble();
        // Log-file values are divided in single precision: print them as the single-precision
        // number they are (0.8, not 0.800000011920929).
        const float f = static_cast<float>(d);
        if (static_cast<double>(f) == d) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, f);
            return QString::fromLatin1(buf, r.ptr - buf);
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (type == QLatin1String("DATETIME")) {
        const QDateTime dt = ParseStoredTime(v);
        return dt.isValid() ? StoredTimeText(dt) : v.toString();
    }
    return v.toString();
}

void printTable(DbEngine &engine, const QList<SchemaColumn> &columns, const QString &from, const QVariantList &params)
{
    const QStringList names = ColumnNames(columns);
    csvLine(names);
    QSqlQuery q = engine.Query(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), from), params);
    QStringList fields;
    while (q.next()) {
        fields.clear();
        for (int i = 0; i < columns.size(); ++i)
            fields << cellText(q.value(i), QString::fromLatin1(columns[i].declaredType));
        csvLine(fields);
    }
}

int downloads(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    auto dm = openCliDatabase(a);
    printTable(dm->Engine(), DownloadReqColumns(), QStringLiteral("DownloadReqTable ORDER BY DownLoad"), {});
    return kExitOk;
}

int events(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    QString from = QStringLiteral("EventTable");
    QVariantList params;
    if (a.has(QStringLiteral("--download"))) {
        bool ok = false;
        const qint32 n = a.value(QStringLiteral("--download")).toInt(&ok);
        if (!ok)
            throw CliUsageError{QStringLiteral("--download needs a download number.")};
        from += QStringLiteral(" WHERE DownLoad = ?");
        params << n;
    }
    auto dm = openCliDatabase(a);
    printTable(dm->Engine(), CraneEventColumns(), from + QStringLiteral(" ORDER BY DownLoad, DateTime"), params);
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("init-db"),
    QStringLiteral("init-db FILE"),
    QStringLiteral("Creates a new empty event database (never over an existing file)."),
    {},
    initDb,
});

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("downloads"),
    QStringLiteral("downloads [--db FILE]"),
    QStringLiteral("Prints the download records as CSV."),
    {kDbOption},
    downloads,
});

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("events"),
    QStringLiteral("events [--download N] [--db FILE]"),
    QStringLiteral("Prints the event rows as CSV, by download and time."),
    {kDbOption, {QStringLiteral("--download"), QStringLiteral("N"), QStringLiteral("only the events of download N")}},
    events,
});
