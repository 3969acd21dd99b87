/*
 * Shows the user manual's local pages in a top-level window with Contents, Back and Forward
 * buttons above a text browser. ShowTopic turns a help context into a page in the help folder,
 * checks that the file exists, loads it and brings the window up. The browser's history signals
 * enable and disable Back and Forward, and each new page sets the window title from the document's
 * title. Ctrl+W style Close and Escape both close the window.
 */
#include "gui/help/helpwindow.h"

#include "core/app/prompter.h"
#include "core/help/helptopics.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

// Qt::Window makes it a separate top-level window even though it has a parent.
THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Jib Data Tracer Help"));
    resize(760, 640);

    auto makeButton = [this](const QString &text, const QString &name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    ContentsBTN = makeButton(QStringLiteral("&Contents"), QStringLiteral("ContentsBTN"));
    BackBTN = makeButton(QStringLiteral("&Back"), QStringLiteral("BackBTN"));
    ForwardBTN = makeButton(QStringLiteral("&Forward"), QStringLiteral("ForwardBTN"));
    // Both start disabled; backwardAvailable and forwardAvailable enable them once the history has
    // somewhere to go.
    BackBTN->setEnabled(false);
    ForwardBTN->setEnabled(false);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to the web open in the user's browser; the manual's own pages stay here.
    Browser->setOpenExternalLinks(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(ContentsBTN);
    bar->addWidget(BackBTN);
    bar->addWidget(ForwardBTN);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(Browser, 1);

    connect(ContentsBTN, &QToolButton::clicked, this, [this] { ShowTopic(hcNone); });
    connect(BackBTN, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardBTN, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackBTN, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardBTN, &QToolButton::setEnabled);
    // A page without a title falls back to the plain window title.
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Jib Data Tracer Help")
                                       : title + QStringLiteral(" - Jib Data Tracer Help"));
    });
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

bool THelpWindow::ShowTopic(int context)
{
    // The folder is looked up again on every call, not once at construction.
    m_folder = HelpFolder();
    const QUrl url = HelpTopicUrl(m_folder, context);
    // When the page file is missing, the error is shown, the window is neither loaded nor shown,
    // and false is returned.
    if (!QFileInfo(url.toLocalFile()).isFile()) {
        prompter().error(QStringLiteral("The user manual was not found: ") + QDir::toNativeSeparators(url.toLocalFile()));
        return false;
    }
    // The search path lets the page's relative links and images resolve inside the help folder.
    Browser->setSearchPaths({m_folder});
    Browser->setSource(url);
    show();
    raise();
    activateWindow();
    return true;
}

QUrl THelpWindow::currentPage() const
{
    return Browser->source();
}
