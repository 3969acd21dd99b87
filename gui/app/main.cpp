// jibtracer: the desktop program.
#include "app/info.h"
#include "app/mainfrm.h"
#include "app/qtprompter.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jibtracer"));
    QtPrompter prompts;
    installPrompter(&prompts);
    Info().RegPath = tInfo::kKeyPath;
    TMainFrm w;
    w.show();
    return app.exec();
}
