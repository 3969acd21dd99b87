#pragma once
// The " Data Logger " group above the pages: the display-unit link's buttons (switched off),
// "&Print", the "Data View" choice and the current download's "Unit Description".
#include <QGroupBox>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class TDataLoggerGroup : public QGroupBox {
    Q_OBJECT
public:
    enum DataView { dvDownLoads = 0, dvEventData = 1 };

    explicit TDataLoggerGroup(QWidget *parent = nullptr);

    int dataView() const;
    void setDataView(int index); // does not run the click handling
    void setUnitDescription(const QString &text);
    QString unitDescription() const;

    QPushButton *ConnectBtn;
    QPushButton *DisconnectBtn;
    QPushButton *DownloadBtn;
    QPushButton *StopDownLoadBTN;
    QPushButton *GetCraneIDBtn;
    QPushButton *PrintBtn;
    QGroupBox *DBGridDataSetRG;
    QRadioButton *DownLoadsRB;
    QRadioButton *EventDataRB;
    QLabel *UnitDescriptionLBL;

signals:
    // The user picked an item of "Data View".
    void dataViewClicked();

private:
    QButtonGroup *m_viewGroup;
    QLabel *m_unitValue;
};
