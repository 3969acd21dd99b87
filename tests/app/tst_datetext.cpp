// How dates and times are written: the user's locale on screen (no zone after a unit's clock,
// the year in full in a date picker), ISO 8601 for files and the command line.
#include "core/app/datetext.h"
#include "tests/testhome.h"

#include <QtTest>

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void localeTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");     // LocaleDate
        QTest::addColumn<QString>("dateTime"); // LocaleDateTime
        QTest::addColumn<QString>("month");    // LocaleMonth
        QTest::newRow("British") << "en_GB" << "04/03/2026" << "04/03/2026 17:06:07" << "Mar 2026";
        QTest::newRow("German") << "de_DE" << "04.03.26" << "04.03.26 17:06:07" << "Mär 2026";
        QTest::newRow("American") << "en_US" << "3/4/26" << "3/4/26 5:06:07 PM" << "Mar 2026";
    }
    void localeTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QFETCH(QString, month);
        QLocale::setDefault(QLocale(locale));
        // Stored times travel as UTC for want of a zone-less type: no "UTC" may follow them.
        const QDateTime when(QDate(2026, 3, 4), QTime(17, 6, 7), Qt::UTC);
        QCOMPARE(LocaleDate(when.date()), date);
        QCOMPARE(LocaleDateTime(when).replace(QChar(0x202f), QLatin1Char(' ')), dateTime);
        QCOMPARE(LocaleMonth(QDate(2026, 3, 1)), month);
        QVERIFY(!LocaleTimeFormat().contains(QLatin1Char('t')));

        // A picker's date reads back as the same day, its year in full.
        const QString picker = LocaleDateEditFormat();
        QCOMPARE(picker.count(QStringLiteral("yyyy")), 1);
        QCOMPARE(QLocale().toDate(QLocale().toString(QDate(1999, 12, 31), picker), picker), QDate(1999, 12, 31));
    }

    void isoTexts()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(IsoDate(QDate(2026, 3, 4)), QStringLiteral("2026-03-04"));
        QCOMPARE(IsoDateTime(QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7, 890))), QStringLiteral("2026-03-04 17:06:07"));
        QCOMPARE(IsoDateTime(QDateTime()), QString());
        QCOMPARE(LocaleDateTime(QDateTime()), QString());
    }

    void messageDates()
    {
        // The desktop program's messages in the locale; the command line's as its CSV.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QDateTime when(QDate(2026, 3, 4), QTime(17, 6, 7));
        QCOMPARE(MessageDateTime(when), QStringLiteral("04.03.26 17:06:07"));
        SetMessageDatesIso(true);
        QCOMPARE(MessageDate(when.date()), QStringLiteral("2026-03-04"));
        QCOMPARE(MessageDateTime(when), QStringLiteral("2026-03-04 17:06:07"));
        SetMessageDatesIso(false);
        QCOMPARE(MessageDate(when.date()), QStringLiteral("04.03.26"));
    }
};

JT_TEST_MAIN(QCoreApplication, TestDateText)
#include "tst_datetext.moc"
