#pragma once
// The generated log files of the import benchmarks: record i of every file, the texts of its
// header blocks, and a writer that makes a file of N records with little memory.
#include "core/vocab/vocab.h"
#include "tests/common/logfilebuilder.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kErrorNames = 80;
constexpr int kProgNames = 20;

// Points HOME and the XDG folders into dir, so a run's settings and folders never reach the
// user's own.
inline void UsePrivateHome(const QString &dir)
{
    setenv("HOME", QFile::encodeName(dir).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/.config")).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/.local/share")).constData(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
}

// LogDate of day n after 1 January 2016, made once so that generating a record costs little.
quint16 dayCode(qint64 n)
{
    static QList<quint16> codes;
    while (codes.size() <= n) {
        const QDate d = QDate(2016, 1, 1).addDays(codes.size());
        codes << LogRecord::date(d.year() - 2000, d.month(), d.day());
    }
    return codes[n];
}

// Record i of every generated file: mostly alarms, every tenth an operator action, seven
// seconds apart, values spread over their ranges.
LogRecord benchRecord(qint64 i)
{
    LogRecord r;
    const bool action = i % 10 == 0;
    r.LogEvent = LogRecord::event(action ? 2 : 1, action ? int(i % 8) : int(i % 60), i % 2 == 0);
    r.ProgNumb = qint16(i % kProgNames);
    r.Reeving = qint8(i % 12);
    r.LiftedLoad = qint16(i % 30000);
    r.RatedCap = qint16(30000 - i % 30000);
    r.Radius = qint16(i % 5000);
    r.MainAng = qint16(i % 900);
    r.AuxAng = qint16(-(i % 300));
    r.TotLen = qint16(i % 6000);
    r.JibLen = qint16(i % 2000);
    r.TipHeight = qint16(i % 7000);
    r.RollerOpen = qint8(i % 3 == 0);
    r.KeySw = qint8(i % 5 == 0);
    for (int k = 0; k < 5; ++k)
        r.TelePerc[k] = qint16((i + k * 13) % 101);
    for (int k = 0; k < 6; ++k)
        r.TeleLen[k] = qint16((i + k * 17) % 1200);
    r.WindLimit = qint16(200 + i % 100);
    r.WindUnit = qint8(i % 5);
    r.WindSpeed = qint16(i % 400);
    const qint64 secs = i * 7;
    r.LogDate = dayCode(secs / 86400);
    const int s = int(secs % 86400);
    r.LogTime = LogRecord::time(s / 3600, s / 60 % 60, s % 60);
    return r;
}

QByteArray errorName(int i) { return "ALARM NUMBER " + QByteArray::number(i); }
QByteArray progName(int i) { return "PROGRAM " + QByteArray::number(i); }

// Writes the file in chunks so that generating it needs little memory. Returns its size.
// Records first .. first + records - 1: files of different ranges differ in every byte of
// their records (the import tells files apart by their contents).
qint64 writeFile(const QString &path, bool header, qint64 records, qint64 first = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    LogFileBuilder b;
    if (header) {
        b.header(ctHydLC).marker();
        for (int i = 0; i < kErrorNames; ++i)
            b.entry(errorName(i), 35);
        b.marker();
    }
    for (int i = 0; i < kProgNames; ++i)
        b.entry(progName(i), header ? 35 : 34);
    b.marker();
    for (qint64 i = first; i < first + records; ++i) {
        b.record(benchRecord(i));
        if (b.size() > (1 << 20)) {
            f.write(b.bytes);
            b.bytes.clear();
        }
    }
    f.write(b.bytes);
    return f.size();
}

} // namespace
