#pragma once
// F1 help: every control may carry a help context; F1 anywhere in the program opens the
// manual page of the focused control's context (or of its nearest parent that has one), the
// contents when none has.
#include <QObject>
#include <QPointer>

class QWidget;
class THelpWindow;

// A control's context: the property "helpContext" when set, otherwise the program's
// table by object name.
void SetHelpContext(QWidget *control, int context);
// The context of a control, or of its nearest parent with one; hcNone when none has.
int HelpContextOf(const QWidget *control);

class THelpKey : public QObject {
    Q_OBJECT
public:
    // owner: the main window; the help window is its child and closes with it.
    explicit THelpKey(QWidget *owner);
    ~THelpKey() override;

    // The help window, made on first use.
    THelpWindow *Window();
    bool ShowTopic(int context);
    // F1 over control: what the key does.
    bool HelpForControl(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_owner;
    QPointer<THelpWindow> m_window;
};
