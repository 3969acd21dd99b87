#pragma once
// Core's messages and questions as Qt message boxes.
#include "core/app/prompter.h"

class QWidget;

// The application's title: the caption of every message box that names no other.
inline constexpr const char *kApplicationTitle = "qvJibTraceUSB";

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    int show(const PromptRecord &prompt) override;
    bool askText(const QString &text, QString *answer, bool secret = false, const QString &caption = {}) override;
    using Prompter::show;

private:
    QWidget *m_parent;
};
