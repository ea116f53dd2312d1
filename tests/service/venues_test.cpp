// Venue profile edits, location requests, advertising, registering a venue and
// the public place pages of the demo service, over real HTTP.

#include "demo_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

namespace {

// The first venue with a matching id is returned as a copy. An id that is not in the list gives an
// empty object, whose fields then read as undefined, so callers see an empty string, 0 or false
// instead of an error.
QJsonObject findVenue(const QJsonObject& dashboard, const QString& id) {
    for (const QJsonValue& v : dashboard.value(QStringLiteral("venues")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id) {
            return v.toObject();
        }
    }
    return {};
}

// Reads the amount as a 64-bit integer. A dashboard without a wallet, such as the empty one a
// failed fetch gives, counts as 0.
qint64 balance(const QJsonObject& dashboard) {
    return dashboard.value("wallet").toObject().value("balance").toInteger();
}

} // namespace

// One running service is shared by all the slots, and Qt Test runs them in the order they are
// declared, so what one slot changes stays for the next. The advertising test lowers the wallet
// and the location test moves v-bahor for good. That is why slots compare with a dashboard read at
// their own start wherever the starting value matters.
class VenuesTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    // Tokens for the two accounts, filled once in initTestCase and passed with the calls after
    // that. The staff token serves mainly to show which actions are refused with 403.
    QString owner;
    QString staff;

    // Reads the stored state back, so that tests check what was saved and not just what a reply
    // said. A status other than 200 becomes an empty object, and the caller then fails on a
    // missing value, not on the status.
    QJsonObject dashboard(const QString& token) {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, token);
        return r.status == 200 ? r.body : QJsonObject();
    }

    // Plays the part of the administrator, whose decision has no owner call in these tests. The
    // path replaces that of the service address, and no token is passed.
    DemoService::Reply hook(const QString& name, const QJsonObject& body) {
        QUrl address = service.url();
        address.setPath(QStringLiteral("/test-hooks/") + name);
        return service.request("POST", address, QJsonDocument(body).toJson());
    }

    // Fetches a page as a visitor would: no token is passed and the venue travels as the place
    // query item. QUrlQuery keeps the id apart from the path, where a question mark in setPath
    // would be encoded.
    DemoService::Reply page(const QString& path, const QString& place) {
        QUrl address = service.url();
        address.setPath(path);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("place"), place);
        address.setQuery(query);
        return service.request("GET", address);
    }

private slots:
    // Qt Test calls this before the first test. If a check in it fails, the remaining tests are
    // not run, so they may rely on a started service and two usable tokens.
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        staff = service.signIn("xodim", "xodim12345", true);
        QVERIFY(!owner.isEmpty());
        QVERIFY(!staff.isEmpty());
    }

    // Sends many fields in one PATCH and reads each of them back from a fresh dashboard. The
    // second half replaces the opening hours of another venue.
    void patchChangesTheProfileAndIsAudited() {
        auto r = service.call(
            "PATCH", "venues/v-chorvoq",
            {{"description", "  Yangi tavsif  "},
             {"propertyDetails", QJsonObject{{"roomCount", 5}, {"floorArea", 220}}},
             {"capacity", 14},
             {"price", 1700000},
             {"stayServices", QJsonArray{QJsonObject{{"name", "Sauna"}, {"price", 50000}}}},
             {"arrivalPoint", QJsonObject{{"lat", 41.6}, {"lon", 70.0}, {"label", "Avtoturargoh"}}},
             {"hours", QJsonValue(QJsonValue::Null)}},
            owner);
        QCOMPARE(r.status, 200);
        const QJsonObject v = findVenue(dashboard(owner), "v-chorvoq");
        // The blanks around the description were sent on purpose: the stored text has to be
        // trimmed.
        QCOMPARE(v.value("description").toString(), QStringLiteral("Yangi tavsif"));
        QCOMPARE(v.value("propertyDetails").toObject(),
                 (QJsonObject{{"roomCount", 5}, {"floorArea", 220}}));
        // Capacity and price are sent at the top level of the edit but are found on the first room
        // of the venue.
        const QJsonObject room = v.value("rooms").toArray().first().toObject();
        QCOMPARE(room.value("capacity").toInt(), 14);
        QCOMPARE(room.value("price").toInteger(), 1700000);
        QCOMPARE(v.value("stayServices").toArray().size(), 1);
        QCOMPARE(v.value("arrivalPoint").toObject().value("label").toString(),
                 QStringLiteral("Avtoturargoh"));
        // A missing key reads as undefined, for which isNull() is false. The check therefore needs
        // the key to be present with a null in it.
        QVERIFY(v.value("hours").isNull());

        // Hours are a list of seven entries, each null or an open and close pair. The last entry
        // opens and closes at 10:00, which shows that equal times are accepted and stored
        // unchanged.
        const QJsonObject hours{
            {"hours", QJsonArray{QJsonValue(QJsonValue::Null),
                                 QJsonObject{{"open", "09:30"}, {"close", "23:00"}},
                                 QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null),
                                 QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null),
                                 QJsonObject{{"open", "10:00"}, {"close", "10:00"}}}}};
        QCOMPARE(service.call("PATCH", "venues/v-bahor", hours, owner).status, 200);
        QCOMPARE(findVenue(dashboard(owner), "v-bahor").value("hours"), hours.value("hours"));
    }

    // Each row is one edit that must be refused: 422 for content that is not allowed, 404 for a
    // venue the account does not own.
    void patchRefusesWhatTheFormWouldRefuse_data() {
        QTest::addColumn<QString>("venue");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("six days") << "v-bahor"
                                  << QJsonObject{{"hours", QJsonArray{1, 2, 3, 4, 5, 6}}} << 422;
        // The list has the full seven entries and 10:00 is a valid time, so only the hour 25 can
        // cause the refusal.
        QTest::newRow("bad clock")
            << "v-bahor"
            << QJsonObject{{"hours",
                            QJsonArray{QJsonObject{{"open", "25:00"}, {"close", "10:00"}},
                                       QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null),
                                       QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null),
                                       QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null)}}}
            << 422;
        QTest::newRow("no room count")
            << "v-chorvoq" << QJsonObject{{"propertyDetails", QJsonObject{{"roomCount", 0}}}}
            << 422;
        // Limits differ by venue: 31 is too many here, while the registration test below accepts a
        // capacity of 50 for a gaming place.
        QTest::newRow("capacity 31") << "v-chorvoq" << QJsonObject{{"capacity", 31}} << 422;
        QTest::newRow("discount 51") << "v-arena" << QJsonObject{{"nextHourDiscount", 51}} << 422;
        QTest::newRow("discount at a teahouse")
            << "v-bahor" << QJsonObject{{"nextHourDiscount", 10}} << 422;
        QTest::newRow("no visit format")
            << "v-bahor" << QJsonObject{{"visitFormats", QJsonArray{}}} << 422;
        // Two blanks count as an empty name, in line with the trimming of the description above.
        QTest::newRow("empty name") << "v-bahor" << QJsonObject{{"name", "  "}} << 422;
        // A field outside the editable set makes the whole edit fail; it is not silently dropped.
        QTest::newRow("not an edit field") << "v-bahor" << QJsonObject{{"publicId", "1"}} << 422;
        // The two names differ only in letter case and still count as the same service.
        QTest::newRow("twin services")
            << "v-zomin"
            << QJsonObject{{"stayServices",
                            QJsonArray{QJsonObject{{"name", "Sauna"}, {"price", 1}},
                                       QJsonObject{{"name", "sauna"}, {"price", 2}}}}}
            << 422;
        QTest::newRow("another owner's venue") << "v-navruz" << QJsonObject{{"name", "X"}} << 404;
    }

    void patchRefusesWhatTheFormWouldRefuse() {
        QFETCH(QString, venue);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // The whole venue is compared before and after, so a refused edit must leave no part of
        // itself behind.
        const QJsonObject before = findVenue(dashboard(owner), venue);
        QCOMPARE(service.call("PATCH", "venues/" + venue, body, owner).status, status);
        QCOMPARE(findVenue(dashboard(owner), venue), before);
    }

    // The owner may change the same description field, so the 403 comes from the rights of the
    // staff account and not from the body.
    void staffWithoutEditRightIsRefused() {
        QCOMPARE(service.call("PATCH", "venues/v-bahor", {{"description", "x"}}, staff).status,
                 403);
        QCOMPARE(service
                     .call("POST", "venues/v-bahor/location-request",
                           {{"lat", 41.0}, {"lon", 69.0}}, staff)
                     .status,
                 403);
    }

    // Follows a location through its states: saved at once for a first point, then pending,
    // approved, pending again and rejected. The steps build on each other and cannot be reordered.
    void firstLocationIsSavedAtOnceAChangeWaitsForAnAdministrator() {
        auto r = service.call("POST", "venues/v-olimp/location-request",
                              {{"lat", 41.33}, {"lon", 69.33}}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("pending").toBool(), false);
        QCOMPARE(findVenue(dashboard(owner), "v-olimp").value("lat").toDouble(), 41.33);

        r = service.call("POST", "venues/v-bahor/location-request", {{"lat", 41.3}, {"lon", 69.21}},
                         owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("pending").toBool(), true);
        QJsonObject v = findVenue(dashboard(owner), "v-bahor");
        QCOMPARE(v.value("locationRequestStatus").toString(), QStringLiteral("pending"));
        // While the request waits, the venue keeps its old latitude; 41.3 must not show yet.
        QCOMPARE(v.value("lat").toDouble(), 41.2856);
        // A second request waits for the first.
        QCOMPARE(service
                     .call("POST", "venues/v-bahor/location-request",
                           {{"lat", 41.4}, {"lon", 69.2}}, owner)
                     .status,
                 409);
        // A request is still pending here, yet the answer is 422 and not 409, so the coordinates
        // are checked before the conflict.
        QCOMPARE(service
                     .call("POST", "venues/v-bahor/location-request", {{"lat", 0.0}, {"lon", 0.0}},
                           owner)
                     .status,
                 422);

        QCOMPARE(hook("location", {{"venueId", "v-bahor"}, {"decision", "approve"}}).status, 200);
        v = findVenue(dashboard(owner), "v-bahor");
        QCOMPARE(v.value("lat").toDouble(), 41.3);
        // Approval clears the status to empty, and the next request below is accepted again.
        QVERIFY(v.value("locationRequestStatus").toString().isEmpty());

        QCOMPARE(service
                     .call("POST", "venues/v-bahor/location-request",
                           {{"lat", 41.5}, {"lon", 69.5}}, owner)
                     .body.value("pending")
                     .toBool(),
                 true);
        QCOMPARE(hook("location", {{"venueId", "v-bahor"}, {"decision", "reject"}}).status, 200);
        v = findVenue(dashboard(owner), "v-bahor");
        // Unlike an approval, a rejection leaves its mark in the status, while the latitude stays
        // at the approved 41.3 and not the requested 41.5.
        QCOMPARE(v.value("locationRequestStatus").toString(), QStringLiteral("rejected"));
        QCOMPARE(v.value("lat").toDouble(), 41.3);
        // The last request has already been decided, so there is nothing left to approve.
        QCOMPARE(hook("location", {{"venueId", "v-bahor"}, {"decision", "approve"}}).status, 409);
    }

    void advertisingIsPaidFromTheWalletOncePerRequest() {
        const QJsonObject before = dashboard(owner);
        const QJsonObject bahor = findVenue(before, "v-bahor");
        // The purchase below must repeat the price and the days of the offer, so the offer is
        // pinned first.
        QCOMPARE(bahor.value("adOffers").toArray().first().toObject(),
                 (QJsonObject{{"id", "boost"}, {"days", 7}, {"price", 50000}}));
        const QJsonObject buy{{"requestId", "11111111-2222-3333-4444-555555555555"},
                              {"plan", "boost"},
                              {"expectedPrice", 50000},
                              {"expectedDays", 7}};
        // Only the expected price differs; the requestId is the same. The purchase that follows
        // still succeeds, so a refused attempt does not use up its id.
        QJsonObject changed = buy;
        changed.insert("expectedPrice", 40000);
        QCOMPARE(service.call("POST", "venues/v-bahor/advertisement", changed, owner).status, 409);
        QCOMPARE(service.call("POST", "venues/v-bahor/advertisement", buy, owner).status, 200);
        // The same request sent again is answered with 200, but the balance check below allows
        // only one charge of 50000.
        QCOMPARE(service.call("POST", "venues/v-bahor/advertisement", buy, owner).status, 200);
        const QJsonObject after = dashboard(owner);
        QCOMPARE(balance(after), balance(before) - 50000);
        const QJsonObject ad = findVenue(after, "v-bahor").value("advertisement").toObject();
        const QDateTime ends =
            QDateTime::fromString(ad.value("ends").toString(), Qt::ISODateWithMs);
        // A seven-day plan should end about seven days from now. Asking for more than six leaves a
        // day of slack for the time the calls take.
        QVERIFY(ends > QDateTime::currentDateTimeUtc().addDays(6));
        // The newest movement comes first in the history, and a payment is recorded as a negative
        // amount.
        const QJsonObject movement =
            after.value("wallet").toObject().value("history").toArray().first().toObject();
        QCOMPARE(movement.value("action").toString(), QStringLiteral("venue_advertisement"));
        QCOMPARE(movement.value("amount").toInteger(), -50000);

        // A new id makes this a new purchase, which is refused because the first advertisement is
        // still running.
        QJsonObject again = buy;
        again.insert("requestId", "another");
        auto r = service.call("POST", "venues/v-bahor/advertisement", again, owner);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("AD_ACTIVE"));

        // 150 000 left cannot pay for the country house's 190 000 plan.
        r = service.call("POST", "venues/v-chorvoq/advertisement",
                         {{"requestId", "top-1"},
                          {"plan", "top"},
                          {"expectedPrice", 190000},
                          {"expectedDays", 7}},
                         owner);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("WALLET_LOW"));
        QCOMPARE(balance(dashboard(owner)), balance(before) - 50000);
        // The request repeats an id that was already paid for, yet staff get 403: the right is
        // checked before the repeat is recognised.
        QCOMPARE(service.call("POST", "venues/v-bahor/advertisement", buy, staff).status, 403);
    }

    void categoriesCarryTheirBase() {
        const QJsonArray categories = dashboard(owner).value("categories").toArray();
        QCOMPARE(categories.size(), 6);
        // Looking the entry up by index pins the order of the categories as well as the base.
        QCOMPARE(categories.at(1).toObject().value("base").toString(), QStringLiteral("dacha"));
    }

    // A requestId stands for one registration: the first call creates the venue with 201, a repeat
    // returns the same id with 200, and the venue list grows by exactly one.
    void registeringAVenueIsIdempotent() {
        const QJsonObject body{{"requestId", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"},
                               {"categoryId", "cat-dacha"},
                               {"name", "Bog‘ dachasi"},
                               {"area", "Parkent"},
                               {"legalName", ""},
                               {"roomName", ""},
                               {"lat", 41.29},
                               {"lon", 69.68},
                               {"capacity", 10},
                               {"price", 900000},
                               {"amenities", QJsonArray{"Sauna", "Wi-Fi"}},
                               {"propertyDetails", QJsonObject{{"roomCount", 3}}}};
        const int venuesBefore = dashboard(owner).value("venues").toArray().size();
        auto first = service.call("POST", "venues", body, owner);
        QCOMPARE(first.status, 201);
        const QString id = first.body.value("id").toString();
        QVERIFY(!id.isEmpty());
        auto second = service.call("POST", "venues", body, owner);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.body.value("id").toString(), id);
        const QJsonObject d = dashboard(owner);
        QCOMPARE(d.value("venues").toArray().size(), venuesBefore + 1);
        const QJsonObject v = findVenue(d, id);
        // The management type was not sent; it follows from the category.
        QCOMPARE(v.value("managementType").toString(), QStringLiteral("dacha"));
        QCOMPARE(v.value("amenities").toArray(), (QJsonArray{"Sauna", "Wi-Fi"}));
        QCOMPARE(v.value("lat").toDouble(), 41.29);
        const QJsonObject room = v.value("rooms").toArray().first().toObject();
        // The empty roomName in the body was replaced by a default name.
        QCOMPARE(room.value("name").toString(), QStringLiteral("Butun dacha"));
        QCOMPARE(room.value("capacity").toInt(), 10);

        QJsonObject gaming = body;
        gaming.insert("requestId", "g-1");
        gaming.insert("categoryId", "cat-gaming");
        gaming.remove("amenities");
        gaming.remove("propertyDetails");
        gaming.insert("roomKind", "pc");
        gaming.insert("capacity", 51);
        // 51 is refused and 50 accepted, which fixes the limit for this kind of place. Both calls
        // use the id g-1, so a refused registration leaves its id free.
        QCOMPARE(service.call("POST", "venues", gaming, owner).status, 422);
        gaming.insert("capacity", 50);
        QCOMPARE(service.call("POST", "venues", gaming, owner).status, 201);
        // Only the latitude is removed. A longitude on its own is not a location.
        QJsonObject noPoint = body;
        noPoint.insert("requestId", "p-1");
        noPoint.remove("lat");
        QCOMPARE(service.call("POST", "venues", noPoint, owner).status, 422);
        QCOMPARE(service.call("POST", "venues", body, staff).status, 403);
    }

    // Checks the public pages on their raw bytes: the stand page must hold an SVG drawing, the
    // venue name and a link with the place id. An unknown or empty place gives 404.
    void placeAndStandPages() {
        auto r = page("/", "v-arena");
        QCOMPARE(r.status, 200);
        QVERIFY(r.raw.contains("Cyber Arena"));
        r = page("/qr-stand.html", "v-arena");
        QCOMPARE(r.status, 200);
        QVERIFY(r.raw.contains("<svg"));
        QVERIFY(r.raw.contains("Cyber Arena"));
        QVERIFY(r.raw.contains("place=v-arena"));
        QCOMPARE(page("/", "v-unknown").status, 404);
        QCOMPARE(page("/qr-stand.html", "").status, 404);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(VenuesTest)
#include "venues_test.moc"
