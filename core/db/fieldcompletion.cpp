// Field completion: the fields of each data set are the program's own columns plus any the
// file has that the program does not define; a data set opens only on a table holding them.
#include "core/db/datamodule.h"

#include "core/app/errors.h"
#include "core/db/schema.h"

QString TdmDataBase::TableOf(tDataSet ds)
{
    switch (ds) {
    case dsCrnEvent:
        return kEventTable;
    case dsEquipment:
        return kEquipmentTable;
    case dsDownLoad:
        return kDownloadReqTable;
    }
    return {};
}

void TdmDataBase::checkColumns(tDataSet ds)
{
    const QString table = TableOf(ds);
    const QList<DbEngine::ColumnDef> stored = m_engine.Columns(table);
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("no such table: %1").arg(table));
    for (const QString &field : Fields(ds)) {
        bool found = false;
        for (const DbEngine::ColumnDef &c : stored)
            found = found || c.name.compare(field, Qt::CaseInsensitive) == 0;
        if (!found)
            throw EDatabaseError(QStringLiteral("Column %1 not found in table %2").arg(field, table));
    }
}

QStringList TdmDataBase::Fields(tDataSet ds) const
{
    return ColumnNames(*SchemaColumnsOf(TableOf(ds))) + m_addedFields[ds];
}

void TdmDataBase::AddAllFields(tDataSet ds)
{
    if (!Connected())
        return;
    m_completed[ds] = true;
    const bool wasOpen = m_open[ds];
    m_open[ds] = false;
    auto reopen = [&] {
        if (wasOpen)
            openDataSet(ds);
    };
    try {
        const QStringList known = Fields(ds);
        for (const DbEngine::ColumnDef &c : m_engine.Columns(TableOf(ds))) {
            if (c.hidden || known.contains(c.name, Qt::CaseInsensitive) || m_addedFields[ds].contains(c.name, Qt::CaseInsensitive))
                continue;
            m_addedFields[ds] << c.name;
        }
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
}
