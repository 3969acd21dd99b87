// jibtracer-cli summary: the fleet summary per unit and month as CSV.
#include "cli/dbcli.h"

#include "core/fleet/fleetsummary.h"

#include <QSaveFile>

namespace {

// An absent option gives a null QDate, which the filter treats as an open bound. A present but
// malformed value is a usage error.
QDate optionalDate(const CliArgs &a, const QString &name)
{
    if (!a.has(name))
        return {};
    const QDate d = QDate::fromString(a.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'.").arg(name, a.value(name))};
    return d;
}

int summary(const CliArgs &a)
{
    if (!a.positional.isEmpty())
        throw CliUsageError{QStringLiteral("Expected no argument.")};
    FleetFilter filter;
    filter.unit = a.value(QStringLiteral("--unit"));
    filter.from = optionalDate(a, QStringLiteral("--from"));
    filter.to = optionalDate(a, QStringLiteral("--to"));
    // The dates are compared only when both bounds are given. Equal dates are allowed and select a
    // single day.
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to)
        throw CliUsageError{QStringLiteral("--from lies after --to.")};
    auto dm = openCliDatabase(a);
    const QList<FleetMonth> rows = FleetSummary(dm->Engine(), filter);

    // The text is built in full before anything is written. A failure in FleetSummary therefore
    // leaves neither partial output on screen nor a partial file.
    QString text = FleetSummaryCsvHeader() + QLatin1Char('\n');
    for (const FleetMonth &r : rows)
        text += CsvLine(FleetSummaryCsvFields(r));
    // Without --csv, the UTF-8 bytes go straight to standard output. cliOut is not used because it
    // would re-encode the text in the local 8-bit encoding.
    if (!a.has(QStringLiteral("--csv"))) {
        const QByteArray utf8 = text.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        return kExitOk;
    }
    const QString out = a.value(QStringLiteral("--csv"));
    // QSaveFile writes elsewhere and replaces the target only on commit. A failed open, a short
    // write or a failed commit leaves any existing file untouched and raises EInOutError.
    QSaveFile file(out);
    const QByteArray utf8 = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit())
        throw EInOutError(QStringLiteral("%1 could not be written: %2").arg(out, file.errorString()));
    // The count is of data rows only; the header line is not included.
    cliOut(QStringLiteral("Wrote %1 (%2 rows)").arg(out).arg(rows.size()));
    return kExitOk;
}

} // namespace

JT_CLI_COMMAND(CliCommand{
    QStringLiteral("summary"),
    QStringLiteral("summary [--unit SERIAL] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv OUT] [--db FILE]"),
    QStringLiteral("Prints the fleet summary per unit and month (alarms, highest utilisation, utilisation classes) as CSV."),
    {kDbOption,
     {QStringLiteral("--unit"), QStringLiteral("SERIAL"), QStringLiteral("only this unit")},
     {QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("first day included")},
     {QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("last day included")},
     {QStringLiteral("--csv"), QStringLiteral("OUT"), QStringLiteral("write the CSV to this file instead of the screen")}},
    summary,
});
