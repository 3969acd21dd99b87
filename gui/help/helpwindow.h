#pragma once
// The user manual in a window of its own: the pages shipped in the program's help folder,
// with contents, back and forward. One window serves the whole program.
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows the page of a help context (the contents for hcNone) and brings the window up.
    // When the manual is missing, says so and returns false.
    bool ShowTopic(int context);
    // The page shown (file address with the section's anchor).
    QUrl currentPage() const;

    QTextBrowser *Browser;
    QToolButton *ContentsBTN;
    QToolButton *BackBTN;
    QToolButton *ForwardBTN;

private:
    QString m_folder;
};
