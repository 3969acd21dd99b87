#include "gui/app/program.h"

#include "core/app/guard.h"
#include "gui/app/mainfrm.h"
#include "core/app/prompter.h"
#include "gui/app/shutdownnotice.h"
#include "gui/app/splashfrm.h"
#include "core/app/singleinstance.h"
#include "gui/db/clearrecrds.h"
#include "core/db/datamodule.h"
#include "core/db/serverpassword.h"
#include "gui/views/serialnumberfrm.h"
#include "gui/reports/reportselectcr.h"

#include <QFileInfo>

TProgram::TProgram()
{
    // A shared database's password that libpq does not find is asked for.
    SetServerPasswordSource(PrompterPasswordSource());
    m_mainFrm = std::make_unique<TMainFrm>();
    m_shutdownNotice = std::make_unique<TShutdownNotice>();
    m_dm = std::make_unique<TdmDataBase>();
    setDmDataBase(m_dm.get());
    // The status bar shows what the table check finds.
    QObject::connect(m_dm.get(), &TdmDataBase::statusText, m_mainFrm.get(), &TMainFrm::setStatusText, Qt::UniqueConnection);
    Guarded([this] { m_dm->DataModuleCreate(); });
    // A file missing a table is repaired before the pages made below read it.
    m_mainFrm->setDataModule(m_dm.get());
    Guarded([this] { m_mainFrm->CheckTables(); });
    m_clearRecrds = std::make_unique<TClearRecrds>(m_mainFrm.get());
    m_serialNumberFrm = std::make_unique<TSerialNumberFRM>(m_mainFrm.get());
    m_reportSelect = std::make_unique<TReportSelectCR>(m_mainFrm.get());
    m_mainFrm->Attach(m_dm.get(), m_clearRecrds.get(), m_serialNumberFrm.get(), m_shutdownNotice.get());
    m_mainFrm->AttachReportSelect(m_reportSelect.get());
    // The splash screen comes last; its timer runs from now.
    m_splash = std::make_unique<TSplashFrm>(*m_mainFrm->WebUpdate1);
    m_mainFrm->setSplash(m_splash.get());
}

TProgram::~TProgram()
{
    // Dialogs first (they are children of the main window), the data module last.
    if (m_mainFrm)
        m_mainFrm->setSplash(nullptr);
    m_splash.reset();
    m_reportSelect.reset();
    m_serialNumberFrm.reset();
    m_clearRecrds.reset();
    m_mainFrm.reset();
    m_shutdownNotice.reset();
    setDmDataBase(nullptr);
    m_dm.reset();
    SetServerPasswordSource({});
    ForgetServerPasswords();
}

namespace {
bool g_restartRequested = false;
}

void RequestRestart()
{
    g_restartRequested = true;
}

bool RestartRequested()
{
    return g_restartRequested;
}

void SetUpProcessEnvironment()
{
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

bool AcquireSingleInstance(SingleInstance &guard)
{
    if (guard.acquire())
        return true;
    guard.signalRunningCopy();
    prompter().show(MsgKind::Warning, QStringLiteral("Program already running"), mbOK, mbOK,
                    QStringLiteral("Jib Data Tracer"));
    return false;
}
