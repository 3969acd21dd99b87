#pragma once
// A transaction on the engine's connection, whichever database it reaches; rolls back unless
// committed. Not nestable. The one transaction type for both kinds of database; with
// SqliteTransaction (core/db/sqlite.h, for new files of their own) the only code that begins,
// commits or rolls back.
#include "core/db/sqlite.h"

#include <QString>
#include <memory>

class DbEngine;

class DbTransaction {
public:
    enum Kind {
        // Changes. SQLite takes the write lock at once, so what is read inside is still true
        // when the transaction writes; a server lets writers run side by side.
        Write,
        // Changes that depend on what was read inside (a duplicate check, then the insert):
        // on a server too, one such transaction at a time.
        Exclusive,
        // Reads only; every read sees the database as the first one did, whatever commits
        // meanwhile.
        Snapshot,
    };
    explicit DbTransaction(DbEngine &engine, Kind kind = Write);
    // Should the connection close (or be opened again) first, it took the transaction with
    // it, and the destructor leaves whatever connection comes next alone.
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit();
    // The connection closed under the transaction (which ended with it): nothing to undo.
    void abandon();
    bool open() const;

private:
    DbEngine *m_engine;
    QString m_connection; // the engine's connection the transaction began on
    std::unique_ptr<SqliteTransaction> m_sqlite;
    bool m_server = false;
    bool m_done = false;
    bool m_abandoned = false;
};
