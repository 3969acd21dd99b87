#pragma once
// The "Log File" group above the pages: the read button, the file being read and the three
// import options, each written to the settings the moment it changes.
#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;

class TLogFileGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TLogFileGroup(QWidget *parent = nullptr);

    // Run on every change of a box, by a click or by the program; setting a box to the
    // state it already has runs nothing.
    void SuppressWarningsCBClick();
    void DeleteOnReadCBClick();
    void BackupOnReadCBClick();

    QPushButton *ReadLogFileBTN;
    QLabel *ReadingFileLBL;
    QCheckBox *DeleteOnReadCB;
    QCheckBox *BackupOnReadCB;
    QCheckBox *SuppressWarningsCB;

signals:
    // The settings changed: the Settings page's "&Reload" should run.
    void reloadRequested();
};
