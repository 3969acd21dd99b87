/*
 * Begins one transaction on the engine's current connection and ends it once, by commit or by the
 * destructor's rollback. On SQLite the work goes to a SqliteTransaction built through its engine
 * constructor. On a server the statements go through ServerCommand, and the engine is told with
 * TransactionBegun and TransactionEnded. The connection id taken at the start lets commit, open
 * and the destructor notice that the connection has since been closed or reopened.
 */
#include "core/db/transaction.h"

#include "core/app/errors.h"
#include "core/db/engine.h"

DbTransaction::DbTransaction(DbEngine &engine, Kind kind) : m_engine(&engine)
{
    if (engine.Backend() == DbBackend::Sqlite) {
        // Snapshot maps to Deferred, so a read-only transaction takes no write lock. Write and
        // Exclusive both map to Immediate, since SQLite's write lock already lets only one writer
        // in.
        m_sqlite.reset(new SqliteTransaction(engine, kind == Snapshot ? SqliteTransaction::Deferred : SqliteTransaction::Immediate));
        m_connection = engine.ConnectionId();
        return;
    }
    m_server = true;
    engine.ServerCommand(kind == Snapshot ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
    m_connection = engine.ConnectionId();
    engine.TransactionBegun();
    if (kind == Exclusive) {
        try {
            engine.ServerCommand("SELECT pg_advisory_xact_lock(7382)");
        } catch (...) {
            // If the advisory lock fails, the transaction already begun is rolled back and
            // reported ended before rethrowing, so the engine is not left believing a transaction
            // is open.
            engine.ServerRollback();
            engine.TransactionEnded();
            throw;
        }
    }
}

DbTransaction::~DbTransaction()
{
    if (!m_server || m_abandoned || m_done)
        return; // SQLite: m_sqlite rolls back itself
    if (m_engine->ConnectionId() != m_connection)
        return;
    m_engine->ServerRollback();
    m_engine->TransactionEnded();
}

void DbTransaction::commit()
{
    if (m_done)
        return;
    if (!m_server) {
        if (m_abandoned)
            throw EDatabaseError(QStringLiteral("The database was closed before the changes were stored."));
        m_sqlite->commit();
        m_done = true;
        return;
    }
    if (m_abandoned || m_engine->ConnectionId() != m_connection)
        throw EDatabaseError(QStringLiteral("The database was closed before the changes were stored."));
    try {
        m_engine->ServerCommand("COMMIT"); // ends an open COPY first
    } catch (...) {
        // A failed COMMIT has rolled back; a COPY that failed before it leaves the
        // transaction to roll back here.
        m_done = true;
        // m_done is set before the rollback so that, if the rollback itself throws, the destructor
        // does not try again.
        m_engine->ServerRollback();
        m_engine->TransactionEnded();
        throw;
    }
    m_done = true;
    m_engine->TransactionEnded();
}

void DbTransaction::abandon()
{
    if (m_sqlite)
        m_sqlite->abandon();
    m_abandoned = true;
}

bool DbTransaction::open() const
{
    if (!m_server)
        return !m_abandoned && m_sqlite && m_sqlite->open();
    return !m_abandoned && !m_done && m_engine->ConnectionId() == m_connection;
}
