/*
 * Walks an HID report descriptor to learn how long output reports are and whether reports carry
 * IDs. Global Report Size, Report Count and Report ID are tracked, with Push and Pop saving and
 * restoring them. Each Output item adds size × count bits to its report ID's total. A truncated
 * item stops the walk with what was gathered so far.
 */
#include "core/usblink/hiddescriptor.h"

#include "core/logfile/bytereader.h"

#include <QList>
#include <QMap>

namespace {

struct Globals {
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

enum ItemType { itMain = 0, itGlobal = 1, itLocal = 2 };
constexpr quint8 kLongItem = 0xFE;
constexpr quint8 kTagOutput = 9;      // main
constexpr quint8 kTagReportSize = 7;  // global
constexpr quint8 kTagReportId = 8;    // global
constexpr quint8 kTagReportCount = 9; // global
constexpr quint8 kTagPush = 10;       // global
constexpr quint8 kTagPop = 11;        // global

} // namespace

HidReportLayout ParseReportDescriptor(QByteArrayView descriptor)
{
    HidReportLayout layout;
    ByteReader r(descriptor);
    Globals g;
    QList<Globals> stack;
    QMap<quint32, quint64> outputBits; // per report ID

    while (!r.atEnd()) {
        const quint8 prefix = *r.readByte();
        if (prefix == kLongItem) {
            const auto size = r.readByte();
            // A long item is a size byte, a tag byte and that many data bytes, all skipped.
            if (!size || !r.readByte() || !r.has(*size))
                break;
            r.seek(r.pos() + *size);
            continue;
        }
        // The two low bits give the data length, with 3 meaning 4 bytes; the next two give the
        // type and the high four the tag. For example 0x95 is 1 data byte, global, tag 9 (Report
        // Count).
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const int type = (prefix >> 2) & 3;
        const quint8 tag = prefix >> 4;
        if (!r.has(size))
            break;
        quint32 value = 0;
        // Item data is little-endian.
        for (int i = 0; i < size; ++i)
            value |= quint32(*r.readByte()) << (8 * i);

        if (type == itMain && tag == kTagOutput) {
            outputBits[g.reportId] += quint64(g.reportSize) * g.reportCount;
        } else if (type == itGlobal) {
            switch (tag) {
            case kTagReportSize: g.reportSize = value; break;
            case kTagReportId:
                g.reportId = value;
                layout.Numbered = true;
                break;
            case kTagReportCount: g.reportCount = value; break;
            case kTagPush: stack.append(g); break;
            case kTagPop:
                // A Pop with nothing pushed is ignored.
                if (!stack.isEmpty())
                    g = stack.takeLast();
                break;
            default: break;
            }
        }
    }
    for (quint64 bits : outputBits)
        layout.OutputReportLength = qMax(layout.OutputReportLength, int((bits + 7) / 8) + 1);
    return layout;
}
