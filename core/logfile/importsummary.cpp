/*
 * Turns a list of per-file import results into a summary: ImportSummaryRows maps each result to
 * display strings, ImportSummaryHeadline totals files and records, and ImportSummaryText combines
 * both into console text with aligned columns.
 */
#include "core/logfile/importsummary.h"

#include <QFileInfo>

QStringList ImportSummaryHeaders()
{
    return {QStringLiteral("File"), QStringLiteral("Unit"), QStringLiteral("Records"), QStringLiteral("Message"),
            QStringLiteral("Log file")};
}

QList<ImportSummaryRow> ImportSummaryRows(const QList<ImportFileResult> &results)
{
    QList<ImportSummaryRow> rows;
    rows.reserve(results.size());
    for (const ImportFileResult &r : results) {
        ImportSummaryRow row;
        row.file = QFileInfo(r.path).fileName();
        row.unit = r.craneId;
        // A file that was not loaded shows "-" rather than a count of zero.
        row.records = r.loaded ? QString::number(r.rows) : QStringLiteral("-");
        row.message = r.message;
        switch (r.disposition) {
        case ImportFileResult::BackedUp:
            row.outcome = QStringLiteral("backed up");
            break;
        case ImportFileResult::Deleted:
            row.outcome = QStringLiteral("deleted");
            break;
        // Any disposition other than BackedUp or Deleted reads as "left".
        default:
            row.outcome = QStringLiteral("left");
            break;
        }
        row.ok = r.ok();
        rows.append(row);
    }
    return rows;
}

QString ImportSummaryHeadline(const QList<ImportFileResult> &results)
{
    qsizetype read = 0;
    qint64 records = 0;
    for (const ImportFileResult &r : results) {
        if (r.ok())
            ++read;
        // Rows are added for every loaded file, even one that is not ok, so the stored total can
        // include records from files counted as "not or not wholly read".
        records += r.loaded ? r.rows : 0;
    }
    return QStringLiteral("%1 log files: %2 read, %3 not or not wholly read; %4 records stored.")
        .arg(results.size())
        .arg(read)
        .arg(results.size() - read)
        .arg(records);
}

QString ImportSummaryText(const QList<ImportFileResult> &results)
{
    const QList<ImportSummaryRow> rows = ImportSummaryRows(results);
    // The header row follows ImportSummaryHeaders order, where Message comes before Log file,
    // while data rows put outcome before message.
    QList<QStringList> cells{ImportSummaryHeaders()};
    for (const ImportSummaryRow &r : rows)
        cells.append({r.file, r.unit, r.records, r.outcome, r.message});
    // The message last: it is the long one, so the columns before it stay aligned.
    std::swap(cells[0][3], cells[0][4]);
    // Widths cover only the first four columns; the message is never padded.
    QList<qsizetype> widths(4, 0);
    for (const QStringList &line : cells)
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], line[c].size());
    QString out = ImportSummaryHeadline(results) + QLatin1Char('\n');
    for (const QStringList &line : cells) {
        QString text;
        for (int c = 0; c < 4; ++c)
            text += (c == 2 ? line[c].rightJustified(widths[c]) : line[c].leftJustified(widths[c])) + QStringLiteral("  ");
        out += text + line[4] + QLatin1Char('\n');
    }
    return out;
}
