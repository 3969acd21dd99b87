#pragma once
// The log-file parser: recognises the layout of a log file held whole in memory, reads the
// name lists it carries and turns every 66-byte record into an event row for a sink. Its
// state (equipment type, layout, name lists, rows stored) stays inspectable after a parse
// and is reused for the next file.
#include "core/db/eventrow.h"
#include "core/vocab/vocab.h"

#include <QByteArrayView>
#include <QStringList>
#include <functional>

enum tFileVersions : quint8 { fvNoProgsNoErrors = 0, fvfvProgsNoErrors = 1, fvProgsErrors = 2 };

// Where the decoded rows go (the database's event-row writer in the program, a counter in a
// benchmark, a list in tests).
class EventRowSink {
public:
    virtual ~EventRowSink() = default;
    virtual bool connected() const = 0;
    // DownLoad of the newest download record, which every row of this parse carries.
    virtual qint32 lastDownLoad() = 0;
    virtual void append(const CraneEventRow &row) = 0;
    // The parse reached the end of the file: the rows are complete. Called before the
    // summary, which tells the user they are in the database, so a sink that stores them
    // commits here.
    virtual void finish() {}
};

class TLogFileParser {
public:
    // Called every kProgressStep records with the bytes read so far, the file size and the
    // rows stored; the shell may keep its window responsive there. Returning false stops the
    // parse as Cancel in a warning does.
    using Progress = std::function<bool(qsizetype bytesDone, qsizetype bytesTotal, int rowsStored)>;
    static constexpr int kProgressStep = 4096;

    // Parses one file. True when every record was read cleanly; false when a record was
    // damaged, the database was not connected, or the user cancelled. Rows already handed
    // to the sink stay either way. sink may be null (nothing connected).
    bool ReadLogData(QByteArrayView Ms1, EventRowSink *sink, const Progress &progress = {});

    // The record's date and time after the unit's corrections; invalid when the corrected
    // values still name no calendar day. The value is the unit's wall-clock time, which
    // knows no zone; it is carried as a UTC date-time so that no daylight-saving rule can
    // shift or reject it.
    static QDateTime GetDateTimeStamp(quint32 LogTime, quint16 LogDate);

    // The summary shown at the end of a parse, for n rows.
    static QString SummaryText(tCraneType type, int n);

    tCraneType CrnType = ctHydPT;
    tFileVersions FileVersions = fvNoProgsNoErrors;
    QStringList slErrorNames;
    QStringList slProgNames;
    bool LogToDataBase = false;
    int RowCount = 0;        // rows stored by the last parse
    bool Cancelled = false;  // the last parse was ended by the user
    // What the last parse met besides clean records. A file with any of it may hold events
    // that are not in the database, so it is never deleted unasked.
    int HeaderWarnings = 0;   // "Found Termination Error File" answered with OK
    int RecordsNotStored = 0; // discarded, damaged, of a type units never log, no database
    bool Damaged = false;     // either of those, or a record stored although damaged
    // The summary box at the end; the import turns it off and speaks after its own commit.
    bool ShowSummary = true;
    qsizetype RecordsStart = 0; // where the last parse found the first record

private:
    struct Run;
};
