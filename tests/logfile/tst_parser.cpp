// The log-file parser over files built byte by byte: layouts and name lists, record columns,
// terminators and their warnings, dates, and inputs of any shape.
#include "tests/testhome.h"
#include "tests/common/logfilebuilder.h"

#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/logfile/parser.h"

#include <QRandomGenerator>
#include <ctime>

namespace {

// Test sink that keeps every row the parser hands over. Clearing isConnected makes it report a
// lost database connection, as notConnected needs. lastDownLoad always answers 7, so workedRecord
// can check that each row's DownLoad comes from the sink.
struct RowList : EventRowSink {
    bool isConnected = true;
    QList<CraneEventRow> rows;
    bool connected() const override { return isConnected; }
    qint32 lastDownLoad() override { return 7; }
    void append(const CraneEventRow &row) override { rows.append(row); }
};

// Suffix of the summary message for hydraulic crane types. Plain files report ctHydPT, so their
// summaries end with it too; summaries_data shows the texts for the other crane types.
const QString kSummaryHyd = QStringLiteral(" Records were read into Database from Hydraulic Crane");

// Expected summary text for n rows, e.g. summary(3) gives "3 Records were read into Database from
// Hydraulic Crane". It only fits files whose crane type is ctHydPT or ctHydLC.
QString summary(int n)
{
    return QString::number(n) + kSummaryHyd;
}

// Default record with only the event word set, so tests can tell records apart by event alone.
LogRecord rec(quint16 event)
{
    LogRecord r;
    r.LogEvent = event;
    return r;
}

// A record whose terminator stands `late` bytes after its place.
QByteArray lateRecord(const LogRecord &r, int late)
{
    // record() writes a 66-byte record whose last two bytes are the terminator, as the replace at
    // offset 64 in badTerminators_data relies on.
    LogFileBuilder b;
    b.record(r);
    // Drops the terminator, fills `late` bytes of 0x11, then writes the marker. With late 0 the
    // marker lands where the terminator was.
    b.bytes.chop(2);
    b.fill(late, 0x11).marker();
    return b.bytes;
}

} // namespace

// Each test builds a file in memory and installs a ScriptedPrompter through PrompterScope, so
// every message the parser shows is recorded and answered from its answers list. It then parses
// the file into a RowList.
class TestParser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Points Info at the test settings key before any test reads or sets ivSUPPRESSWARNINGS.
        Info().RegPath = tInfo::kKeyPath;
    }
    void init()
    {
        // Runs before every test function and data row, so a row that turns on Suppress Warnings
        // cannot leak into the next one.
        Info().SetVariable(ivSUPPRESSWARNINGS, false);
    }

    void layouts_data();
    void layouts();
    void workedRecord();
    void columns();
    void eventStrings_data();
    void eventStrings();
    void programNames_data();
    void programNames();
    void unknownProgramsInARow();
    void dates_data();
    void dates();
    void wallClockSurvivesDaylightSaving();
    void badTerminators_data();
    void badTerminators();
    void headerMarkers_data();
    void headerMarkers();
    void notConnected();
    void secondFileUsesOwnNames();
    void summaries_data();
    void summaries();
    void longNameLists();
    void anyInputEnds();
};

// Header files use 35-byte name entries after markers at 0 and 22; plain files use 34-byte
// entries. For the first row the markers fall at 0 and 22, then 24+2×35=94 after two error names,
// then 96+35=131 after one program name, so records start at 131+2=133.
void TestParser::layouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("craneType");
    QTest::addColumn<qsizetype>("recordsStart");
    QTest::addColumn<QStringList>("errorNames");
    QTest::addColumn<QStringList>("progNames");

    // A default record; every row holds exactly one, so each file must yield one row.
    const LogRecord one;
    QTest::newRow("header: markers at 0, 22, 94, 131")
        << LogFileBuilder::withHeader(ctHydLC, {"OVERLOAD", QByteArray("MAIN\0HOIST\0", 11)}, {"PROG A"}, {one})
        << int(fvProgsErrors) << int(ctHydLC) << qsizetype(133) << QStringList{"OVERLOAD\n", "MAIN\nHOIST"}
        << QStringList{"PROG A\n"};
    // Empty lists leave only markers: 22, then 24, then 26, and records start at 28.
    QTest::newRow("header: both lists empty")
        << LogFileBuilder::withHeader(ctTFL_Overlay, {}, {}, {one}) << int(fvProgsErrors) << int(ctTFL_Overlay)
        << qsizetype(28) << QStringList{} << QStringList{};
    QTest::newRow("header: no program names")
        << LogFileBuilder::withHeader(ctHydPT, {"E"}, {}, {one}) << int(fvProgsErrors) << int(ctHydPT)
        << qsizetype(63) << QStringList{"E\n"} << QStringList{};
    // 3×34=102 puts the marker at 102 and the records at 104. Plain files report fvfvProgsNoErrors
    // and ctHydPT.
    QTest::newRow("plain: three names, marker at 102")
        << LogFileBuilder::plain({"P0", "P1", "P2"}, {one}) << int(fvfvProgsNoErrors) << int(ctHydPT) << qsizetype(104)
        << QStringList{} << QStringList{"P0\n", "P1\n", "P2\n"};
    // A leading AA 55 pair is read as the plain layout with no names, and the records start right
    // after it at 2.
    QTest::newRow("AA 55 at the start is no header")
        << LogFileBuilder().swappedMarker().record(one).bytes << int(fvfvProgsNoErrors) << int(ctHydPT)
        << qsizetype(2) << QStringList{} << QStringList{};
    // The first NUL becomes a newline and the text stops at the next NUL. 0xAC turns into '>' only
    // before that first NUL; after it, it decodes as code page 1252 '¬'.
    QTest::newRow("0xAC is '>' only before the first NUL")
        << LogFileBuilder::withHeader(ctHydPT, {QByteArray("A\xac" "B\0C\xac" "D\0", 8)}, {}, {one})
        << int(fvProgsErrors) << int(ctHydPT) << qsizetype(63) << QStringList{QString::fromUtf8("A>B\nC\u00acD")}
        << QStringList{};
    QTest::newRow("code page 1252 text")
        << LogFileBuilder::plain({"\x80 \x93q\x94 \xe9"}, {one}) << int(fvfvProgsNoErrors) << int(ctHydPT)
        << qsizetype(36) << QStringList{} << QStringList{QString::fromUtf8("\u20ac \u201cq\u201d \u00e9\n")};
    // A 35-byte entry with no NUL gives no name, but it still takes its 35 bytes: 24+70=94, then
    // an empty program list, so records start at 98.
    QTest::newRow("error entry without NUL is dropped")
        << LogFileBuilder::withHeader(ctHydPT, {QByteArray(35, 'X'), "NEXT"}, {}, {one}) << int(fvProgsErrors)
        << int(ctHydPT) << qsizetype(98) << QStringList{"NEXT\n"} << QStringList{};
    // An entry that starts with NUL yields a null name but keeps its index, so program number 1
    // still maps to "SECOND\n".
    QTest::newRow("empty program name keeps its place")
        << LogFileBuilder::withHeader(ctHydPT, {}, {"", "SECOND"}, {one}) << int(fvProgsErrors) << int(ctHydPT)
        << qsizetype(98) << QStringList{} << QStringList{"", "SECOND\n"};
    QTest::newRow("35-byte program entry without NUL after byte 0 is dropped")
        << LogFileBuilder::withHeader(ctHydPT, {}, {QByteArray(35, 'Y'), "AFTER"}, {one}) << int(fvProgsErrors)
        << int(ctHydPT) << qsizetype(98) << QStringList{} << QStringList{"AFTER\n"};
    // In the plain layout a full 34-byte entry with no NUL is kept whole and gets a newline
    // appended.
    QTest::newRow("34-byte program entry without NUL is kept")
        << LogFileBuilder::plain({QByteArray(34, 'Z')}, {one}) << int(fvfvProgsNoErrors) << int(ctHydPT)
        << qsizetype(36) << QStringList{} << QStringList{QString(34, u'Z') + u'\n'};
    // header() writes the first 22 bytes. Layout: E at 24..58, marker at 59, P at 61..95, AA 55 at
    // 96, records at 98.
    QTest::newRow("AA 55 ends the program names and the area before the records")
        << LogFileBuilder().header(ctLatt).marker().entry("E").marker().entry("P").swappedMarker().record(one).bytes
        << int(fvProgsErrors) << int(ctLatt) << qsizetype(98) << QStringList{"E\n"} << QStringList{"P\n"};
}

// Each layout must parse without error, give one row and leave LogToDataBase set.
void TestParser::layouts()
{
    QFETCH(QByteArray, file);
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(file, &sink));
    QTEST(int(parser.FileVersions), "version");
    QTEST(int(parser.CrnType), "craneType");
    QTEST(parser.RecordsStart, "recordsStart");
    QTEST(parser.slErrorNames, "errorNames");
    QTEST(parser.slProgNames, "progNames");
    QCOMPARE(sink.rows.size(), 1);
    QVERIFY(parser.LogToDataBase);
}

void TestParser::workedRecord()
{
    LogFileBuilder b;
    // Three 34-byte entries plus a marker make the plain layout, so the record starts at 104.
    b.entry("A", 34).entry("B", 34).entry("C", 34).marker();
    QCOMPARE(b.size(), 104);
    // Event word 05 88, time 1E 2D 0E 00, date 6C 20, terminator 55 AA.
    b.u8(0x05).u8(0x88).fill(56).raw(QByteArray("\x1e\x2d\x0e\x00\x6c\x20\x55\xaa", 8));
    // The record is the event word, 56 filler bytes, four time bytes, two date bytes and the
    // terminator, 66 bytes in all.
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(b.bytes, &sink));
    QCOMPARE(sink.rows.size(), 1);
    const CraneEventRow &row = sink.rows[0];
    QCOMPARE(row.EventString, QStringLiteral("Overload"));
    QVERIFY(row.EventState);
    QCOMPARE(row.DateTime.date(), QDate(2016, 3, 12));
    QCOMPARE(row.DateTime.time(), QTime(14, 45, 30));
    // DownLoad comes from RowList::lastDownLoad.
    QCOMPARE(row.DownLoad, 7);
    // A clean file shows exactly one message, the summary, as Information.
    QCOMPARE(p.texts(), QStringList{summary(1)});
    QCOMPARE(p.shown[0].kind, MsgKind::Information);
}

// Parses the same two records as hydraulic and as lattice. The scaled columns match in both; only
// the telescope columns differ. The extremes -32768 and 32767 check the scaling over the whole
// qint16 range.
void TestParser::columns()
{
    LogRecord r;
    r.LogEvent = LogRecord::event(2, 3, false);
    r.ProgNumb = 1;
    r.Reeving = -3;
    r.LiftedLoad = 1234;
    r.RatedCap = -15;
    r.Radius = 1001;
    r.MainAng = 655;
    r.AuxAng = -32768;
    r.TotLen = 32767;
    r.JibLen = 7;
    r.NonFlyDeduct = 99;
    r.TipHeight = 250;
    r.RollerOpen = 5;
    r.KeySw = 0;
    r.TelePerc[0] = 10, r.TelePerc[4] = -50;
    r.TeleLen[0] = 11, r.TeleLen[5] = 66;
    r.WindLimit = 125;
    r.WindUnit = 2;
    r.WindSpeed = -1;
    LogRecord noUnit = r;
    // WindUnit 4 gives no unit text, checked on the second row.
    noUnit.WindUnit = 4;

    for (quint8 type : {quint8(ctHydPT), quint8(ctLatt)}) {
        ScriptedPrompter p;
        PrompterScope scope(&p);
        RowList sink;
        TLogFileParser parser;
        QVERIFY(parser.ReadLogData(LogFileBuilder::withHeader(type, {}, {"P0", "P1"}, {r, noUnit}), &sink));
        QCOMPARE(sink.rows.size(), 2);
        const CraneEventRow &row = sink.rows[0];
        const bool lattice = type == ctLatt;
        QCOMPARE(row.EventString, QStringLiteral("Lockout Password"));
        QVERIFY(!row.EventState);
        QCOMPARE(row.Program, qint16(1));
        // ProgNumb 1 picks the second program name, with the newline the parser adds.
        QCOMPARE(row.ProgName, QStringLiteral("P1\n"));
        QCOMPARE(row.Reeving, qint16(-3));
        // Division in single precision, as the unit's software does.
        QCOMPARE(row.LiftedLoad, double(1234.0f / 10.0f));
        QCOMPARE(row.RatedCap, double(-15.0f / 10.0f));
        QCOMPARE(row.Radius, double(1001.0f / 100.0f));
        QCOMPARE(row.MainAngle, double(655.0f / 10.0f));
        QCOMPARE(row.AuxAngle, double(-32768.0f / 10.0f));
        QCOMPARE(row.TotalLength, double(32767.0f / 10.0f));
        QCOMPARE(row.JibLength, double(7.0f / 10.0f));
        // TipHeight and WindLimit scale to exact values (250 gives 25.0, 125 gives 12.5), so they
        // are compared as plain doubles.
        QCOMPARE(row.TipHeight, 25.0);
        // A nonzero RollerOpen (5 here) reads as true; KeySw 0 reads as false.
        QVERIFY(row.RollerSw);
        QVERIFY(!row.KeySw);
        QCOMPARE(row.WindLimit, 12.5);
        QCOMPARE(row.WindSpeed, double(-1.0f / 10.0f));
        QCOMPARE(row.WindUnits, QStringLiteral("Knots"));
        QVERIFY(sink.rows[1].WindUnits.isNull());
        for (int i = 0; i < 6; ++i) {
            // Hydraulic lengths are tenths in float: slot 0 is 11/10, slot 5 is 66/10, and the
            // others are 0. Lattice sets every slot to -1.
            const double len = i == 0 ? double(11.0f / 10.0f) : i == 5 ? 6.6 : 0.0;
            QCOMPARE(row.TeleLength[i], lattice ? -1.0 : double(float(len)));
        }
        QCOMPARE(row.TelePerc[0], std::optional<qint16>(lattice ? -1 : 10));
        QCOMPARE(row.TelePerc[4], std::optional<qint16>(lattice ? -1 : -50));
        // Hydraulic leaves the sixth telescope percentage empty, while lattice fills it with -1
        // like the others.
        QCOMPARE(row.TelePerc[5], lattice ? std::optional<qint16>(-1) : std::nullopt);
        // These columns are never filled from these records and stay false or empty.
        QVERIFY(!row.LogEvent && !row.NonFlyDeduction && !row.FlyDeduction && !row.FlyFitted && !row.OutRigger[0]);
    }
}

// Type 1 codes use the fixed alarm table unless the header gives its own error list. Type 2 codes
// 0..7 are operator actions. Types 0, 5 and 7 read "Not Supported", and types 8 and 15 give no
// row.
void TestParser::eventStrings_data()
{
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<int>("errorNameCount");
    QTest::addColumn<quint16>("event");
    QTest::addColumn<QString>("expected"); // null: left empty; "-": no row

    const auto ev = &LogRecord::event;
    QTest::newRow("plain alarm 0") << false << 0 << ev(1, 0, false) << QStringLiteral("Mssg None");
    QTest::newRow("plain alarm 5") << false << 0 << ev(1, 5, true) << QStringLiteral("Overload");
    QTest::newRow("plain alarm 81") << false << 0 << ev(1, 81, true) << QString();
    QTest::newRow("plain alarm 255") << false << 0 << ev(1, 255, true) << QString();
    // With four own names, code 1 (count-3) maps to E1\n and code 2 (count-2) is left null, so
    // codes above count-3 get no text.
    QTest::newRow("own list, code = count-3") << true << 4 << ev(1, 1, true) << QStringLiteral("E1\n");
    QTest::newRow("own list, code = count-2") << true << 4 << ev(1, 2, true) << QString();
    // An empty own list leaves even code 0 null, because 0 > 0-3.
    QTest::newRow("own list empty") << true << 0 << ev(1, 0, true) << QString();
    QTest::newRow("operator action 0") << false << 0 << ev(2, 0, true) << QStringLiteral("Program Selection");
    // An own error list does not change operator-action texts.
    QTest::newRow("operator action 7") << true << 0 << ev(2, 7, true) << QStringLiteral("Deduction Select.");
    QTest::newRow("operator action 8") << false << 0 << ev(2, 8, true) << QString();
    QTest::newRow("type 0") << false << 0 << ev(0, 5, true) << QStringLiteral("Not Supported");
    QTest::newRow("type 5") << true << 4 << ev(5, 1, true) << QStringLiteral("Not Supported");
    QTest::newRow("type 7") << false << 0 << ev(7, 1, false) << QStringLiteral("Not Supported");
    QTest::newRow("type 8: no row") << false << 0 << ev(8, 1, true) << QStringLiteral("-");
    QTest::newRow("type 15: no row") << true << 4 << ev(15, 1, true) << QStringLiteral("-");
    QTest::newRow("bits 8-10 ignored") << false << 0 << quint16(0x0F00 | ev(1, 5, false)) << QStringLiteral("Overload");
}

void TestParser::eventStrings()
{
    QFETCH(bool, withHeader);
    QFETCH(int, errorNameCount);
    QFETCH(quint16, event);
    QFETCH(QString, expected);
    QList<QByteArray> names;
    for (int i = 0; i < errorNameCount; ++i)
        names << "E" + QByteArray::number(i);
    // A clean operator-action record follows the one under test, so a skipped record still leaves
    // one row and a summary of 1.
    const QList<LogRecord> rs{rec(event), rec(LogRecord::event(2, 0, true))};
    const QByteArray file = withHeader ? LogFileBuilder::withHeader(ctHydPT, names, {}, rs) : LogFileBuilder::plain({"P"}, rs);
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    // On failure the message lists every prompter text, joined by '|'.
    QVERIFY2(parser.ReadLogData(file, &sink), qPrintable(p.texts().join('|')));
    if (expected == QLatin1String("-")) {
        QCOMPARE(sink.rows.size(), 1);
        QCOMPARE(p.texts(), QStringList{summary(1)});
        return;
    }
    QCOMPARE(sink.rows.size(), 2);
    QCOMPARE(sink.rows[0].EventString, expected);
    // QString comparison treats null and empty as equal, so this check separates "left empty"
    // (null) from an empty text.
    QCOMPARE(sink.rows[0].EventString.isNull(), expected.isNull());
    // EventState follows bit 15 of the event word.
    QCOMPARE(sink.rows[0].EventState, (event & 0x8000) != 0);
}

// The names {"ZERO", "", "TWO"} resolve by index. The empty entry gives a null name, and any
// number outside 0..2, negatives included, gives "Unknown - n" with n as stored.
void TestParser::programNames_data()
{
    QTest::addColumn<qint16>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << qint16(0) << QStringLiteral("ZERO\n");
    QTest::newRow("empty entry") << qint16(1) << QString();
    QTest::newRow("last") << qint16(2) << QStringLiteral("TWO\n");
    QTest::newRow("equal to count") << qint16(3) << QStringLiteral("Unknown - 3");
    QTest::newRow("negative") << qint16(-2) << QStringLiteral("Unknown - -2");
}

void TestParser::programNames()
{
    QFETCH(qint16, number);
    LogRecord r;
    r.ProgNumb = number;
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(LogFileBuilder::plain({"ZERO", "", "TWO"}, {r}), &sink));
    QCOMPARE(sink.rows.size(), 1);
    QTEST(sink.rows[0].ProgName, "expected");
    QCOMPARE(sink.rows[0].Program, number);
}

// A repeated unknown number, a different one after it, a known one in between and a negative one
// each resolve on their own; no name carries over from the record before.
void TestParser::unknownProgramsInARow()
{
    QList<LogRecord> rs;
    for (qint16 n : {5, 5, 6, 0, 5, -5}) {
        LogRecord r;
        r.ProgNumb = n;
        rs << r;
    }
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(LogFileBuilder::plain({"ZERO"}, rs), &sink));
    QStringList names;
    for (const CraneEventRow &row : sink.rows)
        names << row.ProgName;
    QCOMPARE(names, (QStringList{"Unknown - 5", "Unknown - 5", "Unknown - 6", "ZERO\n", "Unknown - 5", "Unknown - -5"}));
}

// Out-of-range month, day, hour, minute or second fall back to January, the 1st or 0 instead of
// failing. A day that is in range but does not exist in its month (31 April, 29 February 2015)
// marks the record damaged.
void TestParser::dates_data()
{
    QTest::addColumn<quint16>("date");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<QDateTime>("expected"); // invalid: a damaged record

    const auto d = &LogRecord::date;
    const auto t = &LogRecord::time;
    // Expected stamps are UTC, because the parser keeps the logged wall-clock time as is.
    const auto dt = [](int y, int mo, int dd, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, dd), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("worked example") << quint16(0x206C) << quint32(0x000E2D1E) << dt(2016, 3, 12, 14, 45, 30);
    QTest::newRow("year field 120") << d(120, 6, 5) << t(1, 2, 3) << dt(2011, 6, 5, 1, 2, 3);
    QTest::newRow("year field 99") << d(99, 12, 31) << t(23, 59, 59) << dt(2099, 12, 31, 23, 59, 59);
    QTest::newRow("month 13") << d(16, 13, 5) << t(0, 0, 0) << dt(2016, 1, 5, 0, 0, 0);
    QTest::newRow("month 0, day 0") << d(16, 0, 0) << t(0, 0, 0) << dt(2016, 1, 1, 0, 0, 0);
    QTest::newRow("hour 24, minute 60, second 60") << d(16, 3, 12) << t(24, 60, 60) << dt(2016, 3, 12, 0, 0, 0);
    // The top byte of the time word is ignored.
    QTest::newRow("unused time byte") << d(16, 3, 12) << quint32(0xFF000000 | t(1, 1, 1)) << dt(2016, 3, 12, 1, 1, 1);
    QTest::newRow("29 February of a leap year") << d(16, 2, 29) << t(0, 0, 0) << dt(2016, 2, 29, 0, 0, 0);
    QTest::newRow("31 April") << d(16, 4, 31) << t(12, 0, 0) << QDateTime();
    QTest::newRow("29 February of a common year") << d(15, 2, 29) << t(12, 0, 0) << QDateTime();
    // The records around it are logged at 14:45:30 on 12 March 2016: the same time of day on
    // another date is another moment, for this record and for the one after it.
    QTest::newRow("same time of day, day before") << d(16, 3, 11) << t(14, 45, 30) << dt(2016, 3, 11, 14, 45, 30);
    QTest::newRow("same time of day, next month") << d(16, 4, 12) << t(14, 45, 30) << dt(2016, 4, 12, 14, 45, 30);
    QTest::newRow("same time of day, next year") << d(17, 3, 12) << t(14, 45, 30) << dt(2017, 3, 12, 14, 45, 30);
}

void TestParser::dates()
{
    QFETCH(quint16, date);
    QFETCH(quint32, time);
    QFETCH(QDateTime, expected);
    LogRecord r;
    r.LogDate = date;
    r.LogTime = time;
    // A default record is stamped 14:45:30 on 12 March 2016; two of them surround the record under
    // test.
    const LogRecord clean;
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    const bool ok = parser.ReadLogData(LogFileBuilder::plain({"P"}, {clean, r, clean}), &sink);
    if (expected.isValid()) {
        QVERIFY(ok);
        QCOMPARE(sink.rows.size(), 3);
        QCOMPARE(sink.rows[1].DateTime, expected);
        const QDateTime cleanStamp(QDate(2016, 3, 12), QTime(14, 45, 30), Qt::UTC);
        // Checking both neighbours shows that the middle record's date does not carry into the
        // records around it.
        QCOMPARE(sink.rows[0].DateTime, cleanStamp);
        QCOMPARE(sink.rows[2].DateTime, cleanStamp);
        QCOMPARE(p.texts(), QStringList{summary(3)});
    } else {
        // Damaged: warned like the other record warnings, not stored; the rest still imports.
        QVERIFY(!ok);
        QCOMPARE(sink.rows.size(), 2);
        // The damaged record is record 1, counting from 0. Only the two clean records are stored,
        // and the summary still follows.
        QCOMPARE(p.texts(), (QStringList{QStringLiteral("Error Reading Data in Record 1"), summary(2)}));
        QCOMPARE(p.shown[0].kind, MsgKind::Error);
        // The warning offers OK and Cancel, with OK as the default.
        QCOMPARE(p.shown[0].buttons, mbOK | mbCancel);
        QCOMPARE(p.shown[0].defaultButton, int(mbOK));
    }
}

void TestParser::wallClockSurvivesDaylightSaving()
{
    // 01:30 on 27 March 2016 does not exist in London: clocks went from 01:00 to 02:00. The
    // unit's clock knows no zones, so the row keeps the time it logged.
    const QByteArray oldTz = qgetenv("TZ");
    // tzset makes the C runtime reread TZ, so local-time conversions inside the parser use London
    // rules.
    qputenv("TZ", "Europe/London");
    tzset();
    LogRecord r;
    r.LogDate = LogRecord::date(16, 3, 27);
    r.LogTime = LogRecord::time(1, 30, 0);
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    const bool ok = parser.ReadLogData(LogFileBuilder::plain({"P"}, {r}), &sink);
    // TZ is restored before any check, because a failing QVERIFY returns at once and would leave
    // the zone changed for later tests.
    qputenv("TZ", oldTz);
    tzset();
    QVERIFY(ok);
    QCOMPARE(sink.rows.size(), 1);
    QCOMPARE(sink.rows[0].DateTime.date(), QDate(2016, 3, 27));
    QCOMPARE(sink.rows[0].DateTime.time(), QTime(1, 30, 0));
}

// Every file starts with a clean record a, followed by b with a bad terminator and usually c.
// storedEvents lists the events that must reach the sink, and ReadLogData must return false in
// each row.
void TestParser::badTerminators_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<quint16>>("storedEvents");
    QTest::addColumn<bool>("logToDataBase");

    const LogRecord a = rec(LogRecord::event(1, 1, true));
    const LogRecord b = rec(LogRecord::event(1, 2, true));
    const LogRecord c = rec(LogRecord::event(1, 3, true));
    const QByteArray head = LogFileBuilder::plain({"P"}, {a});
    const QString found1 = QStringLiteral("Found Termination in Record 1 But record discarded");
    const QString error1 = QStringLiteral("Error Reading Data in Record 1");

    // For each lateness from 1 to 12 bytes the marker is still found: b is discarded with found1,
    // reading resumes after the marker, and c is read, giving a and c.
    for (int late : {1, 2, 5, 11, 12}) {
        QTest::addRow("terminator %d bytes late", late)
            << head + lateRecord(b, late) + LogFileBuilder().record(c).bytes << false << QList<int>{}
            << QStringList{found1, summary(2)} << QList<quint16>{a.LogEvent, c.LogEvent} << true;
    }
    // With nothing after the late marker only a is stored, and LogToDataBase ends false.
    QTest::newRow("late terminator ends the file")
        << head + lateRecord(b, 3) << false << QList<int>{} << QStringList{found1, summary(1)}
        << QList<quint16>{a.LogEvent} << false;

    // No marker within reach: the record is kept as read and reading goes on 12 bytes on.
    LogRecord broken = b;
    broken.Termination = 0;
    // The 12 filler bytes are skipped after the kept record, so c starts on its own boundary.
    const QByteArray missing = head + LogFileBuilder().record(broken).fill(12, 0x22).record(c).bytes;
    QTest::newRow("terminator missing") << missing << false << QList<int>{} << QStringList{error1, summary(3)}
                                        << QList<quint16>{a.LogEvent, b.LogEvent, c.LogEvent} << true;
    QTest::newRow("terminator missing, suppressed") << missing << true << QList<int>{} << QStringList{summary(3)}
                                                    << QList<quint16>{a.LogEvent, b.LogEvent, c.LogEvent} << true;
    // Cancel on the warning stops reading before b is stored, and no summary follows.
    QTest::newRow("terminator missing, Cancel") << missing << false << QList<int>{mbCancel} << QStringList{error1}
                                                << QList<quint16>{a.LogEvent} << true;
    QTest::newRow("terminator late, Cancel")
        << head + lateRecord(b, 4) + LogFileBuilder().record(c).bytes << false << QList<int>{mbCancel}
        << QStringList{found1} << QList<quint16>{a.LogEvent} << false;
    // Suppressed, the late terminator still discards b without a message.
    QTest::newRow("terminator late, suppressed")
        << head + lateRecord(b, 4) + LogFileBuilder().record(c).bytes << true << QList<int>{}
        << QStringList{summary(2)} << QList<quint16>{a.LogEvent, c.LogEvent} << true;
    // The pair written AA 55 at the terminator's place is not accepted. It is treated like a
    // missing terminator: b is kept, 12 bytes are skipped and c is read.
    QTest::newRow("terminator written AA 55")
        << head + lateRecord(b, 0).replace(64, 2, "\xaa\x55") + LogFileBuilder().fill(12, 0x33).record(c).bytes
        << false << QList<int>{} << QStringList{error1, summary(3)}
        << QList<quint16>{a.LogEvent, b.LogEvent, c.LogEvent} << true;

    // 40 bytes of b is less than one 66-byte record, so only a is stored and record 1 is reported.
    const QByteArray fragment = head + LogFileBuilder().record(b).bytes.left(40);
    QTest::newRow("trailing fragment") << fragment << false << QList<int>{}
                                       << QStringList{QStringLiteral("Error Reading Data in Record 1"), summary(1)}
                                       << QList<quint16>{a.LogEvent} << true;
    QTest::newRow("trailing fragment, Cancel") << fragment << false << QList<int>{mbCancel}
                                               << QStringList{QStringLiteral("Error Reading Data in Record 1")}
                                               << QList<quint16>{a.LogEvent} << true;
}

void TestParser::badTerminators()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, suppress);
    QFETCH(QList<int>, answers);
    QFETCH(QList<quint16>, storedEvents);
    // Set before parsing, because the parser checks this setting when a record warning would be
    // shown.
    Info().SetVariable(ivSUPPRESSWARNINGS, suppress);
    ScriptedPrompter p;
    p.answers = answers;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(!parser.ReadLogData(file, &sink));
    QTEST(p.texts(), "texts");
    QCOMPARE(sink.rows.size(), storedEvents.size());
    // RowCount must match the rows handed to the sink.
    QCOMPARE(parser.RowCount, storedEvents.size());
    for (int i = 0; i < storedEvents.size(); ++i)
        QCOMPARE(sink.rows[i].EventString, LogFileAlarmName(storedEvents[i] & 0xFF).value());
    QTEST(parser.LogToDataBase, "logToDataBase");
    // Cancelled is true exactly when a Cancel answer was given.
    QCOMPARE(parser.Cancelled, answers.contains(mbCancel));
}

void TestParser::headerMarkers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("errorNames");
    QTest::addColumn<QStringList>("progNames");
    QTest::addColumn<int>("rows");

    const QString warn = QStringLiteral("Found Termination Error File");
    // No marker at 22: with OK the error names are read from offset 22.
    const QByteArray noMarkerAt22 = LogFileBuilder().header(ctHydPT).entry("E1").marker().entry("P").marker().record(LogRecord()).bytes;
    QTest::newRow("no marker at 22, OK")
        << noMarkerAt22 << QList<int>{} << QStringList{warn, summary(1)} << QStringList{"E1\n"}
        << QStringList{"P\n"} << 1;
    // Cancel leaves both name lists empty and stores no rows.
    QTest::newRow("no marker at 22, Cancel") << noMarkerAt22 << QList<int>{mbCancel} << QStringList{warn} << QStringList{}
                                             << QStringList{} << 0;
    // Error list of 40 bytes: reading whole entries passes the marker after it; with OK the
    // program names are read again from the error names' start, and the records' area is
    // looked for behind those entries.
    const QByteArray unevenList = LogFileBuilder().header(ctHydPT).marker().entry("E1").fill(5).marker().entry("P").marker().record(LogRecord()).bytes;
    QTest::newRow("no marker after error names, OK")
        << unevenList << QList<int>{} << QStringList{warn, summary(0)} << QStringList{"E1\n", "\n"}
        << QStringList{"E1\n", "", ""} << 0;
    QTest::newRow("no marker after error names, Cancel")
        << unevenList << QList<int>{mbCancel} << QStringList{warn} << QStringList{"E1\n", "\n"} << QStringList{} << 0;
}

void TestParser::headerMarkers()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, answers);
    QFETCH(int, rows);
    // The header warnings are not record warnings: Suppress Warnings does not hide them.
    Info().SetVariable(ivSUPPRESSWARNINGS, true);
    ScriptedPrompter p;
    p.answers = answers;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    // Parsing succeeds only when no Cancel was given.
    QCOMPARE(parser.ReadLogData(file, &sink), answers.isEmpty());
    QTEST(p.texts(), "texts");
    QCOMPARE(p.shown[0].kind, MsgKind::Error);
    QCOMPARE(p.shown[0].buttons, mbOK | mbCancel);
    QFETCH(QStringList, errorNames);
    // The error-name count is checked even after Cancel: the uneven list has already read two
    // names by then, and the missing marker at 22 has read none.
    QCOMPARE(parser.slErrorNames.size(), errorNames.size());
    QCOMPARE(sink.rows.size(), rows);
    // After Cancel the program names are never read, so the name contents are compared only for
    // OK.
    if (!answers.isEmpty())
        return;
    QCOMPARE(parser.slErrorNames, errorNames);
    QTEST(parser.slProgNames, "progNames");
}

void TestParser::notConnected()
{
    // Three records, the last of type 9.
    const QByteArray file = LogFileBuilder::plain({"P"}, {LogRecord(), LogRecord(), rec(LogRecord::event(9, 0, true))});
    RowList sink;
    sink.isConnected = false;
    // A null sink is treated like a disconnected one.
    for (EventRowSink *s : {static_cast<EventRowSink *>(&sink), static_cast<EventRowSink *>(nullptr)}) {
        ScriptedPrompter p;
        PrompterScope scope(&p);
        TLogFileParser parser;
        QVERIFY(!parser.ReadLogData(file, s));
        const QString failed = QStringLiteral("Connection to DataBase Failed");
        // One warning per record, including the type-9 record, then a summary of 0.
        QCOMPARE(p.texts(), (QStringList{failed, failed, failed, summary(0)}));
        QCOMPARE(p.shown[0].kind, MsgKind::Warning);
        // The connection warning is a Warning with only OK.
        QCOMPARE(p.shown[0].buttons, int(mbOK));
    }
    QVERIFY(sink.rows.isEmpty());
}

void TestParser::secondFileUsesOwnNames()
{
    const LogRecord alarm0 = rec(LogRecord::event(1, 0, true));
    LogRecord prog1 = alarm0;
    prog1.ProgNumb = 1;
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    // The same parser reads two files in turn. The second file's names and crane type replace the
    // first's, while the rows from both go to one sink.
    QVERIFY(parser.ReadLogData(LogFileBuilder::withHeader(ctLatt, {"FIRST", "x", "y"}, {"A", "B"}, {prog1}), &sink));
    QVERIFY(parser.ReadLogData(LogFileBuilder::withHeader(ctHydPT, {"SECOND", "x"}, {"C"}, {prog1}), &sink));
    QCOMPARE(parser.slErrorNames, (QStringList{"SECOND\n", "x\n"}));
    QCOMPARE(parser.slProgNames, QStringList{"C\n"});
    QCOMPARE(parser.CrnType, ctHydPT);
    // In the first file, code 0 ≤ 3-3 maps to FIRST\n and program 1 to B\n.
    QCOMPARE(sink.rows[0].EventString, QStringLiteral("FIRST\n"));
    QCOMPARE(sink.rows[0].ProgName, QStringLiteral("B\n"));
    QVERIFY(sink.rows[1].EventString.isNull()); // 0 > count - 3
    QCOMPARE(sink.rows[1].ProgName, QStringLiteral("Unknown - 1"));
    // Hydraulic gives 0.0 for this length, where lattice would give -1.
    QCOMPARE(sink.rows[1].TeleLength[0], 0.0);
    // One summary per file, each with its own crane type's suffix.
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("1 Records were read into Database from Lattice Crane"), summary(1)}));
}

// The summary suffix depends on the crane type byte; ctTeleF and unknown bytes such as 200 get
// none.
void TestParser::summaries_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("HydPT") << int(ctHydPT) << QStringLiteral("2 Records were read into Database from Hydraulic Crane");
    QTest::newRow("HydLC") << int(ctHydLC) << QStringLiteral("2 Records were read into Database from Hydraulic Crane");
    QTest::newRow("Latt") << int(ctLatt) << QStringLiteral("2 Records were read into Database from Lattice Crane");
    QTest::newRow("TFL_Overlay") << int(ctTFL_Overlay) << QStringLiteral("2 Records were read into Database from TeleForklift");
    QTest::newRow("TeleF") << int(ctTeleF) << QStringLiteral("2 Records were read into Database");
    QTest::newRow("byte 200") << 200 << QStringLiteral("2 Records were read into Database");
}

void TestParser::summaries()
{
    QFETCH(int, type);
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(LogFileBuilder::withHeader(quint8(type), {}, {}, {LogRecord(), LogRecord()}), &sink));
    QFETCH(QString, text);
    QCOMPARE(p.texts(), QStringList{text});
    QCOMPARE(p.shown[0].kind, MsgKind::Information);
    // CrnType keeps the raw byte, including 200.
    QCOMPARE(int(parser.CrnType), type);
}

void TestParser::longNameLists()
{
    // 2,000 names of 34 bytes end far beyond the first 65,535 bytes; no offset is cut short.
    QList<QByteArray> names;
    // 2,000 entries of 34 bytes is 68,000 bytes, past 65,535.
    for (int i = 0; i < 2000; ++i)
        names << "NAME" + QByteArray::number(i);
    LogRecord r;
    r.ProgNumb = 1999;
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;
    QVERIFY(parser.ReadLogData(LogFileBuilder::plain(names, {r, r}), &sink));
    QCOMPARE(parser.slProgNames.size(), 2000);
    // 2000×34 = 68,000, plus the marker, gives 68,002.
    QCOMPARE(parser.RecordsStart, qsizetype(2000 * 34 + 2));
    QCOMPARE(sink.rows.size(), 2);
    // Program 1999 resolves to the last name, far into the list.
    QCOMPARE(sink.rows[1].ProgName, QStringLiteral("NAME1999\n"));
}

void TestParser::anyInputEnds()
{
    // Every length of a valid file, short files, and random bytes rich in markers: each parse
    // ends with an answer and never reads past the end (run under a sanitizer to be sure).
    ScriptedPrompter p;
    PrompterScope scope(&p);
    RowList sink;
    TLogFileParser parser;

    // An empty file, a single byte and a lone marker each succeed with no rows and a summary of 0.
    QVERIFY(parser.ReadLogData(QByteArray(), &sink));
    QVERIFY(parser.ReadLogData(QByteArray("\x55"), &sink));
    QVERIFY(parser.ReadLogData(QByteArray("\x55\xaa"), &sink));
    QCOMPARE(sink.rows.size(), 0);
    QCOMPARE(p.texts().last(), summary(0));

    const QByteArray valid = LogFileBuilder::withHeader(ctHydPT, {"E1", "E2"}, {"P"}, {LogRecord(), LogRecord(), LogRecord()});
    // Every prefix of a valid file; the result is ignored, and the parse only has to return.
    for (qsizetype n = 0; n <= valid.size(); ++n)
        parser.ReadLogData(QByteArrayView(valid).first(n), &sink);

    // A fixed seed makes the random inputs the same on every run.
    QRandomGenerator rng(20161203);
    for (int i = 0; i < 3000; ++i) {
        QByteArray junk(int(rng.bounded(400)), '\0');
        for (char &c : junk) {
            // Rolls 0, 1 and 2 write 0x55, 0xAA or NUL, each with chance 1/8, so markers and name
            // ends turn up often.
            const quint32 roll = rng.bounded(8);
            c = roll == 0 ? char(0x55) : roll == 1 ? char(0xAA) : roll == 2 ? '\0' : char(rng.bounded(256));
        }
        // Every third input begins with 55 AA, like the marker at offset 0 of a header file.
        if (i % 3 == 0)
            junk.prepend("\x55\xaa");
        // The sink keeps rows from earlier parses, so each count is taken against the size before
        // this parse.
        const qsizetype before = sink.rows.size();
        parser.ReadLogData(junk, &sink);
        // The count reported is the rows handed over, and no more than whole records fit.
        QCOMPARE(qsizetype(parser.RowCount), sink.rows.size() - before);
        // Each stored row needs a whole 66-byte record, so e.g. 399 bytes allow at most 6 rows.
        QVERIFY(parser.RowCount <= junk.size() / 66);
        // After a Cancel no summary is shown, so the last text is compared only otherwise.
        if (!parser.Cancelled)
            QCOMPARE(p.texts().last(), TLogFileParser::SummaryText(parser.CrnType, parser.RowCount));
    }
}

JT_TEST_MAIN(QCoreApplication, TestParser)
#include "tst_parser.moc"
