/*
 * Connects the display-unit link to the main window. The constructor picks the transport (the
 * simulated unit or the HID one), hands the link to the debug sheet, and connects the data-logger
 * buttons, the "Clear Display Unit" action, the link's state and download signals, and the
 * transport's device list. ApplySetting is where the "USB Link" setting takes effect: it enables
 * the link, starts or drops the device watch, and shows or hides the related controls. The button
 * handlers forward to Link, and ShowState copies the link's captions and flags into the widgets
 * after each stateChanged.
 */
#include "gui/usblink/usblinkcontrol.h"

#include "core/app/guard.h"
#include "core/app/info.h"
#include "core/usblink/hidapitransport.h"
#include "core/usblink/hiddevicewatch.h"
#include "core/usblink/simulatedunit.h"
#include "gui/common/dataloggergroup.h"
#include "gui/usblink/debugsheet.h"
#include "gui/views/dbviewerpage.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Process-wide, and read when a TUsbLinkControl is built and in ApplySetting, so UseSimulatedUnit
// must run before the control is constructed to affect the transport.
bool g_simulated = false;
const QString kCountCaption = QStringLiteral("Number of logged data entries :");
} // namespace

void TUsbLinkControl::UseSimulatedUnit(bool on)
{
    g_simulated = on;
}

bool TUsbLinkControl::SimulatedUnit()
{
    return g_simulated;
}

TUsbLinkControl::TUsbLinkControl(const TUsbLinkWidgets &widgets, QObject *parent) : QObject(parent), m_w(widgets)
{
    // The transport is chosen once, here; changing g_simulated afterwards does not replace it.
    if (g_simulated)
        m_transport = std::make_unique<TSimulatedUnit>();
    else
        m_transport = std::make_unique<THidapiTransport>();
    // m_transport keeps ownership of the transport; the destructor sets the link's transport back
    // to null.
    Link.SetTransport(m_transport.get());
    m_w.debugSheet->setLink(&Link);

    TDataLoggerGroup *g = m_w.group;
    g->ConnectBtn->setToolTip(QStringLiteral("Local/Remote data logger connection"));
    g->DisconnectBtn->setToolTip(QStringLiteral("End data logger connection"));
    connect(g->ConnectBtn, &QPushButton::clicked, this, GuardedSlot(this, &TUsbLinkControl::ConnectBtnClick));
    connect(g->DisconnectBtn, &QPushButton::clicked, this, GuardedSlot(this, &TUsbLinkControl::DisconnectBtnClick));
    connect(g->DownloadBtn, &QPushButton::clicked, this, GuardedSlot(this, &TUsbLinkControl::DownloadBtnClick));
    connect(g->StopDownLoadBTN, &QPushButton::clicked, this, GuardedSlot(this, &TUsbLinkControl::DownLoadStopGBClick));
    connect(g->GetCraneIDBtn, &QPushButton::clicked, this, GuardedSlot(this, &TUsbLinkControl::GetCraneIDBtnClick));
    connect(m_w.clearDisplayUnit, &QAction::triggered, this, GuardedSlot(this, &TUsbLinkControl::ClearLogGBClick));
    connect(&Link, &TUsbLink::stateChanged, this, &TUsbLinkControl::ShowState);
    connect(m_transport.get(), &THidTransport::devicesChanged, m_w.debugSheet, &TDebugSheet::RefreshDevices);

    // During a download the count label shows the running record count under its own caption, and
    // downloadEnded restores the event-count caption.
    connect(&Link, &TUsbLink::downloadStarted, this, [this] {
        m_w.viewer->EventCountCaptionLBL->setText(QStringLiteral("DownLoading Record :-"));
        m_w.viewer->setEventCount(0);
    });
    connect(&Link, &TUsbLink::downloadCounted, this, [this](int answers) { m_w.viewer->setEventCount(answers); });
    connect(&Link, &TUsbLink::downloadEnded, this, [this] {
        // Back to the number of events, now including the new ones.
        m_w.viewer->EventCountCaptionLBL->setText(kCountCaption);
        emit DownloadDone();
    });
}

TUsbLinkControl::~TUsbLinkControl()
{
    // m_transport is declared after Link, so it is destroyed first; clearing the link's transport
    // here keeps Link from holding a destroyed transport.
    Link.SetTransport(nullptr);
}

void TUsbLinkControl::FormCreate()
{
    ApplySetting();
}

void TUsbLinkControl::ApplySetting()
{
    const bool on = Info().IsOn(ivUSBLINK);
    // Returns early only if the setting is unchanged and the connect button's visibility already
    // matches it. On the first call with the setting off, m_on is false but the button is still
    // shown, so the controls still get hidden.
    if (on == m_on && m_w.group->ConnectBtn->isHidden() != on)
        return;
    m_on = on;
    Link.SetEnabled(on);
    // The device watch serves real hardware only and is created at most once while the link is on.
    if (on && !g_simulated && !m_watch) {
        m_watch = std::make_unique<THidDeviceWatch>();
        connect(m_watch.get(), &THidDeviceWatch::deviceChange, this, [this] { Guarded([this] { Link.DeviceChange(); }); });
    }
    // Turning the link off drops the watch, stops any download and disconnects before the controls
    // disappear.
    if (!on) {
        m_watch.reset();
        Link.StopDownload();
        Link.Disconnect();
    }
    showControls(on);
    ShowState();
}

void TUsbLinkControl::showControls(bool on)
{
    TDataLoggerGroup *g = m_w.group;
    for (QPushButton *b : {g->ConnectBtn, g->DisconnectBtn, g->DownloadBtn, g->StopDownLoadBTN, g->GetCraneIDBtn})
        b->setVisible(on);
    g->ConnectBtn->setEnabled(on);
    g->DisconnectBtn->setEnabled(on);
    m_w.bottomPanel->setVisible(on);
    // Hides the Debug Sheet tab by its index in the page set.
    m_w.pages->setTabVisible(m_w.debugPage, on);
    m_w.clearDisplayUnit->setVisible(on);
    m_w.clearDisplayUnit->setEnabled(on);
    if (on)
        m_w.debugSheet->RefreshDevices();
}

void TUsbLinkControl::FormShow()
{
    if (m_on) {
        Link.Connect();
        m_w.debugSheet->RefreshDevices();
    }
    // Runs whether or not the link is on.
    Link.GetCraneID(true);
}

void TUsbLinkControl::FormClose()
{
    m_watch.reset();
    Link.Disconnect();
}

void TUsbLinkControl::ConnectBtnClick()
{
    Link.Connect();
    m_w.debugSheet->RefreshDevices();
}

void TUsbLinkControl::DisconnectBtnClick()
{
    Link.Disconnect();
    ShowState();
}

void TUsbLinkControl::DownloadBtnClick()
{
    Link.Download();
}

void TUsbLinkControl::DownLoadStopGBClick()
{
    Link.StopDownload();
}

void TUsbLinkControl::GetCraneIDBtnClick()
{
    Link.GetCraneID();
}

void TUsbLinkControl::ClearLogGBClick()
{
    Link.ClearLoggedData();
}

void TUsbLinkControl::ShowState()
{
    TDataLoggerGroup *g = m_w.group;
    m_w.craneInfo->setText(Link.CraneInfo());
    m_w.craneType->setText(Link.BoardTypeCaption());
    // An empty caption leaves the button's current text.
    if (!Link.ConnectCaption().isEmpty())
        g->ConnectBtn->setText(Link.ConnectCaption());
    g->DownloadBtn->setEnabled(Link.DownloadEnabled());
    // Stop is usable only during a download, and the crane ID cannot be requested during one.
    g->StopDownLoadBTN->setEnabled(Link.Downloading());
    g->GetCraneIDBtn->setEnabled(!Link.Downloading());
}
