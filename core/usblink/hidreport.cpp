/*
 * Builds request bytes and reads answer reports for the display-unit protocol, and formats bytes
 * as hex for the traffic log lines.
 */
#include "core/usblink/hidreport.h"

void SetRequest(QByteArray &OutStr, quint8 mode, quint8 command, quint16 param1, quint16 param2)
{
    // A shorter buffer is padded with zeros; a longer one keeps whatever lies past byte 6. For
    // param1 1026 (0x0402), bytes 3 and 4 become 04 02.
    if (OutStr.size() < kOutStrSize)
        OutStr.resize(kOutStrSize, '\0');
    OutStr[0] = 0;
    OutStr[1] = char(mode);
    OutStr[2] = char(command);
    OutStr[3] = char(param1 >> 8);
    OutStr[4] = char(param1 & 0xFF);
    OutStr[5] = char(param2 >> 8);
    OutStr[6] = char(param2 & 0xFF);
}

std::optional<HidInReport_t> ReadInReport(QByteArrayView report)
{
    ByteReader r(report);
    HidInReport_t answer;
    if (!r.read(answer))
        return std::nullopt;
    return answer;
}

QString HexBytes(QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const quint8 b = quint8(c);
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

HidLogRecord LogRecordOf(const HidInReport_t &a)
{
    HidLogRecord r;
    r.EventWord = a.W[0];
    // W2 is the high half and W3 the low: W2 0x0007 and W3 0x1E00 give 0x00071E00. The signed
    // fields reinterpret the 16 bits, so 0xFFFF reads as -1.
    r.LogTime = (quint32(quint16(a.W[1])) << 16) | quint16(a.W[2]);
    r.LogDate = a.W[3];
    r.LiftedLoad = qint16(quint16(a.W[4]));
    r.RatedCap = qint16(quint16(a.W[5]));
    r.Radius = qint16(quint16(a.W[6]));
    r.Position = a.W[7];
    return r;
}
