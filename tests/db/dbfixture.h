#pragma once
// A database file in a temporary folder, made empty or from SQL, with a data module on it.
#include "core/app/errors.h"
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// Runs SQL straight on a file, around the program's own code, to build odd fixtures.
inline void rawSql(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK);
    char *err = nullptr;
    // One transaction without waiting for the disk: a fixture needs no durability.
    const QString all = QStringLiteral("PRAGMA synchronous=OFF; BEGIN; ") + sql + QStringLiteral("; COMMIT;");
    const int rc = sqlite3_exec(db, all.toUtf8().constData(), nullptr, nullptr, &err);
    const QString why = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

struct DbFixture {
    QTemporaryDir dir;
    QString file;
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    TdmDataBase dm;

    // empty: a new database of the program; otherwise the file is made by the SQL given.
    explicit DbFixture(const QString &sql = {}, bool open = true)
    {
        Info().RegPath = tInfo::kKeyPath;
        file = dir.filePath(QStringLiteral("JibTrcrDB.mdb"));
        if (sql.isNull())
            CreateEmptyDatabase(file);
        else
            rawSql(file, sql);
        if (open)
            dm.OpenDBConnection(file);
    }

    CraneEventRow event(const QString &when, const QString &name = QStringLiteral("Overload")) const
    {
        CraneEventRow r;
        r.EventString = name;
        r.EventState = true;
        r.DateTime = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return r;
    }

    // One download record of serial with events at the given times; returns its number.
    qint32 import(const QString &serial, const QStringList &times)
    {
        const qint32 n = dm.DownloadTableUpdateFileSerialNum(serial);
        auto w = dm.BeginEventRows(n);
        for (const QString &t : times)
            w->append(event(t));
        w->commit();
        return n;
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return dm.Engine().Scalar(sql, params); }
};
