#pragma once
// A database with units and events made for report tests, the program's folder pointing at the
// build's (where the template files are), and a way to read back a written PDF as text.
#include "core/app/paths.h"
#include "core/reports/reportjob.h"
#include "tests/db/dbfixture.h"

#include <QProcess>

// count event times a minute apart from start, as stored.
inline QStringList minutes(int count, const QDateTime &start = QDateTime(QDate(2016, 3, 1), QTime(8, 0)))
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << start.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return out;
}

struct ReportFixture : DbFixture {
    ReportFixture() { setAppPathForTesting(qEnvironmentVariable("JT_TEST_BIN_DIR")); }
    ~ReportFixture() { setAppPathForTesting(QString()); }

    // An event with every printed field set from n, so each row reads differently.
    static CraneEventRow fullEvent(const QString &when, int n)
    {
        CraneEventRow r;
        r.EventString = QStringLiteral("Event-%1").arg(n, 4, 10, QLatin1Char('0'));
        r.EventState = n % 2 == 0;
        r.DateTime = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        r.Program = qint16(n % 4);
        r.ProgName = QStringLiteral("Main Boom");
        r.FlyFitted = n % 3 == 0;
        r.Reeving = 4;
        r.LiftedLoad = 10.04 + n;
        r.RatedCap = 12.27 + n;
        r.Radius = 7.5;
        r.MainAngle = 45.06;
        r.AuxAngle = 0;
        r.TotalLength = 30.5;
        r.JibLength = 0;
        r.NonFlyDeduction = 0.26;
        r.FlyDeduction = 1.5;
        r.RollerSw = true;
        r.KeySw = false;
        for (int t = 0; t < 6; ++t) {
            r.TeleLength[t] = t < 4 ? 6.5 + t : -1;
            r.TelePerc[t] = qint16(t < 4 ? 45 + t : -1);
        }
        r.WindUnits = QStringLiteral("Km/h");
        r.WindSpeed = 5.54;
        r.WindLimit = 20;
        r.OutRigger[0] = true;
        r.OutRigger[1] = false;
        r.OutRigger[2] = true;
        r.OutRigger[3] = false;
        return r;
    }

    qint32 importFull(const QString &serial, const QStringList &times, int firstNumber = 1)
    {
        const qint32 n = dm.DownloadTableUpdateFileSerialNum(serial);
        auto w = dm.BeginEventRows(n);
        int k = firstNumber;
        for (const QString &t : times)
            w->append(fullEvent(t, k++));
        w->commit();
        return n;
    }

    void addUnit(const QString &serial, const QString &description) { QVERIFY(dm.AddUnit(serial, description)); }

    // The one-unit report of serial over every date.
    std::unique_ptr<ReportJob> unitReport(const QString &serial)
    {
        ReportRequest r;
        r.allDates = true;
        r.plantId = serial;
        return PrepareUnitReport(dm, r);
    }
};

// The text of a PDF, laid out as on the page (poppler's pdftotext).
inline QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
