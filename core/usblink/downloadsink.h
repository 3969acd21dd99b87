#pragma once
// Where a download from a display unit is kept: one download record, made when the download
// starts, and an event row for every record that arrives, written through the data module's
// event-row writer as a log file's rows are. Rows are written in batches, each in one
// transaction, and no transaction stays open between answers; Flush() writes what waits, so
// whatever has arrived is stored when a download ends, however it ends.
#include "core/db/eventrow.h"
#include "core/usblink/hidreport.h"

#include <QList>
#include <QString>

class TdmDataBase;

class TDownloadSink {
public:
    // Rows wait in memory until this many have come (or Flush is called).
    static constexpr int kBatchRows = 100;

    // dm null: the process-wide data module.
    explicit TDownloadSink(TdmDataBase *dm = nullptr) : m_dm(dm) {}
    void SetDataModule(TdmDataBase *dm) { m_dm = dm; }

    bool Connected() const;
    // A new download record for craneId (DateTime now), stored at once; the rows that follow
    // belong to it. Raises EDatabaseError while the connection is closed.
    qint32 Begin(const QString &craneId);
    // Keeps one record of the running download. False when it is no event (a type above 7,
    // a date that is no calendar day) and gets no row, as in a log file. Raises
    // EDatabaseError when a batch cannot be written; its rows are then not stored.
    bool Store(const HidLogRecord &record, quint8 equipmentType);
    // Writes the rows still waiting. Raises as Store does.
    void Flush();
    bool Pending() const { return !m_pending.isEmpty(); }

    qint32 DownLoad() const { return m_downLoad; }
    int RowsStored() const { return m_stored; } // rows written and committed

    // The row a record becomes: the event word split and named as a log file's would be,
    // the packed time, the loads divided in single precision as the import does. Nothing
    // when the record is no event.
    static std::optional<CraneEventRow> RowOf(const HidLogRecord &record, quint8 equipmentType);

private:
    TdmDataBase *module() const;
    TdmDataBase *m_dm = nullptr;
    qint32 m_downLoad = 0;
    int m_stored = 0;
    QList<CraneEventRow> m_pending;
};
