/*
 * Holds the fixed name tables that the units' numeric codes index into, and the lookups that turn
 * a code into a name. Each table is built once, on first use, and every lookup goes through
 * entry(), which yields nullopt instead of failing when the index lies outside the table. Each
 * source maps its codes to entries with its own offset: log-file alarm codes shift up by one and
 * display-unit codes down by one, while operator action and wind unit codes are used as they are.
 */
#include "core/vocab/vocab.h"

namespace {
// A list already at or past size comes back unchanged, never shortened.
QStringList padded(QStringList list, int size)
{
    while (list.size() < size)
        list << QString();
    return list;
}

std::optional<QString> entry(const QStringList &table, int index)
{
    // An index inside the table can still yield an empty string (a padding entry); that is a
    // value, not nullopt.
    if (index < 0 || index >= table.size())
        return std::nullopt;
    return table[index];
}
} // namespace

const QStringList &CraneTypeNames()
{
    // Entries 3 and 9 differ only in case, so they stay two distinct names.
    static const QStringList t = {
        QStringLiteral("Hydraulic PT"), QStringLiteral("Hydraulic LC"), QStringLiteral("Lattice"),
        QStringLiteral("TeleForkLift"), QStringLiteral("Pipe Layer"), QStringLiteral("FrontEnd Loader"),
        QStringLiteral("WindSpeed"), QStringLiteral("Excavator"), QStringLiteral("Hydraulic USB"),
        QStringLiteral("TeleForklift"),
    };
    return t;
}

const QStringList &LatticeEventNames()
{
    // Padded with empty strings to 82 entries, so every display-unit code from 1 to 80 falls
    // inside the table. "Key Switch Override" sits at both 54 and 55; the alarm classes list both
    // entries and keep the name once.
    static const QStringList t = padded(
        {
            QStringLiteral("- OPERATOR LOGON -"), QStringLiteral("Slew Error"), QStringLiteral("Anti-2-Block Mn"),
            QStringLiteral("Anti-2-Block Aux"), QStringLiteral(">=90% Load"), QStringLiteral("Overload"),
            QStringLiteral("Length Exceeded"), QStringLiteral("Low Angle"), QStringLiteral("Extend Boom"),
            QStringLiteral("Rope Overload"), QStringLiteral("Zero Adjusted"), QStringLiteral("Span Adjusted"),
            QStringLiteral("Values Saved"), QStringLiteral("Raise Boom"), QStringLiteral("Lower Boom"),
            QStringLiteral("Angle TXD under"), QStringLiteral("Angle TXD over"), QStringLiteral("Angle TXD Cal."),
            QStringLiteral("Length TXD undr"), QStringLiteral("Length TXD over"), QStringLiteral("Length TXD Cal."),
            QStringLiteral("Load TXD under"), QStringLiteral("Load TXD over"), QStringLiteral("Load TXD Cal."),
            QStringLiteral("Comms Error"), QStringLiteral("Calibrate System"), QStringLiteral("TeleSequence Error"),
            QStringLiteral("Pre-Warning"), QStringLiteral("Main K210 NC"), QStringLiteral("Aux K210 NC"),
            QStringLiteral("K220 NC"), QStringLiteral("Test Message"), QStringLiteral("High Angle"),
            QStringLiteral("K230 NC"), QStringLiteral("No Load Chart Data"), QStringLiteral("No Moment Value"),
            QStringLiteral("Tilt Error X Axis"), QStringLiteral("Tilt Error Y Axis"), QStringLiteral("Anti-2-Block Short"),
            QStringLiteral("Anti-2-Block Fly Short"), QStringLiteral("K210 Tilt NC"), QStringLiteral("O/R Front Left Error"),
            QStringLiteral("O/R Front Right Error"), QStringLiteral("O/R Rear Left Error"), QStringLiteral("O/R Rear Right Error"),
            QStringLiteral("Main Dump Short"), QStringLiteral("Main Dump Open"), QStringLiteral("Output 2 Short"),
            QStringLiteral("Output 2 Open"), QStringLiteral("Output 3 Short"), QStringLiteral("Output 3 Open"),
            QStringLiteral("Output 4 Short"), QStringLiteral("Output 4 Open"), QStringLiteral("No Dump Supply"),
            QStringLiteral("Key Switch Override"), QStringLiteral("Key Switch Override"), QStringLiteral("K210 Windspeed NC"),
            QStringLiteral("Key Sw/NoDump Supply"), QStringLiteral("Maximum Windspeed"), QStringLiteral("Output 4 Error"),
            QStringLiteral("Output 5 Error"), QStringLiteral("Output 6 Error"), QStringLiteral("Min Radius Limit"),
            QStringLiteral("Max Radius Limit"), QStringLiteral("Min Main Angle Limit"), QStringLiteral("Max Main Angle Limit"),
            QStringLiteral("Min Luffing Angle Limit"), QStringLiteral("Max Luffing Angle Limit"), QStringLiteral("Min Tip Height Limit"),
            QStringLiteral("Max Tip Height Limit"), QStringLiteral("Rigging Mode"), QStringLiteral("Aux Load K210 NC"),
        },
        82);
    return t;
}

const QStringList &DisplayHydraulicEventNames()
{
    static const QStringList t = [] {
        QStringList l = {
            QStringLiteral("- OPERATOR LOGON -"), QStringLiteral("Slew Error"), QStringLiteral("Anti-2-Block M"),
            QStringLiteral("Anti-2-Block A"), QStringLiteral(">=90% Loading"), QStringLiteral("Overload"),
            QStringLiteral("yyLength Exceeded"), QStringLiteral("Low Angle"), QStringLiteral("Extend Boom"),
            QStringLiteral("Rope Overload"), QStringLiteral("Zero Adjusted"), QStringLiteral("Span Adjusted"),
            QStringLiteral("Values Saved"), QStringLiteral("Angle TXD under"), QStringLiteral("Angle TXD over"),
            QStringLiteral("Angle TXD Cal."), QStringLiteral("Length TXD undr"), QStringLiteral("Length TXD over"),
            QStringLiteral("Length TXD Cal."), QStringLiteral("Load TXD under"), QStringLiteral("Load TXD over"),
            QStringLiteral("Load TXD Cal."), QStringLiteral("Comms Error"), QStringLiteral("TeleSequence Error"),
            QStringLiteral("Pre-Warning"), QStringLiteral("Main Angle Not Connected"), QStringLiteral("Aux Angle Not Connected"),
        };
        // Padding first places the two calibrate-mode names at entries 31 and 32; the final
        // padding then fills the table to 82.
        l = padded(l, 31); // entries 27 to 30 are empty
        l << QStringLiteral("Calibrate Mode Entered") << QStringLiteral("Calibrate Mode Exited");
        return padded(l, 82);
    }();
    return t;
}

const QStringList &HydraulicEventNames()
{
    // The list has 82 entries with no padding: log-file alarm codes 0 to 80 reach entries 1 to 81
    // ("Mssg None" to "Rigging Mode").
    static const QStringList t = {
        QStringLiteral("- OPERATOR LOGON -"), QStringLiteral("Mssg None"), QStringLiteral("Slew Error"),
        QStringLiteral("Anti-2-Block"), QStringLiteral("Anti-2-Block Fly"), QStringLiteral(">=90% Loading"),
        QStringLiteral("Overload"), QStringLiteral("Length Error"), QStringLiteral("Length Exceeded"),
        QStringLiteral("Low Angle"), QStringLiteral("Extend Boom"), QStringLiteral("Rope Overload"),
        QStringLiteral("Zero Adjusted"), QStringLiteral("Span Adjusted"), QStringLiteral("Values Saved"),
        QStringLiteral("Angle TXD under"), QStringLiteral("Angle TXD over"), QStringLiteral("Angle TXD Cal."),
        QStringLiteral("Length TXD undr"), QStringLiteral("Length TXD over"), QStringLiteral("Length TXD Cal."),
        QStringLiteral("Load TXD under"), QStringLiteral("Load TXD over"), QStringLiteral("Load TXD Cal."),
        QStringLiteral("Comms Error"), QStringLiteral("Calibrate System"), QStringLiteral("TeleSequence Error"),
        QStringLiteral("Pre-Warning"), QStringLiteral("Main Angle Not Connected"), QStringLiteral("Aux Angle Not Connected"),
        QStringLiteral("Motherboard Not Connected"), QStringLiteral("Switch Points Exceeded"), QStringLiteral("High Angle"),
        QStringLiteral("Test Message"), QStringLiteral("Relay Board  Not Connected"), QStringLiteral("No Load Chart Data"),
        QStringLiteral("No Moment Value"), QStringLiteral("Tilt Error X Axis"), QStringLiteral("Tilt Error Y Axis"),
        QStringLiteral("Anti-2-Block Short"), QStringLiteral("Anti-2-Block Fly Short"), QStringLiteral("Tilt Board Not Connected"),
        QStringLiteral("Outrig FrontLeft Error"), QStringLiteral("Outrig FrontRight Error"), QStringLiteral("Outrig RearLeft Error"),
        QStringLiteral("Outrig RearRight Error"), QStringLiteral("Main Dump Short"), QStringLiteral("Main Dump Open"),
        QStringLiteral("Relay #2 Short"), QStringLiteral("Relay #2 Open"), QStringLiteral("Relay #3 Short"),
        QStringLiteral("Relay #3 Open"), QStringLiteral("Relay #4 Short"), QStringLiteral("Relay #4 Open"),
        QStringLiteral("No Dump Supply"), QStringLiteral("Key Switch Override"), QStringLiteral("Key Switch Override"),
        QStringLiteral("K210 Windspeed Not Connected"), QStringLiteral("KeySwitch/No DumpSupply"), QStringLiteral("Maximum WindSpeed"),
        QStringLiteral("Output #4 Error"), QStringLiteral("Output #5 Error"), QStringLiteral("Output #6 Error"),
        QStringLiteral("Raise Fly"), QStringLiteral("Lower Fly"), QStringLiteral("Second Main Angle Not Connected"),
        QStringLiteral("Bottom Pressure Txd Error"), QStringLiteral("Top Pressure Txd Error"), QStringLiteral("Length Transducer Error"),
        QStringLiteral("Extend Fly Jib"), QStringLiteral("Retract Fly Jib"), QStringLiteral("Min Boom Length Limit"),
        QStringLiteral("Max Boom Length Limit"), QStringLiteral("Min Radius Limit"), QStringLiteral("Max Radius Limit"),
        QStringLiteral("Min Main Angle Limit"), QStringLiteral("Max Main Angle Limit"), QStringLiteral("Twin Length K210 No Comms"),
        QStringLiteral("Min Luffing Angle Limit"), QStringLiteral("Max Luffing Angle Limit"), QStringLiteral("Winch Underwind Error"),
        QStringLiteral("Rigging Mode"),
    };
    return t;
}

const QStringList &OperatorActionNames()
{
    // Codes 0 to 7; the event filter also excludes these names, together with "Not Supported", to
    // leave only alarms.
    static const QStringList t = {
        QStringLiteral("Program Selection"), QStringLiteral("Master Password"), QStringLiteral("User Password"),
        QStringLiteral("Lockout Password"), QStringLiteral("Clear Logged Data"), QStringLiteral("Reeving Selection"),
        QStringLiteral("Fly Selection"), QStringLiteral("Deduction Select."),
    };
    return t;
}

const QStringList &WindUnitNames()
{
    static const QStringList t = {QStringLiteral("Km/h"), QStringLiteral("m/s"), QStringLiteral("Knots"), QStringLiteral("Mph")};
    return t;
}

std::optional<QString> CraneTypeName(quint8 typeByte)
{
    // Masking clears the top bit: 0x82 gives index 2, "Lattice". Any masked value from 10 to 127
    // yields nullopt.
    return entry(CraneTypeNames(), typeByte & 0x7F);
}

std::optional<QString> LogFileAlarmName(int code)
{
    // Needed because -1 plus one would reach entry 0, "- OPERATOR LOGON -".
    if (code < 0)
        return std::nullopt;
    return entry(HydraulicEventNames(), code + 1);
}

std::optional<QString> OperatorActionName(int code)
{
    return entry(OperatorActionNames(), code);
}

std::optional<QString> DisplayUnitEventName(int code, quint8 craneType)
{
    // This test runs before the crane type is checked, so any code above 80 names "Undefined!"
    // whatever the type.
    if (code > 80)
        return QStringLiteral("Undefined!");
    if (craneType == ctHydPT || craneType == ctHydLC)
        return entry(DisplayHydraulicEventNames(), code - 1);
    if (craneType == ctLatt)
        return entry(LatticeEventNames(), code - 1);
    // Crane types other than ctHydPT, ctHydLC and ctLatt have no display-unit names.
    return std::nullopt;
}

std::optional<QString> WindUnitName(int code)
{
    // Codes 0 to 3; any other gives nullopt.
    return entry(WindUnitNames(), code);
}
