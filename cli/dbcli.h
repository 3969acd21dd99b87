#pragma once
// What the database commands share: the --db option, opening the database a command works
// on, and CSV output.
#include "cli/cli.h"

#include "core/app/errors.h"
#include "core/db/csvtext.h"
#include "core/db/datamodule.h"
#include "cli/migrateprogress.h"
#include "core/migrate/jetreader.h"

#include <QFileInfo>
#include <QVariant>
#include <cstdio>
#include <memory>

inline const CliOption kDbOption{QStringLiteral("--db"), QStringLiteral("FILE|URI"),
                                 QStringLiteral("database file, or postgresql://user@host:port/db, for this run "
                                                "(the settings stay as they are)")};

// Opens --db FILE, or the file the settings name, and makes it the process's data module.
// A missing or unreadable file raises EDatabaseError (exit 1). An Access database of the
// earlier program is converted beside it and used when the command was given --yes.
inline std::unique_ptr<TdmDataBase> openCliDatabase(const CliArgs &a)
{
    QString path = a.has(kDbOption.name) ? a.value(kDbOption.name) : TdmDataBase::DatabaseFilePath();
    if (path.isEmpty() || (!IsServerUri(path) && !QFileInfo::exists(path)))
        throw EDatabaseError(QStringLiteral("Database Filename doesn't exist :- ") + path);
    // A command makes no new file unasked: without --yes it names the conversion to run.
    if (!IsServerUri(path) && IsJetFile(path)) {
        const QString target = SuggestedMigrationTarget(path);
        if (!a.has(QStringLiteral("--yes")))
            throw EDatabaseError(QStringLiteral("%1 is an Access database of the earlier Windows program. Convert it into a "
                                                "database of this program first:\n  jibtracer-cli migrate \"%1\" \"%2\"")
                                     .arg(path, target));
        StderrProgress progress;
        const MigrationReport report = MigrateJetDatabase(path, target, &progress);
        cliErr(QStringLiteral("Converted %1 into %2, which this run uses:").arg(path, target));
        for (const QString &line : report.summaryLines())
            cliErr(line);
        path = target;
    }
    auto dm = std::make_unique<TdmDataBase>();
    dm->OpenDBConnection(path);
    setDmDataBase(dm.get());
    return dm;
}

inline void csvLine(const QStringList &fields)
{
    const QByteArray utf8 = CsvLine(fields).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}
