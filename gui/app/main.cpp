// jibtracer: the desktop program.
#include "core/app/info.h"
#include "core/migrate/pendingfiles.h"
#include "gui/app/jibapplication.h"
#include "gui/app/mainfrm.h"
#include "gui/app/program.h"
#include "gui/app/qtprompter.h"
#include "gui/app/screenshots.h"
#include "gui/app/splashfrm.h"
#include "core/app/singleinstance.h"
#include "gui/migrate/convertdatabasedlg.h"
#include "gui/usblink/usblinkcontrol.h"

#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

int runMainWindow(TJibApplication &app, TProgram &program)
{
    program.MainFrm()->show();
    // Hidden switch for tools/screenshots: picture every page and dialog, then quit.
    const QString shots = qEnvironmentVariable("JT_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTimer::singleShot(300, program.MainFrm(), [&program, shots] {
            SaveScreenshots(program, shots);
            SaveConversionScreenshots(shots);
            QApplication::quit();
        });
    }
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    SetUpProcessEnvironment();
    TJibApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jibtracer"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.voltaran.jibtracer"));
    QtPrompter prompts;
    installPrompter(&prompts);
    QtConversionShell conversions;
    installConversionShell(&conversions);

    auto guard = std::make_unique<SingleInstance>(QString::fromLatin1(kSingleInstanceName));
    Info().RegPath = tInfo::kKeyPath;
    if (!AcquireSingleInstance(*guard))
        return 0;
    // A conversion that crashed in an earlier run left its temporary file behind.
    RemoveConversionLeftovers();
    // A display unit of the program's own, for trying the link without one on the cable.
    TUsbLinkControl::UseSimulatedUnit(app.arguments().contains(QStringLiteral("--simulate-unit")));

    int rc = 0;
    {
        TProgram program;
        QObject::connect(guard.get(), &SingleInstance::activationRequested, program.MainFrm(), &TMainFrm::BringToFront);
        program.Splash()->ShowModal();
        if (!RestartRequested())
            rc = runMainWindow(app, program);
    }
    if (RestartRequested()) {
        // The new copy can take the guard only once this one has let it go.
        guard.reset();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    }
    return rc;
}
