#pragma once
// The program's windows and data module, made in their fixed order: the main window (which
// searches for the database but does not open it), the shutdown notice, the data module
// (which opens the database), the clearing dialog, the serial-number dialog and the report
// selection.
#include <memory>

class SingleInstance;
class TClearRecrds;
class TdmDataBase;
class TMainFrm;
class TReportSelectCR;
class TSerialNumberFRM;
class TShutdownNotice;
class TSplashFrm;

class TProgram {
public:
    TProgram();
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    TMainFrm *MainFrm() const { return m_mainFrm.get(); }
    TdmDataBase *DataModule() const { return m_dm.get(); }
    TClearRecrds *ClearRecrds() const { return m_clearRecrds.get(); }
    TSerialNumberFRM *SerialNumberFRM() const { return m_serialNumberFrm.get(); }
    TReportSelectCR *ReportSelect() const { return m_reportSelect.get(); }
    TShutdownNotice *ShutdownNotice() const { return m_shutdownNotice.get(); }
    TSplashFrm *Splash() const { return m_splash.get(); }

private:
    std::unique_ptr<TMainFrm> m_mainFrm;
    std::unique_ptr<TShutdownNotice> m_shutdownNotice;
    std::unique_ptr<TdmDataBase> m_dm;
    std::unique_ptr<TClearRecrds> m_clearRecrds;
    std::unique_ptr<TSerialNumberFRM> m_serialNumberFrm;
    std::unique_ptr<TReportSelectCR> m_reportSelect;
    std::unique_ptr<TSplashFrm> m_splash;
};

// An installed update asked for a restart: the program ends and starts its new copy once the
// single-instance guard is free.
void RequestRestart();
bool RestartRequested();

// Process set-up before the application object exists: with TZ unset the C library looks at
// /etc/localtime again for every local time it converts, tens of thousands of file-system
// calls for a download list; naming the zone file once lets it keep the zone.
void SetUpProcessEnvironment();

// Takes the single-instance guard. When another copy holds it, asks that copy to come to
// the front, shows "Program already running" and returns false.
bool AcquireSingleInstance(SingleInstance &guard);

// The guard's name.
inline constexpr const char *kSingleInstanceName = "qvJibTraceUSB";
