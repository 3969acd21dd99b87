/*
 * Shows the open database in one grid, either as the list of downloads or as the events of the
 * current download, with the navigator, the event filter boxes, a log-file and journal line,
 * evidence export and backup checks. setDataModule builds the models for a data module.
 * DBGridDataSetRGClick chooses the view, and bindGrid attaches the matching model: the events
 * model directly, or the downloads model through a sorting proxy. The event count is taken from
 * the data module when it is known; otherwise a background EventCounter counts, starting after the
 * first paint, and its result is kept only if the change ticket it started with still matches.
 * Navigator and grid clicks move the current row of the TDownloadList and then refresh the
 * description, the count and the grid.
 */
#include "gui/views/dbviewerpage.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/app/guard.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/journal.h"
#include "core/logfile/evidence.h"
#include "core/views/downloadlist.h"
#include "core/views/downloadsmodel.h"
#include "core/views/eventcounter.h"
#include "core/views/eventdatamodel.h"
#include "core/views/eventformat.h"
#include "gui/common/filechooser.h"
#include "gui/views/frozencolumn.h"

#include <QAction>
#include <functional>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A list filled just before it opens: the names of a large download are read only when
// the user asks for them.
class TLazyComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called each time the list is about to open, before the base class shows it, so items it adds
    // are already in the popup.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// Index 2 is the separator that FillEventNames inserts, so event names start at index 3.
enum { fiAll = 0, fiAlarms = 1, fiFirstName = 3 }; // a separator between alarms and the names

} // namespace

TDatabaseViewerPage::TDatabaseViewerPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DatabaseViewerSHT"));
    MainDBNav = new TDBNavigator({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast}, this);
    MainDBNav->setObjectName(QStringLiteral("MainDBNav"));
    EventCountCaptionLBL = new QLabel(QStringLiteral("Number of logged data entries :"), this);
    EventCountCaptionLBL->setObjectName(QStringLiteral("EventCountCaptionLBL"));
    EventCountLBL = new QLabel(QStringLiteral("0"), this);
    EventCountLBL->setObjectName(QStringLiteral("EventCountLBL"));
    QFont bold = EventCountLBL->font();
    bold.setBold(true);
    EventCountLBL->setFont(bold);
    EventCountLBL->setTextInteractionFlags(Qt::TextSelectableByMouse);

    EventDBGrid = new QTableView(this);
    EventDBGrid->setObjectName(QStringLiteral("EventDBGrid"));
    EventDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    EventDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height follows the font plus a small margin, so rows fit the desktop's font size.
    EventDBGrid->verticalHeader()->setDefaultSectionSize(EventDBGrid->fontMetrics().height() + 6);
    EventDBGrid->verticalHeader()->hide();
    EventDBGrid->horizontalHeader()->setMinimumSectionSize(16); // room for the 20-pixel marker column
    EventDBGrid->setWordWrap(false);
    EventDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    LoadFilefromDirectory1 = new QAction(QStringLiteral("Load File from Directory"), this);
    LoadFilefromDirectory1->setObjectName(QStringLiteral("LoadFilefromDirectory1"));
    connect(EventDBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(LoadFilefromDirectory1);
        menu.exec(EventDBGrid->viewport()->mapToGlobal(pos));
    });

    FrozenDateColumn = new TFrozenColumn(EventDBGrid);
    EventFilterLBL = new QLabel(QStringLiteral("Sho&w:"), this);
    auto *names = new TLazyComboBox(this);
    // The event names are rebuilt every time the box is opened, so they always belong to the
    // current download.
    names->beforePopup = [this] { Guarded([this] { FillEventNames(); }); };
    EventFilterCMB = names;
    EventFilterCMB->setObjectName(QStringLiteral("EventFilterCMB"));
    EventFilterCMB->addItem(QStringLiteral("All events"));
    EventFilterCMB->addItem(QStringLiteral("Alarms only"));
    EventFilterCMB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    EventFilterCMB->setMinimumContentsLength(18);
    EventFilterLBL->setBuddy(EventFilterCMB);
    EventStateCMB = new QComboBox(this);
    EventStateCMB->setObjectName(QStringLiteral("EventStateCMB"));
    EventStateCMB->addItems({QStringLiteral("On and Off"), QStringLiteral("On only"), QStringLiteral("Off only")});
    // activated is emitted only when the user chooses an item, so the index resets in
    // setDataModule and FillEventNames do not refilter.
    connect(EventFilterCMB, &QComboBox::activated, this, [this] { Guarded([this] { EventFilterChange(); }); });
    connect(EventStateCMB, &QComboBox::activated, this, [this] { Guarded([this] { EventFilterChange(); }); });
    // Shown with Event Data only.
    EventFilterLBL->hide();
    EventFilterCMB->hide();
    EventStateCMB->hide();

    LogFileLBL = new QLabel(this);
    LogFileLBL->setObjectName(QStringLiteral("LogFileLBL"));
    LogFileLBL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ExportEvidenceBTN = new QPushButton(QStringLiteral("Export Evidence..."), this);
    ExportEvidenceBTN->setObjectName(QStringLiteral("ExportEvidenceBTN"));
    ExportEvidenceBTN->setToolTip(QStringLiteral("Save the current download's events with an evidence sheet (log file, "
                                                 "size, SHA-256, rows) for an investigator"));
    VerifyBackupsBTN = new QPushButton(QStringLiteral("Verify Backups"), this);
    VerifyBackupsBTN->setObjectName(QStringLiteral("VerifyBackupsBTN"));
    VerifyBackupsBTN->setToolTip(QStringLiteral("Check that every backed-up log file still holds the bytes that were read"));
    connect(ExportEvidenceBTN, &QPushButton::clicked, this, [this] { Guarded([this] { ExportEvidence(); }); });
    connect(VerifyBackupsBTN, &QPushButton::clicked, this, [this] { Guarded([this] { VerifyBackups(); }); });

    auto *top = new QHBoxLayout;
    top->addWidget(MainDBNav);
    top->addSpacing(12);
    top->addWidget(ExportEvidenceBTN);
    top->addWidget(VerifyBackupsBTN);
    top->addSpacing(12);
    top->addWidget(EventFilterLBL);
    top->addWidget(EventFilterCMB);
    top->addWidget(EventStateCMB);
    top->addStretch(1);
    top->addWidget(EventCountCaptionLBL);
    top->addWidget(EventCountLBL);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LogFileLBL);
    layout->addWidget(EventDBGrid, 1);

    m_counter = new EventCounter(this);
    // The ticket comes back with the result, so eventsCounted can tell whether rows changed while
    // the worker counted.
    connect(m_counter, &EventCounter::counted, this,
            [this](qint64 rows, quint64 ticket) { Guarded([&] { eventsCounted(rows, ticket); }); });

    m_sorted = new QSortFilterProxyModel(this);
    // Sorts by DownloadsModel::SortRole rather than by the displayed text.
    m_sorted->setSortRole(DownloadsModel::SortRole);

    connect(MainDBNav, &TDBNavigator::buttonClicked, this,
            [this](TDBNavigator::Button b) { Guarded([&] { NavigatorClick(b); }); });
    connect(EventDBGrid, &QTableView::clicked, this,
            [this](const QModelIndex &i) { Guarded([&] { EventDBGridClickCell(i.row(), i.column()); }); });
}

TDatabaseViewerPage::~TDatabaseViewerPage() = default;

void TDatabaseViewerPage::setDataModule(TdmDataBase *dm)
{
    // The grid lets go of its model before the models are deleted, so it never points at a deleted
    // model.
    EventDBGrid->setModel(nullptr);
    delete m_events;
    delete m_downloads;
    m_events = nullptr;
    m_downloads = nullptr;
    m_dm = dm;
    // The download list, and with it its current row, is kept across calls for the same data
    // module; a different module gets a new list.
    if (!m_list || m_list->DataModule() != dm) {
        delete m_list;
        m_list = new TDownloadList(dm, this);
    }
    m_downloads = new DownloadsModel(m_list, this);
    m_sorted->setSourceModel(m_downloads);
    // The events model is created even when dm is null; the code below then connects nothing.
    m_events = new EventDataModel(dm, this);
    // A new model shows every event: the boxes say so too.
    EventFilterCMB->setCurrentIndex(fiAll);
    EventStateCMB->setCurrentIndex(0);
    if (dm) {
        // The connection is about to go: no row of the old file may be read after it.
        connect(dm, &TdmDataBase::connectionClosing, this, [this] {
            // Cancels the running count and empties both models before the connection closes, so
            // nothing reads from it afterwards.
            m_counter->cancel();
            m_events->setDownload(std::nullopt);
            m_downloads->reload();
        });
    }
}

void TDatabaseViewerPage::setEventCount(qint64 count)
{
    EventCountLBL->setText(QString::number(count));
}

// Requires m_dm to be set; its callers check the connection first.
quint64 TDatabaseViewerPage::changeTicket() const
{
    // Rows this program changed on the connection: a count taken meanwhile is out of date.
    return quint64(m_dm->Engine().TotalChanges());
}

void TDatabaseViewerPage::RefreshEventCount()
{
    // Without a connection any running count is dropped, and the label keeps its last text.
    if (!m_dm || !m_dm->Connected()) {
        m_counter->cancel();
        return;
    }
    // A count the data module already knows needs no worker, and it also marks this file as
    // counted.
    if (m_dm->EventCountKnown()) {
        m_counter->cancel();
        m_countedFile = m_dm->Engine().FilePath();
        setEventCount(m_dm->EventCount());
        return;
    }
    // For the file counted last, the old number stays on screen until the new count arrives.
    if (m_countedFile != m_dm->Engine().FilePath())
        EventCountLBL->setText(QStringLiteral("\u2026")); // no number of this file yet
    // The first count waits until the window has painted, so it never delays the opening.
    if (!m_painted) {
        // The pending count is started either by event() on the first paint or by
        // WaitForEventCount.
        m_countPending = true;
        return;
    }
    startCount();
}

void TDatabaseViewerPage::startCount()
{
    m_countPending = false;
    // Checked again because this can run later from a timer, after the connection or the known
    // count has changed.
    if (!m_dm || !m_dm->Connected() || m_dm->EventCountKnown())
        return;
    // The change ticket at the start; a different ticket when the result arrives makes the result
    // stale.
    m_countTicket = changeTicket();
    m_counter->start(m_dm->Engine().FilePath(), m_countTicket);
}

bool TDatabaseViewerPage::event(QEvent *e)
{
    // Acts on the first paint only. The zero timer starts the count after this paint has been
    // handled.
    if (e->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        if (m_countPending)
            QTimer::singleShot(0, this, [this] { Guarded([this] { startCount(); }); });
    }
    if (e->type() == QEvent::Resize) {
        // The window is fitted to the screen after the grid was filled: the current row (the
        // newest download at the start) must not be left below the grid's new bottom.
        const bool done = QWidget::event(e);
        if (EventDBGrid->currentIndex().isValid())
            EventDBGrid->scrollTo(EventDBGrid->currentIndex());
        return done;
    }
    return QWidget::event(e);
}

void TDatabaseViewerPage::eventsCounted(qint64 rows, quint64 ticket)
{
    // A result that arrives after the connection has gone is dropped.
    if (!m_dm || !m_dm->Connected())
        return;
    if (m_dm->EventCountKnown()) {
        setEventCount(m_dm->EventCount());
        return;
    }
    // Example: the count starts at ticket 40 and the program then writes 3 rows, so the ticket is
    // 43 and the count is started again. A negative row count means the worker could not read the
    // file, so the data module's EventCount is used directly.
    if (rows < 0 || ticket != changeTicket()) {
        // Unreadable for the worker, or changed meanwhile: count here after all.
        if (rows < 0) {
            setEventCount(m_dm->EventCount());
            m_countedFile = m_dm->Engine().FilePath();
        } else {
            RefreshEventCount();
        }
        return;
    }
    // Stored in the data module, so later refreshes take the EventCountKnown path and start no
    // worker.
    m_dm->SetEventCount(rows);
    m_countedFile = m_dm->Engine().FilePath();
    setEventCount(rows);
}

void TDatabaseViewerPage::WaitForEventCount()
{
    // A count that is still waiting for the first paint is started now, and the call blocks until
    // the counter is idle.
    if (m_countPending)
        startCount();
    while (m_counter->busy())
        m_counter->wait();
}

QString TDatabaseViewerPage::eventCountText() const
{
    return EventCountLBL->text();
}

QString TDatabaseViewerPage::DownloadPlantIDQuery()
{
    if (!m_dm || !m_dm->Connected())
        return {};
    // Null when the download list has no current row.
    const auto *row = m_list->CurrentRow();
    if (!row)
        return {};
    return m_dm->DownloadPlantIDQuery(row->CraneID);
}

void TDatabaseViewerPage::UnitDescriptionRefresh()
{
    LogFileRefresh();
    // The signal carries the plant-ID query for the current download, which is empty without a
    // connection or a current row.
    emit unitDescriptionChanged(DownloadPlantIDQuery());
}

bool TDatabaseViewerPage::ListDownLoads()
{
    // Returns false, and refreshes nothing, when there is no connection or no download.
    if (!m_dm || !m_dm->Connected() || m_list->Rows().isEmpty())
        return false;
    UnitDescriptionRefresh();
    return true;
}

void TDatabaseViewerPage::bindGrid()
{
    // With painting suspended: new columns, widths and headers in one go.
    EventDBGrid->setUpdatesEnabled(false);
    if (m_dataView == dvEventData) {
        const auto *row = m_dm && m_dm->Connected() ? m_list->CurrentRow() : nullptr;
        // The events model follows the current download, or shows none without a connection or a
        // current row.
        m_events->setDownload(row ? std::optional<qint32>(row->DownLoad) : std::nullopt);
        // Columns and widths are set only when the model changes, so widths the user has dragged
        // survive later refreshes of the same view.
        if (EventDBGrid->model() != m_events) {
            EventDBGrid->setSortingEnabled(false);
            EventDBGrid->setModel(m_events);
            EventDBGrid->horizontalHeader()->setSortIndicatorShown(false);
            const auto &cols = EventColumns();
            // Each column gets the larger of its configured width and the width its heading needs.
            for (int i = 0; i < cols.size(); ++i)
                EventDBGrid->setColumnWidth(i, qMax(cols[i].width, EventDBGrid->horizontalHeader()->sectionSizeHint(i)));
        }
        // The frozen date column is used with events only.
        FrozenDateColumn->setActive(true);
    } else {
        FrozenDateColumn->setActive(false);
        m_events->setDownload(std::nullopt);
        // Reloaded every time the downloads are shown, so new downloads appear.
        m_downloads->reload();
        if (EventDBGrid->model() != m_sorted) {
            EventDBGrid->setModel(m_sorted);
            // The given widths, unless a heading needs more in the desktop's font.
            for (int i = 0; i < DownloadsModel::colCount; ++i)
                EventDBGrid->setColumnWidth(i, i == DownloadsModel::colMarker
                                                   ? DownloadsModel::columnWidth(i)
                                                   : qMax(DownloadsModel::columnWidth(i),
                                                          EventDBGrid->horizontalHeader()->sectionSizeHint(i)));
            // No column stretches, so the given widths hold.
            EventDBGrid->horizontalHeader()->setStretchLastSection(false);
            // Stored order until a header is clicked: no sort when sorting is switched on.
            EventDBGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            EventDBGrid->setSortingEnabled(true);
        }
    }
    EventDBGrid->setUpdatesEnabled(true);
    showCurrentRow();
}

void TDatabaseViewerPage::showCurrentRow()
{
    // Only the downloads view shows a current row this way.
    if (m_dataView != dvDownLoads || !m_dm || !m_dm->Connected())
        return;
    m_downloads->currentMoved();
    const int row = m_list->Current();
    if (row < 0)
        return;
    // The list's current row is a row of the source model; after sorting on a header it can be at
    // another row in the grid, so it is mapped through the proxy.
    const QModelIndex shown = m_sorted->mapFromSource(m_downloads->index(row, DownloadsModel::colDownLoad));
    if (shown.isValid()) {
        EventDBGrid->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EventDBGrid->scrollTo(shown);
    }
}

void TDatabaseViewerPage::FillEventNames()
{
    // The chosen name stays chosen; the list is the current download's.
    const QVariant chosen = EventFilterCMB->currentIndex() >= fiFirstName ? EventFilterCMB->currentData() : QVariant();
    const int fixed = EventFilterCMB->currentIndex() < fiFirstName ? EventFilterCMB->currentIndex() : -1;
    // Rebuilding the items emits no index-change signals.
    const QSignalBlocker block(EventFilterCMB);
    // Keeps only the two fixed items, which also removes the old separator; the separator goes
    // back at index 2 so names begin at fiFirstName.
    while (EventFilterCMB->count() > fiAlarms + 1)
        EventFilterCMB->removeItem(EventFilterCMB->count() - 1);
    EventFilterCMB->insertSeparator(fiAlarms + 1);
    QStringList names = m_events ? m_events->eventNames() : QStringList();
    // A chosen name missing from this download is put first, so the current choice does not vanish
    // from the box.
    if (chosen.isValid() && !names.contains(chosen.toString()))
        names.prepend(chosen.toString());
    for (const QString &n : names)
        EventFilterCMB->addItem(QStringLiteral("Event: ") + FormatEventValue(EventColumnKind::Text, n), n);
    // Example: with "Alarms only" chosen, fixed is 1 and index 1 is chosen again; with a name
    // chosen, fixed is -1 and findData finds that name's new index.
    EventFilterCMB->setCurrentIndex(fixed >= 0 ? fixed : EventFilterCMB->findData(chosen));
}

void TDatabaseViewerPage::EventFilterChange()
{
    if (!m_events)
        return;
    EventFilter f;
    const int i = EventFilterCMB->currentIndex();
    // Index 0 leaves the filter at its default kind.
    if (i == fiAlarms) {
        f.kind = EventFilter::fkAlarms;
    } else if (i >= fiFirstName) {
        f.kind = EventFilter::fkName;
        f.name = EventFilterCMB->currentData().toString();
    }
    // State box: 0 sets no state, 1 keeps "on" events only, 2 keeps "off" events only.
    if (EventStateCMB->currentIndex() == 1)
        f.state = true;
    else if (EventStateCMB->currentIndex() == 2)
        f.state = false;
    m_events->setFilter(f);
}

void TDatabaseViewerPage::DBGridDataSetRGClick(int dataView)
{
    // Any value other than dvEventData selects the downloads view.
    m_dataView = dataView == dvEventData ? dvEventData : dvDownLoads;
    for (QWidget *w : {static_cast<QWidget *>(EventFilterLBL), static_cast<QWidget *>(EventFilterCMB),
                       static_cast<QWidget *>(EventStateCMB)})
        w->setVisible(m_dataView == dvEventData);
    UnitDescriptionRefresh();
    RefreshEventCount();
    UnitDescriptionRefresh();
    // The navigator is shown in both views.
    MainDBNav->show();
    bindGrid();
}

void TDatabaseViewerPage::NavigatorClick(TDBNavigator::Button b)
{
    if (m_dm && m_dm->Connected()) {
        switch (b) {
        // The list moves only with a connection; the refresh below runs either way.
        case TDBNavigator::nbFirst: m_list->First(); break;
        case TDBNavigator::nbPrior: m_list->Prior(); break;
        case TDBNavigator::nbNext: m_list->Next(); break;
        case TDBNavigator::nbLast: m_list->Last(); break;
        default: break;
        }
    }
    MainDBNavClick();
}

void TDatabaseViewerPage::MainDBNavClick()
{
    ListDownLoads();
    // Passing the current view rebinds that same view after the move.
    DBGridDataSetRGClick(m_dataView);
    UnitDescriptionRefresh();
}

void TDatabaseViewerPage::EventDBGridClickCell(int row, int column)
{
    Q_UNUSED(column);
    // The row is a row of the sorting proxy; the check on the grid's model makes sure of that
    // before it is read.
    if (m_dataView != dvDownLoads || !m_dm || !m_dm->Connected() || row < 0 || EventDBGrid->model() != m_sorted)
        return;
    // The clicked download is found by its number, not its row. Example: after sorting, proxy row
    // 0 may hold download 12, which Locate then makes current.
    const QModelIndex cell = m_sorted->index(row, DownloadsModel::colDownLoad);
    if (!cell.isValid())
        return;
    bool ok = false;
    const qint32 downLoad = cell.data().toString().toInt(&ok);
    // If the number cannot be parsed or found, the current download stays as it was, but the
    // description is still refreshed.
    if (ok && m_list->Locate(downLoad))
        m_downloads->currentMoved();
    UnitDescriptionRefresh();
}

void TDatabaseViewerPage::LogFileRefresh()
{
    const auto *row = m_dm && m_dm->Connected() ? m_list->CurrentRow() : nullptr;
    // Export needs a current download; the backup check needs only a connection.
    ExportEvidenceBTN->setEnabled(row != nullptr);
    VerifyBackupsBTN->setEnabled(m_dm && m_dm->Connected());
    if (!row) {
        LogFileLBL->clear();
        return;
    }
    // The journal's word on the rows: read by whom and when, and whether they still are as read.
    QString journalLine = QStringLiteral("Journal: nothing recorded of this download");
    // A journal that cannot be read only changes the journal line; the log-file part is still
    // shown.
    try {
        if (const std::optional<DownloadJournalStatus> j = DownloadStatus(m_dm->Engine(), row->DownLoad))
            journalLine = QStringLiteral("Journal: %1 by %2 on %3, %4")
                              .arg(j->Action == QLatin1String(journal::kFound) ? QStringLiteral("found") : QStringLiteral("read"),
                                   j->UserName, LocaleDateTime(j->DateTime),
                                   j->Unchanged ? QStringLiteral("unchanged") : QStringLiteral("changed"));
    } catch (const EDatabaseError &) {
        journalLine = QStringLiteral("Journal: could not be read");
    }
    const std::optional<LogFileFingerprint> f = DownloadFingerprint(*m_dm, row->DownLoad);
    // Without a recorded fingerprint the label names the download and gives the journal line only.
    if (!f) {
        LogFileLBL->setText(QStringLiteral("Download %1: no log file recorded (converted, or received over the USB link)\n%2")
                                .arg(row->DownLoad)
                                .arg(journalLine));
        return;
    }
    // The default locale formats the file size, for example with digit grouping.
    const QLocale locale;
    LogFileLBL->setText(QStringLiteral("Download %1: log file %2, %3 bytes, read %4\nSHA-256 %5\n%6")
                            .arg(row->DownLoad)
                            .arg(f->FileName, locale.toString(f->FileSize),
                                 LocaleDateTime(f->ReadTime),
                                 QString::fromLatin1(f->Sha256), journalLine));
}

void TDatabaseViewerPage::ExportEvidence()
{
    const auto *row = m_dm && m_dm->Connected() ? m_list->CurrentRow() : nullptr;
    if (!row)
        return;
    const qint32 downLoad = row->DownLoad;
    const QString folder = fileChooser().chooseFolder(
        this, QStringLiteral("Folder for the evidence of download %1").arg(downLoad),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An empty folder means the user cancelled the chooser.
    if (folder.isEmpty())
        return;
    try {
        // A failure while saving is reported in an error box, and nothing else changes.
        const DownloadEvidence e = ExportDownloadEvidence(*m_dm, downLoad, folder);
        prompter().information(QStringLiteral("%1 event rows of download %2 were saved to %3 with the evidence sheet %4.")
                                   .arg(e.Rows)
                                   .arg(downLoad)
                                   .arg(QDir::toNativeSeparators(e.EventsPath), QDir::toNativeSeparators(e.SheetPath)));
    } catch (const Exception &e) {
        prompter().error(QStringLiteral("The evidence of download %1 could not be saved: %2").arg(downLoad).arg(e.message()));
    }
}

void TDatabaseViewerPage::VerifyBackups()
{
    if (!m_dm || !m_dm->Connected())
        return;
    QList<BackupCheck> checks;
    try {
        // Calls the free function VerifyBackups, not this member, which has the same name.
        checks = ::VerifyBackups(*m_dm, BackupFolder());
    } catch (const Exception &e) {
        prompter().error(QStringLiteral("The backed-up log files could not be checked: %1").arg(e.message()));
        return;
    }
    QStringList faults;
    // Only failed checks are listed; the summary covers all checks.
    for (const BackupCheck &c : checks)
        if (!c.ok())
            faults << c.Text();
    const QString summary = BackupChecksSummary(checks);
    if (faults.isEmpty()) {
        prompter().information(summary);
        return;
    }
    // A box holds a screenful; the command line lists them all.
    constexpr int kShown = 15;
    // Example: 20 faults show the first 15 and then "... and 5 more".
    const int more = int(faults.size()) - kShown;
    if (more > 0) {
        faults = faults.mid(0, kShown);
        faults << QStringLiteral("... and %1 more (jibtracer-cli verify lists them all).").arg(more);
    }
    prompter().warning(summary + QStringLiteral("\n\n") + faults.join(QLatin1Char('\n')));
}
