#include "gui/usblink/debugsheet.h"

#include "core/app/guard.h"
#include "core/usblink/usblink.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

constexpr int kMemoLines = 5000; // a long download must not grow the memos without end

QPushButton *button(const QString &caption, const char *name, QWidget *parent, int x, int y)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 150, 36);
    return b;
}

QPlainTextEdit *memo(const QString &first, const char *name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(first, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setGeometry(16, 32, 425, 393);
    m->setMaximumBlockCount(kMemoLines);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m->setFont(mono);
    return m;
}

// A data label: its caption, then the data text beside it.
QLabel *dataLabel(const QString &caption, const char *name, QWidget *parent, int y)
{
    auto *c = new QLabel(caption, parent);
    c->setGeometry(376, y, 90, 18);
    auto *d = new QLabel(QStringLiteral("Data"), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setGeometry(470, y, 200, 18);
    QFont bold = d->font();
    bold.setBold(true);
    d->setFont(bold);
    return d;
}

QSpinBox *numberField(const QString &caption, const char *name, QWidget *parent, int y)
{
    auto *l = new QLabel(caption, parent);
    l->setGeometry(16, y, 84, 22);
    auto *e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    e->setValue(0);
    e->setGeometry(104, y, 130, 22);
    return e;
}

} // namespace

TDebugSheet::TDebugSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DebugSHT"));
    nrDeviceBox1 = new QComboBox(this);
    nrDeviceBox1->setObjectName(QStringLiteral("nrDeviceBox1"));
    nrDeviceBox1->setGeometry(16, 5, 425, 24);
    nrDeviceBox1->addItem(QStringLiteral("HID-compliant vendor-defined device"));

    RxMemo = memo(QStringLiteral("RxMemo"), "RxMemo", this);
    TxMemo = memo(QStringLiteral("TxMemo"), "TxMemo", this);
    TxMemo->hide();
    for (QPlainTextEdit *m : {RxMemo, TxMemo})
        m->viewport()->installEventFilter(this);

    // Kept for the table check's table names; never shown.
    reTableNames = new QTextEdit(this);
    reTableNames->setObjectName(QStringLiteral("reTableNames"));
    reTableNames->setGeometry(460, 5, 150, 100);
    reTableNames->hide();

    StopUSBDownloadBTN = button(QStringLiteral("Stop USB Download"), "StopUSBDownloadBTN", this, 460, 151);
    ClearMemoBTN = button(QStringLiteral("Clear Memo"), "ClearMemoBTN", this, 460, 198);
    LogPosEDT = new QLineEdit(QStringLiteral("0"), this);
    LogPosEDT->setObjectName(QStringLiteral("LogPosEDT"));
    LogPosEDT->setGeometry(460, 245, 150, 22);
    LogPosEDT->setReadOnly(true);
    LogPosEDT->setToolTip(QStringLiteral("Position of the next log record expected"));
    SaveToDataBaseGB = button(QStringLiteral("Database Mode"), "SaveToDataBaseGB", this, 460, 272);
    ClearLogGB = button(QStringLiteral("Clear Logged Data"), "ClearLogGB", this, 460, 319);
    ReadBoardTypeBTN = button(QStringLiteral("Read Board Type"), "ReadBoardTypeBTN", this, 460, 366);

    USBData1EDT = numberField(QStringLiteral("USB Data #1"), "USBData1EDT", this, 448);
    USBData2EDT = numberField(QStringLiteral("USB Data #2"), "USBData2EDT", this, 475);
    GetLogEventBTN = button(QStringLiteral("Get LogEvent"), "GetLogEventBTN", this, 241, 448);
    GetLogEventBTN->setFixedWidth(120);
    EventLBL = dataLabel(QStringLiteral("Event"), "EventLBL", this, 448);
    EventTypeLBL = dataLabel(QStringLiteral("Event Type"), "EventTypeLBL", this, 467);
    EventStringLBL = dataLabel(QStringLiteral("Event String"), "EventStringLBL", this, 486);
    ErrorOnOffLBL = dataLabel(QStringLiteral("Error On/Off"), "ErrorOnOffLBL", this, 505);
    BoardTypeLBL = dataLabel(QStringLiteral("Board Type"), "BoardTypeLBL", this, 524);

    setMinimumSize(680, 550);

    connect(ClearMemoBTN, &QPushButton::clicked, this, GuardedSlot(this, &TDebugSheet::ClearMemoBTNClick));
    connect(GetLogEventBTN, &QPushButton::clicked, this, GuardedSlot(this, &TDebugSheet::GetLogEventBTNClick));
}

void TDebugSheet::setLink(TUsbLink *link)
{
    m_link = link;
    if (!link)
        return;
    connect(link, &TUsbLink::transmitLine, this, &TDebugSheet::AddTransmitLine);
    connect(link, &TUsbLink::receiveLine, this, &TDebugSheet::AddReceiveLine);
    connect(link, &TUsbLink::stateChanged, this, &TDebugSheet::ShowLinkState);
    connect(StopUSBDownloadBTN, &QPushButton::clicked, link, [link] { Guarded([link] { link->StopDownload(); }); });
    connect(SaveToDataBaseGB, &QPushButton::clicked, link, [link] { Guarded([link] { link->DatabaseModeClick(); }); });
    connect(ClearLogGB, &QPushButton::clicked, link, [link] { Guarded([link] { link->ClearLoggedData(); }); });
    connect(ReadBoardTypeBTN, &QPushButton::clicked, link, [link] { Guarded([link] { link->ReadBoardType(); }); });
    connect(nrDeviceBox1, &QComboBox::activated, this, [this](int index) {
        // Picking a device selects it for the next opening; the open device stays open.
        if (m_link && m_link->Transport() && index >= 0 && index < m_link->Transport()->DeviceCount())
            m_link->Transport()->DeviceIndex = index;
    });
    ShowLinkState();
}

void TDebugSheet::RefreshDevices()
{
    if (!m_link || !m_link->Transport())
        return;
    THidTransport *hid = m_link->Transport();
    const QSignalBlocker block(nrDeviceBox1);
    nrDeviceBox1->clear();
    for (int i = 0; i < hid->DeviceCount(); ++i) {
        const HidDeviceEntry d = hid->Device(i);
        nrDeviceBox1->addItem(d.NameFriendly.isEmpty() ? d.InstanceId : d.NameFriendly + QStringLiteral("  (") + d.Path + QLatin1Char(')'));
    }
    if (nrDeviceBox1->count() == 0)
        nrDeviceBox1->addItem(QStringLiteral("HID-compliant vendor-defined device"));
    else
        nrDeviceBox1->setCurrentIndex(qBound(0, hid->DeviceIndex, nrDeviceBox1->count() - 1));
}

void TDebugSheet::ShowLinkState()
{
    if (!m_link)
        return;
    SaveToDataBaseGB->setText(m_link->DatabaseModeCaption());
    LogPosEDT->setText(QString::number(m_link->Session().LogPos()));
    // The byte as it came, bit 7 included; the type's name stands beside the identifier.
    BoardTypeLBL->setText(m_link->BoardTypeByte().isEmpty() ? QStringLiteral("Data") : m_link->BoardTypeByte());
}

bool TDebugSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == RxMemo->viewport() || watched == TxMemo->viewport())) {
        SwapMemos();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDebugSheet::SwapMemos()
{
    if (!RxMemo->isHidden()) {
        RxMemo->hide();
        TxMemo->show();
    } else if (!TxMemo->isHidden()) {
        RxMemo->show();
        TxMemo->hide();
    }
}

void TDebugSheet::ClearMemoBTNClick()
{
    RxMemo->clear();
    TxMemo->clear();
}

void TDebugSheet::AddTransmitLine(const QString &line)
{
    TxMemo->appendPlainText(line);
}

void TDebugSheet::AddReceiveLine(const QString &line)
{
    RxMemo->appendPlainText(line);
}

void TDebugSheet::GetLogEventBTNClick()
{
    if (!m_link)
        return;
    const LogEventText t = m_link->GetLogEvent(USBData1EDT->value());
    EventLBL->setText(QString::number(t.Event));
    EventTypeLBL->setText(QString::number(t.EventType));
    if (t.EventString)
        EventStringLBL->setText(*t.EventString);
    ErrorOnOffLBL->setText(t.On ? QStringLiteral("On") : QStringLiteral("Off"));
}
