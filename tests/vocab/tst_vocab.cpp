// The fixed name tables and their lookups, including the texts whose spacing and doubling
// are easy to "correct" by mistake.
#include "tests/testhome.h"
#include "core/vocab/vocab.h"

#include <QtTest>

// Lets QFETCH carry std::optional<QString>, so "no name" (nullopt) and an empty name stay
// distinct.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestVocab : public QObject {
    Q_OBJECT
private slots:
    // The sizes below are checked with the fill pattern, so adding or removing a table entry fails
    // here.
    void tableSizes()
    {
        QCOMPARE(CraneTypeNames().size(), 10);
        QCOMPARE(LatticeEventNames().size(), 82);
        QCOMPARE(DisplayHydraulicEventNames().size(), 82);
        QCOMPARE(HydraulicEventNames().size(), 82);
        QCOMPARE(OperatorActionNames().size(), 8);
        QCOMPARE(WindUnitNames().size(), 4);
        // Filled and empty entries where the tables say.
        for (int i = 0; i < 82; ++i) {
            QCOMPARE(LatticeEventNames()[i].isEmpty(), i >= 72);
            const bool hydFilled = i <= 26 || i == 31 || i == 32;
            QCOMPARE(DisplayHydraulicEventNames()[i].isEmpty(), !hydFilled);
            QVERIFY(!HydraulicEventNames()[i].isEmpty());
        }
        QCOMPARE(HydraulicEventNames().last(), QStringLiteral("Rigging Mode"));
        QCOMPARE(LatticeEventNames()[71], QStringLiteral("Aux Load K210 NC"));
    }

    // lookup picks the function; type is read only by the "display" rows, and a nullopt in
    // expected means the lookup must return no value.
    void lookups_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };

        QTest::newRow("type 0x02") << "type" << 0x02 << 0 << s("Lattice");
        // 0x82 gives the same name as 0x02, so bit 7 of the type byte is ignored.
        QTest::newRow("type 0x82 ignores bit 7") << "type" << 0x82 << 0 << s("Lattice");
        QTest::newRow("type 0x88") << "type" << 0x88 << 0 << s("Hydraulic USB");
        // Entries 3 and 9 differ only in the case of one letter, and both spellings must be kept
        // as they are.
        QTest::newRow("type 3 capital L") << "type" << 3 << 0 << s("TeleForkLift");
        QTest::newRow("type 9 small l") << "type" << 9 << 0 << s("TeleForklift");
        QTest::newRow("type 10 has no name") << "type" << 10 << 0 << none;

        QTest::newRow("alarm 0") << "alarm" << 0 << 0 << s("Mssg None");
        QTest::newRow("alarm 1") << "alarm" << 1 << 0 << s("Slew Error");
        // The two spaces and the same text at 54 and 55 are what the table holds, so neither may
        // be tidied.
        QTest::newRow("alarm 33 two spaces") << "alarm" << 33 << 0 << s("Relay Board  Not Connected");
        QTest::newRow("alarm 54 doubled") << "alarm" << 54 << 0 << s("Key Switch Override");
        QTest::newRow("alarm 55 doubled") << "alarm" << 55 << 0 << s("Key Switch Override");
        QTest::newRow("alarm 56") << "alarm" << 56 << 0 << s("K210 Windspeed Not Connected");
        QTest::newRow("alarm 80") << "alarm" << 80 << 0 << s("Rigging Mode");
        // 80 is the last alarm code with a name; 81 and above return no value.
        QTest::newRow("alarm 81 past the table") << "alarm" << 81 << 0 << none;
        QTest::newRow("alarm 255") << "alarm" << 255 << 0 << none;

        QTest::newRow("action 0") << "action" << 0 << 0 << s("Program Selection");
        QTest::newRow("action 7") << "action" << 7 << 0 << s("Deduction Select.");
        QTest::newRow("action 8") << "action" << 8 << 0 << none;

        // Codes above 80 give "Undefined!" for any crane type, while code 80 on a lattice crane
        // gives an empty name and not "Undefined!".
        QTest::newRow("unit 81 undefined") << "display" << 81 << int(ctHydPT) << s("Undefined!");
        QTest::newRow("unit 200 undefined any type") << "display" << 200 << int(ctExcaV) << s("Undefined!");
        QTest::newRow("unit 255 undefined") << "display" << 255 << int(ctLatt) << s("Undefined!");
        QTest::newRow("unit 80 lattice empty") << "display" << 80 << int(ctLatt) << s("");
        QTest::newRow("unit 1 hydraulic logon") << "display" << 1 << int(ctHydPT) << s("- OPERATOR LOGON -");
        QTest::newRow("unit 7 LC yy") << "display" << 7 << int(ctHydLC) << s("yyLength Exceeded");
        // By these rows, display codes count from one: code 28 reads entry 27, which the sizes
        // test expects empty, and code 32 reads entry 31, which is filled.
        QTest::newRow("unit 28 empty") << "display" << 28 << int(ctHydPT) << s("");
        QTest::newRow("unit 31 empty") << "display" << 31 << int(ctHydPT) << s("");
        QTest::newRow("unit 32 calibrate entered") << "display" << 32 << int(ctHydLC) << s("Calibrate Mode Entered");
        QTest::newRow("unit 33 calibrate exited") << "display" << 33 << int(ctHydLC) << s("Calibrate Mode Exited");
        QTest::newRow("unit 2 lattice slew") << "display" << 2 << int(ctLatt) << s("Slew Error");
        // USB-hydraulic and excavator cranes have no display names, so their lookups return no
        // value, not an empty text.
        QTest::newRow("unit USB no name") << "display" << 5 << int(ctHydUSB) << none;
        QTest::newRow("unit excavator no name") << "display" << 80 << int(ctExcaV) << none;
        QTest::newRow("unit code 0 no entry") << "display" << 0 << int(ctHydPT) << none;

        QTest::newRow("wind 0") << "wind" << 0 << 0 << s("Km/h");
        QTest::newRow("wind 3") << "wind" << 3 << 0 << s("Mph");
        QTest::newRow("wind 4") << "wind" << 4 << 0 << none;
    }

    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(std::optional<QString>, expected);
        std::optional<QString> got;
        // Any lookup name that is not matched above falls through to the wind-unit table.
        if (lookup == QLatin1String("type"))
            got = CraneTypeName(quint8(code));
        else if (lookup == QLatin1String("alarm"))
            got = LogFileAlarmName(code);
        else if (lookup == QLatin1String("action"))
            got = OperatorActionName(code);
        else if (lookup == QLatin1String("display"))
            got = DisplayUnitEventName(code, quint8(type));
        else
            got = WindUnitName(code);
        // Presence is compared first, so an empty string cannot pass for a missing name, or the
        // other way round.
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*got, *expected);
    }
};

// Only lookup functions are called and no widgets are made, so a QCoreApplication is enough.
JT_TEST_MAIN(QCoreApplication, TestVocab)
#include "tst_vocab.moc"
