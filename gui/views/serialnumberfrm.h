#pragma once
// "Serial Number Entry": asks for the serial number of a new unit. The box keeps its text
// between uses, so a refused number can be corrected rather than typed again.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TSerialNumberFRM : public QDialog {
    Q_OBJECT
public:
    explicit TSerialNumberFRM(QWidget *parent = nullptr);
    // Shows the dialog modally; QDialog::Accepted for "Add". Tests replace it.
    virtual int ShowModal();

    QLineEdit *SerialNumEDT;
    QPushButton *AddBTN;
    QPushButton *CancelBTN;
};
