#pragma once
// One database of either kind for a test with a `backend` column ("sqlite", "postgres"): a
// new file in a temporary folder, or a fresh database on the run's test server. The data
// module opens it as the program would.
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "tests/common/pgtest.h"

#include <QTemporaryDir>
#include <QtTest>

struct BackendDb {
    QTemporaryDir dir;
    QString location; // file path or server URI
    ScriptedPrompter prompts;
    PrompterScope scope{&prompts};
    TdmDataBase dm;

    bool server() const { return IsServerUri(location); }

    CraneEventRow event(const QString &when, const QString &name = QStringLiteral("Overload")) const
    {
        CraneEventRow r;
        r.EventString = name;
        r.EventState = true;
        r.DateTime = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        r.DateTime.setTimeSpec(Qt::UTC);
        return r;
    }

    qint32 import(const QString &serial, const QStringList &times)
    {
        auto w = dm.BeginDownload(serial);
        for (const QString &t : times)
            w->append(event(t));
        w->commit();
        return w->downLoad();
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return dm.Engine().Scalar(sql, params); }
};

// Sets up `db` (a BackendDb) for the row's backend and opens it; skips or fails as
// JT_PG_FRESH_DATABASE does when the test server is absent or down.
#define JT_OPEN_BACKEND(db)                                                      \
    do {                                                                         \
        QFETCH(QString, backend);                                                \
        Info().RegPath = tInfo::kKeyPath;                                        \
        if (backend == QLatin1String("postgres")) {                              \
            JT_PG_FRESH_DATABASE((db).location);                                 \
        } else {                                                                 \
            (db).location = (db).dir.filePath(QStringLiteral("JibTrcrDB.mdb"));  \
            CreateEmptyDatabase((db).location);                                  \
        }                                                                        \
        (db).dm.OpenDBConnection((db).location);                                 \
    } while (false)

// The data rows of a test that has nothing but the backend.
inline void backendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// Moves a fixture made on a file (a DbFixture) onto the row's backend: "sqlite" keeps its file,
// "postgres" opens its data module on a fresh database of the run's test server instead.
#define JT_FIXTURE_ON_BACKEND(f)                                                 \
    do {                                                                         \
        QFETCH(QString, backend);                                                \
        if (backend == QLatin1String("postgres")) {                              \
            QString jtUri_;                                                      \
            JT_PG_FRESH_DATABASE(jtUri_);                                        \
            (f).dm.CloseDBConnection();                                          \
            (f).dm.OpenDBConnection(jtUri_);                                     \
        }                                                                        \
    } while (false)
