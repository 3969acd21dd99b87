#pragma once
// Keeps the first column of a table view in place while the others scroll sideways: a second
// view over the same model and selection shows only that column, laid over the left edge of
// the first and scrolled up and down with it.
#include <QObject>

class QTableView;

class TFrozenColumn : public QObject {
    Q_OBJECT
public:
    explicit TFrozenColumn(QTableView *view);

    // On: the view's current model gets the fixed column (call again after a model change).
    void setActive(bool on);
    bool active() const { return m_active; }
    QTableView *overlay() const { return m_frozen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QTableView *m_view;
    QTableView *m_frozen;
    bool m_active = false;
};
