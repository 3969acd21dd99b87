#include "core/db/schema.h"

#include "core/app/errors.h"
#include "core/db/engine.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

const QString kDownloadReqTable = QStringLiteral("DownloadReqTable");
const QString kEquipmentTable = QStringLiteral("EquipmentTable");
const QString kEventTable = QStringLiteral("EventTable");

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

QStringList ColumnNames(const QList<SchemaColumn> &columns)
{
    QStringList names;
    for (const SchemaColumn &c : columns)
        names << QString::fromLatin1(c.name);
    return names;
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

void CreateEmptyDatabase(const QString &path)
{
    if (path.isEmpty())
        throw EInOutError(QStringLiteral("No file name given for the new database."));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw EInOutError(QStringLiteral("%1 already exists; a new database is never written over a file.").arg(path));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw EInOutError(QStringLiteral("The folder of %1 does not exist.").arg(path));

    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const QString &why) {
        sqlite3_close(db);
        QFile::remove(path);
        throw EDatabaseError(QStringLiteral("Cannot create database file %1: %2").arg(path, why));
    };
    if (rc != SQLITE_OK)
        fail(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));

    // The file keeps the ordinary journal until a program opens it for writing, so that a
    // copy on read-only media still reads.
    QStringList statements{QStringLiteral("BEGIN")};
    for (const QString &table : RequiredTables())
        statements << CreateTableSql(table) << CreateIndexSql(table);
    statements << QStringLiteral("COMMIT");
    for (const QString &sql : statements) {
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_close(db);
}
