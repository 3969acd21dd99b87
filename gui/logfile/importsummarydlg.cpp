/*
 * Builds the summary shown after a read of several log files: the headline, then one table row per
 * file, using the headline, rows and headers that the import summary code derives from the
 * results. Failed rows are moved to the top and marked with the style's warning icon. Cells are
 * read-only, and whole rows are selected. The dialog is then sized to the screen it opens on.
 */
#include "gui/logfile/importsummarydlg.h"

#include "core/logfile/importsummary.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TImportSummaryDlg::TImportSummaryDlg(const QList<ImportFileResult> &results, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportSummaryDlg"));
    setWindowTitle(QStringLiteral("Import Summary"));
    setSizeGripEnabled(true);

    HeadlineLBL = new QLabel(ImportSummaryHeadline(results), this);
    HeadlineLBL->setObjectName(QStringLiteral("HeadlineLBL"));
    // Plain text, so a file name or message containing < or & shows as typed.
    HeadlineLBL->setTextFormat(Qt::PlainText);
    HeadlineLBL->setWordWrap(true);

    // A stable sort whose only rule is "a failed, b did not" keeps the read order inside each
    // group: ok, fail, ok, fail becomes the 2nd, 4th, 1st and 3rd rows.
    QList<ImportSummaryRow> rows = ImportSummaryRows(results);
    // Problems first, otherwise in the order read.
    std::stable_sort(rows.begin(), rows.end(), [](const ImportSummaryRow &a, const ImportSummaryRow &b) { return !a.ok && b.ok; });

    const QStringList headers = ImportSummaryHeaders();
    SummaryGRD = new QTableWidget(int(rows.size()), int(headers.size()), this);
    SummaryGRD->setObjectName(QStringLiteral("SummaryGRD"));
    SummaryGRD->setHorizontalHeaderLabels(headers);
    SummaryGRD->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SummaryGRD->setSelectionBehavior(QAbstractItemView::SelectRows);
    SummaryGRD->setWordWrap(true);
    SummaryGRD->verticalHeader()->hide();
    SummaryGRD->setAlternatingRowColors(true);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < rows.size(); ++i) {
        const ImportSummaryRow &r = rows[i];
        // Treatment below goes by column index: 2 is the record count and 3 the message.
        const QStringList cells{r.file, r.unit, r.records, r.message, r.outcome};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The full message also goes into a tooltip, since the stretched column can still cut
            // it short.
            if (c == 3)
                item->setToolTip(cells[c]);
            SummaryGRD->setItem(i, c, item);
        }
        if (!r.ok)
            SummaryGRD->item(i, 0)->setIcon(warning);
    }
    QHeaderView *h = SummaryGRD->horizontalHeader();
    for (int c : {0, 1, 2, 4})
        h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Only the message column stretches; the others fit their contents.
    h->setSectionResizeMode(3, QHeaderView::Stretch);
    SummaryGRD->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HeadlineLBL);
    layout->addWidget(SummaryGRD, 1);
    layout->addWidget(buttons);

    // Wide enough for the messages on one line where the screen allows; never beyond it.
    const QRect screen = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // A screen with 1920 by 1080 available gives min(1100, 1728) by min(560, 864) = 1100 by 560;
    // one with 1024 by 600 gives 921 by 480.
    resize(std::min(1100, screen.width() * 9 / 10), std::min(560, screen.height() * 8 / 10));
}
