#pragma once
// What must hold for any bytes handed to the Access reader and the conversion, whatever they
// are: shared by the libFuzzer target (which aborts on a broken rule) and the mutation test
// in tests/migrate (which feeds damaged copies of the fixture through the same rules). The
// check returns an empty string when every rule held, else what broke:
//  - no crash, no undefined behaviour, no endless read (the sanitizers and libFuzzer's
//    timeout see to those);
//  - a conversion that succeeds has every table the reader reads, with exactly the rows the
//    old file states for it, all of them stored;
//  - a conversion that fails leaves nothing beside its target.
// It works in a temporary home of its own, so the records of pending files and the files
// themselves never reach anywhere else.
#include "tests/testhome.h"

#include "core/app/errors.h"
#include "core/migrate/jetreader.h"
#include "core/migrate/migration.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace fuzzcheck {

class AccessCheck {
public:
    AccessCheck()
    {
        if (!m_work.isValid())
            qFatal("cannot make a work folder");
    }

    // converted, when given, receives the report of a conversion that succeeded.
    QString check(const QByteArray &bytes, MigrationReport *converted = nullptr)
    {
        const QString source = m_work.filePath(QStringLiteral("old.mdb"));
        const QString target = m_work.filePath(QStringLiteral("new.mdb"));
        QFile::remove(target);
        {
            QFile f(source);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                qFatal("cannot write the input");
        }

        // Everything the reader gives, value by value: each table's stated and read rows.
        QHash<QString, qint64> stated;
        QHash<QString, qint64> read;
        bool readable = true;
        try {
            JetDatabase db(source);
            for (const QString &name : db.userTables()) {
                auto table = db.table(name);
                qint64 rows = 0;
                while (table->next()) {
                    for (int i = 0; i < table->columns().size(); ++i)
                        (void)table->value(i);
                    ++rows;
                }
                stated.insert(name, table->statedRows());
                read.insert(name, rows);
            }
        } catch (const Exception &) {
            readable = false;
        }

        MigrationReport report;
        try {
            report = MigrateJetDatabase(source, target, nullptr);
        } catch (const Exception &) {
            const QStringList left = QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden);
            if (left != QStringList{QStringLiteral("old.mdb")})
                return QStringLiteral("a failed conversion left files: %1").arg(left.join(QLatin1Char(' ')));
            return {};
        }
        if (!readable)
            return QStringLiteral("the conversion succeeded on a file the reader refuses");
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("the converted file cannot be opened");
        }
        QString broken;
        for (const MigratedTable &t : report.tables) {
            QString old;
            for (auto it = stated.cbegin(); it != stated.cend(); ++it)
                if (it.key().compare(t.name, Qt::CaseInsensitive) == 0)
                    old = it.key();
            if (old.isEmpty()) {
                broken = QStringLiteral("table %1 was converted but the reader does not list it").arg(t.name);
                break;
            }
            qint64 stored = -1;
            sqlite3_stmt *s = nullptr;
            const QByteArray sql = "SELECT count(*) FROM \"" + t.name.toUtf8().replace('"', "\"\"") + '"';
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                stored = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            if (t.rows != stated.value(old) || t.rows != read.value(old) || stored != t.rows) {
                broken = QStringLiteral("table %1: the old file states %2 rows, the reader read %3, the conversion reported %4 and stored %5")
                             .arg(t.name)
                             .arg(stated.value(old))
                             .arg(read.value(old))
                             .arg(t.rows)
                             .arg(stored);
                break;
            }
        }
        sqlite3_close(db);
        QFile::remove(target);
        if (converted)
            *converted = report;
        return broken;
    }

private:
    TestHome m_home;
    QTemporaryDir m_work;
};

} // namespace fuzzcheck
