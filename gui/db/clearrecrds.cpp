#include "gui/db/clearrecrds.h"

#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setMinimumWidth(120);
    return d;
}
}

TClearRecrds::TClearRecrds(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ClearRecrds"));
    setWindowTitle(QStringLiteral("Clear Records"));
    setModal(true);

    // Without a title bar the dialog draws its own frame and caption.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    auto *title = new QLabel(QStringLiteral("Clear Records"), frame);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);

    auto *range = new QGroupBox(QStringLiteral("Delete Data Date Range..."), frame);
    FromDatePicker = datePicker(range, "FromDatePicker");
    ToDatePicker = datePicker(range, "ToDatePicker");
    auto *grid = new QGridLayout(range);
    grid->addWidget(FromDatePicker, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("To Date:"), range), 0, 1);
    grid->addWidget(ToDatePicker, 0, 2);

    DeleteBTN = new QPushButton(QStringLiteral("Delete"), frame);
    DeleteBTN->setObjectName(QStringLiteral("DeleteRecordsGB"));
    CloseBTN = new QPushButton(QStringLiteral("Close"), frame);
    CloseBTN->setObjectName(QStringLiteral("CloseBTN"));
    CloseBTN->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DeleteBTN);
    buttons->addWidget(CloseBTN);

    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(title);
    inner->addWidget(range);
    inner->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    connect(DeleteBTN, &QPushButton::clicked, this, GuardedSlot(this, &TClearRecrds::DeleteRecordsGBClick));
    connect(CloseBTN, &QPushButton::clicked, this, &QDialog::accept);
}

void TClearRecrds::ResetDates(const QDate &day)
{
    FromDatePicker->setDate(day);
    ToDatePicker->setDate(day);
}

int TClearRecrds::ShowModal()
{
    adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return exec();
}

void TClearRecrds::DeleteRecordsGBClick()
{
    if (!m_dm)
        return;
    if (!m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    m_dm->DeleteRecordsRange(FromDatePicker->date(), ToDatePicker->date());
    emit recordsDeleted();
}
