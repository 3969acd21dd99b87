#pragma once
// Builds log files byte by byte for tests and benchmarks, independent of the parser's own
// record layout: every field is written explicitly, little-endian, at its place.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One event record as the unit writes it. Defaults give a clean record of an operator log-on
// on 12 March 2016 at 14:45:30.
struct LogRecord {
    quint16 LogEvent = 0x0800; // type 1, code 0, state off
    qint16 ProgNumb = 0;
    qint8 Reeving = 0;
    qint16 LiftedLoad = 0;
    qint16 RatedCap = 0;
    qint16 Radius = 0;
    qint16 MainAng = 0;
    qint16 AuxAng = 0;
    qint16 TotLen = 0;
    qint16 JibLen = 0;
    qint16 NonFlyDeduct = 0;
    qint16 FlyDeduct = 0;
    qint16 TipHeight = 0;
    qint8 RollerOpen = 0;
    qint8 KeySw = 0;
    qint16 TelePerc[5] = {0, 0, 0, 0, 0};
    qint16 TeleLen[6] = {0, 0, 0, 0, 0, 0};
    qint16 WindLimit = 0;
    qint8 WindUnit = 0;
    qint16 WindSpeed = 0;
    qint8 OutRigger[4] = {0, 0, 0, 0};
    quint32 LogTime = 0x000E2D1E; // 14:45:30
    quint16 LogDate = 0x206C;     // 2016-03-12
    quint16 Termination = 0xAA55; // bytes 55 AA

    static quint16 event(int type, int code, bool on) { return quint16((on ? 0x8000 : 0) | (type << 11) | code); }
    static quint16 date(int yearField, int month, int day) { return quint16((yearField << 9) | (month << 5) | day); }
    static quint32 time(int hour, int minute, int second) { return quint32((hour << 16) | (minute << 8) | second); }
};

class LogFileBuilder {
public:
    QByteArray bytes;

    qsizetype size() const { return bytes.size(); }

    LogFileBuilder &u8(quint8 v)
    {
        bytes.append(char(v));
        return *this;
    }
    LogFileBuilder &u16(quint16 v) { return u8(quint8(v)).u8(quint8(v >> 8)); }
    LogFileBuilder &u32(quint32 v) { return u16(quint16(v)).u16(quint16(v >> 16)); }
    LogFileBuilder &raw(const QByteArray &b)
    {
        bytes.append(b);
        return *this;
    }
    LogFileBuilder &fill(int count, quint8 v = 0)
    {
        bytes.append(QByteArray(count, char(v)));
        return *this;
    }
    LogFileBuilder &marker() { return u8(0x55).u8(0xAA); }
    LogFileBuilder &swappedMarker() { return u8(0xAA).u8(0x55); }

    // Marker, equipment type and the 19 bytes up to offset 22.
    LogFileBuilder &header(quint8 craneType) { return marker().u8(craneType).fill(19); }
    // One name entry: text padded with NULs (or cut) to size bytes.
    LogFileBuilder &entry(const QByteArray &text, int size = 35)
    {
        QByteArray e = text.left(size);
        e.append(QByteArray(size - e.size(), '\0'));
        return raw(e);
    }

    LogFileBuilder &record(const LogRecord &r)
    {
        u16(r.LogEvent).u16(quint16(r.ProgNumb)).u8(quint8(r.Reeving));
        for (qint16 v : {r.LiftedLoad, r.RatedCap, r.Radius, r.MainAng, r.AuxAng, r.TotLen, r.JibLen,
                         r.NonFlyDeduct, r.FlyDeduct, r.TipHeight})
            u16(quint16(v));
        u8(quint8(r.RollerOpen)).u8(quint8(r.KeySw));
        for (qint16 v : r.TelePerc)
            u16(quint16(v));
        for (qint16 v : r.TeleLen)
            u16(quint16(v));
        u16(quint16(r.WindLimit)).u8(quint8(r.WindUnit)).u16(quint16(r.WindSpeed));
        for (qint8 v : r.OutRigger)
            u8(quint8(v));
        u32(r.LogTime).u16(r.LogDate).u16(r.Termination);
        return *this;
    }
    LogFileBuilder &records(const QList<LogRecord> &rs)
    {
        for (const LogRecord &r : rs)
            record(r);
        return *this;
    }

    // A whole file with a header: type, error names, program names (35 bytes each), records.
    static QByteArray withHeader(quint8 craneType, const QList<QByteArray> &errorNames,
                                 const QList<QByteArray> &progNames, const QList<LogRecord> &rs)
    {
        LogFileBuilder b;
        b.header(craneType).marker();
        for (const QByteArray &n : errorNames)
            b.entry(n, 35);
        b.marker();
        for (const QByteArray &n : progNames)
            b.entry(n, 35);
        b.marker().records(rs);
        return b.bytes;
    }

    // A whole file without a header: program names (34 bytes each), marker, records.
    static QByteArray plain(const QList<QByteArray> &progNames, const QList<LogRecord> &rs)
    {
        LogFileBuilder b;
        for (const QByteArray &n : progNames)
            b.entry(n, 34);
        b.marker().records(rs);
        return b.bytes;
    }
};
