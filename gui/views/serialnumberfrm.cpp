#include "gui/views/serialnumberfrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSerialNumberFRM::TSerialNumberFRM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialNumberFRM"));
    setWindowTitle(QStringLiteral("Serial Number Entry"));
    auto *caption = new QLabel(QStringLiteral("Unit Serial Number"), this);
    SerialNumEDT = new QLineEdit(this);
    SerialNumEDT->setObjectName(QStringLiteral("SerialNumEDT"));
    QFont big = SerialNumEDT->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    SerialNumEDT->setFont(big);
    caption->setFont(big);
    caption->setBuddy(SerialNumEDT);
    AddBTN = new QPushButton(QStringLiteral("Add"), this);
    AddBTN->setDefault(true);
    CancelBTN = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBTN);
    buttons->addWidget(CancelBTN);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(SerialNumEDT);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    connect(AddBTN, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
}

int TSerialNumberFRM::ShowModal()
{
    SerialNumEDT->setFocus();
    SerialNumEDT->selectAll();
    return exec();
}
