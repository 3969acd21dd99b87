#pragma once
// The "Log File List" page: a drive selector (removable drives and the local disk), a folder
// tree on the chosen drive and a checkable list of the folder's log files, with a popup menu to
// tick, untick and delete them. The import walks the ticked files of this list.
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QMenu;
class QTreeView;

class TLogFileListPage : public QWidget {
    Q_OBJECT
public:
    explicit TLogFileListPage(QWidget *parent = nullptr);

    QComboBox *DriveComboBox;
    QTreeView *DirectoryListBox;
    QListWidget *CheckFileListBox;
    QMenu *CheckFilePopupMenu;
    QAction *CheckAllFiles;
    QAction *UnCheckAllFiles;
    QAction *N3;
    QAction *DeleteSelectedFile1;

    // Drive selector. Drives are folders: removable drives' mount points and the local disk.
    void RefreshDrives();                // fills the selector again from the drives present now
    void SelectDrive(const QString &root); // shows the drive's root in the folder tree
    QString CurrentDrive() const;
    void SelectLocalDisk();

    // The folder rules: a drive's "CRANE" folder when there is one, else its root; on the local
    // disk the documents folder's "JibTracer/CRANE", else "JibTracer".
    void ShowDriveLogFolder();
    void ShowLocalLogFolder();

    // Folder tree and file list.
    void ShowFolder(const QString &folder);
    QString Folder() const;
    void SetMask(const QString &mask); // "*crs;": patterns separated by ';', matched ignoring case
    QString Mask() const { return m_mask; }
    void RefreshFiles();               // reads the folder again; every file starts unticked

    int FileCount() const;
    QString FileName(int i) const;
    QString FilePath(int i) const;
    bool IsChecked(int i) const;
    void SetChecked(int i, bool on);
    int CheckedCount() const;
    QStringList CheckedFiles() const; // full paths, in list order
    int IndexOfFile(const QString &path) const;

    // Popup menu handlers.
    void CheckFilePopupMenuPopup();
    void CheckAllFilesClick();
    void UnCheckAllFilesClick();
    void DeleteSelectedFile1Click();

private:
    void folderChosen();
    void fillFiles(const QStringList &keepChecked);

    QFileSystemModel *m_dirs;
    QString m_folder;
    QString m_mask;
};
