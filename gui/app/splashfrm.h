#pragma once
// The splash screen: shown modally before the main window while its half-second timer runs
// the daily update check (core/update/splashcheck.h); it closes itself when the check is over.
#include "core/update/splashcheck.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class TWebUpdate;

class TSplashFrm : public QDialog {
    Q_OBJECT
public:
    // timer: nullptr for the real 500 ms timer; tests pass a ManualStepTimer.
    explicit TSplashFrm(TWebUpdate &webUpdate, StepTimer *timer = nullptr, QWidget *parent = nullptr);
    ~TSplashFrm() override;

    // Shows the screen modally until the check closes it.
    int ShowModal();
    // The threaded update ended: the timer stops and the screen closes.
    void UpdateDone();

    TSplashCheck &Check() { return *m_check; }
    StepTimer &Timer() { return *m_timer; }

    QLabel *ProductLBL[4];
    QLabel *DateLBL;
    QLabel *VersionLBL;
    QLabel *StatusLBL;
    QProgressBar *DownloadPB;

private:
    void showProgress(qint64 done, qint64 total);
    std::unique_ptr<StepTimer> m_ownTimer;
    StepTimer *m_timer;
    TSplashCheck *m_check;
};
