#pragma once
// A row of record buttons (First, Prior, Next, Last, Insert, Delete, Post) for a grid; the
// page decides what each does.
#include <QWidget>

class QToolButton;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCount };

    // buttons: the ones to show, e.g. {nbFirst, nbPrior, nbNext, nbLast}.
    TDBNavigator(std::initializer_list<Button> buttons, QWidget *parent = nullptr);
    QToolButton *button(Button b) const { return m_buttons[b]; }
    // Acts as a click on that button.
    void click(Button b);

signals:
    void buttonClicked(TDBNavigator::Button b);

private:
    QToolButton *m_buttons[nbCount] = {};
};
