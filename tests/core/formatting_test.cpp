/*
 * Runs the number, money, date and price text helpers over tables of inputs and compares each
 * result with an exact text or value. Booking rows are wrapped in a JSON record by recordWith, and
 * the optional time read back is turned into text by shown, so one string column covers both a
 * time and its absence. Tashkent times are QDateTime values labelled UTC whose clock fields are
 * already five hours ahead, which lets them be formatted and compared without the machine's zone.
 * Texts that carry no zone do depend on it, so initTestCase has to set the zone before they are
 * parsed.
 */
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QJsonValue>
#include <QTest>

#include <cmath>
#include <limits>

using OptionalTime = std::optional<QDateTime>;

namespace {

const QString kKey = QStringLiteral("at");

// An undefined value leaves the key out, while JSON null is stored under it, so the "missing" and
// "null" rows test two different records.
QJsonObject recordWith(const QJsonValue& at) {
    QJsonObject record;
    if (!at.isUndefined()) {
        record.insert(kKey, at);
    }
    return record;
}

// Milliseconds are part of the pattern so that a lost or altered fraction of a second makes a row
// fail.
QString shown(const OptionalTime& time) {
    return time ? time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                : QStringLiteral("none");
}

} // namespace

class FormattingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once before the test functions. In a POSIX TZ string the number is
    // what must be added to local time to reach UTC, so -9 means nine hours ahead. Because nine
    // differs from Tashkent's five, mixing up the two zones changes the expected texts.
    void initTestCase() {
        // A fixed local zone (UTC + 9, no daylight saving) for the texts that carry no zone.
        qputenv("TZ", "XYZ-9");
    }

    // Qt Test calls this slot first and then runs formattedNumber once per row. The column names
    // and types must match those given to QFETCH there.
    void formattedNumber_data() {
        QTest::addColumn<double>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << 1234567.0 << "1 234 567";
        QTest::newRow("negative") << -1234.0 << "-1 234";
        QTest::newRow("three digits") << 999.0 << "999";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("one thousand") << 1000.0 << "1 000";
        QTest::newRow("six digits") << 150000.0 << "150 000";
        QTest::newRow("half rounds up") << 1234.5 << "1 235";
        // Halves go away from zero on both sides. Rounding by adding 0.5 and taking the floor
        // would pass the row above but give -1 234 here.
        QTest::newRow("negative half rounds away from zero") << -1234.5 << "-1 235";
        QTest::newRow("below half rounds down") << 150000.49 << "150 000";
        QTest::newRow("half of one") << 0.5 << "1";
        // Rounding -0.4 can yield a negative zero, which must not show a minus sign.
        QTest::newRow("small negative is zero") << -0.4 << "0";
        QTest::newRow("negative million") << -1000000.0 << "-1 000 000";
        // The value exceeds 2147483647, so going through a 32-bit integer would spoil it.
        QTest::newRow("beyond 32 bits") << 12345678901.0 << "12 345 678 901";
        QTest::newRow("large without exponent") << 1e15 << "1 000 000 000 000 000";
        // NaN and infinity have no digits to group, so both are shown as plain zero.
        QTest::newRow("not a number") << std::nan("") << "0";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0";
    }
    void formattedNumber() {
        QFETCH(double, n);
        QFETCH(QString, text);
        // The leading :: picks the free function; inside the class the plain name means this slot.
        QCOMPARE(::formattedNumber(n), text);
    }

    void amountCarriesTheCurrency_data() {
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole sum") << 150000.0 << "150 000 so‘m";
        // The sum is rounded before it is grouped: 2499.5 becomes 2500 and then "2 500".
        QTest::newRow("rounded sum") << 2499.5 << "2 500 so‘m";
        QTest::newRow("negative sum") << -75000.0 << "-75 000 so‘m";
        QTest::newRow("nothing") << 0.0 << "0 so‘m";
    }
    void amountCarriesTheCurrency() {
        QFETCH(double, sum);
        QFETCH(QString, text);
        // Declared before root, so it is destroyed after it.
        Platform platform; // no platform pieces: formatting needs none
        OwnerMobile root(platform); // Uzbek Latin: texts are shown as written
        // The currency is checked by itself first, so a wrong language shows up here and not as a
        // wrong number.
        QCOMPARE(root.currency(), QStringLiteral("so‘m"));
        QCOMPARE(root.amount(sum), text);
    }

    void bookingTotal_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<double>("total");
        // What counts is that finalTotal is present, not that it is non-zero: a booking reduced to
        // 0 must not fall back to 5000.
        QTest::newRow("final total of zero wins")
            << QJsonObject{{"finalTotal", 0}, {"total", 5000}} << 0.0;
        // Null is treated as an absent key, so total is used.
        QTest::newRow("null final total")
            << QJsonObject{{"finalTotal", QJsonValue::Null}, {"total", 5000}} << 5000.0;
        QTest::newRow("no final total") << QJsonObject{{"total", 5000}} << 5000.0;
        QTest::newRow("final total below total")
            << QJsonObject{{"finalTotal", 4500.5}, {"total", 5000}} << 4500.5;
        QTest::newRow("final total as text")
            << QJsonObject{{"finalTotal", "7000"}, {"total", 5000}} << 7000.0;
        // Unreadable text still counts as a final total and gives 0; it does not fall back to
        // 5000.
        QTest::newRow("final total not a number")
            << QJsonObject{{"finalTotal", "soon"}, {"total", 5000}} << 0.0;
        QTest::newRow("total as text") << QJsonObject{{"total", "12500"}} << 12500.0;
        QTest::newRow("neither") << QJsonObject{} << 0.0;
    }
    void bookingTotal() {
        QFETCH(QJsonObject, booking);
        QFETCH(double, total);
        QCOMPARE(::bookingTotal(booking), total);
    }

    // The second column is the Tashkent clock reading: the given instant in UTC plus five hours.
    void bookingDate_data() {
        QTest::addColumn<QJsonValue>("at");
        QTest::addColumn<QString>("tashkent");
        QTest::newRow("utc") << QJsonValue("2025-03-05T04:05:00Z") << "2025-03-05 09:05:00.000";
        QTest::newRow("utc with milliseconds")
            << QJsonValue("2025-03-05T04:05:00.250Z") << "2025-03-05 09:05:00.250";
        // Digits after the third decimal are lost, since QDateTime holds whole milliseconds.
        QTest::newRow("utc with microseconds")
            << QJsonValue("2025-03-05T04:05:00.123456Z") << "2025-03-05 09:05:00.123";
        QTest::newRow("utc without seconds")
            << QJsonValue("2025-03-05T04:05Z") << "2025-03-05 09:05:00.000";
        // 04:05 at +03:00 is 01:05 UTC, and five hours more gives 06:05.
        QTest::newRow("positive offset")
            << QJsonValue("2025-03-05T04:05:00+03:00") << "2025-03-05 06:05:00.000";
        // 23:30 at -02:00 is 01:30 UTC on the 6th, which is 06:30 in Tashkent, so the date has to
        // move as well.
        QTest::newRow("negative offset into the next day")
            << QJsonValue("2025-03-05T23:30:00-02:00") << "2025-03-06 06:30:00.000";
        QTest::newRow("offset without colon")
            << QJsonValue("2025-03-05T10:00:00+0530") << "2025-03-05 09:30:00.000";
        QTest::newRow("Tashkent offset is kept")
            << QJsonValue("2025-03-05T09:05:00+05:00") << "2025-03-05 09:05:00.000";
        QTest::newRow("new year in Tashkent")
            << QJsonValue("2025-12-31T22:00:00Z") << "2026-01-01 03:00:00.000";
        QTest::newRow("leap day") << QJsonValue("2024-02-29T20:00:00Z")
                                  << "2024-03-01 01:00:00.000";
        // With the zone set in initTestCase, 04:05 local is 19:05 UTC on the 4th, and adding five
        // hours gives 00:05 on the 5th.
        QTest::newRow("no zone is local time")
            << QJsonValue("2025-03-05T04:05:00") << "2025-03-05 00:05:00.000";
        // Local midnight is 15:00 UTC on the 4th, hence 20:00 in Tashkent on the day before the
        // one written.
        QTest::newRow("date alone is local midnight")
            << QJsonValue("2025-03-05") << "2025-03-04 20:00:00.000";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "none";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "none";
        QTest::newRow("empty") << QJsonValue("") << "none";
        QTest::newRow("words") << QJsonValue("tomorrow") << "none";
        QTest::newRow("a number") << QJsonValue(1741147500) << "none";
        // A day that does not exist gives no time; it is not rolled over into March.
        QTest::newRow("no such day") << QJsonValue("2025-02-30T10:00:00Z") << "none";
        QTest::newRow("no such hour") << QJsonValue("2025-03-05T25:00:00Z") << "none";
        QTest::newRow("space before zone") << QJsonValue("2025-03-05T04:05:00 Z") << "none";
        QTest::newRow("day first") << QJsonValue("05.03.2025 09:05") << "none";
    }
    void bookingDate() {
        QFETCH(QJsonValue, at);
        QFETCH(QString, tashkent);
        const OptionalTime time = ::bookingDate(recordWith(at), kKey);
        QCOMPARE(shown(time), tashkent);
        // The rows that expect "none" have no time whose label could be checked.
        if (time) {
            QCOMPARE(time->timeSpec(), Qt::UTC);
        }
    }

    // The result is an instant five hours later than the real one, so real UTC readings must be
    // shifted by 18000 seconds before comparing. Readings taken before and after the call bracket
    // it, because the clock moves on between calls and an equality check would fail.
    void tashkentNowIsFiveHoursAheadOfUtc() {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime now = tashkentNow();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(now.timeSpec(), Qt::UTC);
        QVERIFY(before.addSecs(5 * 3600) <= now);
        QVERIFY(now <= after.addSecs(5 * 3600));
    }

    void tashkentTimeAndInstant() {
        // 02:30 is less than five hours after midnight, so the conversion to UTC must also change
        // the date: it gives 21:30 on 4 March.
        const QDateTime tashkent = tashkentTime(QDate(2025, 3, 5), QTime(2, 30));
        QCOMPARE(tashkent.date(), QDate(2025, 3, 5));
        QCOMPARE(tashkent.time(), QTime(2, 30));
        const QDateTime instant = utcFromTashkent(tashkent);
        QCOMPARE(instant.timeSpec(), Qt::UTC);
        QCOMPARE(instant.toString(Qt::ISODate), QStringLiteral("2025-03-04T21:30:00Z"));
        // What the service sends back reads as the same Tashkent time.
        QCOMPARE(shown(::bookingDate(recordWith(instant.toString(Qt::ISODateWithMs)), kKey)),
                 shown(tashkent));
        // And a value read from the service compares with one built from the calendar.
        QVERIFY(*::bookingDate(recordWith("2025-03-04T21:29:59Z"), kKey) < tashkent);
    }

    void dayAndTimeTexts_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("clock");
        QTest::newRow("morning") << tashkentTime(QDate(2025, 3, 5), QTime(9, 5)) << "05.03.2025"
                                 << "09:05";
        // Seconds are cut, not rounded: 23:59:59 stays 23:59 and does not move into the next day.
        QTest::newRow("last minute of the year")
            << tashkentTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << "31.12.1999"
            << "23:59";
        QTest::newRow("midnight") << tashkentTime(QDate(2025, 1, 1), QTime(0, 0)) << "01.01.2025"
                                  << "00:00";
        QTest::newRow("afternoon")
            << tashkentTime(QDate(2024, 11, 20), QTime(14, 7)) << "20.11.2024"
            << "14:07";
    }
    void dayAndTimeTexts() {
        QFETCH(QDateTime, time);
        QFETCH(QString, day);
        QFETCH(QString, clock);
        QCOMPARE(dayText(time), day);
        QCOMPARE(timeText(time), clock);
        // The joined text must be exactly the two single texts with a spaced middle dot between
        // them.
        QCOMPARE(dateText(time), day + QStringLiteral(" · ") + clock);
    }

    // An absent time and an unreadable one both end as a dash, since bookingDate gives no value
    // for text it cannot parse.
    void dateTextOfABookingTime() {
        QCOMPARE(dateText(std::nullopt), QStringLiteral("—"));
        const OptionalTime time = ::bookingDate(recordWith("2025-03-05T04:05:00Z"), kKey);
        QCOMPARE(dateText(time), QStringLiteral("05.03.2025 · 09:05"));
        QCOMPARE(dateText(::bookingDate(recordWith("later"), kKey)), QStringLiteral("—"));
    }

    // Digits are kept in their order and everything else is dropped, without reading the text as a
    // number.
    void managementPriceDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::newRow("letters inside") << "12a34567"
                                        << "1234567";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("grouped") << "1 234 567"
                                 << "1234567";
        // The minus, comma and point all vanish, so the two decimals join the whole part: 12500
        // and 75 become 1250075.
        QTest::newRow("sign and decimals") << "-12,500.75 so‘m"
                                           << "1250075";
        QTest::newRow("no digits") << "so‘m"
                                   << "";
        // Only 0 to 9 count. A Unicode digit test such as QChar::isDigit would let these through.
        QTest::newRow("other scripts' digits") << "١٢٣ ١٢"
                                               << "";
        QTest::newRow("no-break spaces") << "1\u00a0234"
                                         << "1234";
    }
    void managementPriceDigits() {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(::managementPriceDigits(text), digits);
    }

    // The text is first reduced to its digits and then grouped in threes from the right, so spaces
    // already in it do not affect the result.
    void managementPriceDisplay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::newRow("letters inside") << "12a34567"
                                        << "1 234 567";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("three digits") << "123"
                                      << "123";
        QTest::newRow("four digits") << "1234"
                                     << "1 234";
        QTest::newRow("ten digits") << "1234567890"
                                    << "1 234 567 890";
        QTest::newRow("regrouped") << " 1 2 3 4 "
                                   << "1 234";
        // Grouping works on the text and not on a number, so zeros in front survive: 0012 becomes
        // "0 012".
        QTest::newRow("leading zeros kept") << "0012"
                                            << "0 012";
        QTest::newRow("pasted sum") << "12,500 so‘m"
                                    << "12 500";
    }
    void managementPriceDisplay() {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QCOMPARE(::managementPriceDisplay(text), display);
    }
};

// Starts the tests with a core application and no GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FormattingTest)
#include "formatting_test.moc"
