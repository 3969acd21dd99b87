#pragma once
// Copies a whole event database into a new one, of either kind: an SQLite file or a
// PostgreSQL database on a server (core/db/location.h), in any direction. Every table comes
// along, the program's and any other, with every row and column, download numbers as they
// are; the next download number stays where it was, so no number is ever given twice.
//
// The source is only read, as one consistent snapshot. The target must be new: a file that
// does not exist yet, or a server database without any rows. A file is written under a
// temporary name and renamed into place after the checks passed; a server database is filled
// in one transaction, committed after the checks passed. The checks compare both sides per
// table: the row count, the non-empty values of every column and the sum of DownLoad. A
// failure or a cancel leaves the target as it was.
#include "core/migrate/migration.h"

#include <QList>
#include <QString>
#include <QStringList>

struct CopiedTable {
    QString name;
    qint64 rows = 0;
};

struct CopyDbReport {
    QString source;
    QString target;
    QList<CopiedTable> tables;
    qint64 totalRows() const;
    // The lines a user reads afterwards, one per table.
    QStringList summaryLines() const;
};

// Raises EMigrationCancelled on a cancel, EInOutError for files (target already there),
// EDatabaseError when reading, writing or a check fails, or the target is not empty.
CopyDbReport CopyDatabase(const QString &source, const QString &target, MigrationProgress *progress = nullptr);
