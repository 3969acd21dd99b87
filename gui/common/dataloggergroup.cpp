/*
 * Builds the Data Logger group box: a row of link buttons, then "&Print" beside a "Data View" pair
 * of radio buttons, then a selectable unit-description label. The radio buttons sit in a
 * QButtonGroup whose ids are the DataView values, so dataView() returns the checked id directly.
 * Only a user click on either radio button emits dataViewClicked. setDataView changes the choice
 * without that signal, and setUnitDescription/unitDescription read and write the bold value label.
 */
#include "gui/common/dataloggergroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Sets the object name so the button can be found by name, for instance with findChild.
QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}

TDataLoggerGroup::TDataLoggerGroup(QWidget *parent) : QGroupBox(QStringLiteral(" Data Logger "), parent)
{
    setObjectName(QStringLiteral("DataLoggerGRP"));
    // The ampersand in each caption marks its Alt shortcut letter. The object names match the
    // member names.
    ConnectBtn = button(QStringLiteral("&Connect"), "ConnectBtn", this);
    DisconnectBtn = button(QStringLiteral("&Disconnect"), "DisconnectBtn", this);
    DownloadBtn = button(QStringLiteral("D&ownload"), "DownloadBtn", this);
    StopDownLoadBTN = button(QStringLiteral("&Stop Download"), "StopDownLoadBTN", this);
    GetCraneIDBtn = button(QStringLiteral("Get Crane ID"), "GetCraneIDBtn", this);
    PrintBtn = button(QStringLiteral("&Print"), "PrintBtn", this);
    PrintBtn->setMinimumWidth(90);

    DBGridDataSetRG = new QGroupBox(QStringLiteral("Data View"), this);
    DBGridDataSetRG->setObjectName(QStringLiteral("DBGridDataSetRG"));
    DownLoadsRB = new QRadioButton(QStringLiteral("DownLoads"), DBGridDataSetRG);
    EventDataRB = new QRadioButton(QStringLiteral("Event Data"), DBGridDataSetRG);
    m_viewGroup = new QButtonGroup(this);
    // Each button's id is its DataView value, so checkedId() needs no mapping.
    m_viewGroup->addButton(DownLoadsRB, dvDownLoads);
    m_viewGroup->addButton(EventDataRB, dvEventData);
    // DownLoads starts checked, so the group always has a choice unless one is cleared from
    // outside.
    DownLoadsRB->setChecked(true);
    auto *rg = new QHBoxLayout(DBGridDataSetRG);
    rg->addWidget(DownLoadsRB);
    rg->addWidget(EventDataRB);

    UnitDescriptionLBL = new QLabel(QStringLiteral("Unit Description:"), this);
    UnitDescriptionLBL->setObjectName(QStringLiteral("UnitDescriptionLBL"));
    m_unitValue = new QLabel(this);
    m_unitValue->setObjectName(QStringLiteral("UnitDescriptionValue"));
    QFont bold = m_unitValue->font();
    bold.setBold(true);
    m_unitValue->setFont(bold);
    // Lets the user select and copy the description text, but not edit it.
    m_unitValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The minimum width of 200 keeps room for a typical description while the label is still
    // empty.
    m_unitValue->setMinimumWidth(200);

    auto *links = new QHBoxLayout;
    for (QPushButton *b : {ConnectBtn, DisconnectBtn, DownloadBtn, StopDownLoadBTN, GetCraneIDBtn})
        links->addWidget(b);
    links->addStretch(1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(PrintBtn);
    middle->addWidget(DBGridDataSetRG);
    middle->addStretch(1);

    auto *unit = new QHBoxLayout;
    unit->addWidget(UnitDescriptionLBL);
    unit->addWidget(m_unitValue, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(links);
    layout->addLayout(middle);
    layout->addLayout(unit);
    layout->addStretch(1);

    // idClicked fires only on user clicks, not on setChecked, which is why setDataView does not
    // cause a dataViewClicked.
    connect(m_viewGroup, &QButtonGroup::idClicked, this, [this] { emit dataViewClicked(); });
}

int TDataLoggerGroup::dataView() const
{
    // checkedId() is -1 when no button is checked; that case is reported as dvDownLoads.
    return m_viewGroup->checkedId() < 0 ? dvDownLoads : m_viewGroup->checkedId();
}

// Any value other than dvEventData, such as 5 or -1, selects DownLoads.
void TDataLoggerGroup::setDataView(int index)
{
    (index == dvEventData ? EventDataRB : DownLoadsRB)->setChecked(true);
}

void TDataLoggerGroup::setUnitDescription(const QString &text)
{
    m_unitValue->setText(text);
}

QString TDataLoggerGroup::unitDescription() const
{
    return m_unitValue->text();
}
