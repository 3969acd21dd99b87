#pragma once
// "Clear Records": deletes the events of a range of days, then every download left without
// events.
#include <QDialog>

class QDateEdit;
class QPushButton;
class TdmDataBase;

class TClearRecrds : public QDialog {
    Q_OBJECT
public:
    explicit TClearRecrds(QWidget *parent = nullptr);
    void setDataModule(TdmDataBase *dm) { m_dm = dm; }

    // Both pickers on the given day (the main window passes today).
    void ResetDates(const QDate &day);
    // Shows the dialog modally. Tests replace it.
    virtual int ShowModal();
    void DeleteRecordsGBClick();

    QDateEdit *FromDatePicker;
    QDateEdit *ToDatePicker;
    QPushButton *DeleteBTN;
    QPushButton *CloseBTN;

signals:
    // Records were deleted: the event count and the viewer must follow.
    void recordsDeleted();

private:
    TdmDataBase *m_dm = nullptr;
};
