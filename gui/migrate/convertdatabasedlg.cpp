/*
 * Offers to copy an old Access database into a new one and runs the copy under a progress dialog.
 * offer shows TConvertDatabaseDlg again after each rejected name and returns an absolute target
 * path, or an empty string when cancelled. run starts m_convert on a std::thread that reports
 * through SharedProgress, while the calling thread shows TConvertProgressDlg and runs a local
 * event loop; a 100 ms timer copies the progress into the dialog, and Cancel sets a flag the
 * converter sees on its next progress call. The worker is joined before run returns, and an
 * exception thrown in it is rethrown on the caller's thread.
 */
#include "gui/migrate/convertdatabasedlg.h"

#include "core/app/prompter.h"
#include "gui/common/filechooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

TConvertDatabaseDlg::TConvertDatabaseDlg(const QString &jetPath, const QString &suggestedTarget, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConvertDatabaseDlg"));
    setWindowTitle(QStringLiteral("Convert Access Database"));
    MessageLBL = new QLabel(this);
    MessageLBL->setObjectName(QStringLiteral("MessageLBL"));
    MessageLBL->setWordWrap(true);
    // Plain text, so a path holding '<' or '&' is shown exactly as it is.
    MessageLBL->setTextFormat(Qt::PlainText);
    MessageLBL->setText(QStringLiteral("%1 is an event database of the earlier Windows program (Microsoft Access).\n\n"
                                       "This program cannot work in that file, but it can copy everything in it (downloads, "
                                       "events and the unit register) into a new database of its own and use that from now on. "
                                       "The old file is only read, never changed.")
                            .arg(QDir::toNativeSeparators(jetPath)));
    MessageLBL->setMinimumWidth(460);

    auto *targetLabel = new QLabel(QStringLiteral("&New database:"), this);
    TargetEDT = new QLineEdit(QDir::toNativeSeparators(suggestedTarget), this);
    TargetEDT->setObjectName(QStringLiteral("TargetEDT"));
    TargetEDT->setMinimumWidth(360);
    targetLabel->setBuddy(TargetEDT);
    ChangeBTN = new QPushButton(QStringLiteral("C&hange..."), this);
    ChangeBTN->setObjectName(QStringLiteral("ChangeBTN"));

    auto *buttons = new QDialogButtonBox(this);
    ConvertBTN = buttons->addButton(QStringLiteral("&Convert"), QDialogButtonBox::AcceptRole);
    ConvertBTN->setObjectName(QStringLiteral("ConvertBTN"));
    ConvertBTN->setDefault(true);
    CancelBTN = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBTN->setObjectName(QStringLiteral("CancelBTN"));

    auto *row = new QHBoxLayout;
    row->addWidget(targetLabel);
    row->addWidget(TargetEDT, 1);
    row->addWidget(ChangeBTN);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MessageLBL);
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(ChangeBTN, &QPushButton::clicked, this, &TConvertDatabaseDlg::ChangeBTNClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TConvertDatabaseDlg::target() const
{
    // Trimmed and turned to '/' separators; an all-blank field gives an empty string, which offer
    // rejects.
    return QDir::fromNativeSeparators(TargetEDT->text().trimmed());
}

void TConvertDatabaseDlg::ChangeBTNClick()
{
    // The current text is the starting name; cancelling the chooser leaves the field unchanged.
    const QString file = fileChooser().saveFile(this, QStringLiteral("New Database"), target(),
                                                QStringLiteral("Microsoft Database (*.mdb);;All files (*)"));
    if (!file.isEmpty())
        TargetEDT->setText(QDir::toNativeSeparators(file));
}

QString QtConversionShell::offer(const QString &jetPath, const QString &suggestedTarget)
{
    TConvertDatabaseDlg dlg(jetPath, suggestedTarget, QApplication::activeWindow());
    // Each failed check shows a warning and loops back to exec with the typed name still in the
    // field; only Cancel or closing the dialog ends the loop without a path.
    while (dlg.exec() == QDialog::Accepted) {
        const QString target = dlg.target();
        // Asked here, so the user can pick again rather than start over.
        if (target.isEmpty())
            prompter().warning(QStringLiteral("Please give a name for the new database."));
        else if (QFileInfo::exists(target))
            prompter().warning(QStringLiteral("%1 already exists. A new database is never written over a file; "
                                              "please choose another name.")
                                   .arg(QDir::toNativeSeparators(target)));
        else if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
            prompter().warning(QStringLiteral("The folder of %1 does not exist.").arg(QDir::toNativeSeparators(target)));
        else if (!QFileInfo(QFileInfo(target).absolutePath()).isWritable())
            // An old file on read-only media is common; the new one must go elsewhere.
            prompter().warning(QStringLiteral("No new file can be made in %1; please choose another place.")
                                   .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
        else
            return QFileInfo(target).absoluteFilePath();
    }
    return {};
}

namespace {

// Handed between the worker and the window: the worker writes, a timer on the window reads.
class SharedProgress : public MigrationProgress {
public:
    // Called on the worker thread; once Cancel has been pressed it returns false, which asks the
    // conversion to stop.
    bool progress(const QString &table, qint64 done, qint64 total) override
    {
        {
            // The table name is a QString and is guarded by the mutex; the two counts are atomics
            // and need no lock.
            QMutexLocker lock(&m_mutex);
            m_table = table;
        }
        m_done = done;
        m_total = total;
        return !cancelled;
    }
    QString table()
    {
        QMutexLocker lock(&m_mutex);
        return m_table;
    }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    // Set by the dialog's Cancel handler on the window's thread and read by the worker in
    // progress.
    std::atomic<bool> cancelled{false};

private:
    QMutex m_mutex;
    QString m_table;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

} // namespace

namespace {
// The dialog's range is 0..kSteps, so the bar moves in thousandths whatever the row count.
constexpr int kSteps = 1000;
}

TConvertProgressDlg::TConvertProgressDlg(QWidget *parent)
    : QProgressDialog(QStringLiteral("Converting the old database..."), QStringLiteral("Cancel"), 0, kSteps, parent)
{
    setObjectName(QStringLiteral("ConvertProgressDlg"));
    setWindowTitle(QStringLiteral("Converting Database"));
    setWindowModality(Qt::ApplicationModal);
    // Shown at once instead of after the default delay; without autoClose and autoReset, reaching
    // the maximum neither hides nor resets the dialog.
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(420);
}

void TConvertProgressDlg::ShowProgress(const QString &table, qint64 done, qint64 total)
{
    // With no known total the label and bar keep their last state, and no division by zero
    // happens.
    if (total <= 0)
        return;
    const QLocale locale;
    setLabelText(QStringLiteral("Copying %1: %2 of %3 rows").arg(table, locale.toString(done), locale.toString(total)));
    // Computed in qint64 before narrowing: 1,204,000 of 1,650,014 rows gives 1,204,000,000 /
    // 1,650,014 = 729 of 1000.
    setValue(int(done * kSteps / total));
}

void SaveConversionScreenshots(const QString &folder)
{
    const QString old = QDir::homePath() + QStringLiteral("/Documents/JibTracer/JibTrcrDB.mdb");
    TConvertDatabaseDlg offer(old, SuggestedMigrationTarget(old));
    offer.show();
    offer.grab().save(QDir(folder).filePath(QStringLiteral("convert-offer.png")));
    TConvertProgressDlg progress;
    progress.show();
    progress.ShowProgress(QStringLiteral("EventTable"), 1'204'000, 1'650'014);
    progress.grab().save(QDir(folder).filePath(QStringLiteral("convert-progress.png")));
}

MigrationReport QtConversionShell::run(const QString &jetPath, const QString &target)
{
    TConvertProgressDlg dlg(QApplication::activeWindow());

    // These locals are captured by reference in the worker; the join below keeps them alive until
    // it is done.
    SharedProgress progress;
    MigrationReport report;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            report = m_convert(jetPath, target, &progress);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        // Queued to the loop's thread; when posted before loop.exec starts, it is delivered once
        // the loop runs and still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // Also ends the loop when the worker has finished, a second path beside the posted quit. After
    // Cancel the dialog is no longer refreshed.
    auto update = [&] {
        if (finished)
            loop.quit();
        if (!progress.cancelled)
            dlg.ShowProgress(progress.table(), progress.done(), progress.total());
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dlg, update);
    tick.start(100);
    // Only sets the flag; the dialog stays up until the worker returns.
    QObject::connect(&dlg, &QProgressDialog::canceled, &dlg, [&] { progress.cancelled = true; });
    dlg.show();
    // A worker that finished before this point needs no loop at all.
    if (!finished)
        loop.exec();
    worker.join();
    tick.stop();
    // The converter's exception reaches the caller only after the join, so no thread is left
    // running.
    if (failure)
        std::rethrow_exception(failure);
    return report;
}
