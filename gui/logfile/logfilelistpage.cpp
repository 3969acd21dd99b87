/*
 * Builds the log file page and keeps three parts in step: the drive selector, a folder-only
 * QFileSystemModel tree rooted at the chosen drive, and a checkable list of the current folder's
 * files filtered by the mask. SelectDrive and ShowFolder move the tree from code with its signals
 * blocked, while a user click in the tree goes through folderChosen; both paths end in
 * RefreshFiles, which rebuilds the list with every row unticked. Each row keeps the file's
 * absolute path in Qt::UserRole, which FilePath, CheckedFiles and IndexOfFile read, while FileName
 * returns the shown name.
 */
#include "gui/logfile/logfilelistpage.h"

#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/logfile/drives.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Turns native separators into '/' and removes ".", ".." and doubled or trailing slashes, so drive
// roots stored as combo data and m_folder compare as plain strings.
QString clean(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// True when folder is root or lies inside it; e.g. "/media/a/CRANE" is below "/media/a". The added
// '/' keeps "/media/ab" from counting as below "/media/a", and "/" is handled apart because "/" +
// "/" would match nothing.
bool isBelow(const QString &folder, const QString &root)
{
    return folder == root || root == QLatin1String("/") || folder.startsWith(root + QLatin1Char('/'));
}

QString localDiskCaption(const QString &home)
{
    return QObject::tr("%1  (local disk)").arg(home);
}

} // namespace

TLogFileListPage::TLogFileListPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LogFileListSHT"));

    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    DriveComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    DriveComboBox->setMinimumContentsLength(24);

    // Lists folders only, without "." and "..", so the tree never shows files; the file list is
    // filled separately by RefreshFiles.
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setReadOnly(true);

    DirectoryListBox = new QTreeView(this);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    DirectoryListBox->setModel(m_dirs);
    DirectoryListBox->setHeaderHidden(true);
    // Only column 0, the name, stays visible; every other column of the model is hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirectoryListBox->hideColumn(c);

    CheckFileListBox = new QListWidget(this);
    CheckFileListBox->setObjectName(QStringLiteral("CheckFileListBox"));
    CheckFileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Right clicks emit customContextMenuRequested, which is connected below to pop up
    // CheckFilePopupMenu at the click.
    CheckFileListBox->setContextMenuPolicy(Qt::CustomContextMenu);

    CheckFilePopupMenu = new QMenu(this);
    CheckFilePopupMenu->setObjectName(QStringLiteral("CheckFilePopupMenu"));
    CheckAllFiles = CheckFilePopupMenu->addAction(QStringLiteral("&Select All Files"));
    UnCheckAllFiles = CheckFilePopupMenu->addAction(QStringLiteral("&DeSelect All Files"));
    N3 = CheckFilePopupMenu->addSeparator();
    DeleteSelectedFile1 = CheckFilePopupMenu->addAction(QStringLiteral("De&lete Selected Files"));
    CheckAllFiles->setObjectName(QStringLiteral("CheckAllFiles"));
    UnCheckAllFiles->setObjectName(QStringLiteral("UnCheckAllFiles"));
    DeleteSelectedFile1->setObjectName(QStringLiteral("DeleteSelectedFile1"));

    auto *driveLabel = new QLabel(tr("&Drive:"), this);
    driveLabel->setBuddy(DriveComboBox);
    auto *folderLabel = new QLabel(tr("Folders"), this);
    auto *filesLabel = new QLabel(tr("Log files (tick the files to read)"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(driveLabel);
    top->addWidget(DriveComboBox);
    top->addStretch();

    auto *treeBox = new QWidget(this);
    auto *treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(folderLabel);
    treeLayout->addWidget(DirectoryListBox);
    auto *listBox = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(filesLabel);
    listLayout->addWidget(CheckFileListBox);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(treeBox);
    split->addWidget(listBox);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // The item data is the cleaned root path stored by RefreshDrives, not the caption, so
    // SelectDrive gets a folder.
    connect(DriveComboBox, &QComboBox::activated, this,
            [this](int index) { SelectDrive(DriveComboBox->itemData(index).toString()); });
    // Fires for the user's moves in the tree; ShowFolder blocks this selection model's signals, so
    // its own moves never come through here.
    connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &) { folderChosen(); });
    connect(CheckFileListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        CheckFilePopupMenu->popup(CheckFileListBox->viewport()->mapToGlobal(pos));
    });
    // The delete entry's state and wording are set each time, just before the menu opens.
    connect(CheckFilePopupMenu, &QMenu::aboutToShow, this, &TLogFileListPage::CheckFilePopupMenuPopup);
    connect(CheckAllFiles, &QAction::triggered, this, &TLogFileListPage::CheckAllFilesClick);
    connect(UnCheckAllFiles, &QAction::triggered, this, &TLogFileListPage::UnCheckAllFilesClick);
    connect(DeleteSelectedFile1, &QAction::triggered, this, &TLogFileListPage::DeleteSelectedFile1Click);

    // m_folder is still empty here, so this RefreshFiles leaves the list empty; RefreshDrives only
    // fills the selector, and files appear once a folder is shown.
    SetMask(QStringLiteral("*crs;"));
    RefreshDrives();
}

void TLogFileListPage::RefreshDrives()
{
    // Remembered before clearing, so the same drive stays selected when it is still present.
    const QString current = CurrentDrive();
    // Signals are held while the items are rebuilt and the current index is set.
    QSignalBlocker block(DriveComboBox);
    DriveComboBox->clear();
    for (const RemovableDrive &d : RemovableDrives()) {
        // The label is added only when it says something the mount point doesn't: mount point
        // "/media/u/STICK" with label "STICK" shows just the path, with label "DATA" it shows
        // "/media/u/STICK  [DATA]".
        const QString caption = d.label.isEmpty() || d.label == QDir(d.mountPoint).dirName()
                                    ? d.mountPoint
                                    : QStringLiteral("%1  [%2]").arg(d.mountPoint, d.label);
        DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DriveFDIcon), caption, clean(d.mountPoint));
    }
    const QString home = clean(LocalDiskRoot());
    // The local disk is added after the removable drives, so it is always the last entry.
    DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), localDiskCaption(home), home);
    const int keep = DriveComboBox->findData(current);
    // When the drive selected before is gone, or none was selected, this falls back to the last
    // entry, the local disk.
    DriveComboBox->setCurrentIndex(keep >= 0 ? keep : DriveComboBox->count() - 1);
}

void TLogFileListPage::SelectDrive(const QString &root)
{
    const QString r = clean(root);
    // A root not yet in the selector gets one refresh of the drive list before it is taken as
    // missing.
    int index = DriveComboBox->findData(r);
    if (index < 0) {
        RefreshDrives();
        index = DriveComboBox->findData(r);
    }
    if (index < 0) {
        // A drive the system no longer lists: still show what was asked for.
        DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DriveFDIcon), r, r);
        index = DriveComboBox->count() - 1;
    }
    {
        // Blocked so setting the index here runs no other handler on top of the ShowFolder call
        // below.
        QSignalBlocker block(DriveComboBox);
        DriveComboBox->setCurrentIndex(index);
    }
    ShowFolder(r);
}

QString TLogFileListPage::CurrentDrive() const
{
    return DriveComboBox->currentData().toString();
}

void TLogFileListPage::SelectLocalDisk()
{
    SelectDrive(LocalDiskRoot());
}

void TLogFileListPage::ShowDriveLogFolder()
{
    const QString drive = CurrentDrive();
    const QString crane = drive + QStringLiteral("/CRANE");
    ShowFolder(QDir(crane).exists() ? crane : drive);
}

void TLogFileListPage::ShowLocalLogFolder()
{
    // Cleaned first so "/CRANE" joins the folder with exactly one separator.
    const QString data = clean(ProgramDataFolder());
    const QString crane = data + QStringLiteral("/CRANE");
    ShowFolder(QDir(crane).exists() ? crane : data);
}

void TLogFileListPage::ShowFolder(const QString &folder)
{
    const QString f = clean(folder);
    const QString drive = CurrentDrive();
    // A folder outside the current drive becomes the tree's root itself: with drive "/media/a",
    // folder "/media/a/CRANE" roots the tree at "/media/a", while "/home/u/x" roots it at
    // "/home/u/x".
    const QString root = isBelow(f, drive) ? drive : f;
    {
        // Blocked so setting the current index doesn't run folderChosen; m_folder and the list are
        // set once, below.
        QSignalBlocker block(DirectoryListBox->selectionModel());
        m_dirs->setRootPath(root);
        DirectoryListBox->setRootIndex(m_dirs->index(root));
        const QModelIndex at = m_dirs->index(f);
        DirectoryListBox->setCurrentIndex(at);
        // Each ancestor between the root and the folder is expanded so the chosen folder is
        // visible in the tree.
        for (QModelIndex p = at.parent(); p.isValid() && p != DirectoryListBox->rootIndex(); p = p.parent())
            DirectoryListBox->expand(p);
        DirectoryListBox->scrollTo(at);
    }
    // Taken from f rather than from the model, so the file list follows the asked-for folder even
    // when the tree has no row for it.
    m_folder = f;
    RefreshFiles();
}

QString TLogFileListPage::Folder() const
{
    return m_folder;
}

void TLogFileListPage::SetMask(const QString &mask)
{
    m_mask = mask;
    RefreshFiles();
}

void TLogFileListPage::folderChosen()
{
    const QModelIndex at = DirectoryListBox->currentIndex();
    if (!at.isValid())
        return;
    // The model's path is cleaned so it compares equal with drive roots and paths built elsewhere.
    m_folder = clean(m_dirs->filePath(at));
    RefreshFiles();
}

void TLogFileListPage::RefreshFiles()
{
    // Cleared first, so an empty m_folder or a folder with no matches leaves an empty list, and
    // every earlier tick is lost.
    CheckFileListBox->clear();
    if (m_folder.isEmpty())
        return;
    QStringList patterns;
    // Mask "*crs;" splits into "*crs" with the empty tail dropped; blank parts are dropped too,
    // and when no pattern is left every file matches.
    for (const QString &p : m_mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            patterns << p.trimmed();
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    // Sticks carry FAT file systems, where "LOG.CRS" and "log.crs" are the same kind of name.
    const QFileInfoList files = QDir(m_folder).entryInfoList(patterns, QDir::Files | QDir::Hidden,
                                                            QDir::Name | QDir::IgnoreCase);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    // Hidden files are included and names are sorted ignoring case.
    for (const QFileInfo &fi : files) {
        auto *item = new QListWidgetItem(icon, fi.fileName(), CheckFileListBox);
        // Rows can be ticked but not edited; the tick, not the selection, marks a file for reading
        // or deleting.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The absolute path is stored with the row, so callers get full paths without joining
        // m_folder again.
        item->setData(Qt::UserRole, fi.absoluteFilePath());
    }
}

int TLogFileListPage::FileCount() const
{
    return CheckFileListBox->count();
}

QString TLogFileListPage::FileName(int i) const
{
    // i must be a row in 0..FileCount()-1; the shown text is the bare file name.
    return CheckFileListBox->item(i)->text();
}

QString TLogFileListPage::FilePath(int i) const
{
    return CheckFileListBox->item(i)->data(Qt::UserRole).toString();
}

bool TLogFileListPage::IsChecked(int i) const
{
    return CheckFileListBox->item(i)->checkState() == Qt::Checked;
}

void TLogFileListPage::SetChecked(int i, bool on)
{
    CheckFileListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

int TLogFileListPage::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < FileCount(); ++i)
        n += IsChecked(i) ? 1 : 0;
    return n;
}

QStringList TLogFileListPage::CheckedFiles() const
{
    QStringList paths;
    for (int i = 0; i < FileCount(); ++i)
        if (IsChecked(i))
            paths << FilePath(i);
    return paths;
}

// Compares the stored absolute path exactly, case included; -1 when no row has it.
int TLogFileListPage::IndexOfFile(const QString &path) const
{
    for (int i = 0; i < FileCount(); ++i)
        if (FilePath(i) == path)
            return i;
    return -1;
}

void TLogFileListPage::CheckFilePopupMenuPopup()
{
    const int n = CheckedCount();
    // With no ticked file the delete entry is disabled; with exactly one its text is singular.
    DeleteSelectedFile1->setEnabled(n > 0);
    DeleteSelectedFile1->setText(n == 1 ? QStringLiteral("De&lete Selected File") : QStringLiteral("De&lete Selected Files"));
}

void TLogFileListPage::CheckAllFilesClick()
{
    for (int i = 0; i < FileCount(); ++i)
        SetChecked(i, true);
    // The current row moves to the top only when there is a row to move to.
    if (FileCount() > 0) {
        CheckFileListBox->clearSelection();
        CheckFileListBox->setCurrentRow(0);
    }
    // The count reported is all rows, which is 0 for an empty list.
    prompter().information(QString::number(FileCount()) + QStringLiteral(" Files Selected"));
}

void TLogFileListPage::UnCheckAllFilesClick()
{
    for (int i = 0; i < FileCount(); ++i)
        SetChecked(i, false);
    prompter().information(QString::number(FileCount()) + QStringLiteral(" Files De-Selected"));
}

void TLogFileListPage::DeleteSelectedFile1Click()
{
    // Indexes stay valid through the loop because no row is removed until RefreshFiles at the end.
    for (int i = 0; i < FileCount(); ++i) {
        if (!IsChecked(i))
            continue;
        // The row being asked about becomes the current and only selected row, so the user sees
        // which file the question is about.
        CheckFileListBox->clearSelection();
        CheckFileListBox->setCurrentRow(i);
        // Each ticked file is confirmed on its own with No as the default; answering No skips only
        // that file.
        const int answer = prompter().show(MsgKind::Confirmation,
                                           QStringLiteral("Delete :- ") + FileName(i) + QStringLiteral("\n\r")
                                               + QStringLiteral("Are you sure?"),
                                           mbYes | mbNo, mbNo);
        // A failed deletion shows in the refreshed list, where the file is still there.
        if (answer == mbYes)
            QFile::remove(FilePath(i));
    }
    // Reads the folder again, so deleted files drop out and every remaining row comes back
    // unticked.
    RefreshFiles();
}
