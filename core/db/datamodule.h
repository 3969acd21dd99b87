#pragma once
// The data module: owns the one connection to the database file and everything the program
// does with the three tables — the start-up table check, field completion, download records
// and event rows, the unit register, the unit lookup and clearing. Every other part reaches
// the database through it (one process-wide instance, dmDataBase()).
//
// Messages leave through prompter(); the status bar text through statusText(). Engine
// failures surface as EDatabaseError carrying the engine's text.
//
// One file per job: datamodule.cpp (connection, data sets, event count), tablecheck.cpp,
// fieldcompletion.cpp, downloadrecords.cpp, eventwords.cpp, eventrowwriter.cpp,
// fingerprint.cpp, unitregister.cpp, clearing.cpp.
#include "core/db/bulkrows.h"
#include "core/db/engine.h"
#include "core/db/eventrow.h"
#include "core/db/fingerprint.h"
#include "core/db/rowdigest.h"
#include "core/db/sqlite.h"
#include "core/db/transaction.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

enum tDataSet { dsCrnEvent, dsEquipment, dsDownLoad };

class TdmDataBase : public QObject {
    Q_OBJECT
public:
    explicit TdmDataBase(QObject *parent = nullptr);
    ~TdmDataBase() override;

    // "Provider=...;Data Source=" + path + ";Mode=Share Deny None;..." exactly as the
    // program has always written it; the engine reads the file name back out of it.
    static QString ConnectionString(const QString &path);
    // Settings "DataBase Path" + separator + "DataBase Name" (a doubled separator stays).
    static QString DatabaseFilePath();

    // Creation: opens the file the settings name and the three data sets. A missing file
    // shows "Database Filename doesn't exist :- <path>" (error box) and leaves the
    // connection closed; so does a file that cannot be opened (an error box with the
    // reason, e.g. not a database of this program). A data set that cannot open is passed
    // to the central error handler (the start-up check repairs missing tables).
    void DataModuleCreate();
    // Closes the connection (and every data set) and opens the file at path. Raises
    // EDatabaseError with the reason when the file cannot be opened; the connection it had
    // is then kept (the new file is tried first).
    void OpenDBConnection(const QString &path);
    void CloseDBConnection();
    bool Connected() const;
    DbEngine &Engine() { return m_engine; }

    // Reopen the event / download data set and tell the views. No-ops while closed.
    void ActivateDataSourceEventTable();
    void ActivateDataSourceDownLoadTable();
    void ActivateDataSourceEquipmentTable();

    // Start-up table check: creates missing tables with their messages; false and the
    // status "Not all Tables Found!" (red) when a table could not be made.
    bool AllTablesFound();
    QString UnfoundTable;

    // Field completion: stored columns a data set does not define yet become its fields.
    // Opening another file redoes it there, so fields follow the file in use.
    void AddAllFields(tDataSet ds);
    QStringList Fields(tDataSet ds) const;
    static QString TableOf(tDataSet ds);

    // Rows of EventTable; counted once, then kept up to date by this module's own changes
    // and counted afresh when the event data set is activated.
    qint64 EventCount();
    // Whether EventCount() would answer without counting; a count made elsewhere (on a
    // worker thread) can be handed in.
    bool EventCountKnown() const { return Connected() && m_eventCount >= 0; }
    void SetEventCount(qint64 rows) { m_eventCount = rows; }

    // --- Download records (DownLoadTbl): all rows held. Which one the user is on is the
    // download list's (core/views/downloadlist.h), told of every change by downloadListChanged.
    struct DownloadRow {
        qint32 DownLoad = 0;
        QString CraneID;
        QDateTime DateTime;
    };
    // The rows, read from the file first when the data set is not open.
    const QList<DownloadRow> &Downloads();
    // The rows as last read, without reading.
    const QList<DownloadRow> &DownloadsAsRead() const { return m_downloads; }

    // A new download record without events (CraneID, DateTime = now to the millisecond),
    // added to the rows as the one stored. Returns its DownLoad. An import uses BeginDownload.
    qint32 AppendDownload(const QString &craneId);
    qint32 DownloadTableUpdateFileSerialNum(const QString &SerialNum);
    // --- Event words.
    void GetLogEventVar(quint16 EventVar);
    bool SetState = false;
    EventWord EventRec;
    QDateTime DateTime_Stamp;

    // --- Event rows: one transaction and one prepared statement for all rows of an import.
    // Nothing of it is visible to anyone, this module's download list included, before
    // commit(); a writer dropped uncommitted, a failure or a killed process leave nothing.
    class EventRowWriter {
    public:
        ~EventRowWriter(); // rolls back unless committed
        // False while the connection is closed (nothing is written then).
        bool append(const CraneEventRow &row);
        // The log file these rows come from; stored under this writer's download number
        // and the download record's time, in the same transaction.
        void StoreFingerprint(const LogFileFingerprint &fingerprint);
        void commit();
        qint64 rowsWritten() const { return m_rows; }
        qint32 downLoad() const { return m_downLoad; }
        // Values given for the last row, and the columns the rows have: equal, or a column
        // would take another's value (such a row is refused).
        int BoundValues() const;
        int ParameterCount() const;
        EventRowWriter(const EventRowWriter &) = delete;
        EventRowWriter &operator=(const EventRowWriter &) = delete;

    private:
        friend class TdmDataBase;
        explicit EventRowWriter(TdmDataBase *module);
        void begin(qint32 downLoad);
        void abandon(); // the connection is closing: drop the rows, write no more
        TdmDataBase *m_module;
        std::optional<DbTransaction> m_tx;
        std::unique_ptr<TRowDigest> m_digest; // of the download's rows, for the journal
        std::unique_ptr<TBulkRows> m_rowsOut; // after m_tx and m_digest: let go of first
        const char *m_action = nullptr;       // what the journal entry says was done
        QString m_detail;
        qint32 m_downLoad = 0;
        qint64 m_rows = 0;
        bool m_abandoned = false;
        std::optional<DownloadRow> m_made; // the download record this writer made
    };
    // A new download record for craneId (DateTime = now) and its event rows, in one
    // transaction: the rows carry the number the insert returned. Raises EDatabaseError
    // while the connection is closed.
    std::unique_ptr<EventRowWriter> BeginDownload(const QString &craneId);
    // Event rows for an existing download record.
    std::unique_ptr<EventRowWriter> BeginEventRows(qint32 downLoad);

    // --- Fingerprints of log files read (LogFileFingerprintTable).
    // The newest fingerprint of a file with the same size and SHA-256 whose download record
    // still exists (a cleared download no longer counts); none when the file is new.
    std::optional<LogFileFingerprint> FindLogFile(const LogFileFingerprint &file);
    // Every one kept, by download number and in the order stored (the cleared downloads'
    // included); of one download only when downLoad is given.
    QList<LogFileFingerprint> LogFileFingerprints(std::optional<qint32> downLoad = std::nullopt);
    // The same of the downloads whose record still exists.
    QList<LogFileFingerprint> KeptLogFileFingerprints(std::optional<qint32> downLoad = std::nullopt);
    // The last one stored for a download; none when its events came from no file kept.
    std::optional<LogFileFingerprint> DownloadFingerprint(qint32 downLoad);

    // --- Unit register (EquipmentTbl).
    struct EquipmentRow {
        qint64 RowId = 0; // identifies the row, also among duplicates of older files
        QString SerialNumber;
        QString Description;
        QVariantList Extra; // values of the fields added by field completion, in order
    };
    QList<EquipmentRow> EquipmentRows();
    std::optional<EquipmentRow> FindUnit(const QString &serialNumber); // exact, case significant
    // Adds a unit; false with a warning for an empty or too long serial number or a duplicate
    // ("Duplicate Unit Serial Number").
    bool AddUnit(const QString &serialNumber, const QString &description = {});
    bool SetDescription(qint64 rowId, const QString &description); // false + warning when too long
    bool DeleteUnit(qint64 rowId);
    int RemoveUnit(const QString &serialNumber); // exact; number of rows removed
    static constexpr int kSerialNumberSize = 15;
    static constexpr int kDescriptionSize = 50;

    // Unit lookup: Description of the unit whose SerialNumber equals craneId; empty when none.
    QString DownloadPlantIDQuery(const QString &craneId);

    // --- Clearing.
    // Deletes the events of the days from..to (inclusive, any time of day) and shows
    // "N Event Records Deleted!"; on an engine error "Error Deleting Event Records!" and 0.
    int DeleteEventRecordRange(const QDate &from, const QDate &to);
    // Deletes every download record without events; shows "N Downloads Records Deleted!".
    int DeleteDownloadRecordRange();
    // The "Delete" command: both steps with their messages, then the data sets reopened.
    // False when the engine refused a step (its message has been shown).
    bool DeleteRecordsRange(const QDate &from, const QDate &to);

signals:
    void statusText(const QString &text, bool red);
    void eventsChanged();
    void downloadsChanged();
    void equipmentChanged();
    // The download rows were read again or dropped (stored 0), or the download stored has
    // just been added to them.
    void downloadListChanged(qint32 stored);
    // Sent before the connection closes: drop every QSqlQuery/model on Engine().Database().
    void connectionClosing();

private:
    QList<LogFileFingerprint> readFingerprints(const QString &join, std::optional<qint32> downLoad, const QString &order);
    void openDataSet(tDataSet ds);
    void loadDownloads();
    void checkColumns(tDataSet ds);
    void warnTooLong(const QString &what, int size);
    // Keeps a known event count true after this module's own inserts and deletes.
    void eventRowsChanged(qint64 delta);

    DbEngine m_engine;
    bool m_open[3] = {false, false, false};
    QStringList m_addedFields[3];
    bool m_completed[3] = {false, false, false}; // field completion has run on the data set
    QList<DownloadRow> m_downloads;
    qint64 m_eventCount = -1; // -1: count on next use
    // What the download list was read from: changes by this connection and the file's data
    // version (changes by others). The list is read again only when either moved.
    qint64 m_downloadsChanges = -1;
    qint64 m_downloadsVersion = -1;
    bool m_clearFailed = false;
    EventRowWriter *m_activeWriter = nullptr;
};

// The one data module of the process (null until the shell makes it).
TdmDataBase *dmDataBase();
void setDmDataBase(TdmDataBase *module);
