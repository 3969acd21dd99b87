#pragma once
// The download records as the user walks them: the data module's rows and the current one,
// which the viewer, the report dialog, the report job and the fleet page share (the program
// has one, the viewer's). A reread list keeps the download the user was on, or starts at the
// top; a download just stored becomes the current one.
#include "core/db/datamodule.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class TDownloadList : public QObject {
    Q_OBJECT
public:
    using Row = TdmDataBase::DownloadRow;

    explicit TDownloadList(TdmDataBase *dm, QObject *parent = nullptr);
    TdmDataBase *DataModule() const { return m_dm; }

    // Every download record, read from the file when the data set is not open yet.
    const QList<Row> &Rows();
    int Current() const { return m_current; } // index into Rows(); -1 when none
    void SetCurrent(int index);               // out of range: stays where it is
    const Row *CurrentRow() const;
    // The current row as a value, for a report made after the list may have moved on.
    std::optional<Row> CurrentValue() const;
    void First();
    void Prior();
    void Next();
    void Last();
    bool Bof() const;
    bool Eof() const;
    bool Locate(qint32 downLoad); // exact; false leaves the current row

private:
    void listChanged(qint32 stored);

    QPointer<TdmDataBase> m_dm;
    QList<Row> m_rows; // the data module's list as last told
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
};
