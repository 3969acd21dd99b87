// The same database behaviour on both kinds of database: an SQLite file and a PostgreSQL
// server (the run's throw-away test server).
#include "core/app/errors.h"
#include "core/db/bulkrows.h"
#include "core/db/serverpassword.h"
#include "core/db/storedtime.h"
#include "core/db/transaction.h"
#include "core/fleet/fleetsummary.h"
#include "core/logfile/importer.h"
#include "core/reports/reportjob.h"
#include "core/views/eventcounter.h"
#include "tests/common/logfilebuilder.h"
#include "tests/common/pgtest.h"
#include "tests/common/zonescope.h"
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>

class TestBackends : public QObject {
    Q_OBJECT

    static QString quotedColumns()
    {
        QStringList q;
        for (const QString &c : ColumnNames(CraneEventColumns()))
            q << QuotedSqlName(c);
        return q.join(QStringLiteral(", "));
    }

    // Every crane column of the row as read back, as text, in the writer's order.
    static QStringList storedRow(DbEngine &e, qint32 downLoad, int nth)
    {
        QSqlQuery q = e.Query(QStringLiteral(R"(SELECT %1 FROM "EventTable" WHERE "DownLoad" = ? ORDER BY rowid LIMIT 1 OFFSET %2)")
                                  .arg(quotedColumns())
                                  .arg(nth),
                              {downLoad});
        QStringList out;
        if (!q.next())
            return out;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                out << QStringLiteral("<null>");
            else if (i == 4)
                out << StoredTimeText(ParseStoredTime(v));
            else if (v.typeId() == QMetaType::Double)
                out << QString::number(v.toDouble(), 'g', 17);
            else
                out << v.toString();
        }
        return out;
    }

private slots:
    // What an import writes reads back the same, value for value: texts with the characters
    // a bulk copy must escape, extreme numbers, nulls, times to the millisecond.
    void rowsRoundTrip_data() { backendRows(); }
    void rowsRoundTrip()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        CraneEventRow awkward = db.event(QStringLiteral("2016-03-12 23:59:59.999"), QStringLiteral("Tab\there"));
        awkward.ProgName = QStringLiteral("back\\slash \\N new\nline cr\r end\\");
        awkward.WindUnits = QStringLiteral("Größe €");
        awkward.LogEvent = qint16(-32768);
        awkward.Program = 32767;
        awkward.LiftedLoad = 0.1;
        awkward.RatedCap = 1e-300;
        awkward.Radius = -123456.789;
        awkward.MainAngle = std::numeric_limits<double>::max();
        awkward.FlyFitted = false;
        awkward.NonFlyDeduction = 2.5;
        awkward.TelePerc[0] = qint16(-1);
        awkward.OutRigger[3] = true;
        CraneEventRow bare; // nulls and empty texts
        bare.EventString = QString();
        bare.ProgName = QStringLiteral("");

        auto w = db.dm.BeginDownload(QStringLiteral("ABC\t1"));
        QVERIFY(w->append(awkward));
        QVERIFY(w->append(bare));
        QCOMPARE(w->BoundValues(), w->ParameterCount());
        w->commit();
        DbEngine &e = db.dm.Engine();

        const QStringList first = storedRow(e, w->downLoad(), 0);
        QCOMPARE(first.size(), CraneEventColumns().size());
        QCOMPARE(first[0], QString::number(w->downLoad()));
        QCOMPARE(first[1], QStringLiteral("-32768"));
        QCOMPARE(first[2], QStringLiteral("Tab\there"));
        QCOMPARE(first[3], QStringLiteral("1"));
        QCOMPARE(first[4], QStringLiteral("2016-03-12 23:59:59.999"));
        QCOMPARE(first[5], QStringLiteral("32767"));
        QCOMPARE(first[6], awkward.ProgName);
        QCOMPARE(first[7], QStringLiteral("0"));
        QCOMPARE(first[9], QString::number(0.1, 'g', 17));
        QCOMPARE(first[10], QString::number(1e-300, 'g', 17));
        QCOMPARE(first[11], QString::number(-123456.789, 'g', 17));
        QCOMPARE(first[12], QString::number(std::numeric_limits<double>::max(), 'g', 17));
        QCOMPARE(first[16], QStringLiteral("2.5"));
        QCOMPARE(first[17], QStringLiteral("<null>"));
        QCOMPARE(first[27], QStringLiteral("-1"));
        QCOMPARE(first[33], QStringLiteral("Größe €"));
        QCOMPARE(first[39], QStringLiteral("1"));

        const QStringList second = storedRow(e, w->downLoad(), 1);
        QCOMPARE(second[1], QStringLiteral("<null>"));
        QCOMPARE(second[2], QStringLiteral("<null>"));
        QCOMPARE(second[4], QStringLiteral("<null>"));
        QCOMPARE(second[6], QStringLiteral(""));
        QCOMPARE(second[33], QStringLiteral("<null>"));

        // The download record and its list entry.
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT "CraneID" FROM "DownloadReqTable" WHERE "DownLoad" = ?)"), {w->downLoad()}).toString(),
                 QStringLiteral("ABC\t1"));
        QCOMPARE(db.dm.Downloads().size(), 1);
        QCOMPARE(db.dm.Downloads().first().DownLoad, w->downLoad());
        QCOMPARE(db.dm.EventCount(), 2);

        // Every column a value no other column holds, so a writer that puts one field into
        // another's place (two flags, two lengths) reads back wrong: numbers carry their
        // column's place, texts its name, and the eight flags spell their own number in binary
        // over three rows, so no two flags agree in every row.
        const QStringList names = ColumnNames(CraneEventColumns());
        auto distinct = db.dm.BeginDownload(QStringLiteral("DISTINCT"));
        QList<QHash<QString, QString>> wanted;
        for (int r = 0; r < 3; ++r) {
            CraneEventRow d;
            QHash<QString, QString> want;
            int flagNo = 0;
            auto place = [&](const char *name) {
                const qsizetype i = names.indexOf(QLatin1String(name));
                [&] { QVERIFY2(i > 0, name); }();
                return int(i);
            };
            auto real = [&](const char *name, double &field) {
                field = place(name) + 0.25 + 1000.0 * r;
                want[QLatin1String(name)] = QString::number(field, 'g', 17);
            };
            auto optReal = [&](const char *name, std::optional<double> &field) {
                double v = 0;
                real(name, v);
                field = v;
            };
            auto integer = [&](const char *name, qint16 &field) {
                field = qint16(place(name) + 100 * r);
                want[QLatin1String(name)] = QString::number(field);
            };
            auto optInteger = [&](const char *name, auto &field) {
                qint16 v = 0;
                integer(name, v);
                field = v;
            };
            auto flag = [&](const char *name, bool &field) {
                place(name);
                field = ((flagNo++ >> r) & 1) != 0;
                want[QLatin1String(name)] = field ? QStringLiteral("1") : QStringLiteral("0");
            };
            auto optFlag = [&](const char *name, std::optional<bool> &field) {
                bool v = false;
                flag(name, v);
                field = v;
            };
            auto text = [&](const char *name, QString &field) {
                place(name);
                field = QLatin1String(name).left(6) + QString::number(r);
                want[QLatin1String(name)] = field;
            };
            optInteger("LogEvent", d.LogEvent);
            text("EventString", d.EventString);
            flag("EventState", d.EventState);
            d.DateTime = QDateTime(QDate(2016, 3, 10 + r), QTime(1 + r, 2, 3, 4), Qt::UTC);
            want[QStringLiteral("DateTime")] = StoredTimeText(d.DateTime);
            integer("Program", d.Program);
            text("ProgName", d.ProgName);
            optFlag("FlyFitted", d.FlyFitted);
            integer("Reeving", d.Reeving);
            real("LiftedLoad", d.LiftedLoad);
            real("RatedCap", d.RatedCap);
            real("Radius", d.Radius);
            real("MainAngle", d.MainAngle);
            real("AuxAngle", d.AuxAngle);
            real("TotalLength", d.TotalLength);
            real("JibLength", d.JibLength);
            optReal("NonFlyDeduction", d.NonFlyDeduction);
            optReal("FlyDeduction", d.FlyDeduction);
            real("TipHeight", d.TipHeight);
            flag("RollerSw", d.RollerSw);
            flag("KeySw", d.KeySw);
            for (int t = 0; t < 6; ++t) {
                real(QStringLiteral("Tele%1Length").arg(t + 1).toLatin1().constData(), d.TeleLength[t]);
                optInteger(QStringLiteral("Tele%1Perc").arg(t + 1).toLatin1().constData(), d.TelePerc[t]);
            }
            text("WindUnits", d.WindUnits);
            real("WindLimit", d.WindLimit);
            real("WindSpeed", d.WindSpeed);
            for (int o = 0; o < 4; ++o)
                optFlag(QStringLiteral("OutRigger%1").arg(o + 1).toLatin1().constData(), d.OutRigger[o]);
            QCOMPARE(flagNo, 8);
            QCOMPARE(want.size(), names.size() - 1); // all but DownLoad
            QVERIFY(distinct->append(d));
            wanted << want;
        }
        distinct->commit();
        for (int r = 0; r < 3; ++r) {
            const QStringList stored = storedRow(e, distinct->downLoad(), r);
            QCOMPARE(stored.size(), names.size());
            QCOMPARE(stored[0], QString::number(distinct->downLoad()));
            for (int i = 1; i < names.size(); ++i)
                QVERIFY2(stored[i] == wanted[r].value(names[i]),
                         qPrintable(QStringLiteral("row %1, %2: stored %3, written %4")
                                        .arg(r)
                                        .arg(names[i], stored[i], wanted[r].value(names[i]))));
        }
    }

    // A wall-clock time that the reading machine's zone skips (spring forward) reads back
    // as stored, in the viewer's download list as in any query.
    // A row of the wrong width would put values under other columns: it is refused before
    // anything of it is stored, and the transaction stores none of the rows.
    void bulkRowOfWrongWidthIsRefused_data() { backendRows(); }
    void bulkRowOfWrongWidthIsRefused()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        DbEngine &e = db.dm.Engine();
        {
            DbTransaction tx(e, DbTransaction::Write);
            auto rows = TBulkRows::OnEngine(e, kEquipmentTable, {QStringLiteral("SerialNumber"), QStringLiteral("Description")});
            rows->Text(QStringLiteral("A1"));
            rows->Text(QStringLiteral("fine"));
            rows->EndRow();
            rows->Text(QStringLiteral("A2"));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, rows->EndRow());
            rows->Text(QStringLiteral("A3"));
            rows->Text(QStringLiteral("two"));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, rows->Text(QStringLiteral("three")));
        }
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EquipmentTable")")).toInt(), 0);
    }

    void skippedLocalTimeReadsBack_data() { backendRows(); }
    void skippedLocalTimeReadsBack()
    {
        ZoneScope zone("America/New_York");
        BackendDb db;
        JT_OPEN_BACKEND(db);
        const qint32 n = db.import(QStringLiteral("1"), {QStringLiteral("2016-03-13 02:30:00.250")});
        QCOMPARE(StoredTimeText(ParseStoredTime(db.scalar(QStringLiteral(R"(SELECT "DateTime" FROM "EventTable" WHERE "DownLoad" = ?)"), {n}))),
                 QStringLiteral("2016-03-13 02:30:00.250"));
    }

    // A file's rows and its download record are stored together or not at all.
    void uncommittedImportLeavesNothing_data() { backendRows(); }
    void uncommittedImportLeavesNothing()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        const qint32 kept = db.import(QStringLiteral("1"), {QStringLiteral("2016-03-12 10:00:00.000")});
        {
            auto w = db.dm.BeginDownload(QStringLiteral("2"));
            for (int i = 0; i < 5000; ++i) // beyond one chunk of a bulk copy
                QVERIFY(w->append(db.event(QStringLiteral("2016-03-13 10:00:00.000"))));
            // dropped uncommitted, as when a file turns out broken halfway
        }
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 1);
        // The connection goes on working, and numbers are never given twice.
        const qint32 next = db.import(QStringLiteral("3"), {QStringLiteral("2016-03-14 10:00:00.000")});
        QVERIFY(next > kept);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable" WHERE "DownLoad" = ?)"), {next}).toInt(), 1);
    }

    // Clearing a range of days takes every event of those days, whatever the time of day,
    // and nothing else; then the downloads left without events.
    void clearingDayRanges_data() { backendRows(); }
    void clearingDayRanges()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        const qint32 early = db.import(QStringLiteral("1"), {QStringLiteral("2016-02-29 23:59:59.999"),
                                                             QStringLiteral("2016-03-01 00:00:00.000")});
        const qint32 inside = db.import(QStringLiteral("2"), {QStringLiteral("2016-03-01 23:59:59.999"),
                                                              QStringLiteral("2016-03-02 23:59:59.999")});
        const qint32 late = db.import(QStringLiteral("3"), {QStringLiteral("2016-03-03 00:00:00.000")});
        QVERIFY(db.dm.DeleteRecordsRange(QDate(2016, 3, 1), QDate(2016, 3, 2)));
        QCOMPARE(db.prompts.texts(), (QStringList{QStringLiteral("3 Event Records Deleted!"),
                                                  QStringLiteral("1 Downloads Records Deleted!")}));
        QSqlQuery q = db.dm.Engine().Query(QStringLiteral(R"(SELECT "DownLoad", "DateTime" FROM "EventTable" ORDER BY "DateTime")"));
        QStringList left;
        while (q.next())
            left << QString::number(q.value(0).toInt()) + QLatin1Char(' ') + StoredTimeText(ParseStoredTime(q.value(1)));
        QCOMPARE(left, (QStringList{QStringLiteral("%1 2016-02-29 23:59:59.999").arg(early),
                                    QStringLiteral("%1 2016-03-03 00:00:00.000").arg(late)}));
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable" WHERE "DownLoad" = ?)"), {inside}).toInt(), 0);
        QCOMPARE(db.dm.Downloads().size(), 2);
    }

    // The unit register: duplicates refused, edits by row, lookup.
    void unitRegister_data() { backendRows(); }
    void unitRegister()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        QVERIFY(db.dm.AddUnit(QStringLiteral("AB12"), QStringLiteral("Tower crane")));
        QVERIFY(db.dm.AddUnit(QStringLiteral("CD34")));
        QVERIFY(!db.dm.AddUnit(QStringLiteral("AB12"), QStringLiteral("again")));
        QVERIFY(db.prompts.texts().contains(QStringLiteral("Duplicate Unit Serial Number")));
        const QList<TdmDataBase::EquipmentRow> rows = db.dm.EquipmentRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].SerialNumber, QStringLiteral("AB12"));
        QVERIFY(db.dm.SetDescription(rows[1].RowId, QStringLiteral("Mobile")));
        QCOMPARE(db.dm.DownloadPlantIDQuery(QStringLiteral("CD34")), QStringLiteral("Mobile"));
        QVERIFY(db.dm.DeleteUnit(rows[0].RowId));
        QVERIFY(!db.dm.FindUnit(QStringLiteral("AB12")));
        QCOMPARE(db.dm.RemoveUnit(QStringLiteral("CD34")), 1);
        QVERIFY(db.dm.EquipmentRows().isEmpty());
    }

    // A transaction rolls back unless committed; one whose connection closed meanwhile can
    // no longer commit and leaves the next connection's work alone.
    void transactions_data() { backendRows(); }
    void transactions()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        DbEngine &e = db.dm.Engine();
        const QString insert = QStringLiteral(R"(INSERT INTO "EquipmentTable" ("SerialNumber") VALUES (?))");
        {
            DbTransaction t(e);
            e.Execute(insert, {QStringLiteral("gone")});
        }
        {
            DbTransaction t(e, DbTransaction::Exclusive);
            e.Execute(insert, {QStringLiteral("kept")});
            t.commit();
        }
        {
            auto old = std::make_unique<DbTransaction>(e);
            e.Execute(insert, {QStringLiteral("lost")});
            db.dm.OpenDBConnection(db.location);
            DbTransaction now(e);
            e.Execute(insert, {QStringLiteral("later")});
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, old->commit());
            old.reset();
            now.commit();
        }
        QSqlQuery q = e.Query(QStringLiteral(R"(SELECT "SerialNumber" FROM "EquipmentTable" ORDER BY rowid)"));
        QStringList kept;
        while (q.next())
            kept << q.value(0).toString();
        QCOMPARE(kept, (QStringList{QStringLiteral("kept"), QStringLiteral("later")}));
    }

    // A statement that fails inside a transaction leaves nothing on stderr beside the error
    // it raises (the driver used to complain it could not free the statement in the aborted
    // transaction), and nothing of it stays prepared on the server after the rollback.
    void failedStatementInTransactionIsQuiet_data() { backendRows(); }
    void failedStatementInTransactionIsQuiet()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        DbEngine &e = db.dm.Engine();
        const bool server = e.Backend() == DbBackend::Postgres;
        const auto prepared = [&] {
            return server ? e.Scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toInt() : 0;
        };
        const int preparedBefore = prepared();
        const QString insert = QStringLiteral(R"(INSERT INTO "DownloadReqTable" ("DownLoad", "CraneID") VALUES (?, ?))");
        e.Execute(insert, {7, QStringLiteral("first")});

        static QStringList messages;
        messages.clear();
        {
            const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                messages << m;
            });
            const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
            DbTransaction t(e);
            e.Execute(insert, {8, QStringLiteral("gone")});
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, e.Execute(insert, {7, QStringLiteral("twice")}));
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));

        QCOMPARE(prepared(), preparedBefore);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 1);
        e.Execute(insert, {9, QStringLiteral("later")});
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 2);
    }

    // A first connection to an empty database makes the tables: the same names and columns
    // as a new file's, whichever the kind.
    void schema_data() { backendRows(); }
    void schema()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        DbEngine &e = db.dm.Engine();
        QVERIFY(db.dm.AllTablesFound());
        for (const QString &table : RequiredTables()) {
            QVERIFY2(e.TableNames().contains(table), qPrintable(e.TableNames().join(QLatin1Char(','))));
            QStringList shown;
            for (const DbEngine::ColumnDef &c : e.Columns(table))
                if (!c.hidden)
                    shown << c.name;
            QCOMPARE(shown, ColumnNames(table == kEventTable ? CraneEventColumns()
                                        : table == kEquipmentTable ? EquipmentColumns()
                                                                   : DownloadReqColumns()));
        }
        QVERIFY(db.prompts.texts().isEmpty()); // nothing was missing
    }

    // A report reads one snapshot for its whole life, and the worker thread's count sees
    // what is committed, whatever the kind of database.
    void readersSeeCommittedRows_data() { backendRows(); }
    void readersSeeCommittedRows()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        db.import(QStringLiteral("1"), {QStringLiteral("2016-03-12 10:00:00.000"), QStringLiteral("2016-03-12 11:00:00.000")});
        ReportJob report(db.dm.Engine().FilePath());
        const QString count = QStringLiteral(R"(SELECT count(*) FROM "EventTable")");
        QCOMPARE(report.Engine().Scalar(count).toInt(), 2);
        db.import(QStringLiteral("2"), {QStringLiteral("2016-03-13 10:00:00.000")});
        QCOMPARE(report.Engine().Scalar(count).toInt(), 2); // still the report's snapshot
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, report.Engine().Execute(QStringLiteral(R"(DELETE FROM "EventTable")")));

        EventCounter counter;
        QSignalSpy counted(&counter, &EventCounter::counted);
        counter.start(db.dm.Engine().FilePath(), 7);
        counter.wait();
        QCOMPARE(counted.count(), 1);
        QCOMPARE(counted.first().at(0).toLongLong(), 3);
        QCOMPARE(counted.first().at(1).toULongLong(), quint64(7));
    }

    // The fleet summary groups by month and finds a file's own alarm names (first line of a
    // two-line name) the same way on both kinds.
    void fleetSummary_data() { backendRows(); }
    void fleetSummary()
    {
        BackendDb db;
        JT_OPEN_BACKEND(db);
        auto w = db.dm.BeginDownload(QStringLiteral("AB12"));
        auto row = [&](const QString &when, const QString &name, double lifted, double rated) {
            CraneEventRow r = db.event(when, name);
            r.LiftedLoad = lifted;
            r.RatedCap = rated;
            QVERIFY(w->append(r));
        };
        row(QStringLiteral("2016-03-31 23:59:59.999"), QStringLiteral("Overload"), 9.5, 10);
        row(QStringLiteral("2016-04-01 00:00:00.000"), QStringLiteral(" OVERLOAD \nsecond line"), 12, 10);
        row(QStringLiteral("2016-04-02 10:00:00.000"), QStringLiteral("Something else"), 3, 10);
        w->commit();
        // A later, lighter download of the same month leaves the month's peak as it was.
        {
            auto later = db.dm.BeginDownload(QStringLiteral("AB12"));
            CraneEventRow r = db.event(QStringLiteral("2016-04-20 10:00:00.000"), QStringLiteral("Something else"));
            r.LiftedLoad = 6;
            r.RatedCap = 10;
            QVERIFY(later->append(r));
            later->commit();
        }
        const QList<FleetMonth> rows = FleetSummary(db.dm.Engine());
        QStringList lines;
        for (const FleetMonth &m : rows)
            lines << FleetSummaryCsvFields(m).join(QLatin1Char(','));
        QCOMPARE(lines, (QStringList{QStringLiteral("AB12,2016-03,1,0,0,0,0,95.0,0,0,1,0,0"),
                                     QStringLiteral("AB12,2016-04,1,0,0,0,0,120.0,1,1,0,0,1")}));
        const LoadSeries load = LoadOverTime(db.dm.Engine(), w->downLoad());
        QCOMPARE(load.rows, 3);
        QCOMPARE(load.overloads.size(), 2);
    }

    // A row the server refuses (a text holding a NUL character, which PostgreSQL cannot keep)
    // fails the file's commit: nothing of the file stays, and the connection goes on working.
    void refusedRowFailsTheWholeFile()
    {
        BackendDb db;
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        Info().RegPath = tInfo::kKeyPath;
        db.location = uri;
        db.dm.OpenDBConnection(uri);
        {
            auto w = db.dm.BeginDownload(QStringLiteral("1"));
            for (int i = 0; i < 10; ++i)
                QVERIFY(w->append(db.event(QStringLiteral("2016-03-12 10:00:00.000"))));
            QVERIFY(w->append(db.event(QStringLiteral("2016-03-12 10:00:01.000"), QStringLiteral("bad") + QChar(0) + QStringLiteral("name"))));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, w->commit());
        }
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "DownloadReqTable")")).toInt(), 0);
        const qint32 n = db.import(QStringLiteral("2"), {QStringLiteral("2016-03-12 10:00:00.000")});
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable" WHERE "DownLoad" = ?)"), {n}).toInt(), 1);
    }

    // Clearing on one PC while another imports rows of the same days: the clearing takes
    // only the rows committed before it, and the import stores all of its own.
    void clearingWhileAnotherImports()
    {
        BackendDb importer;
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        Info().RegPath = tInfo::kKeyPath;
        importer.location = uri;
        importer.dm.OpenDBConnection(uri);
        const qint32 old = importer.import(QStringLiteral("1"), {QStringLiteral("2016-03-12 10:00:00.000")});
        const qint32 empty = importer.dm.AppendDownload(QStringLiteral("3"));

        auto w = importer.dm.BeginDownload(QStringLiteral("2"));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(w->append(importer.event(QStringLiteral("2016-03-12 12:00:00.000"))));

        BackendDb clearer;
        clearer.dm.OpenDBConnection(uri);
        QVERIFY(clearer.dm.DeleteRecordsRange(QDate(2016, 3, 12), QDate(2016, 3, 12)));
        QCOMPARE(clearer.prompts.texts(), (QStringList{QStringLiteral("1 Event Records Deleted!"),
                                                       QStringLiteral("2 Downloads Records Deleted!")}));
        w->commit();

        QCOMPARE(clearer.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable" WHERE "DownLoad" = ?)"), {w->downLoad()}).toInt(), 3000);
        QCOMPARE(clearer.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 3000);
        QSqlQuery q = clearer.dm.Engine().Query(QStringLiteral(R"(SELECT "DownLoad" FROM "DownloadReqTable" ORDER BY "DownLoad")"));
        QList<int> left;
        while (q.next())
            left << q.value(0).toInt();
        QCOMPARE(left, QList<int>{w->downLoad()});
        QVERIFY(old != w->downLoad() && empty != w->downLoad());
    }

    // The server drops the connection halfway through a file: nothing of the file is
    // stored, the file stays where it was, the user is told why, and the next action finds
    // the server again.
    void connectionLostMidImport()
    {
        BackendDb db;
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        Info().RegPath = tInfo::kKeyPath;
        Info().SetVariable(ivBACKUPONREADLOGFILE, false);
        Info().SetVariable(ivDELETEONREADLOGFILE, true);
        db.location = uri;
        db.dm.OpenDBConnection(uri);
        const qint32 before = db.import(QStringLiteral("1"), {QStringLiteral("2016-03-12 10:00:00.000")});

        QList<LogRecord> records(30000);
        const QString path = db.dir.filePath(QStringLiteral("ABCDE1234_160312.crs"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(LogFileBuilder::plain({QByteArray("MAIN")}, records));
        }
        const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        QString why;
        const QString admin = QStringLiteral("admin_terminate");
        bool terminated = false;
        {
            QSqlDatabase adminDb = PgTestServer::connect(PgTestServer::adminUri(), admin, &why);
            QVERIFY2(adminDb.isOpen(), qPrintable(why));
            ImportCallbacks callbacks;
            callbacks.progress = [&](qsizetype, qsizetype, int rows) {
                if (!terminated && rows > 0) {
                    QSqlQuery q(adminDb);
                    terminated = q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)) && q.next() && q.value(0).toBool();
                }
                return true;
            };
            const ImportFileResult r = TLogFileImporter(&db.dm).ReadLogFile(path, callbacks);
            QVERIFY(terminated);
            QVERIFY(!r.loaded || !r.ok());
            QCOMPARE(r.downLoad, 0);
            QCOMPARE(r.disposition, ImportFileResult::Kept);
        }
        QSqlDatabase::removeDatabase(admin);
        QVERIFY(QFile::exists(path));
        const QString told = db.prompts.texts().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QLatin1String("connection to the database server was lost")), qPrintable(told));
        QVERIFY2(told.contains(QLatin1String("Nothing of it was stored")), qPrintable(told));

        // The next action connects again and finds only what was committed.
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT max("DownLoad") FROM "DownloadReqTable")")).toInt(), before);
        const ImportFileResult again = TLogFileImporter(&db.dm).ReadLogFile(path);
        QVERIFY(again.ok());
        QCOMPARE(again.rows, 30000);
        QCOMPARE(db.scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable" WHERE "DownLoad" = ?)"), {again.downLoad}).toInt(), 30000);
    }

    // Without ~/.pgpass the desktop program asks for the password: a wrong one is asked again
    // (three times at most) and then refused with a message, a right one opens the database
    // and serves the run's other connections without asking again.
    void passwordAskedWhenNoPasswordFile()
    {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        QFile pass(qEnvironmentVariable("JT_TEST_PG_DIR") + QStringLiteral("/pgpass"));
        QVERIFY(pass.open(QIODevice::ReadOnly));
        const QString right = QString::fromUtf8(pass.readAll()).trimmed().section(QLatin1Char(':'), -1);
        QVERIFY(!right.isEmpty());
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", QFile::encodeName(QDir::homePath() + QStringLiteral("/no-such-pgpass")));
        QStringList asked;
        QString answer = QStringLiteral("wrong");
        SetServerPasswordSource([&](const QString &account, bool retry, QString *password) {
            asked << account + QLatin1Char('|') + (retry ? QLatin1String("again") : QLatin1String("first"));
            *password = answer;
            return true;
        });
        {
            TdmDataBase dm;
            try {
                dm.OpenDBConnection(uri);
                QFAIL("a wrong password was accepted");
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains(QLatin1String("did not accept the password")), qPrintable(e.message()));
                QVERIFY2(!e.message().contains(QLatin1String("wrong")), qPrintable(e.message()));
            }
            QCOMPARE(asked.size(), 3);
            QVERIFY2(asked[0].startsWith(QLatin1String("jt_admin@127.0.0.1:")) && asked[0].endsWith(QLatin1String("|first")),
                     qPrintable(asked[0]));
            QVERIFY2(asked[2].endsWith(QLatin1String("|again")), qPrintable(asked[2]));
            answer = right;
            dm.OpenDBConnection(uri);
            QVERIFY(dm.Connected());
            QCOMPARE(asked.size(), 4); // once, answered right; the data module's second opening asks nothing
            const qsizetype afterOpen = asked.size();
            ReportJob report(uri); // another connection of the run: no question
            QCOMPARE(report.Engine().Scalar(QStringLiteral(R"(SELECT count(*) FROM "EventTable")")).toInt(), 0);
            QCOMPARE(asked.size(), afterOpen);
        }
        SetServerPasswordSource({});
        ForgetServerPasswords();
        if (oldPassFile.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", oldPassFile);
    }

    // What a server address may not carry, and what the user is told when the server wants
    // a password the program cannot find.
    void serverRefusals()
    {
        QString uri;
        JT_PG_FRESH_DATABASE(uri);
        QUrl withPassword(uri);
        withPassword.setPassword(QStringLiteral("s3cret"));
        TdmDataBase dm;
        try {
            dm.OpenDBConnection(withPassword.toString());
            QFAIL("an address with a password was used");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("must not contain a password")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("s3cret")), qPrintable(e.message()));
        }
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", QFile::encodeName(QDir::homePath() + QStringLiteral("/no-such-pgpass")));
        try {
            dm.OpenDBConnection(uri);
            QFAIL("connected without a password");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("~/.pgpass")), qPrintable(e.message()));
        }
        if (oldPassFile.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", oldPassFile);
        QVERIFY(!dm.Connected());
        dm.OpenDBConnection(uri); // with the password file back
        QVERIFY(dm.Connected());
        QVERIFY(dm.Engine().Version().startsWith(QLatin1String("PostgreSQL ")));
    }
};

JT_TEST_MAIN(QCoreApplication, TestBackends)
#include "tst_backends.moc"
