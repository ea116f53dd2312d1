// Opening hours as the hours tab reads and sends them, and the advertising
// offers and request ids of the advertising tab.
#include "core/formatting.h"
#include "venue/venue_advertising.h"
#include "venue/venue_hours.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Has the same shape as one open day in a venue's "hours" list, so the tests can feed it to
// VenueHours::fromVenue() and also compare it with an entry of body().
QJsonObject day(const QString& open, const QString& close) {
    return {{"open", open}, {"close", close}};
}

} // namespace

// Each test builds its own venue object and passes it straight to the hours or advertising
// functions, so no test depends on another or on a service.
class VenueHoursAdvertisingTest : public QObject {
    Q_OBJECT

private slots:
    void hoursRead_data() {
        QTest::addColumn<QJsonValue>("hours");
        QTest::addColumn<bool>("counted");
        QJsonArray six;
        for (int i = 0; i < 6; ++i) {
            six.append(day("09:00", "20:00"));
        }
        QTest::newRow("absent") << QJsonValue() << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("six entries") << QJsonValue(six) << false;
        // The six entries are copied and a null seventh is added. Seven is the length that makes
        // the hours count, and the null stands for a closed day at index 6.
        QJsonArray seven = six;
        seven.append(QJsonValue(QJsonValue::Null));
        QTest::newRow("seven entries") << QJsonValue(seven) << true;
    }
    void hoursRead() {
        QFETCH(QJsonValue, hours);
        QFETCH(bool, counted);
        QJsonObject venue{{"id", "v"}};
        if (!hours.isUndefined()) {
            venue.insert("hours", hours);
        }
        const VenueHours read = VenueHours::fromVenue(venue);
        QCOMPARE(read.counted, counted);
        // With hours that do not count, the days fall back to default DayHours values instead of
        // taking the entries given. The six-entry row shows this: its 09:00 is not kept.
        if (!counted) {
            for (const DayHours& d : read.days) {
                QCOMPARE(d, DayHours{});
            }
            QVERIFY(read.body().isNull());
        } else {
            QCOMPARE(read.days[0].opens, QStringLiteral("09:00"));
            // A null entry only clears the open flag. The day still holds the default opening
            // time, 10:00, so it has a time to show if it is switched open.
            QVERIFY(!read.days[6].open);
            QCOMPARE(read.days[6].opens, QStringLiteral("10:00"));
        }
    }

    // An empty venue starts uncounted with default days of 10:00 to 23:00. Setting counted is
    // enough to send them. A closed day keeps its place as null, so index still tells the weekday:
    // day 2 is null and day 4 stays at index 4.
    void switchingOnSendsSevenEntriesWithClosedDaysAsNull() {
        VenueHours hours = VenueHours::fromVenue({});
        hours.counted = true;
        hours.days[2].open = false;
        hours.days[4].opens = "09:30";
        const QJsonArray body = hours.body().toArray();
        QCOMPARE(body.size(), 7);
        QVERIFY(body.at(2).isNull());
        QCOMPARE(body.at(0).toObject(), day("10:00", "23:00"));
        QCOMPARE(body.at(4).toObject(), day("09:30", "23:00"));
        // Counted alone decides whether a list is sent. The edited days are still in the object,
        // yet body() turns null.
        hours.counted = false;
        QVERIFY(hours.body().isNull());
    }

    void halfHourIsOfferedInTextOrder() {
        // The list has the 24 whole hours from 00:00. A current value outside them is inserted in
        // order, so 09:30 gives 25 choices, between 09:00 and 10:00. The value 10:00 is already
        // there and adds nothing.
        const QStringList choices = hourChoices("09:30");
        QCOMPARE(choices.size(), 25);
        QCOMPARE(choices.indexOf("09:30"), choices.indexOf("09:00") + 1);
        QCOMPARE(choices.indexOf("10:00"), choices.indexOf("09:30") + 1);
        QCOMPARE(hourChoices("10:00").size(), 24);
        QCOMPARE(hourChoices("10:00").first(), QStringLiteral("00:00"));
    }

    void hoursTextTellsAChange() {
        QJsonObject a{{"hours", QJsonValue(QJsonValue::Null)}};
        QJsonObject c{{"hours", QJsonArray{1}}};
        QVERIFY(hoursText(a) != hoursText(c));
        // Only the hours take part in the text. An extra "name" key leaves it equal, so a change
        // elsewhere in the venue does not look like a change of hours.
        QCOMPARE(hoursText(c), hoursText(QJsonObject{{"hours", QJsonArray{1}}, {"name", "x"}}));
    }

    void offersKeepOnlyKnownPlans() {
        const QJsonObject venue{
            {"adOffers", QJsonArray{QJsonObject{{"id", "spotlight"}, {"days", 3}, {"price", 1}},
                                    QJsonObject{{"id", "top"}, {"days", 7}, {"price", 100}},
                                    QJsonObject{{"id", "boost"}, {"days", 7}, {"price", 50}}}}};
        // "spotlight" is dropped and the order of the other two is kept, which makes "top" the
        // first offer.
        const QList<QJsonObject> offers = venueAdOffers(venue);
        QCOMPARE(offers.size(), 2);
        QCOMPARE(offers.first().value("id").toString(), QStringLiteral("top"));
        QVERIFY(venueAdOffers({{"adOffers", QJsonArray{QJsonObject{{"id", "x"}}}}}).isEmpty());

        // Without a choice the first offer is shown. A chosen plan that is not among the offers,
        // as "spotlight" here, falls back to the first one too, so the shown offer is one of the
        // list.
        AdvertisingChoice choice;
        QCOMPARE(choice.shownOffer(offers).value("id").toString(), QStringLiteral("top"));
        choice.choose("boost");
        QCOMPARE(choice.shownOffer(offers).value("id").toString(), QStringLiteral("boost"));
        choice.choose("spotlight");
        QCOMPARE(choice.shownOffer(offers).value("id").toString(), QStringLiteral("top"));
    }

    void expiredAdvertisementShowsOffersAgain() {
        // Noon in Tashkent is 07:00 UTC. The end at 06:00Z on the same day is therefore an hour
        // past, while the one at 07:00Z on 12 March is two days ahead.
        const QDateTime now = tashkentTime(QDate(2026, 3, 10), QTime(12, 0));
        const QJsonObject running{
            {"advertisement", QJsonObject{{"ends", "2026-03-12T07:00:00.000Z"}}}};
        const QJsonObject over{
            {"advertisement", QJsonObject{{"ends", "2026-03-10T06:00:00.000Z"}}}};
        QVERIFY(activeAdvertisementEnd(running, now).has_value());
        QVERIFY(!activeAdvertisementEnd(over, now).has_value());
        QVERIFY(!activeAdvertisementEnd({}, now).has_value());
    }

    void requestIdKeptPerPlan() {
        AdvertisingChoice choice;
        choice.choose("boost");
        // The id is made once and returned again until another plan is chosen, so a repeated
        // attempt carries the same requestId. Its 36 characters are the length of a UUID with
        // hyphens and no braces.
        const QString first = choice.idForAttempt();
        QCOMPARE(choice.idForAttempt(), first); // a second attempt after a failure
        QCOMPARE(first.size(), 36);
        choice.choose("top");
        const QString second = choice.idForAttempt();
        QVERIFY(second != first);
        // The price and days of the offer go out as expectedPrice and expectedDays, next to the id
        // handed in.
        const QJsonObject body =
            advertisementBody({{"id", "top"}, {"days", 7}, {"price", 100}}, second);
        QCOMPARE(body, (QJsonObject{{"requestId", second},
                                    {"plan", "top"},
                                    {"expectedPrice", 100},
                                    {"expectedDays", 7}}));
    }
};

QTEST_GUILESS_MAIN(VenueHoursAdvertisingTest)
#include "venue_hours_advertising_test.moc"
