#include "core/db/schema.h"

#include "core/app/errors.h"
#include "core/db/engine.h"
#include "core/db/sqlite.h"

#include <QFile>
#include <QFileInfo>

const QString kDownloadReqTable = QStringLiteral("DownloadReqTable");
const QString kEquipmentTable = QStringLiteral("EquipmentTable");
const QString kEventTable = QStringLiteral("EventTable");
const QString kFingerprintTable = QStringLiteral("LogFileFingerprintTable");

const QStringList &RequiredTables()
{
    static const QStringList t{kDownloadReqTable, kEquipmentTable, kEventTable};
    return t;
}

const QList<SchemaColumn> &CraneEventColumns()
{
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER"},     {"LogEvent", "INTEGER"},     {"EventString", "VARCHAR(30)"},
        {"EventState", "BOOLEAN"},   {"DateTime", "DATETIME"},    {"Program", "INTEGER"},
        {"ProgName", "VARCHAR(50)"}, {"FlyFitted", "BOOLEAN"},    {"Reeving", "INTEGER"},
        {"LiftedLoad", "REAL"},      {"RatedCap", "REAL"},        {"Radius", "REAL"},
        {"MainAngle", "REAL"},       {"AuxAngle", "REAL"},        {"TotalLength", "REAL"},
        {"JibLength", "REAL"},       {"NonFlyDeduction", "REAL"}, {"FlyDeduction", "REAL"},
        {"TipHeight", "REAL"},       {"RollerSw", "BOOLEAN"},     {"KeySw", "BOOLEAN"},
        {"Tele1Length", "REAL"},     {"Tele2Length", "REAL"},     {"Tele3Length", "REAL"},
        {"Tele4Length", "REAL"},     {"Tele5Length", "REAL"},     {"Tele6Length", "REAL"},
        {"Tele1Perc", "INTEGER"},    {"Tele2Perc", "INTEGER"},    {"Tele3Perc", "INTEGER"},
        {"Tele4Perc", "INTEGER"},    {"Tele5Perc", "INTEGER"},    {"Tele6Perc", "INTEGER"},
        {"WindUnits", "VARCHAR(10)"}, {"WindLimit", "REAL"},      {"WindSpeed", "REAL"},
        {"OutRigger1", "BOOLEAN"},   {"OutRigger2", "BOOLEAN"},   {"OutRigger3", "BOOLEAN"},
        {"OutRigger4", "BOOLEAN"},
    };
    return c;
}

const QList<SchemaColumn> &DownloadReqColumns()
{
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER PRIMARY KEY AUTOINCREMENT"},
        {"CraneID", "VARCHAR(30)"},
        {"DateTime", "DATETIME"},
        {"FromDate", "DATETIME"},
        {"ToDate", "DATETIME"},
    };
    return c;
}

const QList<SchemaColumn> &EquipmentColumns()
{
    static const QList<SchemaColumn> c{
        {"SerialNumber", "VARCHAR(15)"},
        {"Description", "VARCHAR(50)"},
    };
    return c;
}

const QList<SchemaColumn> &FingerprintColumns()
{
    static const QList<SchemaColumn> c{
        {"DownLoad", "INTEGER"},   // the download record its events were stored under
        {"FileName", "VARCHAR(255)"},
        {"FileSize", "INTEGER"},   // bytes
        {"Sha256", "CHAR(64)"},    // lower-case hexadecimal
        {"ReadTime", "DATETIME"},  // wall-clock time of the import
    };
    return c;
}

QStringList ColumnNames(const QList<SchemaColumn> &columns)
{
    QStringList names;
    for (const SchemaColumn &c : columns)
        names << QString::fromLatin1(c.name);
    return names;
}

QByteArray EventInsertSql()
{
    const QStringList names = ColumnNames(CraneEventColumns());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(kEventTable, names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")))
        .toUtf8();
}

QString CreateTableSql(const QString &table)
{
    const QList<SchemaColumn> *cols = nullptr;
    if (table.compare(kDownloadReqTable, Qt::CaseInsensitive) == 0)
        cols = &DownloadReqColumns();
    else if (table.compare(kEquipmentTable, Qt::CaseInsensitive) == 0)
        cols = &EquipmentColumns();
    else if (table.compare(kEventTable, Qt::CaseInsensitive) == 0)
        cols = &CraneEventColumns();
    else if (table.compare(kFingerprintTable, Qt::CaseInsensitive) == 0)
        cols = &FingerprintColumns();
    if (!cols)
        return {};
    QStringList parts;
    for (const SchemaColumn &c : *cols)
        parts << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.declaredType));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}

QStringList CreateIndexSql(const QString &table)
{
    if (table.compare(kEventTable, Qt::CaseInsensitive) == 0)
        return {
            // Events of one download in time order (viewer, reports) and the download
            // lookup of clearing; the day ranges of clearing and reports.
            QStringLiteral("CREATE INDEX IF NOT EXISTS EventTable_DownLoad_DateTime ON EventTable (DownLoad, DateTime)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS EventTable_DateTime ON EventTable (DateTime)"),
        };
    if (table.compare(kDownloadReqTable, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("CREATE INDEX IF NOT EXISTS DownloadReqTable_CraneID ON DownloadReqTable (CraneID)")};
    if (table.compare(kEquipmentTable, Qt::CaseInsensitive) == 0)
        // Not unique: the register itself refuses duplicates, and older files may hold some.
        return {QStringLiteral("CREATE INDEX IF NOT EXISTS EquipmentTable_SerialNumber ON EquipmentTable (SerialNumber)")};
    if (table.compare(kFingerprintTable, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("CREATE INDEX IF NOT EXISTS LogFileFingerprintTable_Sha256 ON LogFileFingerprintTable (Sha256)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS LogFileFingerprintTable_DownLoad ON LogFileFingerprintTable (DownLoad)")};
    return {};
}

void EnsureIndexes(DbEngine &engine)
{
    for (const QString &table : RequiredTables()) {
        for (const QString &sql : CreateIndexSql(table)) {
            try {
                engine.Execute(sql);
            } catch (const EDatabaseError &) {
                // A missing table or column, or a read-only file: the data still reads.
            }
        }
    }
}

bool HasFingerprintTable(DbEngine &engine)
{
    return engine.Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                         {kFingerprintTable})
        .isValid();
}

void EnsureFingerprintTable(DbEngine &engine)
{
    if (!HasFingerprintTable(engine))
        engine.Execute(CreateTableSql(kFingerprintTable));
    for (const QString &sql : CreateIndexSql(kFingerprintTable))
        engine.Execute(sql);
}

void CreateEmptyDatabase(const QString &path)
{
    if (path.isEmpty())
        throw EInOutError(QStringLiteral("No file name given for the new database."));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw EInOutError(QStringLiteral("%1 already exists; a new database is never written over a file.").arg(path));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw EInOutError(QStringLiteral("The folder of %1 does not exist.").arg(path));

    try {
        SqliteConnection db(path, SqliteConnection::Create);
        db.exec("PRAGMA journal_mode=WAL");
        SqliteTransaction transaction(db.handle());
        for (const QString &table : RequiredTables())
            for (const QString &sql : QStringList{CreateTableSql(table)} + CreateIndexSql(table))
                db.exec(sql.toUtf8().constData());
        transaction.commit();
    } catch (const EDatabaseError &e) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw EDatabaseError(QStringLiteral("Cannot create database file %1: %2").arg(path, e.message()));
    }
}
