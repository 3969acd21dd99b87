#pragma once
// The "Settings / Options" page: every setting in a grid behind a supervisor lock, and the
// database file dialog that "&Load Database File" shares.
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsPage(QWidget *parent = nullptr);

    // The lock is process-wide: locked at start, opened by "&Login", closed only by leaving
    // for the debug page with a password typed.
    static bool LockOpen();
    static void ResetLock();

    // The user switched to this page.
    void PageEntered();
    // The user switched to another page (pageIsDebug: the one page that closes the lock).
    void PageLeftFor(bool pageIsDebug);

    // "&Login" is enabled while a password is typed; it opens the lock when the password is
    // the master or the supervisor password, and otherwise says so and clears the box.
    void PasswordEDTChange();
    void LoginBTNClick();
    void ReloadBTNClick();
    void SaveBTNClick();
    // The database file dialog; true when a file was confirmed and opened.
    bool BrowseBTNClick();
    // Asks for a database server's address (postgresql://user@host:port/database) and uses it.
    bool ServerBTNClick();
    // Connects to the server at uri and, when that works, puts it into the grid as "DataBase
    // Name" (stored by "&Save", as a browsed file is); otherwise says why and keeps the
    // database in use. The password is never asked for here: libpq reads ~/.pgpass.
    bool UseServer(const QString &uri);
    void ChangePasswordBTNClick();
    // Takes a new supervisor password, written by the next "&Save"; false (with a message)
    // when the two entries differ or are empty.
    bool SetNewPassword(const QString &password, const QString &repeated);

    void RefillGrid();
    // Column 1 of a grid row, rows numbered as the variables' ordinals + 1.
    QString cellText(int row) const;
    void setCellText(int row, const QString &text);
    bool cellEditable(int row) const;

    // The folder and name "&Browse.." confirmed last (empty when none).
    QString chosenFile() const { return m_chosenFile; }

    QLineEdit *PasswordEDT;
    QPushButton *LoginBTN;
    QPushButton *ReloadBTN;
    QPushButton *SaveBTN;
    QPushButton *BrowseBTN;
    QPushButton *ServerBTN;
    QPushButton *ChangePasswordBTN;
    QTableWidget *SettingsGrid;
    // Which kind of database is in use: "SQLite file ..." or "PostgreSQL server host:port/db".
    QLabel *DatabaseKindLBL;
    // The company block of inspection reports: name, address, logo file.
    QGroupBox *CompanyGRP;
    QLineEdit *CompanyNameEDT;
    QPlainTextEdit *CompanyAddressEDT;
    QLineEdit *CompanyLogoEDT;
    QPushButton *CompanyLogoBTN;
    void CompanyLogoBTNClick();
    void ShowDatabaseKind();

signals:
    // "&Reload" wants the data sources reactivated and the viewer's counter refreshed.
    void reloadRequested();
    // "&Browse.." switched the connection to another database file.
    void databaseOpened();

private:
    void applyLock();
    QString m_newPassword;
    QString m_chosenFile;
};
