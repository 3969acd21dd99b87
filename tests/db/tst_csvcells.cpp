// Every CSV the program writes goes through one writer: cells a spreadsheet would run as a
// formula are neutralised, and quoting is the same in every file.
#include "core/db/csvtext.h"
#include "tests/common/clirunner.h"
#include "tests/common/pgtest.h"
#include "tests/db/backendfixture.h"
#include "tests/testhome.h"

#include <QFile>

namespace {

// Texts as an attacker would plant them: in a log file's program name and event name, in a
// unit serial typed on a display unit, in a unit description.
// (The register holds serials of up to 15 characters, descriptions of up to 50.)
const QString kSerial = QStringLiteral("@SUM(1+1)*cmd|");
const QString kDescription = QStringLiteral("=HYPERLINK(\"http://ev.il/\",\"Crane, one\")");
const QString kProgName = QStringLiteral("+cmd|' /C notepad'!A0");
const QString kEventString = QStringLiteral("-2+3");
const QString kWindUnits = QStringLiteral("\t=1+1");

// Splits CSV text into rows of cells (RFC 4180: quoted cells may hold separators, quotes and
// line breaks).
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // CR LF line end (the report's CSV)
        } else {
            cell += c;
            any = true;
        }
    }
    if (any)
        rows << (row << cell);
    return rows;
}

// The cells of a file that a spreadsheet would run as formulas, each with its row.
QStringList formulaCells(const QList<QStringList> &rows)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    QStringList out;
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (const QString &cell : rows[r])
            if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()) && !number.match(cell).hasMatch())
                out << QStringLiteral("row %1: %2").arg(r).arg(cell);
    return out;
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestCsvCells : public QObject {
    Q_OBJECT
private slots:
    void field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Overload" << "Overload";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("formula") << "=1+1" << "'=1+1";
        QTest::newRow("hyperlink with comma and quotes")
            << "=HYPERLINK(\"http://x\",\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        QTest::newRow("plus") << "+cmd" << "'+cmd";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("minus alone") << "-" << "'-";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1" << "'\t=1";
        QTest::newRow("carriage return") << "\r=1" << "\"'\r=1\"";
        QTest::newRow("negative number") << "-1" << "-1";
        QTest::newRow("negative decimal") << "-12.5" << "-12.5";
        QTest::newRow("signed exponent") << "+1.5e-3" << "+1.5e-3";
        QTest::newRow("number then text") << "-1 OR 1=1" << "'-1 OR 1=1";
        QTest::newRow("formula inside") << "a=1" << "a=1";
        QTest::newRow("comma") << "Crane, one" << "\"Crane, one\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("edge blank") << " a" << "\" a\"";
    }
    void field()
    {
        QFETCH(QString, text);
        QTEST(CsvField(text), "field");
        // A neutralised cell reads back as the text behind one apostrophe.
        const QList<QStringList> back = parseCsv(CsvLine({text, QStringLiteral("x")}));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].size(), 2);
        QVERIFY(back[0][0] == text || back[0][0] == QLatin1Char('\'') + text);
    }

    // Each CSV the program writes, from a database holding hostile texts: no cell starts a
    // formula, the texts are all there behind their apostrophe, numbers stay numbers.
    void everyCsvOutput_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args"); // OUT stands for the output file
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"'" + kSerial, "'" + kDescription, "'" + kProgName, "'" + kEventString, "'" + kWindUnits};
        for (const QString backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s %s", qPrintable(backend), name) << backend; };
            row("events") << QStringList{"events"} << QStringList{"'" + kProgName, "'" + kEventString, "'" + kWindUnits};
            row("downloads") << QStringList{"downloads"} << QStringList{"'" + kSerial};
            row("units") << QStringList{"units"} << QStringList{"'" + kSerial, "'" + kDescription};
            row("summary") << QStringList{"summary"} << QStringList{"'" + kSerial};
            row("summary file") << QStringList{"summary", "--csv", "OUT"} << QStringList{"'" + kSerial};
            row("report of all units") << QStringList{"report", "--all", "--csv", "OUT"} << all;
            row("report of one unit") << QStringList{"report", "--unit", kSerial, "--csv", "OUT"}
                                      << QStringList{"'" + kProgName, "'" + kEventString, "'" + kWindUnits};
            row("evidence") << QStringList{"evidence", "--download", "1", "--out", "OUT"}
                            << QStringList{"'" + kProgName, "'" + kEventString, "'" + kWindUnits};
        }
    }
    void everyCsvOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        BackendDb db;
        JT_OPEN_BACKEND(db);
        auto w = db.dm.BeginDownload(kSerial);
        CraneEventRow r = db.event(QStringLiteral("2016-03-12 10:00:00.000"), kEventString);
        r.ProgName = kProgName;
        r.WindUnits = kWindUnits;
        r.LiftedLoad = 12.5;
        r.RatedCap = 10;
        r.TeleLength[0] = -1;
        r.TelePerc[0] = qint16(-1);
        w->append(r);
        w->commit();
        QVERIFY(db.dm.AddUnit(kSerial, kDescription));

        const QString out = db.dir.filePath(QStringLiteral("out"));
        if (args.first() == QLatin1String("evidence"))
            QDir().mkpath(out);
        for (QString &a : args)
            if (a == QLatin1String("OUT"))
                a = out;
        const CliResult res = runCli(args + QStringList{QStringLiteral("--db"), db.location});
        QVERIFY2(res.exitCode == 0, qPrintable(res.err));
        QString text = res.out;
        if (args.contains(out)) {
            if (args.first() == QLatin1String("evidence"))
                text = readText(out + QStringLiteral("/download-1-events.csv"));
            else
                text = readText(out);
        }
        const QList<QStringList> rows = parseCsv(text);
        QVERIFY2(rows.size() >= 2, qPrintable(text));
        QVERIFY2(formulaCells(rows).isEmpty(), qPrintable(formulaCells(rows).join(QLatin1Char('\n'))));
        QStringList cells;
        for (const QStringList &row : rows)
            cells << row;
        for (const QString &e : expected)
            QVERIFY2(cells.contains(e), qPrintable(QStringLiteral("%1 is not a cell of\n%2").arg(e, text)));
        // Every line has the header's number of cells: quoting kept the separators in their cells.
        for (const QStringList &row : rows)
            QCOMPARE(row.size(), rows.first().size());
        // The absent telescopic section's -1 is a number, not text.
        if (rows.first().contains(QStringLiteral("Tele1Length")))
            QCOMPARE(rows[1][rows.first().indexOf(QStringLiteral("Tele1Length"))], QStringLiteral("-1"));
    }
};

JT_TEST_MAIN(QCoreApplication, TestCsvCells)
#include "tst_csvcells.moc"
