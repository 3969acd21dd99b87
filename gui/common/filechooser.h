#pragma once
// The file-open dialog behind a small interface, so tests can answer it.
#include <QString>
#include <QStringList>

class QWidget;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Returns the chosen file, or an empty text when the user cancelled.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &startFile,
                             const QString &filters) = 0;
    // Returns the name of a file to be made, or an empty text when the user cancelled.
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &startFile, const QString &filters)
    {
        Q_UNUSED(parent) Q_UNUSED(caption) Q_UNUSED(startFile) Q_UNUSED(filters)
        return {};
    }
    // Returns an existing folder the user chose, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
    {
        Q_UNUSED(parent) Q_UNUSED(caption) Q_UNUSED(startFolder)
        return {};
    }
};

// The chooser in use: the Qt file dialog unless a test installed its own.
FileChooser &fileChooser();
void installFileChooser(FileChooser *chooser); // nullptr restores the Qt dialog

// For tests: answers from a queue (empty text = cancel) and records where each dialog started.
class ScriptedFileChooser : public FileChooser {
public:
    QString openFile(QWidget *, const QString &, const QString &startFile, const QString &filters) override
    {
        startFiles.append(startFile);
        lastFilters = filters;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString saveFile(QWidget *parent, const QString &caption, const QString &startFile, const QString &filters) override
    {
        return openFile(parent, caption, startFile, filters);
    }
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder) override
    {
        return openFile(parent, caption, startFolder, {});
    }
    QStringList answers;
    QStringList startFiles;
    QString lastFilters;
};
