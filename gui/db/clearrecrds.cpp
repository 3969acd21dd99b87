/*
 * Builds the modal "Clear Records" dialog: two date pickers and Delete and Close buttons. Delete
 * runs DeleteRecordsGBClick, which needs setDataModule to have been called. It warns when the
 * database is not connected, asks ConfirmClearing for a Yes, then deletes the date range through
 * the data module and emits recordsDeleted. Close only accepts the dialog, and ResetDates sets
 * both pickers to one day.
 */
#include "gui/db/clearrecrds.h"

#include "core/app/datetext.h"
#include "core/app/guard.h"
#include "core/app/prompter.h"
#include "core/db/clearingpreview.h"
#include "core/db/datamodule.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Builds a date picker with a pop-up calendar and the locale's date format, named so it can be
// found by name.
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(LocaleDateEditFormat());
    d->setMinimumWidth(120);
    return d;
}
}

TClearRecrds::TClearRecrds(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ClearRecrds"));
    // A title bar of the desktop's own, so the dialog can be moved off what it hides.
    setWindowTitle(QStringLiteral("Clear Records"));
    setModal(true);

    auto *range = new QGroupBox(QStringLiteral("Delete Data Date Range..."), this);
    FromDatePicker = datePicker(range, "FromDatePicker");
    ToDatePicker = datePicker(range, "ToDatePicker");
    auto *grid = new QGridLayout(range);
    grid->addWidget(FromDatePicker, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("To Date:"), range), 0, 1);
    grid->addWidget(ToDatePicker, 0, 2);

    DeleteBTN = new QPushButton(QStringLiteral("Delete"), this);
    DeleteBTN->setObjectName(QStringLiteral("DeleteRecordsGB"));
    CloseBTN = new QPushButton(QStringLiteral("Close"), this);
    CloseBTN->setObjectName(QStringLiteral("CloseBTN"));
    // Close is the default button, so Enter closes the dialog rather than deleting records.
    CloseBTN->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DeleteBTN);
    buttons->addWidget(CloseBTN);

    auto *inner = new QVBoxLayout(this);
    inner->addWidget(range);
    inner->addLayout(buttons);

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
    // adjustSize runs before centring so rect() has the laid-out size. availableGeometry leaves
    // out the screen areas the desktop reserves.
    adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return exec();
}

void TClearRecrds::DeleteRecordsGBClick()
{
    // Without a data module, clicking Delete does nothing and shows no message.
    if (!m_dm)
        return;
    if (!m_dm->Connected()) {
        prompter().warning(QStringLiteral("Connection to DataBase Failed"));
        return;
    }
    // Nothing can be undone afterwards: the user sees what the days hold and says Yes first.
    if (!ConfirmClearing(m_dm->Engine(), FromDatePicker->date(), ToDatePicker->date()))
        return;
    // Reads the same two picker dates that the confirmation showed.
    m_dm->DeleteRecordsRange(FromDatePicker->date(), ToDatePicker->date());
    // The signal is emitted only after a confirmed deletion; a refusal or a closed connection
    // returns before it.
    emit recordsDeleted();
}
