/*
 * A frameless, always-on-top tool window showing a raised panel with a bold "Shutting down......"
 * label. ShowOver sizes it to its contents, centres it over the given window, shows it and raises
 * it.
 */
#include "gui/app/shutdownnotice.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TShutdownNotice::TShutdownNotice(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ShutdownNotice"));
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    auto *text = new QLabel(QStringLiteral("Shutting down......"), frame);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 16, 24, 16);
    inner->addWidget(text);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

void TShutdownNotice::ShowOver(QWidget *window)
{
    adjustSize();
    // A null window leaves the notice wherever Qt places it.
    if (window)
        move(window->geometry().center() - rect().center());
    show();
    raise();
    // Lets the show and paint events run now, while clicks and key presses stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
