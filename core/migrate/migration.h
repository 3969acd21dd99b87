#pragma once
// Converts an event database of the earlier Windows program (a Jet .mdb file) into a new
// database of this program, nothing lost: download numbers as they are (gaps included),
// events whose download record is gone, extra columns and tables, empty values as empty,
// yes/no as 0/1, date-times as the stored text, text as Unicode.
//
// The old file is only read. The new one is written under a temporary name in one
// transaction and renamed into place only after the checks passed (row counts, the sum of
// DownLoad and the non-empty values of every column equal on both sides); a failure or a
// cancel leaves nothing behind.
#include "core/app/errors.h"
#include "core/db/storedtime.h"

#include <QList>
#include <QString>
#include <QStringList>

JT_DECLARE_ERROR(EMigrationCancelled, Exception);

struct MigratedTable {
    QString name;
    qint64 rows = 0;
    bool extraTable = false;   // a table of the old file beyond the three of the program
    QStringList extraColumns;  // kept, added to the table
};

struct MigrationReport {
    QString source;
    QString target;
    QList<MigratedTable> tables;
    qint64 orphanEvents = 0; // events whose download record was deleted before
    qint64 totalRows() const;
    // The lines a user reads afterwards, one per table.
    QStringList summaryLines() const;
};

class MigrationProgress {
public:
    virtual ~MigrationProgress() = default;
    // Rows copied of all rows, now in table; false cancels the conversion.
    virtual bool progress(const QString &table, qint64 done, qint64 total) = 0;
};

// Raises EMigrationCancelled on a cancel, EInOutError for files (target already there, old
// file unreadable or damaged: a catalogue, column list or row count it cannot account for,
// one of the program's tables or columns missing), EDatabaseError when writing or a check
// fails.
MigrationReport MigrateJetDatabase(const QString &source, const QString &target, MigrationProgress *progress = nullptr);

// A Jet date-time (days since 1899-12-30; the fraction, also of a negative day, is the time of
// day) as stored text "yyyy-MM-dd HH:mm:ss.zzz", rounded to the millisecond and taken as the
// wall-clock time it is, whatever the local time zone. False for values outside years 1-9999.
bool JetDateTimeText(double days, char out[kStoredTimeSize]);

// The name offered for the converted copy: beside the old file, "NAME (from Access).mdb",
// numbered when that is taken.
QString SuggestedMigrationTarget(const QString &jetPath);
