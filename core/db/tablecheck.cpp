// The start-up table check: the tables the program needs, made when missing.
#include "core/db/datamodule.h"

#include "core/app/errorlog.h"
#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/db/schema.h"

bool TdmDataBase::AllTablesFound()
{
    UnfoundTable.clear();
    bool result = false;
    if (Connected()) {
        try {
            auto present = [this](const QString &table) {
                return m_engine.TableNames().contains(table, Qt::CaseInsensitive);
            };
            if (present(kDownloadReqTable)) {
                if (!m_engine.HasColumn(kDownloadReqTable, QStringLiteral("DownLoad")))
                    m_engine.Execute(QStringLiteral("DROP TABLE ") + QuotedSqlName(kDownloadReqTable));
                else
                    openDataSet(dsDownLoad);
            }
            result = true;
            for (const QString &table : RequiredTables()) {
                if (present(table))
                    continue;
                try {
                    m_engine.Execute(CreateTableSql(table, m_engine.Dialect()));
                } catch (const EDatabaseError &) {
                    prompter().show(MsgKind::Error, QStringLiteral("Error while trying to create table :- ") + table, mbOK, mbOK);
                    UnfoundTable = table;
                    result = false;
                    break;
                }
                EnsureIndexes(m_engine);
                prompter().show(MsgKind::Plain, QStringLiteral("Created table :-  ") + table, mbOK, mbOK);
                // The other tables may still be missing; their data sets open once made.
                for (tDataSet ds : {dsCrnEvent, dsDownLoad}) {
                    if (!m_open[ds] && m_engine.Columns(TableOf(ds)).size() > 0) {
                        try {
                            openDataSet(ds);
                        } catch (const EDatabaseError &) {
                        }
                    }
                }
            }
        } catch (const EDatabaseError &e) {
            // Any other failure ends the check quietly with the result it has; the error
            // log still records it.
            HandleApplicationException(e);
        }
    }
    if (!result)
        emit statusText(QStringLiteral("Not all Tables Found!"), true);
    return result;
}
