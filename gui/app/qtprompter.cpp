/*
 * Shows core's prompts as modal Qt dialogs. show turns a PromptRecord's kind, caption, text and
 * button flags into a QMessageBox, then turns the pressed button back into core's flag. askText
 * runs a QInputDialog for one line of text. Both use the window given to the constructor as
 * parent, or else the active window, and both use kApplicationTitle when no caption is given.
 */
#include "gui/app/qtprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

int QtPrompter::show(const PromptRecord &prompt)
{
    QMessageBox box(m_parent ? m_parent : QApplication::activeWindow());
    switch (prompt.kind) {
    case MsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setWindowTitle(prompt.caption.isEmpty() ? QString::fromLatin1(kApplicationTitle) : prompt.caption);
    box.setText(prompt.text);
    // Core's button flags paired with the Qt buttons they stand for. The table is walked three
    // times: to build the button set, to pick the default, and to translate the result back.
    const std::pair<int, QMessageBox::StandardButton> map[] = {
        {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}};
    QMessageBox::StandardButtons buttons;
    for (const auto &[ours, qt] : map)
        if (prompt.buttons & ours)
            buttons |= qt;
    // A prompt that names no known button still gets Ok, so the box can always be answered.
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    for (const auto &[ours, qt] : map)
        if (prompt.defaultButton == ours)
            box.setDefaultButton(qt);
    // A result that matches no entry in the table falls through to the fallbacks below.
    const int pressed = box.exec();
    for (const auto &[ours, qt] : map)
        if (pressed == qt)
            return ours;
    // Closed without a button: Cancel or No where offered, else the default.
    if (prompt.buttons & mbCancel)
        return mbCancel;
    if (prompt.buttons & mbNo)
        return mbNo;
    return prompt.defaultButton;
}

bool QtPrompter::askText(const QString &text, QString *answer, bool secret, const QString &caption)
{
    QInputDialog box(m_parent ? m_parent : QApplication::activeWindow());
    box.setWindowTitle(caption.isEmpty() ? QString::fromLatin1(kApplicationTitle) : caption);
    box.setLabelText(text);
    box.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    box.setInputMode(QInputDialog::TextInput);
    // A cancelled dialog leaves *answer untouched and returns false.
    if (box.exec() != QDialog::Accepted)
        return false;
    *answer = box.textValue();
    return true;
}
