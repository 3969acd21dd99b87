#include "app/mainfrm.h"

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Jib Data Tracer (USB Stick)"));
    resize(681, 779);
}
