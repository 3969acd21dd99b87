// A prepared report as a PDF file.
#include "core/reports/report.h"

#include "core/app/errors.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

// Prepares the report if it has no pages, then paints every page at 600 dpi with zero margins, so
// report millimetres map straight onto the PDF page. Through QSaveFile the target is replaced only
// on commit. A progress callback returning false cancels the write and returns false; failures
// throw EInOutError.
bool WriteReportPdf(TReport &report, const QString &path, const ReportProgress &progress)
{
    if (report.PageCount() == 0)
        report.Prepare();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QSizeF(report.PageWidthMm(), report.PageHeightMm()), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Crane Event Report"));
        pdf.setCreator(QStringLiteral("Jib Data Tracer"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw EInOutError(QStringLiteral("Cannot write %1: the PDF could not be started").arg(path));
        const int pages = report.PageCount();
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                pdf.newPage();
            report.PaintPage(p, painter);
            if (progress && !progress(p + 1, pages)) {
                painter.end();
                file.cancelWriting();
                return false;
            }
        }
        painter.end();
    }
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}
