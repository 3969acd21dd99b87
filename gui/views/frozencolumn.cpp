#include "gui/views/frozencolumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

TFrozenColumn::TFrozenColumn(QTableView *view) : QObject(view), m_view(view)
{
    m_frozen = new QTableView(view);
    m_frozen->setObjectName(view->objectName() + QStringLiteral("Frozen"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setHorizontalScrollMode(m_view->horizontalScrollMode());
    m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
    m_frozen->setSelectionBehavior(m_view->selectionBehavior());
    m_frozen->setSelectionMode(m_view->selectionMode());
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setWordWrap(false);
    // A thin line on its right tells the fixed column from the ones sliding under it.
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; border-right: 1px solid palette(mid); }"));
    m_frozen->hide();

    // Rows move together, whichever of the two is scrolled.
    connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 0 && m_active) {
            m_frozen->setColumnWidth(0, size);
            place();
        }
    });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 0 && m_active && m_view->columnWidth(0) != size)
            m_view->setColumnWidth(0, size);
    });
    // A click on the fixed column acts as one on the grid below.
    connect(m_frozen, &QTableView::clicked, m_view, &QTableView::clicked);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

void TFrozenColumn::setActive(bool on)
{
    m_active = on && m_view->model();
    if (!m_active) {
        m_frozen->hide();
        m_frozen->setModel(nullptr);
        return;
    }
    if (m_frozen->model() != m_view->model()) {
        m_frozen->setModel(m_view->model());
        m_frozen->setSelectionModel(m_view->selectionModel());
    }
    const int columns = m_view->model()->columnCount();
    for (int c = 1; c < columns; ++c)
        m_frozen->setColumnHidden(c, true);
    m_frozen->setColumnHidden(0, false);
    m_frozen->setColumnWidth(0, m_view->columnWidth(0));
    m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    m_frozen->show();
    m_frozen->raise();
    place();
}

void TFrozenColumn::place()
{
    if (!m_active)
        return;
    const int frame = m_view->frameWidth();
    m_frozen->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
    m_frozen->setGeometry(m_view->verticalHeader()->width() + frame, frame, m_view->columnWidth(0) + 1,
                          m_view->viewport()->height() + m_view->horizontalHeader()->height());
}

bool TFrozenColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (m_active && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}
