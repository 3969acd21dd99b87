/*
 * Holds a copy of the data module's download rows with a current index and begin/end flags that
 * work like a dataset cursor. Rows() asks the module to read the downloads, and the fresh list
 * comes back through the downloadListChanged signal into listChanged, which keeps or moves the
 * current row. The navigation methods move the index within bounds and set the flags.
 */
#include "core/views/downloadlist.h"

TDownloadList::TDownloadList(TdmDataBase *dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    // Without a data module the list stays empty, the current index stays -1 and no signal is
    // connected.
    if (!dm)
        return;
    m_rows = dm->DownloadsAsRead();
    m_current = m_rows.isEmpty() ? -1 : 0;
    connect(dm, &TdmDataBase::downloadListChanged, this, &TDownloadList::listChanged);
}

void TDownloadList::listChanged(qint32 stored)
{
    // The row to keep is the newly stored download, otherwise the one now current: if the user is
    // on download 5 and the list is reread with stored 0, row 5 stays current if it still exists;
    // if not, row 0 is current.
    const qint32 keep = stored != 0 ? stored : (CurrentRow() ? CurrentRow()->DownLoad : 0);
    m_rows = m_dm ? m_dm->DownloadsAsRead() : QList<Row>();
    m_current = m_rows.isEmpty() ? -1 : 0;
    if (keep != 0)
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].DownLoad == keep)
                m_current = i;
    // Only a newly stored download clears the flags; a plain reread keeps them.
    if (stored != 0)
        m_bof = m_eof = false;
}

const QList<TDownloadList::Row> &TDownloadList::Rows()
{
    // Reading the list tells this object through listChanged().
    if (m_dm && m_dm->Connected())
        m_dm->Downloads();
    return m_rows;
}

void TDownloadList::SetCurrent(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_current = index;
    m_bof = m_eof = false;
}

const TDownloadList::Row *TDownloadList::CurrentRow() const
{
    return (m_current >= 0 && m_current < m_rows.size()) ? &m_rows[m_current] : nullptr;
}

std::optional<TDownloadList::Row> TDownloadList::CurrentValue() const
{
    const Row *row = CurrentRow();
    return row ? std::optional<Row>(*row) : std::nullopt;
}

void TDownloadList::First()
{
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void TDownloadList::Last()
{
    // On an empty list this gives -1, and Bof is true as well.
    m_current = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void TDownloadList::Next()
{
    // At the last row the index stays put and only Eof becomes true.
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void TDownloadList::Prior()
{
    if (m_current > 0) {
        --m_current;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TDownloadList::Bof() const
{
    // An empty list is at both ends whatever the flags say.
    return m_bof || m_rows.isEmpty();
}

bool TDownloadList::Eof() const
{
    return m_eof || m_rows.isEmpty();
}

bool TDownloadList::Locate(qint32 downLoad)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].DownLoad == downLoad) {
            SetCurrent(i);
            return true;
        }
    }
    return false;
}
