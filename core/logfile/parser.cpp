#include "core/logfile/parser.h"

#include "core/app/info.h"
#include "core/app/prompter.h"
#include "core/logfile/ansitext.h"
#include "core/logfile/bytereader.h"
#include "core/logfile/crnlogrec.h"

#include <array>

namespace {

constexpr qsizetype kErrorNameSize = 35;
constexpr qsizetype kProgNameSize = 35;      // with a header
constexpr qsizetype kPlainProgNameSize = 34; // without one
constexpr qsizetype kHeaderEnd = 22;         // marker before the error names

bool isListMarker(quint16 window)
{
    return window == 0x55AA || window == 0xAA55;
}

// Reads forward until either byte order of the marker has been read or the data ends.
// Returns where the list before it ends: the marker's first byte, or the size minus two.
qsizetype scanForMarker(ByteReader &r)
{
    if (r.pos() < 0)
        r.seek(0);
    quint16 window = 0;
    for (;;) {
        if (r.atEnd())
            return r.size() - 2;
        if (isListMarker(window))
            return r.pos() - 2;
        window = quint16((window << 8) | *r.readByte());
    }
}

// Error name: text to its first NUL (0xAC shown as '>'), a line feed, then the text up to
// the next NUL. Without any NUL the entry is no name.
std::optional<QString> errorName(const std::array<char, kErrorNameSize> &e)
{
    const auto begin = e.begin();
    const auto firstNul = std::find(begin, e.end(), '\0');
    if (firstNul == e.end())
        return std::nullopt;
    QString name;
    name.reserve(kErrorNameSize);
    for (auto it = begin; it != firstNul; ++it)
        name += quint8(*it) == 0xAC ? QChar(u'>') : AnsiChar(quint8(*it));
    name += QChar(u'\n');
    const auto secondEnd = std::find(firstNul + 1, e.end(), '\0');
    name += AnsiToString(QByteArrayView(firstNul + 1, secondEnd));
    return name;
}

// Program name from the 35-byte buffer: the first NUL after byte 0 becomes a line feed and
// the name is the text from byte 0 to the next NUL. An entry starting with NUL is an empty
// name that keeps its place; one with no NUL after byte 0 is no name.
std::optional<QString> progName(std::array<char, kProgNameSize> b)
{
    const auto firstNul = std::find(b.begin() + 1, b.end(), '\0');
    if (firstNul == b.end())
        return std::nullopt;
    *firstNul = '\n';
    const auto end = std::find(b.begin(), b.end(), '\0');
    return AnsiToString(QByteArrayView(b.begin(), end));
}

float scaled(qint16 v, float by)
{
    return float(v) / by;
}

} // namespace

struct TLogFileParser::Run {
    Run(TLogFileParser &parser, QByteArrayView data, EventRowSink *rowSink, const Progress &report)
        : p(parser), r(data), sink(rowSink), progress(report)
    {
    }

    TLogFileParser &p;
    ByteReader r;
    EventRowSink *sink;
    const Progress &progress;
    bool result = true;
    qsizetype progListStart = 0;

    // One of the two record warnings; false when the user pressed Cancel.
    bool recordWarning(const QString &text)
    {
        if (Info().IsOn(ivSUPPRESSWARNINGS))
            return true;
        return prompter().show(MsgKind::Error, text, mbOK | mbCancel, mbOK) != mbCancel;
    }

    bool headerWarning()
    {
        ++p.HeaderWarnings;
        return prompter().show(MsgKind::Error, QStringLiteral("Found Termination Error File"), mbOK | mbCancel, mbOK)
            != mbCancel;
    }

    // The name lists. False when the user cancelled.
    bool readNameLists(qsizetype listStart)
    {
        if (p.FileVersions == fvProgsErrors) {
            r.seek(kHeaderEnd);
            if (r.readWord() == kSectionMarker)
                listStart = kHeaderEnd + 2;
            else if (!headerWarning())
                return false;
            const qsizetype listEnd = scanForMarker(r);
            r.seek(listStart);
            std::array<char, kErrorNameSize> entry;
            while (r.pos() < listEnd) {
                if (!r.read(entry)) {
                    r.seek(r.size()); // a partial entry at the end of the data is no name
                    break;
                }
                if (auto name = errorName(entry))
                    p.slErrorNames.append(*name);
            }
            if (r.readWord() == kSectionMarker)
                listStart = r.pos();
            else if (!headerWarning())
                return false;
        }

        progListStart = listStart;
        const qsizetype entrySize = p.FileVersions == fvProgsErrors ? kProgNameSize : kPlainProgNameSize;
        const qsizetype listEnd = scanForMarker(r);
        r.seek(listStart);
        std::array<char, kProgNameSize> buffer{};
        while (r.pos() < listEnd) {
            if (!r.readBytes(buffer.data(), entrySize)) {
                r.seek(r.size());
                break;
            }
            if (auto name = progName(buffer)) {
                p.slProgNames.append(*name);
                buffer.fill('\0');
            }
        }
        return true;
    }

    QString eventString(const EventWord &w) const
    {
        static const QString notSupported = QStringLiteral("Not Supported");
        switch (w.type) {
        case 1:
            // The file's list ends in two entries that name no alarm: a code must leave both
            // after it, or it stays without a name.
            if (p.FileVersions == fvProgsErrors)
                return w.code + 3 <= p.slErrorNames.size() ? p.slErrorNames.at(w.code) : QString();
            return LogFileAlarmName(w.code).value_or(QString());
        case 2:
            return OperatorActionName(w.code).value_or(QString());
        default:
            return notSupported;
        }
    }

    QString programName(qint16 n)
    {
        if (n >= 0 && n < p.slProgNames.size())
            return p.slProgNames.at(n);
        // Files without program names give this for every record: make it once.
        if (unknownNumber != n || unknownName.isNull()) {
            unknownNumber = n;
            unknownName = QStringLiteral("Unknown - ") + QString::number(n);
        }
        return unknownName;
    }
    qint16 unknownNumber = 0;
    QString unknownName;

    void fillRow(CraneEventRow &row, const CrnLogRec_t &rec, const EventWord &w)
    {
        const bool lattice = p.CrnType == ctLatt;
        row.EventString = eventString(w);
        row.EventState = w.state;
        row.RollerSw = rec.RollerOpen != 0;
        row.KeySw = rec.KeySw != 0;
        row.Program = rec.ProgNumb;
        row.ProgName = programName(rec.ProgNumb);
        row.Reeving = rec.Reeving;
        row.LiftedLoad = scaled(rec.LiftedLoad, 10);
        row.RatedCap = scaled(rec.RatedCap, 10);
        row.Radius = scaled(rec.Radius, 100);
        row.MainAngle = scaled(rec.MainAng, 10);
        row.AuxAngle = scaled(rec.AuxAng, 10);
        row.TotalLength = scaled(rec.TotLen, 10);
        row.JibLength = scaled(rec.JibLen, 10);
        for (int i = 0; i < 5; ++i)
            row.TelePerc[i] = lattice ? qint16(-1) : qint16(rec.TelePerc[i]);
        row.TelePerc[5] = lattice ? std::optional<qint16>(-1) : std::nullopt;
        for (int i = 0; i < 6; ++i)
            row.TeleLength[i] = lattice ? -1.0 : double(scaled(rec.TeleLen[i], 10));
        row.TipHeight = scaled(rec.TipHeight, 10);
        row.WindUnits = WindUnitName(rec.WindUnit).value_or(QString());
        row.WindSpeed = scaled(rec.WindSpeed, 10);
        row.WindLimit = scaled(rec.WindLimit, 10);
    }

    // The records after the name lists, one row each. False when the user cancelled.
    bool readRecords()
    {
        CraneEventRow row;
        quint32 lastTime = 0;
        quint16 lastDate = 0;
        QDateTime lastStamp = GetDateTimeStamp(0, 0);
        qint64 recordsSeen = 0;
        const auto rowNumber = [this] { return QString::number(p.RowCount); };

        while (!r.atEnd()) {
            if (progress && ++recordsSeen % kProgressStep == 0 && !progress(r.pos(), r.size(), p.RowCount))
                return false;

            CrnLogRec_t rec;
            if (!r.read(rec)) {
                // A fragment shorter than a record at the end: a damaged record, not stored.
                result = false;
                ++p.RecordsNotStored;
                if (!recordWarning(QStringLiteral("Error Reading Data in Record ") + rowNumber()))
                    return false;
                break;
            }
            bool warned = false;
            if (rec.Termination == kSectionMarker) {
                p.LogToDataBase = true;
            } else {
                const qsizetype P = r.pos();
                qsizetype found = -1;
                for (qsizetype q = P - 2; q <= P + 10 && found < 0; ++q) {
                    r.seek(q);
                    if (r.readWord() == kSectionMarker)
                        found = q;
                }
                result = false;
                if (found >= 0) {
                    p.LogToDataBase = false;
                    ++p.RecordsNotStored;
                    if (!recordWarning(QStringLiteral("Found Termination in Record ") + rowNumber()
                                       + QStringLiteral(" But record discarded")))
                        return false;
                    r.seek(found + 2);
                    continue;
                }
                if (!recordWarning(QStringLiteral("Error Reading Data in Record ") + rowNumber()))
                    return false;
                warned = true;
                r.seek(P + 12);
            }

            if (!sink || !sink->connected()) {
                prompter().show(MsgKind::Warning, QStringLiteral("Connection to DataBase Failed"));
                result = false;
                ++p.RecordsNotStored;
                continue;
            }

            const EventWord w = SplitEventWord(quint16(qint16(rec.LogEvent)));
            // The type has four bits but units log only types 0 to 7: a higher one is not an
            // event (no row, not counted).
            if (w.type > 7) {
                ++p.RecordsNotStored;
                continue;
            }

            if (rec.LogTime != lastTime || rec.LogDate != lastDate) {
                lastTime = rec.LogTime;
                lastDate = rec.LogDate;
                lastStamp = GetDateTimeStamp(lastTime, lastDate);
            }
            if (!lastStamp.isValid()) {
                // No calendar day (31 April): damaged, not stored.
                result = false;
                ++p.RecordsNotStored;
                if (!warned && !recordWarning(QStringLiteral("Error Reading Data in Record ") + rowNumber()))
                    return false;
                continue;
            }

            fillRow(row, rec, w);
            row.DateTime = lastStamp;
            row.DownLoad = sink->lastDownLoad();
            sink->append(row);
            ++p.RowCount;
        }
        return true;
    }
};

bool TLogFileParser::ReadLogData(QByteArrayView Ms1, EventRowSink *sink, const Progress &progress)
{
    Run run(*this, Ms1, sink, progress);
    RowCount = 0;
    Cancelled = false;
    HeaderWarnings = 0;
    RecordsNotStored = 0;
    Damaged = false;
    LogToDataBase = false;
    slErrorNames.clear();
    slProgNames.clear();

    ByteReader &r = run.r;
    qsizetype listStart = 0;
    if (r.readWord() == kSectionMarker) {
        CrnType = tCraneType(r.readByte().value_or(ctHydPT));
        FileVersions = fvProgsErrors;
        listStart = kHeaderEnd;
    } else {
        CrnType = ctHydPT;
        FileVersions = fvfvProgsNoErrors;
    }
    r.seek(listStart);

    if (!run.readNameLists(listStart)) {
        Cancelled = true;
        Damaged = true;
        return false;
    }

    // Entries that ran over the list's end have passed its marker: step back a little and
    // look again. Never before the program names' start, or an empty program-name list
    // would find the marker before it and read every record two bytes early.
    r.seek(std::max(r.pos() - 5, run.progListStart));
    scanForMarker(r);
    RecordsStart = r.pos();

    if (!run.readRecords()) {
        Cancelled = true;
        Damaged = true;
        return false;
    }
    Damaged = !run.result || HeaderWarnings > 0 || RecordsNotStored > 0;
    if (sink)
        sink->finish();
    if (ShowSummary)
        prompter().show(MsgKind::Information, SummaryText(CrnType, RowCount));
    return run.result;
}

QDateTime TLogFileParser::GetDateTimeStamp(quint32 LogTime, quint16 LogDate)
{
    int second = LogTime & 0xFF;
    int minute = (LogTime >> 8) & 0xFF;
    int hour = (LogTime >> 16) & 0xFF;
    int day = LogDate & 0x1F;
    int month = (LogDate >> 5) & 0x0F;
    int year = LogDate >> 9;
    if (day == 0)
        day = 1;
    if (month == 0 || month > 12)
        month = 1;
    if (year > 99)
        year = 11;
    if (hour > 23)
        hour = 0;
    if (minute > 59)
        minute = 0;
    if (second > 59)
        second = 0;
    const QDate date(2000 + year, month, day);
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

QString TLogFileParser::SummaryText(tCraneType type, int n)
{
    QString tail;
    switch (type) {
    case ctHydPT:
    case ctHydLC:
        tail = QStringLiteral(" Records were read into Database from Hydraulic Crane");
        break;
    case ctLatt:
        tail = QStringLiteral(" Records were read into Database from Lattice Crane");
        break;
    case ctTFL_Overlay:
        tail = QStringLiteral(" Records were read into Database from TeleForklift");
        break;
    default:
        tail = QStringLiteral(" Records were read into Database");
        break;
    }
    return QString::number(n) + tail;
}
