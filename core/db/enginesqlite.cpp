// The engine's SQLite side: the file's handle for the bulk writers, its settings, and the
// counters that tell whether what was read is stale. With core/db/sqlite.cpp the only code
// that calls the SQLite C API.
#include "core/db/engine.h"

#include "core/app/errors.h"

#include <QSqlDriver>

#include <sqlite3.h>

sqlite3 *DbEngine::Handle() const
{
    const QVariant v = Database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("The database driver gives no SQLite handle."));
    return *static_cast<sqlite3 *const *>(v.constData());
}

qint64 DbEngine::LastInsertId()
{
    return sqlite3_last_insert_rowid(Handle());
}

void DbEngine::configureFile()
{
    // Shared use by the program and the command-line tool (readers never wait for a writer);
    // a read-only folder keeps the file's own journal mode. Every commit reaches the disk
    // before it returns: an import may delete its log file right after.
    sqlite3_exec(Handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(Handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

namespace {

class SqliteInterrupter : public DbInterrupter {
public:
    explicit SqliteInterrupter(sqlite3 *db) : m_db(db) {}
    void interrupt() noexcept override { sqlite3_interrupt(m_db); }

private:
    sqlite3 *m_db;
};

} // namespace

std::unique_ptr<DbInterrupter> DbEngine::MakeInterrupter() const
{
    if (m_backend == DbBackend::Postgres)
        return serverInterrupter();
    return std::make_unique<SqliteInterrupter>(Handle());
}

qint64 DbEngine::TotalChanges()
{
    if (m_backend == DbBackend::Postgres)
        return m_serverChanges;
    return sqlite3_total_changes64(Handle());
}

qint64 DbEngine::DataVersion()
{
    if (m_backend == DbBackend::Postgres)
        return -1;
    SqliteStatement s(Handle(), "PRAGMA data_version");
    return s.next("PRAGMA data_version") ? s.int64(0) : -1;
}

QString DbEngine::Version() const
{
    if (m_backend == DbBackend::Postgres && Connected())
        return serverVersion();
    return QStringLiteral("SQLite ") + SqliteLibraryVersion();
}
