/*
 * Gives each alarm class the distinct names found at fixed entries of the three vocabulary tables
 * (hydraulic, display hydraulic, lattice), so a stored name from any of them matches its class.
 * namesOf skips entries outside a table, empty entries and repeated names, and keeps the order in
 * which names are first met.
 */
#include "core/vocab/eventclasses.h"

#include "core/vocab/vocab.h"

namespace {

// Entries of the three alarm tables that belong to one class.
struct Entries {
    QList<int> hydraulic, display, lattice;
};

QStringList namesOf(const Entries &e)
{
    QStringList names;
    auto add = [&names](const QStringList &table, const QList<int> &entries) {
        for (int i : entries)
            if (i >= 0 && i < table.size() && !table[i].isEmpty() && !names.contains(table[i]))
                names << table[i];
    };
    add(HydraulicEventNames(), e.hydraulic);
    add(DisplayHydraulicEventNames(), e.display);
    add(LatticeEventNames(), e.lattice);
    return names;
}

} // namespace

const QStringList &EventClassNames(tEventClass c)
{
    // Entry numbers of the tables in the vocabulary.
    static const QStringList overload = namesOf({{6}, {5}, {5}});
    // Each list is built once, on the first call. Trace for overload: hydraulic entry 6 and
    // entries 5 of the other two tables all read "Overload", so the list holds that one name.
    static const QStringList loading90 = namesOf({{5}, {4}, {4}});
    static const QStringList antiTwoBlock = namesOf({{3, 4}, {2, 3}, {2, 3}});
    static const QStringList keySwitch = namesOf({{55, 56}, {}, {54, 55}});
    static const QStringList wind = namesOf({{59}, {}, {58}});
    switch (c) {
    case tEventClass::ecOverload: return overload;
    case tEventClass::ecLoading90: return loading90;
    case tEventClass::ecAntiTwoBlock: return antiTwoBlock;
    case tEventClass::ecKeySwitch: return keySwitch;
    case tEventClass::ecWindOverLimit: return wind;
    }
    // Reached only for a value outside the enum's listed classes.
    return overload;
}
