// A prepared report's rows as CSV: the data set's fields, or (csv = printed) the columns as
// printed with the front matter's lists in a second file.
#include "core/reports/report.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/db/csvtext.h"
#include "core/db/storedtime.h"
#include "core/views/eventformat.h"

#include <QSaveFile>
#include <optional>

namespace {

// Date-time event columns, any QDateTime and, in one-line mode, fields ending in "Time" are parsed
// as stored times and written with IsoDateTime. One that does not parse falls through to its text.
// Doubles keep 15 significant digits in the C locale, unlike the printed locale text. Null values
// give an empty cell.
QString csvValue(const QString &field, const QVariant &v, bool oneLine = false)
{
    if (v.isNull() || !v.isValid())
        return {};
    const int col = EventColumnIndex(field);
    // The cover's times (DownloadTime, ReadTime) are stored date-times too.
    const bool time = (col >= 0 && EventColumns().at(col).kind == EventColumnKind::DateTime)
                      || (oneLine && field.endsWith(QLatin1String("Time")));
    if (time || v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = ParseStoredTime(v);
        if (dt.isValid())
            return IsoDateTime(dt);
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    QString s = v.toString();
    if (!oneLine)
        return s;
    // One record per line: a name's second line joins the first.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// One output file through QSaveFile. Lines go to a temporary file, and the target is replaced only
// by commit(). cancel() discards the temporary file, as does destruction without a commit when an
// exception leaves. Every failure raises EInOutError naming the path.
class CsvOut {
public:
    explicit CsvOut(const QString &path) : m_path(path), m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, m_file.errorString()));
    }
    void line(const QStringList &values)
    {
        const QByteArray utf8 = CsvLine(values, u"\r\n").toUtf8();
        if (m_file.write(utf8) != utf8.size())
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString()));
    }
    void cancel() { m_file.cancelWriting(); }
    void commit()
    {
        if (!m_file.commit())
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString()));
    }

private:
    QString m_path;
    QSaveFile m_file;
};

} // namespace

QString ReportCoverCsvPath(const QString &csvPath)
{
    QString base = csvPath;
    // The extension test ignores case: "Report.CSV" gives "Report-cover.csv", while "data.txt"
    // gives "data.txt-cover.csv".
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral("-cover.csv");
}

bool WriteReportCsv(TReport &report, const QString &path, const ReportProgress &progress)
{
    // An unprepared report is prepared here; an ETemplateError from it reaches the caller.
    if (report.PageCount() == 0)
        report.Prepare();
    ReportDataSet *data = report.MasterDataSet();
    const bool printed = report.CsvPrinted();
    // The cover is written first and kept only with the rows: both files, or neither.
    std::optional<CsvOut> cover;
    // The cover is written in full before the rows file is opened, and it is committed just before
    // the rows file.
    if (printed && !report.ListDataSets().isEmpty()) {
        cover.emplace(ReportCoverCsvPath(path));
        bool first = true;
        for (ReportDataSet *list : report.ListDataSets()) {
            // One empty line separates the sections of consecutive list data sets.
            if (!first)
                cover->line({});
            first = false;
            const QStringList fields = list->fields();
            cover->line(QStringList{QStringLiteral("Section")} + fields);
            list->seek(0);
            while (list->next()) {
                QStringList values{list->name()};
                for (int i = 0; i < fields.size(); ++i)
                    values << csvValue(fields[i], list->value(i), true);
                cover->line(values);
            }
            // Each list is rewound and stepped onto its first row again after it is read, so its
            // current row is the first one, as before the export.
            list->seek(0);
            list->next();
        }
    }
    CsvOut file(path);
    QList<int> columns;
    const QStringList fields = data->fields();
    if (printed) {
        file.line(report.PrintedColumnTitles());
    } else {
        // A column named twice (the download number of both tables) is written once.
        QStringList header;
        for (int i = 0; i < fields.size(); ++i) {
            // The engine calls the second one "DownLoad:1".
            if (header.contains(fields[i].section(QLatin1Char(':'), 0, 0), Qt::CaseInsensitive))
                continue;
            columns << i;
            header << fields[i];
        }
        file.line(header);
    }
    const qint64 total = report.RowCount();
    qint64 done = 0;
    data->seek(0);
    QStringList values;
    while (data->next()) {
        if (printed) {
            file.line(report.PrintedRowTexts());
        } else {
            values.clear();
            for (int i : columns)
                values << csvValue(fields[i], data->value(i));
            file.line(values);
        }
        ++done;
        // Progress is reported every 1000 rows as a percentage: at row 3000 of 10000 it reports 30
        // of 100. qMax keeps a RowCount of 0 from dividing by zero.
        if (progress && done % 1000 == 0 && !progress(int(done * 100 / qMax<qint64>(1, total)), 100)) {
            file.cancel();
            if (cover)
                cover->cancel();
            return false;
        }
    }
    if (cover)
        cover->commit();
    file.commit();
    if (progress)
        progress(100, 100);
    return true;
}
