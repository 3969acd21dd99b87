#pragma once
// The offer to convert an Access database of the earlier Windows program, and the progress of
// the conversion with its cancel button: the desktop program's side of core/migrate.
#include "core/migrate/conversionoffer.h"

#include <QDialog>
#include <QProgressDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TConvertDatabaseDlg : public QDialog {
    Q_OBJECT
public:
    TConvertDatabaseDlg(const QString &jetPath, const QString &suggestedTarget, QWidget *parent = nullptr);
    QString target() const;

    QLabel *MessageLBL;
    QLineEdit *TargetEDT;
    QPushButton *ChangeBTN;
    QPushButton *ConvertBTN;
    QPushButton *CancelBTN;

private:
    void ChangeBTNClick();
};

// The conversion's progress: rows copied of all rows, with the table at hand; Cancel asks the
// conversion to stop.
class TConvertProgressDlg : public QProgressDialog {
    Q_OBJECT
public:
    explicit TConvertProgressDlg(QWidget *parent = nullptr);
    void ShowProgress(const QString &table, qint64 done, qint64 total);
};

// Pictures of the offer and of the progress halfway, for tools/screenshots.
void SaveConversionScreenshots(const QString &folder);

// Installed by the program: asks with TConvertDatabaseDlg, converts on a worker thread under
// a progress dialog.
class QtConversionShell : public ConversionShell {
public:
    using Converter = std::function<MigrationReport(const QString &, const QString &, MigrationProgress *)>;
    // convert: the work run on the worker thread (tests put a slow stand-in here).
    explicit QtConversionShell(Converter convert = MigrateJetDatabase) : m_convert(std::move(convert)) {}
    QString offer(const QString &jetPath, const QString &suggestedTarget) override;
    MigrationReport run(const QString &jetPath, const QString &target) override;

private:
    Converter m_convert;
};
