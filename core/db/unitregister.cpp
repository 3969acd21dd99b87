// The unit register (EquipmentTable) and the unit lookup.
#include "core/db/datamodule.h"
#include "core/db/journal.h"
#include "core/db/schema.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"

#include <QSqlRecord>

namespace {

QString equipmentSelect(const QStringList &extra)
{
    // Column positions are fixed: rowid is 0, SerialNumber 1, Description 2, and each extra field
    // follows from 3 in list order. EquipmentRows and FindUnit read q.value by these positions.
    QString cols = QStringLiteral(R"(rowid, "SerialNumber", "Description")");
    for (const QString &e : extra)
        cols += QStringLiteral(", ") + QuotedSqlName(e);
    return QStringLiteral(R"(SELECT %1 FROM "EquipmentTable")").arg(cols);
}
} // namespace

QList<TdmDataBase::EquipmentRow> TdmDataBase::EquipmentRows()
{
    QList<EquipmentRow> rows;
    if (!Connected())
        return rows;
    if (!m_open[dsEquipment])
        openDataSet(dsEquipment);
    const QStringList &extra = m_addedFields[dsEquipment];
    // Rows come back in rowid order, and each Extra list is filled in the order of m_addedFields.
    QSqlQuery q = m_engine.Query(equipmentSelect(extra) + QStringLiteral(" ORDER BY rowid"));
    while (q.next()) {
        EquipmentRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), {}};
        for (int i = 0; i < extra.size(); ++i)
            r.Extra << q.value(3 + i);
        rows << r;
    }
    return rows;
}

std::optional<TdmDataBase::EquipmentRow> TdmDataBase::FindUnit(const QString &serialNumber)
{
    if (!Connected())
        return std::nullopt;
    const QStringList &extra = m_addedFields[dsEquipment];
    // Should a serial number appear on several rows, ORDER BY rowid with LIMIT 1 returns the
    // lowest rowid. No row gives nullopt, the same as no connection.
    QSqlQuery q = m_engine.Query(equipmentSelect(extra) + QStringLiteral(R"( WHERE "SerialNumber" = ? ORDER BY rowid LIMIT 1)"),
                                 {serialNumber});
    if (!q.next())
        return std::nullopt;
    EquipmentRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), {}};
    for (int i = 0; i < extra.size(); ++i)
        r.Extra << q.value(3 + i);
    return r;
}

void TdmDataBase::warnTooLong(const QString &what, int size)
{
    // With what "Description" and size 40 the prompt reads "Description is too long: at most 40
    // characters."
    prompter().show(MsgKind::Warning, QStringLiteral("%1 is too long: at most %2 characters.").arg(what).arg(size), mbOK, mbOK);
}

bool TdmDataBase::AddUnit(const QString &serialNumber, const QString &description)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection to DataBase Failed"));
    if (!m_open[dsEquipment])
        openDataSet(dsEquipment);
    // All checks run before any transaction, so rejected input touches no table. Lengths are
    // QString sizes, counted in UTF-16 units.
    if (serialNumber.isEmpty()) {
        prompter().show(MsgKind::Warning, QStringLiteral("Please enter a Unit Serial Number."), mbOK, mbOK);
        return false;
    }
    if (serialNumber.size() > kSerialNumberSize) {
        warnTooLong(QStringLiteral("Unit Serial Number"), kSerialNumberSize);
        return false;
    }
    if (description.size() > kDescriptionSize) {
        warnTooLong(QStringLiteral("Description"), kDescriptionSize);
        return false;
    }
    // The check and the insert under one write lock: two programs adding the same unit at
    // once store it once.
    bool duplicate = false;
    {
        // Exclusive takes SQLite's write lock at once, or the server's advisory lock, before the
        // duplicate check.
        DbTransaction transaction(m_engine, DbTransaction::Exclusive);
        duplicate = m_engine.Scalar(QStringLiteral(R"(SELECT 1 FROM "EquipmentTable" WHERE "SerialNumber" = ? LIMIT 1)"),
                                    {serialNumber})
                        .isValid();
        if (!duplicate) {
            m_engine.Execute(QStringLiteral(R"(INSERT INTO "EquipmentTable" ("SerialNumber", "Description") VALUES (?, ?))"),
                             {serialNumber, description.isNull() ? QVariant() : QVariant(description)});
            JournalEntry e;
            e.Action = QLatin1String(journal::kUnitAdded);
            e.RowCount = 1;
            e.Detail = QStringLiteral("unit %1 (%2)").arg(serialNumber, description);
            // The journal entry is written inside the same transaction, so it is kept or rolled
            // back together with the insert. If anything throws, the destructor rolls back and no
            // signal is emitted.
            AppendJournal(m_engine, {e});
            transaction.commit();
        }
    }
    // The warning is shown only after the transaction has ended, so no lock is held while the
    // prompt waits.
    if (duplicate) {
        prompter().show(MsgKind::Warning, QStringLiteral("Duplicate Unit Serial Number"), mbOK, mbOK);
        return false;
    }
    emit equipmentChanged();
    return true;
}

bool TdmDataBase::SetDescription(qint64 rowId, const QString &description)
{
    // No connection check is made and no transaction is opened here: a single UPDATE, where 0 rows
    // means that rowId no longer exists.
    if (description.size() > kDescriptionSize) {
        warnTooLong(QStringLiteral("Description"), kDescriptionSize);
        return false;
    }
    const int n = m_engine.Execute(QStringLiteral(R"(UPDATE "EquipmentTable" SET "Description" = ? WHERE rowid = ?)"),
                                   {description, rowId});
    if (n > 0)
        emit equipmentChanged();
    return n > 0;
}

namespace {

// The register's removals go into the journal inside their own transaction.
void journalUnitRemoved(DbEngine &engine, int removed, const QString &serial)
{
    if (removed <= 0)
        return;
    JournalEntry e;
    e.Action = QLatin1String(journal::kUnitRemoved);
    e.RowCount = removed;
    e.Detail = QStringLiteral("unit %1").arg(serial);
    AppendJournal(engine, {e});
}

} // namespace

bool TdmDataBase::DeleteUnit(qint64 rowId)
{
    int n = 0;
    {
        DbTransaction transaction(m_engine);
        // The serial number is read before the delete so the journal can name it. A missing row
        // gives an empty string, but then n is 0 and no entry is written.
        const QString serial = m_engine.Scalar(QStringLiteral(R"(SELECT "SerialNumber" FROM "EquipmentTable" WHERE rowid = ?)"), {rowId}).toString();
        n = m_engine.Execute(QStringLiteral(R"(DELETE FROM "EquipmentTable" WHERE rowid = ?)"), {rowId});
        journalUnitRemoved(m_engine, n, serial);
        transaction.commit();
    }
    if (n > 0)
        emit equipmentChanged();
    return n > 0;
}

int TdmDataBase::RemoveUnit(const QString &serialNumber)
{
    int n = 0;
    {
        DbTransaction transaction(m_engine);
        // Every row with that exact serial number goes. With two rows sharing it, n is 2 and one
        // journal entry records RowCount 2.
        n = m_engine.Execute(QStringLiteral(R"(DELETE FROM "EquipmentTable" WHERE "SerialNumber" = ?)"), {serialNumber});
        journalUnitRemoved(m_engine, n, serialNumber);
        transaction.commit();
    }
    if (n > 0)
        emit equipmentChanged();
    return n;
}

QString TdmDataBase::DownloadPlantIDQuery(const QString &craneId)
{
    if (!Connected())
        return {};
    // An unknown unit, a missing connection and a registered unit with an empty description all
    // return an empty string.
    QSqlQuery q = m_engine.Query(QStringLiteral(R"(SELECT "Description" FROM "EquipmentTable" WHERE "SerialNumber" = ? ORDER BY rowid LIMIT 1)"), {craneId});
    if (!q.next())
        return {};
    return q.value(0).toString();
}
