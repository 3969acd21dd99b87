#pragma once
// The main window's side of the display-unit link: the link's buttons in the " Data Logger "
// group, the "Currently Linked to :-" panel, the "Debug Sheet" page, "Clear Display Unit" and
// the download counter on the viewer page. The link is used only while the setting "USB Link"
// is on; otherwise all of it stays hidden and no device is opened.
#include "core/usblink/usblink.h"

#include <QObject>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class TDataLoggerGroup;
class TDatabaseViewerPage;
class TDebugSheet;
class THidDeviceWatch;

struct TUsbLinkWidgets {
    TDataLoggerGroup *group;
    QWidget *bottomPanel;
    QLineEdit *craneInfo;
    QLabel *craneType;
    TDebugSheet *debugSheet;
    QTabWidget *pages;
    int debugPage;
    QAction *clearDisplayUnit;
    TDatabaseViewerPage *viewer;
};

class TUsbLinkControl : public QObject {
    Q_OBJECT
public:
    // Program start with --simulate-unit: the link talks to the simulated unit.
    static void UseSimulatedUnit(bool on);
    static bool SimulatedUnit();

    TUsbLinkControl(const TUsbLinkWidgets &widgets, QObject *parent = nullptr);
    ~TUsbLinkControl() override;

    TUsbLink Link;
    THidTransport *Transport() const { return m_transport.get(); }
    bool LinkOn() const { return m_on; }

    // Window creation: the link's controls hidden, or shown when "USB Link" is on.
    void FormCreate();
    // The setting may have changed (Settings page): show or hide accordingly.
    void ApplySetting();
    // First showing: with the link on, connect and read the crane identifier.
    void FormShow();
    // Closing releases the unit.
    void FormClose();

    void ConnectBtnClick();
    void DisconnectBtnClick();
    void DownloadBtnClick();
    void DownLoadStopGBClick();
    void GetCraneIDBtnClick();
    void ClearLogGBClick();
    void ShowState();

signals:
    // A download ended: download records and events were added.
    void DownloadDone();

private:
    void showControls(bool on);
    TUsbLinkWidgets m_w;
    std::unique_ptr<THidTransport> m_transport;
    std::unique_ptr<THidDeviceWatch> m_watch;
    bool m_on = false;
};
