/*
 * Holds the process-wide prompter choice: a file-level console prompter used while no other is
 * installed, and a raw pointer set by installPrompter or PrompterScope. The installed prompter is
 * not owned and must outlive its installation. PrompterScope saves the current pointer and
 * restores it on destruction, so nested scopes unwind in reverse order.
 */
#include "core/app/prompter.h"

#include <cstdio>

namespace {
ConsolePrompter g_console;
Prompter *g_current = nullptr;
}

Prompter &prompter()
{
    return g_current ? *g_current : g_console;
}

void installPrompter(Prompter *p)
{
    g_current = p;
}

int ConsolePrompter::show(const PromptRecord &prompt)
{
    const bool toErr = prompt.kind == MsgKind::Error || prompt.kind == MsgKind::Warning;
    // One line per message: embedded line breaks become blanks.
    QString line = prompt.text;
    // The two-character pairs are replaced first so each becomes one blank rather than two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1String("\n\r"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fputs(line.toLocal8Bit().constData(), toErr ? stderr : stdout);
    std::fputc('\n', toErr ? stderr : stdout);
    std::fflush(toErr ? stderr : stdout);
    // With assumeYes, OK wins over Yes when both are offered; a prompt offering neither falls back
    // to its default button.
    if (m_assumeYes) {
        if (prompt.buttons & mbOK)
            return mbOK;
        if (prompt.buttons & mbYes)
            return mbYes;
    }
    return prompt.defaultButton;
}

int ScriptedPrompter::show(const PromptRecord &prompt)
{
    shown.append(prompt);
    if (answers.isEmpty())
        return prompt.defaultButton;
    // Answers are consumed in order, one per prompt, so a test queues them in the order the
    // prompts appear.
    return answers.takeFirst();
}

bool ScriptedPrompter::askText(const QString &text, QString *answer, bool, const QString &caption)
{
    shown.append(PromptRecord{MsgKind::Confirmation, text, mbOK | mbCancel, mbOK, caption});
    if (typed.isEmpty())
        return false;
    *answer = typed.takeFirst();
    return true;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const auto &p : shown)
        out << p.text;
    return out;
}

PrompterScope::PrompterScope(Prompter *p) : m_previous(g_current)
{
    g_current = p;
}

PrompterScope::~PrompterScope()
{
    g_current = m_previous;
}
