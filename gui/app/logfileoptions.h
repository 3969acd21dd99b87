#pragma once
// The import options of the "Log File" group: each box writes its setting the moment it
// changes, and "Delete DataFile on Read" and "Backup DataFile on Read" exclude each other.
#include <QObject>

class TLogFileGroup;

class TLogFileOptions : public QObject {
    Q_OBJECT
public:
    explicit TLogFileOptions(TLogFileGroup *group, QObject *parent = nullptr);

    // Run on every change of a box, by a click or by the program; setting a box to the
    // state it already has runs nothing.
    void SuppressWarningsCBClick();
    void DeleteOnReadCBClick();
    void BackupOnReadCBClick();

signals:
    // The settings changed: the Settings page's "&Reload" should run.
    void reloadRequested();

private:
    void storeFileOptions();
    TLogFileGroup *m_group;
};
