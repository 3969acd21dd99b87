#pragma once
// The desktop program in a test: a fresh home, no sticks, scripted message boxes and file
// dialogs, an event database made for the test, and the windows made in their real order.
#include "gui/common/filechooser.h"
#include "core/app/info.h"
#include "gui/app/mainfrm.h"
#include "core/app/paths.h"
#include "gui/app/program.h"
#include "core/app/prompter.h"
#include "gui/db/clearrecrds.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "tests/testhome.h"
#include "core/views/downloadlist.h"
#include "gui/views/dbviewerpage.h"
#include "core/db/demodatabase.h"
#include "gui/views/serialnumberfrm.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>
#include <memory>

// The dialogs answer without a window: the result is scripted.
class ScriptedSerialNumberFRM : public TSerialNumberFRM {
public:
    int result = QDialog::Accepted;
    int shown = 0;
    int ShowModal() override
    {
        ++shown;
        return result;
    }
};

class ScriptedClearRecrds : public TClearRecrds {
public:
    int shown = 0;
    QDate fromWhenShown, toWhenShown;
    std::function<void(ScriptedClearRecrds &)> whileOpen;
    int ShowModal() override
    {
        ++shown;
        fromWhenShown = FromDatePicker->date();
        toWhenShown = ToDatePicker->date();
        if (whileOpen)
            whileOpen(*this);
        return QDialog::Accepted;
    }
};

// Makes a database file with the three tables (and demo rows when asked); returns its path.
inline QString MakeDatabase(const QString &folder, const DemoDatabaseSize *demo = nullptr,
                            const QString &name = QStringLiteral("JibTrcrDB.mdb"))
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    CreateEmptyDatabase(path);
    if (demo)
        FillDemoDatabase(path, *demo);
    return path;
}

inline QString WithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

struct ProgramFixture {
    TestHome home;
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    ScriptedFileChooser chooser;
    QTemporaryDir appDir; // stands for the program's folder
    std::unique_ptr<TProgram> program;
    ScriptedSerialNumberFRM serialDlg;
    ScriptedClearRecrds clearDlg;

    ProgramFixture()
    {
        setInfoForTesting(nullptr); // the store finds its file in this home
        Info().RegPath = tInfo::kKeyPath;
        installFileChooser(&chooser);
        setAppPathForTesting(appDir.path());
        // An empty mount table: no removable drive, whatever the machine has.
        const QString mounts = home.path() + QStringLiteral("/mountinfo");
        QFile f(mounts);
        if (f.open(QIODevice::WriteOnly))
            f.close();
        QDir(home.path()).mkpath(QStringLiteral("sys"));
        qputenv("JIBTRACER_MOUNTINFO", QFile::encodeName(mounts));
        qputenv("JIBTRACER_SYSFS", QFile::encodeName(home.path() + QStringLiteral("/sys")));
    }
    ~ProgramFixture()
    {
        program.reset();
        installFileChooser(nullptr);
        setAppPathForTesting(QString());
        setInfoForTesting(nullptr);
    }

    QString dataFolder() const { return home.documents() + QStringLiteral("/JibTracer/"); }

    // A database in the program data folder with the settings pointing at it.
    QString makeStoredDatabase(const DemoDatabaseSize *demo = nullptr)
    {
        const QString file = MakeDatabase(dataFolder(), demo);
        Info().SetVariable(ivDATABASEPATH, dataFolder());
        return file;
    }

    // Creates the windows and the data module; show: the first showing runs as well.
    TMainFrm *start(bool show = true)
    {
        program = std::make_unique<TProgram>();
        TMainFrm *w = program->MainFrm();
        w->NotifierSources = 0;
        w->Attach(program->DataModule(), &clearDlg, &serialDlg, program->ShutdownNotice());
        if (show)
            w->show();
        return w;
    }
    TMainFrm *w() const { return program->MainFrm(); }
    // The viewer's event counter once a count running in the background has arrived.
    QString countText() const
    {
        program->MainFrm()->DatabaseViewerSHT->WaitForEventCount();
        return program->MainFrm()->DatabaseViewerSHT->eventCountText();
    }
    TdmDataBase *dm() const { return program->DataModule(); }
    // The viewer's download list: the current download the pages share.
    TDownloadList *downloads() const { return program->MainFrm()->DatabaseViewerSHT->downloadList(); }
};
