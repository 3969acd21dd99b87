/*
 * Builds the About dialog: a heading with the parent window's icon, the program version with its
 * comment and build text, then a read-only table of the linked libraries with their versions and
 * licences, and an OK button that accepts the dialog. The table's rows follow the order
 * LinkedLibraries() returns. The table is given a minimum height that fits every row, so the whole
 * list shows without scrolling. LibrariesGrid is the only widget kept as a member.
 */
#include "gui/help/aboutbox.h"

#include "core/app/version.h"
#include "core/help/about.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Jib Data Tracer"));

    auto *icon = new QLabel(this);
    // Without a parent the icon label stays empty; with one, the pixmap comes from the parent's
    // window icon at 64 by 64.
    if (parent)
        icon->setPixmap(parent->windowIcon().pixmap(64, 64));
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("AboutTitleLBL"));
    title->setTextFormat(Qt::RichText);
    // The label is rich text, so the version comment and build text are HTML-escaped before they
    // go in; arg fills %1, %2 and %3 in the order given.
    title->setText(QStringLiteral("<h2>Jib Data Tracer</h2>"
                                  "<p>Version %1 (%2)<br>Build: %3</p>"
                                  "<p>Event logs of crane load-safety display units.<br>"
                                  "Copyright &copy; 2026 Voltaran. All rights reserved.</p>")
                       .arg(ProgramVersion(), QStringLiteral(JT_VERSION_COMMENTS).toHtmlEscaped(), BuildText().toHtmlEscaped()));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *libsCaption = new QLabel(QStringLiteral("It runs on these libraries, each under its own licence:"), this);
    const QList<LibraryInfo> libs = LinkedLibraries();
    // One row per library and three columns; an empty list gives a table with headers and no rows.
    LibrariesGrid = new QTableWidget(int(libs.size()), 3, this);
    LibrariesGrid->setObjectName(QStringLiteral("LibrariesGrid"));
    LibrariesGrid->setHorizontalHeaderLabels({QStringLiteral("Library"), QStringLiteral("Version"), QStringLiteral("Licence")});
    LibrariesGrid->verticalHeader()->hide();
    LibrariesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LibrariesGrid->setSelectionMode(QAbstractItemView::NoSelection);
    LibrariesGrid->setFocusPolicy(Qt::NoFocus);
    LibrariesGrid->setWordWrap(false);
    for (int row = 0; row < libs.size(); ++row) {
        const LibraryInfo &lib = libs[row];
        LibrariesGrid->setItem(row, 0, new QTableWidgetItem(lib.name));
        // An empty version shows as "-" so no cell in that column is blank.
        LibrariesGrid->setItem(row, 1, new QTableWidgetItem(lib.version.isEmpty() ? QStringLiteral("-") : lib.version));
        LibrariesGrid->setItem(row, 2, new QTableWidgetItem(lib.licence));
    }
    LibrariesGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    LibrariesGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    LibrariesGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    LibrariesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The minimum height is the header, the frame on both sides and each row's size hint: a 24
    // header, a 1 frame and three rows of 22 give 24 + 2 + 66 = 92.
    int height = LibrariesGrid->horizontalHeader()->height() + 2 * LibrariesGrid->frameWidth();
    for (int row = 0; row < LibrariesGrid->rowCount(); ++row)
        height += LibrariesGrid->verticalHeader()->sectionSizeHint(row);
    LibrariesGrid->setMinimumHeight(height);
    LibrariesGrid->setMinimumWidth(560);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(libsCaption);
    // Stretch 1 gives the table any extra height when the dialog grows.
    layout->addWidget(LibrariesGrid, 1);
    layout->addWidget(buttons);
}
