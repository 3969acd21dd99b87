#pragma once
// Core never talks to the user itself: every message box and question leaves core through
// the prompter the shell installs (message boxes in the GUI, printed lines in the CLI,
// scripted answers in tests).
#include <QList>
#include <QString>

enum class MsgKind { Plain, Information, Warning, Error, Confirmation };

enum MsgButton : int { mbNone = 0, mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };

struct PromptRecord {
    MsgKind kind;
    QString text;
    int buttons;
    int defaultButton;
    QString caption;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a message and returns the button pressed (one of buttons).
    virtual int show(const PromptRecord &prompt) = 0;
    // Asks for one line of text (secret: a password field, echo off) and returns false when
    // the user cancelled. A prompter that cannot ask (the console) cancels.
    virtual bool askText(const QString & /*text*/, QString * /*answer*/, bool /*secret*/ = false,
                         const QString & /*caption*/ = {})
    {
        return false;
    }

    int show(MsgKind kind, const QString &text, int buttons = mbOK, int defaultButton = mbOK,
             const QString &caption = {})
    {
        return show(PromptRecord{kind, text, buttons, defaultButton, caption});
    }
    void message(const QString &text) { show(MsgKind::Plain, text); }
    void information(const QString &text) { show(MsgKind::Information, text); }
    void warning(const QString &text) { show(MsgKind::Warning, text); }
    void error(const QString &text) { show(MsgKind::Error, text); }
};

// The prompter core uses; the shell installs its own at start. Without one, messages go to
// the console and questions take their default button.
Prompter &prompter();
void installPrompter(Prompter *p); // nullptr restores the console prompter

// Prints each message on one line (errors and warnings to stderr) and answers a question with
// its default button, or with its affirmative button (OK or Yes) when assumeYes is set.
class ConsolePrompter : public Prompter {
public:
    explicit ConsolePrompter(bool assumeYes = false) : m_assumeYes(assumeYes) {}
    int show(const PromptRecord &prompt) override;
    using Prompter::show;

private:
    bool m_assumeYes;
};

// For tests: records every prompt and answers from a queue; an empty queue answers with the
// prompt's default button. A text question is recorded too (buttons OK and Cancel) and takes
// the next of `typed`; with none left it is cancelled.
class ScriptedPrompter : public Prompter {
public:
    int show(const PromptRecord &prompt) override;
    bool askText(const QString &text, QString *answer, bool secret = false, const QString &caption = {}) override;
    using Prompter::show;

    QList<PromptRecord> shown;
    QList<int> answers;
    QStringList typed;
    QStringList texts() const;
};

// Installs a prompter for the lifetime of the object and restores the previous one after.
class PrompterScope {
public:
    explicit PrompterScope(Prompter *p);
    ~PrompterScope();
    PrompterScope(const PrompterScope &) = delete;
    PrompterScope &operator=(const PrompterScope &) = delete;

private:
    Prompter *m_previous;
};
