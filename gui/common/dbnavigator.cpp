/*
 * Builds a row of tool buttons for the record actions listed by the caller. Each button emits
 * buttonClicked with its own Button value, and click() emits the same signal for a button that was
 * created.
 */
#include "gui/common/dbnavigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TDBNavigator::TDBNavigator(std::initializer_list<Button> buttons, QWidget *parent) : QWidget(parent)
{
    struct Look {
        const char *text;
        const char *tip;
        const char *name;
    };
    // The table is indexed by Button value, so its order must match the enum's order.
    static const Look looks[nbCount] = {
        {"|<", "First record", "nbFirst"}, {"<", "Prior record", "nbPrior"},  {">", "Next record", "nbNext"},
        {">|", "Last record", "nbLast"},   {"+", "Insert record", "nbInsert"}, {"-", "Delete record", "nbDelete"},
        {"\u2713", "Post edit", "nbPost"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (Button b : buttons) {
        auto *tb = new QToolButton(this);
        tb->setText(QString::fromUtf8(looks[b].text));
        tb->setToolTip(QString::fromLatin1(looks[b].tip));
        tb->setObjectName(QString::fromLatin1(looks[b].name));
        tb->setMinimumSize(32, 26);
        layout->addWidget(tb);
        // Buttons left out of the list stay null in m_buttons, so button() can return nullptr.
        m_buttons[b] = tb;
        connect(tb, &QToolButton::clicked, this, [this, b] { emit buttonClicked(b); });
    }
    // The trailing stretch keeps the buttons packed at the left.
    layout->addStretch(1);
}

void TDBNavigator::click(Button b)
{
    // A click on a button that was never created does nothing.
    if (m_buttons[b])
        emit buttonClicked(b);
}
