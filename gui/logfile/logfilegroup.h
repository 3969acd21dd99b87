#pragma once
// The "Log File" group of the main window's top panel, shown while the "Log File List" page is
// in use: the read button, the name of the file being read with the import's progress, and the
// three import options. The main window places it and connects the option boxes' handlers.
#include <QGroupBox>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TLogFileGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TLogFileGroup(QWidget *parent = nullptr);

    QPushButton *ReadLogFileBTN;
    QLabel *ReadingFileLBL;     // "Reading File" + ':' + the name being read ("---" before)
    QProgressBar *ReadingFilePB; // files done, and records of the current file
    QCheckBox *DeleteOnReadCB;
    QCheckBox *BackupOnReadCB;
    QCheckBox *SuppressWarningsCB;

    // While an import runs: the name of the file being read and how far the import has got.
    void ShowReading(bool on);
    void SetReadingFile(const QString &name);
    // fileIndex from 0; how far into the current file (bytes) and the records stored from it.
    void SetProgress(int fileIndex, int fileCount, qint64 bytesDone = 0, qint64 bytesTotal = 0, qint64 records = 0);
};
