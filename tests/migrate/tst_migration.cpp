// Converting an Access database of the earlier Windows program: every value compared with what
// mdb-export (an independent reader) prints for the same file, the checks and what a failure
// or a cancel leaves behind.
#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/db/datamodule.h"
#include "core/db/engine.h"
#include "core/migrate/conversionoffer.h"
#include "core/migrate/jetreader.h"
#include "core/migrate/migration.h"
#include "tests/common/clirunner.h"
#include "tests/migrate/jetdamage.h"
#include "tests/migrate/jetfixture.h"
#include "tests/testhome.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Jet's day number for a wall-clock date-time, worked out here from the calendar.
double jetDays(const QDate &d, const QTime &t)
{
    // Day numbers count from 1899-12-30 and the time of day is the fraction, so 12:00 adds
    // 43200000 / 86400000 = 0.5 to the day count.
    return double(QDate(1899, 12, 30).daysTo(d)) + double(t.msecsSinceStartOfDay()) / 86400000.0;
}

// Formats a day number through JetDateTimeText, the function under test, and maps its refusal to
// "(out of range)" so that data rows can expect that text.
QString jetText(double days)
{
    // The form yyyy-MM-dd HH:mm:ss.zzz is 23 characters long; the buffer holds exactly that, and
    // fromLatin1 is given the length, so no terminating byte is read.
    char out[23];
    if (!JetDateTimeText(days, out))
        return QStringLiteral("(out of range)");
    return QString::fromLatin1(out, 23);
}

// A progress sink that logs every call and lets the conversion go on for a set number of calls.
// Returning false is what the tests expect to end in a "cancelled" failure.
class CancelAfter : public MigrationProgress {
public:
    // m_left is the number of calls still answered with true; 1 << 30 serves as never cancelling.
    explicit CancelAfter(int calls) : m_left(calls) {}
    // m_left-- > 0 compares before counting down: with 0 the first call already returns false, and
    // with 2 the first two return true and the third returns false.
    bool progress(const QString &table, qint64 done, qint64 total) override
    {
        seen << QStringLiteral("%1 %2/%3").arg(table).arg(done).arg(total);
        return m_left-- > 0;
    }
    // One entry per call as "table done/total", e.g. "EventTable 1664/1664"; progressCountsRows
    // checks these.
    QStringList seen;

private:
    int m_left;
};

// Answers the offer as scripted and converts without a window.
class ScriptedShell : public ConversionShell {
public:
    // An empty answer makes offer return an empty path, which the caller treats as declined.
    QString answer; // "suggested", "" (declined) or a file
    // Negative values mean never cancel; run maps them to 1 << 30 calls.
    int cancelAfter = -1;
    // Each offer is logged as "old path>suggested path", so a test can check that exactly one
    // offer was made and which paths it named.
    QStringList offers;
    QString offer(const QString &jetPath, const QString &suggestedTarget) override
    {
        offers << jetPath + QLatin1Char('>') + suggestedTarget;
        return answer == QLatin1String("suggested") ? suggestedTarget : answer;
    }
    // Converts without a window, the same way the real shell's run is expected to, but with the
    // scripted cancel point.
    MigrationReport run(const QString &jetPath, const QString &target) override
    {
        CancelAfter progress(cancelAfter < 0 ? 1 << 30 : cancelAfter);
        return MigrateJetDatabase(jetPath, target, &progress);
    }
};

} // namespace

class TestMigration : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a Jet day number with the exact text the conversion must store for it, in
    // milliseconds.
    void jetDateTimes_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("day zero") << 0.0 << "1899-12-30 00:00:00.000";
        QTest::newRow("first event of download 1") << jetDays(QDate(2016, 3, 1), QTime(0, 0)) << "2016-03-01 00:00:00.000";
        QTest::newRow("last second of a day") << jetDays(QDate(2016, 3, 1), QTime(23, 59, 59)) << "2016-03-01 23:59:59.000";
        QTest::newRow("milliseconds kept") << jetDays(QDate(2016, 3, 12), QTime(17, 45, 30, 123)) << "2016-03-12 17:45:30.123";
        QTest::newRow("last millisecond") << jetDays(QDate(2016, 3, 1), QTime(23, 59, 59, 999)) << "2016-03-01 23:59:59.999";
        // 1e-10 of a day is under a microsecond before midnight, so rounding to milliseconds
        // carries the value into the next day's 00:00:00.000.
        QTest::newRow("rounds up into the next day") << jetDays(QDate(2016, 3, 2), QTime(0, 0)) - 1e-10 << "2016-03-02 00:00:00.000";
        // Jet counts negative days back from 1899-12-30, the fraction still being the time.
        QTest::newRow("negative day with time") << -1.25 << "1899-12-29 06:00:00.000";
        // The whole part of -0.5 is zero, so the date stays 1899-12-30, and the half day gives
        // 12:00 rather than going back a day.
        QTest::newRow("minus half a day") << -0.5 << "1899-12-30 12:00:00.000";
        // Not a local time anywhere in Central Europe: it must stay as stored, not move an hour.
        QTest::newRow("hour skipped by daylight saving") << jetDays(QDate(2016, 3, 27), QTime(2, 30)) << "2016-03-27 02:30:00.000";
        QTest::newRow("leap day") << jetDays(QDate(2016, 2, 29), QTime(12, 0)) << "2016-02-29 12:00:00.000";
        QTest::newRow("largest Jet date") << jetDays(QDate(9999, 12, 31), QTime(23, 59, 59)) << "9999-12-31 23:59:59.000";
        // A day past 9999-12-31 would need a five-digit year, so the formatter must refuse it.
        QTest::newRow("beyond year 9999") << jetDays(QDate(9999, 12, 31), QTime(0, 0)) + 1 << "(out of range)";
        // NaN has no day, so it must be refused rather than formatted as some date.
        QTest::newRow("not a number") << std::nan("") << "(out of range)";
    }
    // TZ is set to a zone with daylight saving during the call. Any detour through local time
    // would then move the 02:30 row or the others. The old value is put back before the compare,
    // so a failure does not leak the zone into later tests.
    void jetDateTimes()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        const QString got = jetText(days);
        qputenv("TZ", oldTz);
        QCOMPARE(got, text);
    }

    // Each head is written as the whole file, so the short rows also check that IsJetFile does not
    // read past the end.
    void recognisesJetFiles_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("jet");
        QTest::newRow("Jet 4") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) << true;
        QTest::newRow("ACE") << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00\x02", 21) << true;
        QTest::newRow("SQLite") << QByteArray("SQLite format 3\x00", 16) << false;
        QTest::newRow("zeros") << QByteArray(64, '\0') << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Only 16 bytes: the signature stops partway, so a reader that checks a prefix of the head
        // must still refuse it.
        QTest::newRow("cut short") << QByteArray("\x00\x01\x00\x00Standard Jet", 16) << false;
    }
    void recognisesJetFiles()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, jet);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("x.mdb")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(head);
        f.close();
        QCOMPARE(IsJetFile(f.fileName()), jet);
    }

    // The whole fixture, value by value against mdb-export; the original untouched.
    void convertsEveryValueAsTheOracleReadsIt()
    {
        QTemporaryDir dir;
        // The fixture is copied into the temporary folder, as JibTrcrDB.mdb per the listing below,
        // so that the check on the source concerns a file this test owns.
        const QString source = copyOfLegacyJet(dir.path());
        // The fingerprint taken before the run must match the one taken after, proving that the
        // conversion only reads the old file.
        const FileFingerprint before = fingerprint(source);
        const QString target = dir.filePath(QStringLiteral("new.mdb"));

        const MigrationReport report = MigrateJetDatabase(source, target, nullptr);
        QCOMPARE(fingerprint(source), before);
        // Exactly the two files, so the conversion left no temporary or journal file beside its
        // result.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"JibTrcrDB.mdb", "new.mdb"}));

        DbEngine engine;
        engine.OpenFile(target);
        for (const QString &table : {QStringLiteral("DownloadReqTable"), QStringLiteral("EquipmentTable"), QStringLiteral("EventTable")}) {
            // The first row of the mdb-export output is the header of column names. Data rows
            // start at index 1, which is why row counts from 1 below.
            const QList<OracleRow> oracle = mdbExport(source, table);
            QVERIFY(!oracle.isEmpty());
            QStringList header;
            for (const OracleField &f : oracle.first())
                header << f.text;
            // Declared column types of the converted table, keyed by name, decide how each value
            // is compared.
            QHash<QString, QString> types;
            for (const DbEngine::ColumnDef &c : engine.Columns(table))
                types.insert(c.name, c.type);
            QStringList select;
            // Every column mdb-export prints must exist in the converted table. Names are
            // double-quoted so that any name is taken literally in the SELECT.
            for (const QString &h : header) {
                QVERIFY2(types.contains(h), qPrintable(table + QStringLiteral(" lacks column ") + h));
                select << QLatin1Char('"') + h + QLatin1Char('"');
            }
            // rowid order is taken as the order in which rows were copied, which the comparison
            // assumes matches the row order of mdb-export.
            QSqlQuery q = engine.Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QLatin1Char(',')), table));
            int row = 0;
            while (q.next()) {
                ++row;
                // Checked before oracle[row] is indexed, so surplus stored rows fail with a
                // message instead of reading out of range.
                QVERIFY2(row < oracle.size(), qPrintable(table + QStringLiteral(": more rows than mdb-export prints")));
                const OracleRow &expected = oracle[row];
                QCOMPARE(expected.size(), header.size());
                for (int c = 0; c < header.size(); ++c) {
                    const QVariant got = q.value(c);
                    const OracleField &want = expected[c];
                    const QString type = types.value(header[c]);
                    const QString where = QStringLiteral("%1 row %2 column %3: stored '%4', mdb-export '%5'")
                                              .arg(table).arg(row).arg(header[c], got.toString(), want.text);
                    // An unquoted empty field stands for no value. A quoted empty field is real
                    // empty text and falls through to the exact text compare.
                    if (want.text.isEmpty() && !want.quoted) {
                        // mdb-export prints nothing for an empty value (and for empty text).
                        QVERIFY2(got.isNull() || (type.startsWith(QLatin1String("VARCHAR")) && got.toString().isEmpty()), qPrintable(where));
                    } else if (type == QLatin1String("REAL")) {
                        // Relative tolerance with a floor of 1: for w = 2500 the allowed
                        // difference is 2.5e-11, and for w = 0.001 it is 1e-14.
                        const double w = want.text.toDouble();
                        QVERIFY2(!got.isNull() && std::fabs(got.toDouble() - w) <= 1e-14 * std::max(1.0, std::fabs(w)), qPrintable(where));
                    } else if (type == QLatin1String("DATETIME")) {
                        // mdb-export rounds to the second; the stored text keeps milliseconds.
                        const QDateTime dt = QDateTime::fromString(got.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                        // The stored text must parse in the millisecond form, so a value stored
                        // without milliseconds or in another layout fails here.
                        QVERIFY2(dt.isValid(), qPrintable(where));
                        // Rounds half up to the whole second: .123 loses 123 ms, while .500 and
                        // above gain up to the next second, e.g. 23:59:59.999 becomes 00:00:00 of
                        // the next day.
                        const QDateTime rounded = dt.addMSecs(dt.time().msec() >= 500 ? 1000 - dt.time().msec() : -dt.time().msec());
                        QVERIFY2(rounded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) == want.text, qPrintable(where));
                    } else {
                        // Integers, yes/no (0/1 on both sides) and text compare as written.
                        QVERIFY2(!got.isNull() && got.toString() == want.text, qPrintable(where));
                    }
                }
            }
            // Together with the check inside the loop, this makes the stored row count equal the
            // number of mdb-export data rows, the header row excluded.
            QCOMPARE(row, oracle.size() - 1);
        }

        // Summary of the fixture: 10 + 4 + 1650 rows, the columns the program does not know kept,
        // and the orphaned events reported.
        QCOMPARE(report.summaryLines(),
                 (QStringList{"DownloadReqTable: 10 rows", "EquipmentTable: 4 rows, extra column kept: Site",
                              "EventTable: 1650 rows, extra columns kept: LimitValue, LimitEngSet",
                              "150 events whose download record had been deleted are kept with their download numbers."}));
    }

    // What the program then does with the converted file: numbers, gaps, orphans, the register.
    void convertedDatabaseWorksInTheProgram()
    {
        QTemporaryDir dir;
        const QString source = copyOfLegacyJet(dir.path());
        const QString target = dir.filePath(QStringLiteral("new.mdb"));
        MigrateJetDatabase(source, target, nullptr);

        // While the scope lives, dialogs go to this scripted prompter, so texts() lists every
        // message the data module would have shown.
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        TdmDataBase dm;
        dm.OpenDBConnection(target);
        // The three tables must already be there; otherwise the data module would create them and
        // prompt, which the next check rules out.
        QVERIFY(dm.AllTablesFound());
        QCOMPARE(prompts.texts(), QStringList()); // nothing had to be created
        QList<qint32> numbers;
        for (const auto &d : dm.Downloads())
            numbers << d.DownLoad;
        // Download numbers keep their gaps (3 and 7 are missing) rather than being renumbered
        // during the conversion.
        QCOMPARE(numbers, (QList<qint32>{1, 2, 4, 5, 6, 8, 9, 10, 11, 12}));
        QCOMPARE(dm.EventCount(), qint64(1650));
        // The 150 events of the deleted download 3 keep that number, matching the last summary
        // line.
        QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT count(*) FROM EventTable WHERE DownLoad = 3")).toInt(), 150);
        // Non-ASCII text in both key and value must survive the conversion byte for byte.
        QCOMPARE(dm.DownloadPlantIDQuery(QStringLiteral("Grue-Élévation")), QStringLiteral("Grue mobile 50 t (éq. °)"));
        dm.AddAllFields(dsEquipment);
        // The extra column Site must be reachable through the program's field list, not only
        // present in the file.
        QVERIFY(dm.Fields(dsEquipment).contains(QStringLiteral("Site")));
        // Download 1 spans a whole day, to the second.
        QCOMPARE(dm.Engine().Scalar(QStringLiteral("SELECT min(DateTime) || '|' || max(DateTime) FROM EventTable WHERE DownLoad = 1 "
                                                   "AND DateTime < '2016-03-02'")).toString(),
                 QStringLiteral("2016-03-01 00:00:00.000|2016-03-01 23:59:59.000"));
        // The next import gets the number after the largest, never one of the gaps.
        QCOMPARE(dm.DownloadTableUpdateFileSerialNum(QStringLiteral("AB1234")), qint32(13));
    }

    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("sourceKind");
        QTest::addColumn<QString>("targetKind");
        // A count passed to CancelAfter: 0 cancels at the first progress call, 2 at the third.
        QTest::addColumn<int>("cancelAfter"); // -1: never
        QTest::addColumn<QString>("error");
        QTest::newRow("target exists") << "jet" << "existing" << -1 << "already exists";
        QTest::newRow("target folder missing") << "jet" << "no folder" << -1 << "does not exist";
        QTest::newRow("source is no Access file") << "text" << "new" << -1 << "is not a Microsoft Access database file";
        QTest::newRow("source missing") << "missing" << "new" << -1 << "old.mdb does not exist";
        QTest::newRow("cancelled at once") << "jet" << "new" << 0 << "cancelled";
        QTest::newRow("cancelled in the events") << "jet" << "new" << 2 << "cancelled";
        // Source and target are one path; that must be refused as an existing target, before
        // anything is opened for writing.
        QTest::newRow("same file") << "jet" << "same" << -1 << "already exists";
        // Damaged old files: libmdb reads what it can; the conversion stops and says so.
        QTest::newRow("old file cut short") << "cut:300000" << "new" << -1 << "the file may be damaged";
        // Losing the end of the file loses rows of EventTable, and the row count stated in the
        // definition exposes this.
        QTest::newRow("old file lacks its last page") << "cut:655360" << "new" << -1
                                                      << "Table EventTable of the old file states 1650 rows, but 1635 could be read; the file may be damaged.";
        QTest::newRow("old file lacks its tables") << "cut:60000" << "new" << -1 << "the file may be damaged";
    }
    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, sourceKind);
        QFETCH(QString, targetKind);
        QFETCH(int, cancelAfter);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // For "missing" nothing is ever written here, so the source path names no file.
        QString source = dir.filePath(QStringLiteral("old.mdb"));
        if (sourceKind == QLatin1String("jet"))
            source = copyOfLegacyJet(dir.path(), QStringLiteral("old.mdb"));
        if (sourceKind.startsWith(QLatin1String("cut:"))) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QFile whole(legacyJetFixture());
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // Reads only the first N bytes of the fixture, with N parsed from after "cut:".
            f.write(whole.read(sourceKind.mid(4).toLongLong()));
        }
        if (sourceKind == QLatin1String("text")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database\n");
        }
        QString target = dir.filePath(QStringLiteral("new.mdb"));
        if (targetKind == QLatin1String("existing")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        if (targetKind == QLatin1String("no folder"))
            target = dir.filePath(QStringLiteral("nowhere/new.mdb"));
        if (targetKind == QLatin1String("same"))
            target = source;
        // File list and both fingerprints are taken after setup, so the checks below catch
        // anything the failed conversion added, changed or removed.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        const FileFingerprint sourceBefore = fingerprint(source);
        const FileFingerprint targetBefore = fingerprint(target);

        CancelAfter progress(cancelAfter < 0 ? 1 << 30 : cancelAfter);
        QString what;
        // Every case here must fail. If nothing is thrown, what stays empty and the contains check
        // fails, because every expected error is non-empty.
        try {
            MigrateJetDatabase(source, target, &progress);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        }
        QVERIFY2(what.contains(error), qPrintable(what));
        // With Hidden included, hidden temporary files left behind are caught too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
        QCOMPARE(fingerprint(source), sourceBefore);
        // For "existing" this keeps "keep me" intact; for "same" it repeats the source check.
        QCOMPARE(fingerprint(target), targetBefore);
    }

    // A table of the old file beyond the program's three comes along whole, under its own
    // name. (The fixture's system table MSysACEs is made a user table by clearing its flags
    // in the catalogue's bytes.)
    void extraTablesComeAlong()
    {
        QTemporaryDir dir;
        const QString source = copyOfLegacyJet(dir.path());
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // Page 2 holds the definition of the catalogue table, the list of objects in the file.
            const jetdamage::TableDef catalogue = jetdamage::tableDef(bytes, 2);
            // The 16-bit value at byte 21 of the Flags descriptor is that column's offset among
            // the row's fixed columns.
            const qsizetype flagsAt = jetdamage::u16(bytes, catalogue.descriptorAt[catalogue.column(QStringLiteral("Flags"))] + 21);
            // As in the damage tests, byte 7 of a descriptor holds the column's variable-column
            // number, which selects its entry in each row's offset table.
            const int nameVar = jetdamage::u16(bytes, catalogue.descriptorAt[catalogue.column(QStringLiteral("Name"))] + 7);
            const int page = jetdamage::dataPages(bytes, 2).first();
            bool found = false;
            // The row count of a data page sits at byte 12 of the page; every catalogue row on the
            // first data page is scanned.
            for (int r = 0; r < jetdamage::u16(bytes, qsizetype(page) * jetdamage::kPage + 12); ++r) {
                const jetdamage::Row row = jetdamage::row(bytes, page, r);
                const qsizetype from = jetdamage::u16(bytes, row.varOffsetAt(nameVar));
                const qsizetype to = jetdamage::u16(bytes, row.varOffsetAt(nameVar + 1));
                // Catalogue names are stored as UTF-16, so the name is compared in that encoding
                // over the exact span between its two offsets.
                if (bytes.mid(row.start + from, to - from) == jetdamage::utf16(QStringLiteral("MSysACEs"))) {
                    // Fixed columns start after the row's 2-byte column count, hence the +2.
                    // Clearing all four flag bytes makes the entry an ordinary user table.
                    jetdamage::put32(bytes, row.start + 2 + flagsAt, 0);
                    found = true;
                }
            }
            QVERIFY(found);
            // The array keeps its size, so writing it again at offset 0 replaces the file's bytes
            // in place.
            f.seek(0);
            f.write(bytes);
        }
        const QString target = dir.filePath(QStringLiteral("new.mdb"));
        const MigrationReport report = MigrateJetDatabase(source, target, nullptr);
        QCOMPARE(report.summaryLines(),
                 (QStringList{"DownloadReqTable: 10 rows", "EquipmentTable: 4 rows, extra column kept: Site",
                              "EventTable: 1650 rows, extra columns kept: LimitValue, LimitEngSet",
                              "MSysACEs: 64 rows (a table of its own, kept)",
                              "150 events whose download record had been deleted are kept with their download numbers."}));
        DbEngine engine;
        engine.OpenFile(target);
        // All 64 rows and the 4 columns of the extra table arrive under its own name.
        QCOMPARE(engine.Scalar(QStringLiteral("SELECT count(*) FROM MSysACEs")).toInt(), 64);
        QCOMPARE(engine.Columns(QStringLiteral("MSysACEs")).size(), 4);
    }

    // What the user is told after the offer, and what the caller gets to use.
    void offerTellsTheOutcome_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("cancelAfter");
        QTest::addColumn<bool>("damaged");
        // Only the beginning of the single message is compared; DIR is replaced by the temporary
        // folder first.
        QTest::addColumn<QString>("message"); // start of the one message shown; empty: none
        QTest::newRow("declined") << "" << -1 << false << "";
        QTest::newRow("converted") << "suggested" << -1 << false
                                   << "The old database has been converted into DIR/JibTrcrDB (from Access).mdb and is now in use.\n\n"
                                      "DownloadReqTable: 10 rows\n";
        // cancelAfter 1 lets the first progress call through and cancels at the second.
        QTest::newRow("cancelled") << "suggested" << 1 << false
                                   << "The conversion was cancelled. No new database was made; the old file is unchanged.";
        QTest::newRow("failed") << "suggested" << -1 << true << "The old database could not be converted:\nTable EventTable of the old file";
    }
    void offerTellsTheOutcome()
    {
        QFETCH(QString, answer);
        QFETCH(int, cancelAfter);
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString old = copyOfLegacyJet(dir.path());
        if (damaged)
            QVERIFY(QFile::resize(old, 655360));
        ScriptedShell shell;
        shell.answer = answer;
        shell.cancelAfter = cancelAfter;
        // OfferJetConversion goes through the installed shell; it is uninstalled right after the
        // call, so later tests do not see it.
        installConversionShell(&shell);
        Info().RegPath = tInfo::kKeyPath;
        ScriptedPrompter prompts;
        PrompterScope scope(&prompts);
        // The settings' join may double a separator; the offer names the plain path.
        const QString used = OfferJetConversion(dir.path() + QStringLiteral("//JibTrcrDB.mdb"));
        installConversionShell(nullptr);

        // The suggested target sits beside the old file, with " (from Access)" added to its base
        // name.
        const QString suggested = dir.filePath(QStringLiteral("JibTrcrDB (from Access).mdb"));
        QCOMPARE(shell.offers, QStringList{old + QLatin1Char('>') + suggested});
        // Only an accepted offer whose run neither cancels nor fails leaves a file to use.
        const bool converted = answer == QLatin1String("suggested") && cancelAfter < 0 && !damaged;
        QCOMPARE(used, converted ? suggested : QString());
        QCOMPARE(QFileInfo::exists(suggested), converted);
        if (message.isEmpty()) {
            QCOMPARE(prompts.texts(), QStringList());
        } else {
            // Exactly one message, whatever the outcome, so a success or a failure is not reported
            // twice.
            QVERIFY2(prompts.texts().size() == 1, qPrintable(prompts.texts().join(QLatin1Char('|'))));
            QVERIFY2(prompts.texts().first().startsWith(message.replace(QLatin1String("DIR"), dir.path())), qPrintable(prompts.texts().first()));
            // A failure is shown as an error; a success or a cancel is shown as information.
            QCOMPARE(prompts.shown.first().kind, damaged ? MsgKind::Error : MsgKind::Information);
        }
    }

    // Progress counts rows of all tables, ends at the total, and names each table.
    void progressCountsRows()
    {
        QTemporaryDir dir;
        CancelAfter progress(1 << 30);
        // The fixture is passed directly: the conversion only reads its source, so the fixture
        // needs no copy here.
        MigrateJetDatabase(legacyJetFixture(), dir.filePath(QStringLiteral("new.mdb")), &progress);
        // 1664 is the sum of the rows of all three tables (10 + 4 + 1650), so the total spans the
        // whole file and the last call reaches it.
        QVERIFY(progress.seen.contains(QStringLiteral("EventTable 1664/1664")));
        // The first call comes before any row is copied, naming the first table with 0 done.
        QCOMPARE(progress.seen.first(), QStringLiteral("DownloadReqTable 0/1664"));
    }

    // jibtracer-cli migrate, and --db given an Access file. OLD stands for a copy of the
    // fixture, DIR for its folder.
    void cli_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // a part of stdout
        QTest::addColumn<QString>("err"); // a part of stderr
        QTest::newRow("converts") << QStringList{"migrate", "OLD", "DIR/new.mdb"} << 0
                                  << "Converted OLD into DIR/new.mdb\nDownloadReqTable: 10 rows\n"
                                  << "Converting EventTable: 1664 of 1664 rows (100%)\n";
        QTest::newRow("name chosen beside the old file") << QStringList{"migrate", "OLD"} << 0
                                                         << "Converted OLD into DIR/JibTrcrDB (from Access).mdb\n" << "";
        // Old file named as target too: refused as existing, and the fingerprint check in cli
        // shows it untouched.
        QTest::newRow("never over a file") << QStringList{"migrate", "OLD", "OLD"} << 1 << "" << "already exists";
        QTest::newRow("not an Access file") << QStringList{"migrate", "DIR/text.mdb", "DIR/new.mdb"} << 1 << ""
                                            << "DIR/text.mdb is not a Microsoft Access database file.";
        // Exit code 2 marks wrong usage, apart from the exit code 1 of a failed conversion.
        QTest::newRow("no file") << QStringList{"migrate"} << 2 << "" << "Usage: jibtracer-cli migrate ";
        QTest::newRow("--db names the conversion") << QStringList{"downloads", "--db", "OLD"} << 1 << ""
                                                   << "OLD is an Access database of the earlier Windows program. Convert it into a database "
                                                      "of this program first:\n  jibtracer-cli migrate \"OLD\" \"DIR/JibTrcrDB (from Access).mdb\"";
        // --yes answers the offer: converted beside the old file and used for the run (the log
        // file named here is missing, which the import then reports).
        QTest::newRow("--db with --yes converts and uses") << QStringList{"import", "--yes", "--db", "OLD", "DIR/none.crs"} << 1 << ""
                                                           << "Converted OLD into DIR/JibTrcrDB (from Access).mdb, which this run uses:\n"
                                                              "DownloadReqTable: 10 rows\n";
    }
    void cli()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString old = copyOfLegacyJet(dir.path());
        // A non-Access file beside the fixture for the "not an Access file" row; every row gets it
        // so that the setup stays the same.
        QFile text(dir.filePath(QStringLiteral("text.mdb")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello\n");
        text.close();
        const FileFingerprint before = fingerprint(old);
        // Placeholders are filled in the arguments and in the expected texts alike, so messages
        // that print full paths can be matched.
        auto expand = [&](QString s) { return s.replace(QLatin1String("OLD"), old).replace(QLatin1String("DIR"), dir.path()); };
        for (QString &a : args)
            a = expand(a);
        const CliResult r = runCli(args);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QVERIFY2(r.out.contains(expand(out)), qPrintable(r.out));
        QVERIFY2(r.err.contains(expand(err)), qPrintable(r.err));
        // Even the rows that convert and use the result leave the old file exactly as it was.
        QCOMPARE(fingerprint(old), before);
    }
};

JT_TEST_MAIN(QCoreApplication, TestMigration)
#include "tst_migration.moc"
