#pragma once
// The "Debug Sheet" page: a service page for the display-unit link. The device chooser, the
// transmit and receive memos, database mode, board type, clearing the unit, and decoding an
// event word typed in by hand. Controls sit where the page has always had them.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class TUsbLink;

class TDebugSheet : public QWidget {
    Q_OBJECT
public:
    explicit TDebugSheet(QWidget *parent = nullptr);

    // The page works on link (not owned) and follows its state.
    void setLink(TUsbLink *link);

    // Double-click on either memo.
    void SwapMemos();
    void ClearMemoBTNClick();
    void AddTransmitLine(const QString &line);
    void AddReceiveLine(const QString &line);
    void GetLogEventBTNClick();
    // The device chooser lists the link's devices again (after a device change).
    void RefreshDevices();
    void ShowLinkState();

    QComboBox *nrDeviceBox1;
    QPlainTextEdit *RxMemo;
    QPlainTextEdit *TxMemo;
    QTextEdit *reTableNames;
    QPushButton *StopUSBDownloadBTN;
    QPushButton *ClearMemoBTN;
    QLineEdit *LogPosEDT;
    QPushButton *SaveToDataBaseGB;
    QPushButton *ClearLogGB;
    QPushButton *ReadBoardTypeBTN;
    QSpinBox *USBData1EDT;
    QSpinBox *USBData2EDT;
    QPushButton *GetLogEventBTN;
    QLabel *EventLBL;
    QLabel *EventTypeLBL;
    QLabel *EventStringLBL;
    QLabel *ErrorOnOffLBL;
    QLabel *BoardTypeLBL; // the board-type byte the unit sent

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TUsbLink *m_link = nullptr;
};
