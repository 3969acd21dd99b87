/*
 * Builds the USB link's debug page. It has a device picker, a received memo and a transmitted memo
 * sharing one place, buttons that drive the link, and a grid that decodes one log event. setLink
 * connects the link's line and state signals to the memos and labels, and the buttons to link
 * commands. Until a link is set, only Clear Memo has an effect and Get LogEvent does nothing.
 * RefreshDevices refills the picker from the link's HID transport. ShowLinkState copies the
 * database mode caption, the log position and the board type byte from the link.
 */
#include "gui/usblink/debugsheet.h"

#include "core/app/guard.h"
#include "core/usblink/usblink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

constexpr int kMemoLines = 5000; // a long download must not grow the memos without end

QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Every command button gets the same minimum size, so the button column lines up.
    b->setMinimumSize(150, 36);
    return b;
}

QPlainTextEdit *memo(const QString &first, const char *name, QWidget *parent)
{
    // The memo starts out showing `first`, its own name, until lines are appended.
    auto *m = new QPlainTextEdit(first, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setMinimumSize(425, 120);
    // Past kMemoLines lines, the oldest lines at the top are dropped as new ones arrive.
    m->setMaximumBlockCount(kMemoLines);
    // No wrapping and a fixed-pitch font keep each line on one row with its columns aligned.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m->setFont(mono);
    return m;
}

// A data label in row `row` of the grid: its caption, then the data text beside it.
QLabel *dataLabel(const QString &caption, const char *name, QGridLayout *grid, int row)
{
    QWidget *parent = grid->parentWidget();
    // Captions go in column 3 and data in column 4, to the right of the number fields (columns
    // 0–1) and the Get LogEvent button (column 2).
    grid->addWidget(new QLabel(caption, parent), row, 3);
    auto *d = new QLabel(QStringLiteral("Data"), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setMinimumWidth(200);
    QFont bold = d->font();
    bold.setBold(true);
    d->setFont(bold);
    grid->addWidget(d, row, 4);
    return d;
}

QSpinBox *numberField(const QString &caption, const char *name, QGridLayout *grid, int row)
{
    QWidget *parent = grid->parentWidget();
    auto *l = new QLabel(caption, parent);
    auto *e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The full int range lets any value be entered, negative ones included.
    e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    e->setValue(0);
    e->setMinimumWidth(130);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
}

} // namespace

TDebugSheet::TDebugSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DebugSHT"));
    nrDeviceBox1 = new QComboBox(this);
    nrDeviceBox1->setObjectName(QStringLiteral("nrDeviceBox1"));
    // This placeholder stands until RefreshDevices finds devices, and it comes back when none are
    // found.
    nrDeviceBox1->addItem(QStringLiteral("HID-compliant vendor-defined device"));

    // The two memos share one place: a double-click shows the other.
    RxMemo = memo(QStringLiteral("RxMemo"), "RxMemo", this);
    TxMemo = memo(QStringLiteral("TxMemo"), "TxMemo", this);
    // The received memo is shown first. SwapMemos toggles between the two memos.
    TxMemo->hide();
    for (QPlainTextEdit *m : {RxMemo, TxMemo})
        m->viewport()->installEventFilter(this);

    // Kept for the table check's table names; never shown.
    reTableNames = new QTextEdit(this);
    reTableNames->setObjectName(QStringLiteral("reTableNames"));
    reTableNames->hide();

    StopUSBDownloadBTN = button(QStringLiteral("Stop USB Download"), "StopUSBDownloadBTN", this);
    ClearMemoBTN = button(QStringLiteral("Clear Memo"), "ClearMemoBTN", this);
    LogPosEDT = new QLineEdit(QStringLiteral("0"), this);
    LogPosEDT->setObjectName(QStringLiteral("LogPosEDT"));
    LogPosEDT->setReadOnly(true);
    LogPosEDT->setToolTip(QStringLiteral("Position of the next log record expected"));
    // ShowLinkState replaces this caption with the link's DatabaseModeCaption.
    SaveToDataBaseGB = button(QStringLiteral("Database Mode"), "SaveToDataBaseGB", this);
    ClearLogGB = button(QStringLiteral("Clear Logged Data"), "ClearLogGB", this);
    ReadBoardTypeBTN = button(QStringLiteral("Read Board Type"), "ReadBoardTypeBTN", this);

    auto *memos = new QVBoxLayout;
    memos->addWidget(nrDeviceBox1);
    memos->addWidget(RxMemo, 1);
    memos->addWidget(TxMemo, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QWidget *b : std::initializer_list<QWidget *>{StopUSBDownloadBTN, ClearMemoBTN, LogPosEDT, SaveToDataBaseGB, ClearLogGB,
                                                       ReadBoardTypeBTN})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(memos, 1);
    top->addSpacing(12);
    top->addLayout(buttons);

    // The event word of the debug page: two numbers in, its parts beside them.
    auto *word = new QGridLayout;
    word->setVerticalSpacing(2);
    // The grid sits in its own widget so it can be added under the memos as one piece.
    auto *wordHost = new QWidget(this);
    wordHost->setLayout(word);
    word->setContentsMargins(0, 0, 0, 0);
    USBData1EDT = numberField(QStringLiteral("USB Data #1"), "USBData1EDT", word, 0);
    USBData2EDT = numberField(QStringLiteral("USB Data #2"), "USBData2EDT", word, 1);
    GetLogEventBTN = new QPushButton(QStringLiteral("Get LogEvent"), wordHost);
    GetLogEventBTN->setObjectName(QStringLiteral("GetLogEventBTN"));
    GetLogEventBTN->setFixedWidth(120);
    word->addWidget(GetLogEventBTN, 0, 2);
    word->setColumnMinimumWidth(2, 130);
    EventLBL = dataLabel(QStringLiteral("Event"), "EventLBL", word, 0);
    EventTypeLBL = dataLabel(QStringLiteral("Event Type"), "EventTypeLBL", word, 1);
    EventStringLBL = dataLabel(QStringLiteral("Event String"), "EventStringLBL", word, 2);
    ErrorOnOffLBL = dataLabel(QStringLiteral("Error On/Off"), "ErrorOnOffLBL", word, 3);
    BoardTypeLBL = dataLabel(QStringLiteral("Board Type"), "BoardTypeLBL", word, 4);
    // Column 5 takes any extra width, so columns 0–4 keep their sizes.
    word->setColumnStretch(5, 1);

    auto *layout = new QVBoxLayout(this);
    // With stretch 1, the memos and buttons take the window's extra height, and the event grid
    // keeps its own.
    layout->addLayout(top, 1);
    layout->addWidget(wordHost);

    connect(ClearMemoBTN, &QPushButton::clicked, this, GuardedSlot(this, &TDebugSheet::ClearMemoBTNClick));
    connect(GetLogEventBTN, &QPushButton::clicked, this, GuardedSlot(this, &TDebugSheet::GetLogEventBTNClick));
}

void TDebugSheet::setLink(TUsbLink *link)
{
    m_link = link;
    // A null link is stored, and nothing is connected.
    if (!link)
        return;
    connect(link, &TUsbLink::transmitLine, this, &TDebugSheet::AddTransmitLine);
    connect(link, &TUsbLink::receiveLine, this, &TDebugSheet::AddReceiveLine);
    connect(link, &TUsbLink::stateChanged, this, &TDebugSheet::ShowLinkState);
    // The link is the context object of these connections, so they are dropped when the link is
    // destroyed.
    connect(StopUSBDownloadBTN, &QPushButton::clicked, link, [link] { Guarded([link] { link->StopDownload(); }); });
    connect(SaveToDataBaseGB, &QPushButton::clicked, link, [link] { Guarded([link] { link->DatabaseModeClick(); }); });
    connect(ClearLogGB, &QPushButton::clicked, link, [link] { Guarded([link] { link->ClearLoggedData(); }); });
    connect(ReadBoardTypeBTN, &QPushButton::clicked, link, [link] { Guarded([link] { link->ReadBoardType(); }); });
    connect(nrDeviceBox1, &QComboBox::activated, this, [this](int index) {
        // Picking a device selects it for the next opening; the open device stays open.
        if (m_link && m_link->Transport() && index >= 0 && index < m_link->Transport()->DeviceCount())
            m_link->Transport()->DeviceIndex = index;
    });
    // The labels show the link's state at once, without waiting for stateChanged.
    ShowLinkState();
}

void TDebugSheet::RefreshDevices()
{
    if (!m_link || !m_link->Transport())
        return;
    THidTransport *hid = m_link->Transport();
    // The box emits no signals while it is cleared and refilled.
    const QSignalBlocker block(nrDeviceBox1);
    nrDeviceBox1->clear();
    for (int i = 0; i < hid->DeviceCount(); ++i) {
        const HidDeviceEntry d = hid->Device(i);
        // A device with no friendly name shows its InstanceId. Otherwise it shows its name with
        // the path in brackets, as in "Name  (path)".
        nrDeviceBox1->addItem(d.NameFriendly.isEmpty() ? d.InstanceId : d.NameFriendly + QStringLiteral("  (") + d.Path + QLatin1Char(')'));
    }
    if (nrDeviceBox1->count() == 0)
        nrDeviceBox1->addItem(QStringLiteral("HID-compliant vendor-defined device"));
    else
        nrDeviceBox1->setCurrentIndex(qBound(0, hid->DeviceIndex, nrDeviceBox1->count() - 1));
}

void TDebugSheet::ShowLinkState()
{
    // Without a link, the labels keep their last text.
    if (!m_link)
        return;
    SaveToDataBaseGB->setText(m_link->DatabaseModeCaption());
    LogPosEDT->setText(QString::number(m_link->Session().LogPos()));
    // The byte as it came, bit 7 included; the type's name stands beside the identifier.
    BoardTypeLBL->setText(m_link->BoardTypeByte().isEmpty() ? QStringLiteral("Data") : m_link->BoardTypeByte());
}

bool TDebugSheet::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on either memo swaps them. Returning true consumes the event, so the
    // double-click does not select a word.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == RxMemo->viewport() || watched == TxMemo->viewport())) {
        SwapMemos();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDebugSheet::SwapMemos()
{
    // isHidden reflects explicit hiding only, so the swap also works while the sheet itself is not
    // shown.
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
    // The hidden memo is cleared too.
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
    // The event is decoded from USB Data #1 alone.
    const LogEventText t = m_link->GetLogEvent(USBData1EDT->value());
    EventLBL->setText(QString::number(t.Event));
    EventTypeLBL->setText(QString::number(t.EventType));
    // With no event string, the label keeps its previous text.
    if (t.EventString)
        EventStringLBL->setText(*t.EventString);
    ErrorOnOffLBL->setText(t.On ? QStringLiteral("On") : QStringLiteral("Off"));
}
