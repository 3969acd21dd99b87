/*
 * Builds the settings page: a login box, a row of action buttons, a two-column grid with one row
 * per info variable, a label naming the database in use, and a company block. The file-wide flag
 * g_lockOpen gates the grid, the action buttons and the company block. LoginBTNClick sets the flag
 * once Info().VerifyLogin accepts the typed text, PageLeftFor can clear it, and applyLock copies
 * it onto the widgets after each change. RefillGrid reads every variable from Info() into the grid
 * and the company fields, and SaveBTNClick writes them back and then refills. Browse and server
 * choices open the connection first and only write the new location into the grid rows when that
 * works, so that "&Save" stores it.
 */
#include "gui/app/settingspage.h"

#include "core/app/addresspassword.h"
#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "gui/common/filechooser.h"
#include "core/app/guard.h"
#include "core/app/info.h"
#include "core/app/paths.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/migrate/conversionoffer.h"
#include "core/migrate/jetreader.h"
#include "core/app/companyblock.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by every TSettingsPage and by the static LockOpen/ResetLock; it starts false, so the page
// comes up locked.
bool g_lockOpen = false;

// Shown in place of the supervisor password, and passed to AddressWithoutPassword for the other
// values.
const QString kMasked = QStringLiteral("******");

// Rows are numbered from 1, as the variable's ordinal + 1. The bounds check runs before
// tInfo::Entry, so Entry only ever gets a valid ordinal; row 0 and rows past kInfoVariableCount
// are never yes/no. Example: row 3 looks up variable 2.
bool isYesNoRow(int row)
{
    return row >= 1 && row <= kInfoVariableCount && tInfo::Entry(tINFOVARIABLE(row - 1)).kind == ikYesNo;
}

// Yes/no rows are edited with a True/False choice, so "&Save" only ever meets valid texts.
class YesNoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Qt passes a 0-based model row, hence the +1 to match isYesNoRow's numbering. Non-yes/no rows
    // get the default line editor. The delegate sits on column 1 only.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!isYesNoRow(index.row() + 1))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems({QStringLiteral("True"), QStringLiteral("False")});
        return box;
    }
    // The combo box is set from the cell's current text; any other editor gets the default
    // handling.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Only "True" or "False" can come out of the combo box, so yes/no cells never hold other text
    // after an edit.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// QFileInfo makes a relative name absolute against the current directory before the folder is
// taken.
QString folderWithSeparator(const QString &file)
{
    return WithTrailingSeparator(QFileInfo(file).absolutePath());
}

} // namespace

bool TSettingsPage::LockOpen()
{
    return g_lockOpen;
}

// Only the flag changes; an existing page's widgets keep their enabled state until its applyLock
// runs again, e.g. from PageEntered.
void TSettingsPage::ResetLock()
{
    g_lockOpen = false;
}

// All widgets are built first and applyLock runs last, so while the lock is closed everything but
// the login box starts disabled.
TSettingsPage::TSettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsSHT"));

    auto *loginGroup = new QGroupBox(QStringLiteral("LogIn Options"), this);
    PasswordEDT = new QLineEdit(loginGroup);
    PasswordEDT->setObjectName(QStringLiteral("PasswordEDT"));
    PasswordEDT->setEchoMode(QLineEdit::Password);
    PasswordEDT->setMinimumWidth(140);
    LoginBTN = new QPushButton(QStringLiteral("&Login"), loginGroup);
    LoginBTN->setObjectName(QStringLiteral("LoginBTN"));
    // Stays disabled until PasswordEDTChange sees text in the box.
    LoginBTN->setEnabled(false);
    auto *loginRow = new QHBoxLayout(loginGroup);
    auto *pwLabel = new QLabel(QStringLiteral("Supervisor password :"), loginGroup);
    pwLabel->setBuddy(PasswordEDT);
    loginRow->addWidget(pwLabel);
    loginRow->addWidget(PasswordEDT, 1);
    loginRow->addWidget(LoginBTN);

    ReloadBTN = new QPushButton(QStringLiteral("&Reload"), this);
    ReloadBTN->setObjectName(QStringLiteral("ReloadBTN"));
    SaveBTN = new QPushButton(QStringLiteral("&Save"), this);
    SaveBTN->setObjectName(QStringLiteral("SaveBTN"));
    SaveBTN->setDefault(true);
    BrowseBTN = new QPushButton(QStringLiteral("&Browse.."), this);
    BrowseBTN->setObjectName(QStringLiteral("BrowseBTN"));
    ServerBTN = new QPushButton(QStringLiteral("Ser&ver.."), this);
    ServerBTN->setObjectName(QStringLiteral("ServerBTN"));
    ServerBTN->setToolTip(QStringLiteral("Use a shared database on a PostgreSQL server"));
    ChangePasswordBTN = new QPushButton(QStringLiteral("Change &Password..."), this);
    ChangePasswordBTN->setObjectName(QStringLiteral("ChangePasswordBTN"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {ReloadBTN, SaveBTN, BrowseBTN, ServerBTN, ChangePasswordBTN})
        buttons->addWidget(b);

    auto *top = new QHBoxLayout;
    top->addWidget(loginGroup, 1);
    top->addLayout(buttons);

    // Grid row i holds variable i; the 1-based helpers cellText, setCellText and cellEditable
    // subtract or add one.
    SettingsGrid = new QTableWidget(kInfoVariableCount, 2, this);
    SettingsGrid->setObjectName(QStringLiteral("SettingsGrid"));
    SettingsGrid->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Setting")});
    SettingsGrid->verticalHeader()->hide();
    SettingsGrid->horizontalHeader()->resizeSection(0, 120);
    SettingsGrid->horizontalHeader()->setStretchLastSection(true);
    // Column 0 needs no delegate: RefillGrid makes its items non-editable.
    SettingsGrid->setItemDelegateForColumn(1, new YesNoDelegate(SettingsGrid));
    SettingsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                  | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    SettingsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    SettingsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SettingsGrid->setWordWrap(false);
    SettingsGrid->setTextElideMode(Qt::ElideMiddle);

    DatabaseKindLBL = new QLabel(this);
    DatabaseKindLBL->setObjectName(QStringLiteral("DatabaseKindLBL"));
    DatabaseKindLBL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DatabaseKindLBL->setWordWrap(true);

    // The company at the head of inspection reports; stored by "&Save" with the grid.
    CompanyGRP = new QGroupBox(QStringLiteral("Company (printed on inspection reports)"), this);
    CompanyGRP->setObjectName(QStringLiteral("CompanyGRP"));
    CompanyNameEDT = new QLineEdit(CompanyGRP);
    CompanyNameEDT->setObjectName(QStringLiteral("CompanyNameEDT"));
    CompanyAddressEDT = new QPlainTextEdit(CompanyGRP);
    CompanyAddressEDT->setObjectName(QStringLiteral("CompanyAddressEDT"));
    CompanyAddressEDT->setTabChangesFocus(true);
    // Two lines in view (more scroll): the grid above keeps its rows on a laptop's screen.
    CompanyAddressEDT->setFixedHeight(CompanyAddressEDT->fontMetrics().lineSpacing() * 2 + 12);
    CompanyLogoEDT = new QLineEdit(CompanyGRP);
    CompanyLogoEDT->setObjectName(QStringLiteral("CompanyLogoEDT"));
    CompanyLogoEDT->setPlaceholderText(QStringLiteral("a PNG or SVG file"));
    CompanyLogoBTN = new QPushButton(QStringLiteral("Choose..."), CompanyGRP);
    CompanyLogoBTN->setObjectName(QStringLiteral("CompanyLogoBTN"));
    auto *companyGrid = new QGridLayout(CompanyGRP);
    auto *nameLabel = new QLabel(QStringLiteral("Company Name"), CompanyGRP);
    nameLabel->setBuddy(CompanyNameEDT);
    auto *logoLabel = new QLabel(QStringLiteral("Company Logo"), CompanyGRP);
    logoLabel->setBuddy(CompanyLogoEDT);
    auto *addressLabel = new QLabel(QStringLiteral("Company Address"), CompanyGRP);
    addressLabel->setBuddy(CompanyAddressEDT);
    companyGrid->addWidget(nameLabel, 0, 0);
    companyGrid->addWidget(CompanyNameEDT, 0, 1);
    companyGrid->addWidget(logoLabel, 0, 2);
    companyGrid->addWidget(CompanyLogoEDT, 0, 3);
    companyGrid->addWidget(CompanyLogoBTN, 0, 4);
    companyGrid->addWidget(addressLabel, 1, 0, Qt::AlignTop);
    companyGrid->addWidget(CompanyAddressEDT, 1, 1, 1, 4);
    companyGrid->setColumnStretch(1, 1);
    companyGrid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DatabaseKindLBL);
    layout->addWidget(SettingsGrid, 1);
    layout->addWidget(CompanyGRP);
    connect(CompanyLogoBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::CompanyLogoBTNClick));

    connect(PasswordEDT, &QLineEdit::textChanged, this, GuardedSlot(this, &TSettingsPage::PasswordEDTChange));
    // Enter acts like "&Login", but only while the button is enabled, that is, while text is
    // typed.
    connect(PasswordEDT, &QLineEdit::returnPressed, this, [this] {
        if (LoginBTN->isEnabled())
            Guarded([this] { LoginBTNClick(); });
    });
    connect(LoginBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::LoginBTNClick));
    connect(ReloadBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::ReloadBTNClick));
    connect(SaveBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::SaveBTNClick));
    // The bool result of BrowseBTNClick is discarded on a click.
    connect(BrowseBTN, &QPushButton::clicked, this, [this] { Guarded([this] { BrowseBTNClick(); }); });
    connect(ChangePasswordBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::ChangePasswordBTNClick));
    connect(ServerBTN, &QPushButton::clicked, this, GuardedSlot(this, &TSettingsPage::ServerBTNClick));

    applyLock();
}

// The grid, the five action buttons and the company group follow the flag together; the login box
// is never touched here, so it stays usable while locked.
void TSettingsPage::applyLock()
{
    const bool open = g_lockOpen;
    for (QWidget *w : {static_cast<QWidget *>(SettingsGrid), static_cast<QWidget *>(ReloadBTN),
                       static_cast<QWidget *>(SaveBTN), static_cast<QWidget *>(BrowseBTN), static_cast<QWidget *>(ServerBTN),
                       static_cast<QWidget *>(ChangePasswordBTN), static_cast<QWidget *>(CompanyGRP)})
        w->setEnabled(open);
}

// Each visit clears any typed password and rebuilds the grid from Info(), so unsaved edits from an
// earlier visit are dropped.
void TSettingsPage::PageEntered()
{
    LoginBTN->setEnabled(false);
    PasswordEDT->setFocus();
    PasswordEDT->clear();
    RefillGrid();
    applyLock();
}

// The lock closes only when the user leaves for the debug page with text still in the password
// box. Leaving for the debug page with an empty box, or for any other page, keeps an open lock
// open.
void TSettingsPage::PageLeftFor(bool pageIsDebug)
{
    if (pageIsDebug && !PasswordEDT->text().isEmpty()) {
        g_lockOpen = false;
        applyLock();
    }
}

void TSettingsPage::PasswordEDTChange()
{
    // Checking a password takes a deliberately slow hash: it is done on "&Login" (or Enter)
    // only, never while the user types.
    LoginBTN->setEnabled(!PasswordEDT->text().isEmpty());
}

// A wrong password clears the box and warns, but does not close a lock that is already open. After
// a success the grid is rebuilt, so it reflects Info() at the moment the lock opened.
void TSettingsPage::LoginBTNClick()
{
    const QString typed = PasswordEDT->text();
    if (typed.isEmpty())
        return;
    if (!Info().VerifyLogin(typed)) {
        PasswordEDT->clear();
        prompter().warning(QStringLiteral("Incorrect password."));
        PasswordEDT->setFocus();
        return;
    }
    g_lockOpen = true;
    PasswordEDT->clear();
    applyLock();
    RefillGrid();
}

// A null dmDataBase() counts as not connected, and the path then comes from
// TdmDataBase::DatabaseFilePath().
void TSettingsPage::ShowDatabaseKind()
{
    // The database the program is connected to; the one the settings name while none is.
    TdmDataBase *dm = dmDataBase();
    const bool connected = dm && dm->Connected();
    const QString location = connected ? dm->Engine().FilePath() : TdmDataBase::DatabaseFilePath();
    DatabaseKindLBL->setText(QStringLiteral("Database in use: ") + DescribeDbLocation(location)
                             + (connected ? QString() : QStringLiteral(" (not connected)")));
}

// Every row gets fresh items under a QSignalBlocker, so the grid emits no change signals while it
// fills. Name cells are enabled but neither selectable nor editable.
void TSettingsPage::RefillGrid()
{
    ShowDatabaseKind();
    const QSignalBlocker block(SettingsGrid);
    SettingsGrid->setRowCount(kInfoVariableCount);
    for (int i = 0; i < kInfoVariableCount; ++i) {
        const auto v = tINFOVARIABLE(i);
        auto *name = new QTableWidgetItem(Info().ReturnVariableName(i));
        name->setFlags(Qt::ItemIsEnabled);
        SettingsGrid->setItem(i, 0, name);
        // The password is kept only as a hash; it is never shown, locked or open.
        QString text = Info().Text(v); // the first read stores the default
        if (v == ivSUPERVISORPASSWORD)
            text = kMasked;
        else
            text = AddressWithoutPassword(text, kMasked);
        auto *value = new QTableWidgetItem(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // cellEditable takes 1-based rows, hence i + 1; every other setting cell is read-only in
        // the grid.
        if (cellEditable(i + 1))
            flags |= Qt::ItemIsEditable;
        value->setFlags(flags);
        // The database path and name rows get the window colour; they are filled by "&Browse.."
        // and "Ser&ver..", not typed.
        if (v == ivDATABASEPATH || v == ivDATABASENAME)
            value->setBackground(palette().window());
        value->setToolTip(text);
        SettingsGrid->setItem(i, 1, value);
    }
    const TCompanyBlock company = ReadCompanyBlock(Info());
    CompanyNameEDT->setText(company.Name);
    CompanyAddressEDT->setPlainText(company.Address);
    CompanyLogoEDT->setText(company.Logo);
    // The names need more than the usual 120 pixels with some fonts.
    SettingsGrid->resizeColumnToContents(0);
    // Example: contents measuring 150 px give a 158 px column; contents at 100 px leave it at 120.
    SettingsGrid->setColumnWidth(0, qMax(120, SettingsGrid->columnWidth(0) + 8));
}

// row is 1-based, so ivLASTVERSIONCHECK + 1 is that variable's own row.
bool TSettingsPage::cellEditable(int row) const
{
    return row == ivLASTVERSIONCHECK + 1 || isYesNoRow(row);
}

QString TSettingsPage::cellText(int row) const
{
    // A row with no item, such as row 0 or one past the grid, yields an empty string; setCellText
    // then does nothing.
    const QTableWidgetItem *item = SettingsGrid->item(row - 1, 1);
    return item ? item->text() : QString();
}

void TSettingsPage::setCellText(int row, const QString &text)
{
    if (QTableWidgetItem *item = SettingsGrid->item(row - 1, 1))
        item->setText(text);
}

// The grid is refilled before listeners hear reloadRequested.
void TSettingsPage::ReloadBTNClick()
{
    RefillGrid();
    emit reloadRequested();
}

// Also returns at once when called directly while locked. Otherwise the settings file, then every
// variable, then the company block are written, in that order.
void TSettingsPage::SaveBTNClick()
{
    // The masked password row is never written back; only a newly entered password is.
    if (!g_lockOpen)
        return;
    // Saving is what replaces a damaged settings file (it is kept beside the new one).
    Info().ReplaceDamagedFile();
    // Rows 1..kInfoVariableCount map to ordinals 0..count-1.
    for (int row = 1; row <= kInfoVariableCount; ++row) {
        const auto v = tINFOVARIABLE(row - 1);
        if (v == ivSUPERVISORPASSWORD) {
            // An empty m_newPassword leaves the stored hash alone. Clearing it after the write
            // means a second "&Save" does not write it again.
            if (!m_newPassword.isEmpty()) {
                Info().SetVariable(v, m_newPassword);
                m_newPassword.clear();
            }
            continue;
        }
        // Cells are written as shown, so a path or name set by "&Browse.." or "Ser&ver.." is only
        // stored here.
        Info().SetVariable(v, cellText(row));
    }
    // Each company field is trimmed, so whitespace-only entries are stored as empty.
    WriteCompanyBlock(Info(), {CompanyNameEDT->text().trimmed(), CompanyAddressEDT->toPlainText().trimmed(),
                               CompanyLogoEDT->text().trimmed()});
    // Rebuilds the grid from what was just stored and emits reloadRequested.
    ReloadBTNClick();
}

// A cancelled dialog gives an empty name and leaves the field unchanged; a chosen file is stored
// as an absolute path with native separators.
void TSettingsPage::CompanyLogoBTNClick()
{
    const QString file = fileChooser().openFile(window(), QStringLiteral("Company Logo"), CompanyLogoEDT->text(),
                                                QStringLiteral("Pictures (*.png *.svg);;All files (*)"));
    if (!file.isEmpty())
        CompanyLogoEDT->setText(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

bool TSettingsPage::BrowseBTNClick()
{
    // The dialog starts at the stored folder joined with the stored name, with QDir::cleanPath
    // removing doubled separators and ".." parts.
    const QString start = QDir::cleanPath(JoinPath(Info().Text(ivDATABASEPATH), Info().Text(ivDATABASENAME)));
    const QString file = fileChooser().openFile(window(), QStringLiteral("Open Database"), start,
                                                QStringLiteral("Microsoft Database (*.mdb);;All files (*)"));
    if (file.isEmpty())
        return false;
    QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // An Access database of the earlier program: converted into a new one, which is used.
    if (IsJetFile(path)) {
        // An empty result ends with false, and the connection, grid and m_chosenFile stay as they
        // were.
        const QString converted = OfferJetConversion(path);
        if (converted.isEmpty())
            return false;
        path = QDir::toNativeSeparators(converted);
    }
    // The connection is opened before the grid changes. With no data module nothing is opened, but
    // the rows are still updated.
    if (TdmDataBase *dm = dmDataBase()) {
        try {
            dm->OpenDBConnection(path);
        } catch (const std::exception &e) {
            // A file that is no database of ours must not quietly become the database; the
            // one in use stays open.
            HandleApplicationException(e);
            prompter().error(QString::fromUtf8(e.what()));
            return false;
        }
    }
    // Example: "/home/u/data/a.db" puts "/home/u/data/" in the path row and "a.db" in the name
    // row; both stay unsaved until "&Save".
    m_chosenFile = path;
    setCellText(ivDATABASEPATH + 1, folderWithSeparator(path));
    setCellText(ivDATABASENAME + 1, QFileInfo(path).fileName());
    ShowDatabaseKind();
    emit databaseOpened();
    return true;
}

// The box is pre-filled with the stored name when that is already a server address, and otherwise
// with the bare scheme. Cancel or an empty entry returns false without a message.
bool TSettingsPage::ServerBTNClick()
{
    const QString current = Info().Text(ivDATABASENAME);
    bool ok = false;
    const QString uri = QInputDialog::getText(window(), QStringLiteral("Database Server"),
                                              QStringLiteral("Address of the shared database "
                                                             "(postgresql://user@host:port/database).\n"
                                                             "The password comes from ~/.pgpass, never from here:"),
                                              QLineEdit::Normal,
                                              IsServerUri(current) ? current : QStringLiteral("postgresql://"), &ok)
                            .trimmed();
    if (!ok || uri.isEmpty())
        return false;
    return UseServer(uri);
}

// An address with an embedded password is refused before the scheme check, so it never reaches
// OpenDBConnection or the grid. On success the path row is emptied and the whole address goes into
// the name row.
bool TSettingsPage::UseServer(const QString &uri)
{
    if (AddressHasPassword(uri)) {
        prompter().error(AddressPasswordRefusal());
        return false;
    }
    if (!IsServerUri(uri)) {
        prompter().error(QStringLiteral("%1 is not a database server address. It begins with postgresql://, "
                                        "as in postgresql://user@host:port/database.")
                             .arg(uri));
        return false;
    }
    if (TdmDataBase *dm = dmDataBase()) {
        try {
            dm->OpenDBConnection(uri);
        } catch (const std::exception &e) {
            // The database in use stays open.
            HandleApplicationException(e);
            prompter().error(QString::fromUtf8(e.what()));
            return false;
        }
    }
    m_chosenFile = uri;
    setCellText(ivDATABASEPATH + 1, QString());
    setCellText(ivDATABASENAME + 1, uri);
    ShowDatabaseKind();
    emit databaseOpened();
    return true;
}

// Emptiness is checked first, so two empty entries get the empty-password message. Only memory
// changes here; nothing is written until "&Save".
bool TSettingsPage::SetNewPassword(const QString &password, const QString &repeated)
{
    if (password.isEmpty()) {
        prompter().warning(QStringLiteral("The password cannot be empty."));
        return false;
    }
    if (password != repeated) {
        prompter().warning(QStringLiteral("The two passwords differ."));
        return false;
    }
    m_newPassword = password;
    return true;
}

// A rejected entry warns and reopens the same dialog with both boxes still filled; Cancel leaves
// m_newPassword as it was. The dialog lives on the stack, and its child widgets go with it.
void TSettingsPage::ChangePasswordBTNClick()
{
    if (!g_lockOpen)
        return;
    QDialog dlg(window());
    dlg.setWindowTitle(QStringLiteral("Change Password"));
    auto *first = new QLineEdit(&dlg);
    auto *second = new QLineEdit(&dlg);
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(&dlg);
    form->addRow(QStringLiteral("New supervisor password :"), first);
    form->addRow(QStringLiteral("Repeat it :"), second);
    form->addRow(new QLabel(QStringLiteral("The new password is stored by \"Save\"."), &dlg));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    while (dlg.exec() == QDialog::Accepted) {
        if (SetNewPassword(first->text(), second->text()))
            return;
    }
}
