/*
 * Provides the Qt-dialog implementation of FileChooser and the global switch between it and an
 * installed chooser. fileChooser() returns the installed chooser if there is one and the static
 * Qt-backed one otherwise.
 */
#include "gui/common/filechooser.h"

#include <QFileDialog>

namespace {

class QtFileChooser : public FileChooser {
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &startFile, const QString &filters) override
    {
        QFileDialog dlg(parent, caption, startFile, filters);
        // ExistingFile accepts only a file that already exists.
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setOption(QFileDialog::ReadOnly, false);
        // A name typed without an extension gets ".mdb" added by the dialog.
        dlg.setDefaultSuffix(QStringLiteral("mdb"));
        // Preselects the start name in the dialog so the user can accept it as it is.
        dlg.selectFile(startFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().constFirst();
    }
    QString saveFile(QWidget *parent, const QString &caption, const QString &startFile, const QString &filters) override
    {
        QFileDialog dlg(parent, caption, startFile, filters);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // Nothing is ever written over a file; the caller says so if one is chosen.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setDefaultSuffix(QStringLiteral("mdb"));
        dlg.selectFile(startFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().constFirst();
    }
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder) override
    {
        // Qt returns an empty string when this dialog is cancelled, which matches the interface's
        // rule.
        return QFileDialog::getExistingDirectory(parent, caption, startFolder);
    }
};

// A static instance lives for the whole program, so the default needs no setup.
QtFileChooser g_qtChooser;
// This pointer is not owned: an installed chooser must outlive its use or be uninstalled with
// nullptr.
FileChooser *g_chooser = nullptr;

} // namespace

FileChooser &fileChooser()
{
    return g_chooser ? *g_chooser : g_qtChooser;
}

void installFileChooser(FileChooser *chooser)
{
    g_chooser = chooser;
}
