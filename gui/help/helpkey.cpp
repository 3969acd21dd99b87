#include "gui/help/helpkey.h"

#include "core/help/helptopics.h"
#include "gui/help/helpwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kHelpContextProperty = "helpContext";

// The program's controls by object name, and their contexts; a window made later (a dialog)
// needs no registration.
struct NamedContext {
    const char *objectName;
    int context;
};
const NamedContext kNamedContexts[] = {
    {"EventDBGrid", hcEventGrid},
    {"DatabaseViewerSHT", hcDatabaseViewer},
    {"SettingsSHT", hcSettingsPage},
    {"SettingsGrid", hcSettingsGrid},
    {"PasswordEDT", hcPasswordBox},
    {"LogFileListSHT", hcLogFileList},
    {"SerialNumberFRM", hcUnitRegister},
    {"UnitRegisterSHT", hcUnitRegister},
    {"DebugSHT", hcDebugSheet},
    {"ClearRecrds", hcClearRecords},
    {"ReportSelectCR", hcReports},
    {"FleetSummarySHT", hcFleetSummary},
};
} // namespace

void SetHelpContext(QWidget *control, int context)
{
    control->setProperty(kHelpContextProperty, context);
}

int HelpContextOf(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (const int context = w->property(kHelpContextProperty).toInt(); context != hcNone)
            return context;
        const QString name = w->objectName();
        for (const NamedContext &n : kNamedContexts)
            if (name == QLatin1String(n.objectName))
                return n.context;
    }
    return hcNone;
}

THelpKey::THelpKey(QWidget *owner) : QObject(owner), m_owner(owner)
{
    qApp->installEventFilter(this);
}

THelpKey::~THelpKey()
{
    qApp->removeEventFilter(this);
}

THelpWindow *THelpKey::Window()
{
    if (!m_window)
        m_window = new THelpWindow(m_owner);
    return m_window;
}

bool THelpKey::ShowTopic(int context)
{
    // A modal dialog blocks every window but its own children: its help is its child.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_owner) {
        auto *w = new THelpWindow(modal);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->ShowTopic(context)) {
            w->close();
            return false;
        }
        return true;
    }
    return Window()->ShowTopic(context);
}

bool THelpKey::HelpForControl(const QWidget *control)
{
    return ShowTopic(HelpContextOf(control));
}

bool THelpKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Inside the help itself F1 has nothing to add.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<THelpWindow *>(w))
            return false;
    // Keys go to the focused control: the receiver is the control the user is on.
    HelpForControl(widget);
    return true;
}
