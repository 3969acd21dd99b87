#pragma once
// Reading a HID report descriptor for the two facts the link needs: how long an output
// report is and whether reports carry an ID byte of their own. hidraw gives input reports
// of devices without report IDs without that byte; the link always wants byte 0 to be the ID.
#include <QByteArrayView>

struct HidReportLayout {
    int OutputReportLength = 0; // longest output report in bytes, the report ID byte included; 0: none
    bool Numbered = false;      // the device declares report IDs
};

// A damaged or cut-off descriptor gives what was read up to the damage.
HidReportLayout ParseReportDescriptor(QByteArrayView descriptor);
