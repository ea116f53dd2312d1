// Dashboard revisions, owner bookings, booking actions and staff permissions
// of the demo service, over real HTTP.

#include "demo_service.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Signs in to a running demo service as owner or employee, sends booking requests and reads the
// dashboard again to see what became of them. One service and its data last for the whole run, so
// bookings made by one test are still there for the next; tests that create bookings use different
// days or rooms to avoid collisions. Several tests look for a booking that is still pending, so
// the order matters when a test confirms one or lets it time out. The search helpers return an
// empty object when nothing matches.
QJsonObject findBooking(const QJsonObject& dashboard, const QString& id) {
    for (const QJsonValue& v : dashboard.value(QStringLiteral("bookings")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id) {
            return v.toObject();
        }
    }
    return {};
}

// The first booking of the dashboard that satisfies `pick`.
template <typename Pick> QJsonObject firstBooking(const QJsonObject& dashboard, Pick pick) {
    for (const QJsonValue& v : dashboard.value(QStringLiteral("bookings")).toArray()) {
        if (pick(v.toObject())) {
            return v.toObject();
        }
    }
    // An empty object means no match; callers can test it with isEmpty before they build a path
    // from its id.
    return {};
}

// Tashkent 12:00 of the day `days` from now, as a UTC text.
QString noonInDays(int days) {
    // Tashkent is five hours ahead of UTC all year, so the shift gives the local date first. At
    // 20:00 UTC on the 10th it is already 01:00 on the 11th there, and one day from now is the
    // 12th.
    const QDate day = QDateTime::currentDateTimeUtc().addSecs(5 * 3600).date().addDays(days);
    // 07:00 UTC is 12:00 in Tashkent.
    return QDateTime(day, QTime(7, 0), Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

class BookingsTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and shared by all tests, with the bookings they leave behind.
    DemoService service;
    // The owner's session token, filled in by initTestCase before the first test runs.
    QString owner;

    // Any status but 200 turns into an empty object, so a refused call shows up as missing values
    // in the checks of the caller.
    QJsonObject dashboard(const QString& token) {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, token);
        return r.status == 200 ? r.body : QJsonObject();
    }

    // A valid request for one fixed room, from noon Tashkent time for two hours unless told
    // otherwise; day 20 runs from 07:00 to 09:00 UTC. Since the room is the same, two bookings
    // that should both succeed need different days. The request id decides whether the service
    // sees a retry or a new booking.
    QJsonObject ownerBooking(const QString& requestId, int day, int hours = 2) {
        const QDateTime start = QDateTime::fromString(noonInDays(day), Qt::ISODateWithMs);
        // Other tests count on these values: 300000 less the deposit of 50000 leaves the 250000
        // checked later, and the phone is given without its country code to see it added.
        return {{"requestId", requestId},
                {"venueId", "v-bahor"},
                {"roomId", "r-bahor-t1"},
                {"start", start.toString(Qt::ISODateWithMs)},
                {"end", start.addSecs(hours * 3600).toString(Qt::ISODateWithMs)},
                {"firstName", "Anvar"},
                {"lastName", ""},
                {"phone", "901234567"},
                {"total", 300000},
                {"receivedDeposit", 50000},
                {"taxMode", ""},
                {"items", QJsonArray{QJsonObject{{"id", "m-osh"}, {"quantity", 2}}}},
                {"note", "Telefon orqali"}};
    }

private slots:
    void initTestCase() {
        // The service has to be up before anyone can sign in. A failure in initTestCase makes Qt
        // Test skip the tests, so they need no check of their own for the token.
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    void revisionAndUnchanged() {
        const QJsonObject before = dashboard(owner);
        const QString revision = before.value("revision").toString();
        QVERIFY(!revision.isEmpty());
        // The client sends the revision it already has; if that is still current, the answer is
        // only the unchanged flag and no bookings.
        auto r = service.call("GET", "dashboard?revision=" + revision, {}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, (QJsonObject{{"unchanged", true}}));

        QCOMPARE(service
                     .call("POST", "bookings",
                           ownerBooking("aaaaaaaa-0000-4000-8000-000000000001", 20), owner)
                     .status,
                 201);
        // Asking again with the old revision now has to bring the whole dashboard, because the
        // booking above moved it on.
        r = service.call("GET", "dashboard?revision=" + revision, {}, owner);
        QVERIFY(!r.body.contains("unchanged"));
        // The full answer carries the new revision, which a client would send next time.
        QVERIFY(r.body.value("revision").toString() != revision);
        // Bookings are not venue data.
        QCOMPARE(r.body.value("venueRevision"), before.value("venueRevision"));
        QCOMPARE(r.body.value("bookings").toArray().size(),
                 before.value("bookings").toArray().size() + 1);
    }

    // Amounts are whole numbers within their range; one that no 64-bit integer
    // holds is refused like any other, never converted (the sanitized suite
    // stops the service on such a conversion).
    void amountsOutOfRangeAreRefused_data() {
        // The column is a double because some of these amounts fit no integer type.
        QTest::addColumn<double>("total");
        QTest::newRow("beyond 64 bits") << 5e41;
        QTest::newRow("below 64 bits") << -5e41;
        // 2^63 is about 9.223e18, so 9.3e18 is just too large for a signed 64-bit integer.
        QTest::newRow("just past 2^63") << 9.3e18;
        // One more than the largest amount allowed, 1,000,000,000.
        QTest::newRow("over the limit") << 1000000001.0;
        // Well within the range but not whole, which is refused with the same code.
        QTest::newRow("fraction") << 1.5;
        QTest::newRow("negative") << -1.0;
    }
    void amountsOutOfRangeAreRefused() {
        QFETCH(double, total);
        QJsonObject body = ownerBooking("dddddddd-0000-4000-8000-000000000004", 22);
        body.insert("total", total);
        const auto r = service.call("POST", "bookings", body, owner);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("FIELD_RANGE"));
        // The total is made valid again, so the second refusal can only come from the deposit. The
        // request id can stay, as the first call created nothing.
        body.insert("total", 300000);
        body.insert("receivedDeposit", total);
        const auto deposit = service.call("POST", "bookings", body, owner);
        QCOMPARE(deposit.status, 422);
        QCOMPARE(deposit.body.value("code").toString(), QStringLiteral("FIELD_RANGE"));
    }

    void ownerBookingIsIdempotent() {
        const QJsonObject body = ownerBooking("bbbbbbbb-0000-4000-8000-000000000002", 21);
        // Counted before the first call, because earlier tests have already added bookings.
        const int count = dashboard(owner).value("bookings").toArray().size();
        auto first = service.call("POST", "bookings", body, owner);
        QCOMPARE(first.status, 201);
        const QString id = first.body.value("id").toString();
        // Sending the same body with the same request id again, as a client does after a lost
        // answer, gives 200 and the first booking's id instead of 201 and a second booking.
        auto retry = service.call("POST", "bookings", body, owner);
        QCOMPARE(retry.status, 200);
        QCOMPARE(retry.body.value("id").toString(), id);

        const QJsonObject d = dashboard(owner);
        // Two calls, but only one more booking.
        QCOMPARE(d.value("bookings").toArray().size(), count + 1);
        const QJsonObject b = findBooking(d, id);
        QCOMPARE(b.value("source").toString(), QStringLiteral("owner"));
        QCOMPARE(b.value("status").toString(), QStringLiteral("confirmed"));
        // The total of 300000 less the 50000 already received.
        QCOMPARE(b.value("manual").toObject().value("remaining").toInt(), 250000);
        QCOMPARE(b.value("manual").toObject().value("phone").toString(),
                 QStringLiteral("+998901234567"));
        // The request named the dish only by its id, so the name was added by the service.
        QCOMPARE(b.value("items").toArray().first().toObject().value("name").toString(),
                 QStringLiteral("Osh"));

        // Another request for the same time of the same tapchan collides.
        auto clash = service.call("POST", "bookings",
                                  ownerBooking("cccccccc-0000-4000-8000-000000000003", 21), owner);
        QCOMPARE(clash.status, 409);
        QCOMPARE(clash.body.value("code").toString(), QStringLiteral("BOOKING_COLLISION"));
    }

    void closedTime() {
        // A closed time uses the bookings endpoint with calendarBlock set and has no guest or
        // sums. It covers a full day, noon to noon, in a room that ownerBooking does not use.
        QJsonObject body{{"requestId", "0123456789abcdef0123456789abcdef0123"},
                         {"venueId", "v-bahor"},
                         {"roomId", "r-bahor-vip"},
                         {"start", noonInDays(25)},
                         {"end", noonInDays(26)},
                         {"calendarBlock", true},
                         {"note", "   "}};
        // A note of spaces counts as missing. The same request id is accepted afterwards, so a
        // refused request does not use it up.
        QCOMPARE(service.call("POST", "bookings", body, owner).status, 422);
        body["note"] = "Ta’mirlash";
        const auto r = service.call("POST", "bookings", body, owner);
        QCOMPARE(r.status, 201);
        const QJsonObject b = findBooking(dashboard(owner), r.body.value("id").toString());
        QCOMPARE(b.value("calendarBlock").toBool(), true);
        // Cancelling is the only step offered for a closed time; there is nobody to confirm,
        // reject or check in.
        QCOMPARE(b.value("nextStatuses").toArray(), QJsonArray{"cancelled"});
        QCOMPARE(service
                     .call("PATCH", "bookings/" + b.value("id").toString() + "/status",
                           {{"status", "cancelled"}}, owner)
                     .status,
                 200);
        QCOMPARE(findBooking(dashboard(owner), b.value("id").toString()).value("status").toString(),
                 QStringLiteral("cancelled"));
    }

    void noteNeedsTheExpectedText() {
        // The booking must already have a note, so that the text seen at the start differs from an
        // empty one, and the owner must be allowed to edit it.
        const QJsonObject b = firstBooking(dashboard(owner), [](const QJsonObject& o) {
            return !o.value("operationsNote").toString().isEmpty() &&
                   o.value("canEditOperationsNote").toBool();
        });
        QVERIFY(!b.isEmpty());
        const QString path = "bookings/" + b.value("id").toString() + "/front-desk";
        // Kept as the text a desk had on its screen; it is right for the first change and out of
        // date for the second.
        const QString seen = b.value("operationsNote").toString();

        // The expected text does not match the stored note, so nothing is written and the answer
        // is a conflict rather than a silent overwrite.
        auto r = service.call("PATCH", path,
                              {{"action", "note"}, {"note", "Birinchi"}, {"expectedNote", "eski"}},
                              owner);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("NOTE_CONFLICT"));

        // With the text that is really stored, the same change goes through.
        r = service.call("PATCH", path,
                         {{"action", "note"}, {"note", "Birinchi"}, {"expectedNote", seen}}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(findBooking(dashboard(owner), b.value("id").toString())
                     .value("operationsNote")
                     .toString(),
                 QStringLiteral("Birinchi"));

        // A second desk that still saw the old text is refused.
        r = service.call("PATCH", path,
                         {{"action", "note"}, {"note", "Ikkinchi"}, {"expectedNote", seen}}, owner);
        QCOMPARE(r.status, 409);
    }

    void staffPermissions() {
        // The third argument is given for the employee's sign-in and left out for the owner's.
        const QString employee = service.signIn("xodim", "xodim12345", true);
        QVERIFY(!employee.isEmpty());
        const QJsonObject d = dashboard(employee);
        QCOMPARE(d.value("actorType").toString(), QStringLiteral("staff"));
        const QJsonArray venues = d.value("venues").toArray();
        // The employee sees just the one venue where they have a role, with the right to read
        // bookings.
        QCOMPARE(venues.size(), 1);
        QCOMPARE(venues.first().toObject().value("permissions").toArray(),
                 QJsonArray{"booking.read"});
        for (const QJsonValue& v : d.value("bookings").toArray()) {
            QCOMPARE(v.toObject().value("venueId").toString(), QStringLiteral("v-bahor"));
            // Without the right to change bookings, the lists of possible next steps are empty, so
            // a client has no action to offer.
            QVERIFY(v.toObject().value("nextStatuses").toArray().isEmpty());
            QVERIFY(v.toObject().value("frontDeskActions").toArray().isEmpty());
        }
    }

    void staffRefusals_data() {
        QTest::addColumn<QByteArray>("method");
        // The part after the booking's id; an empty path means the bookings collection itself,
        // where new bookings are posted.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("status change")
            << QByteArray("PATCH") << "status" << QJsonObject{{"status", "confirmed"}} << 403;
        QTest::newRow("front desk") << QByteArray("PATCH") << "front-desk"
                                    << QJsonObject{{"action", "note"}, {"note", "x"}} << 403;
        QTest::newRow("no-show") << QByteArray("PATCH") << "no-show"
                                 << QJsonObject{{"noShow", true}} << 403;
        QTest::newRow("customer history")
            << QByteArray("GET") << "customer-history" << QJsonObject() << 403;
        QTest::newRow("owner booking")
            << QByteArray("POST") << "" << ownerBooking("dddddddd-0000-4000-8000-000000000004", 30)
            << 403;
        QJsonObject elsewhere = ownerBooking("eeeeeeee-0000-4000-8000-000000000005", 30);
        // Venue and room are both changed so that they belong together. The expected 404 differs
        // from the 403 above: a venue where the employee has no role is answered as if it did not
        // exist.
        elsewhere["venueId"] = "v-olimp";
        elsewhere["roomId"] = "r-olimp-futbol";
        QTest::newRow("venue without a role") << QByteArray("POST") << "" << elsewhere << 404;
    }
    void staffRefusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const QString employee = service.signIn("xodim", "xodim12345", true);
        // Looked up as the owner, in the employee's own venue, so the paths name a real booking
        // and the 403 comes from the missing right and not from an unknown id.
        const QJsonObject pending = firstBooking(dashboard(owner), [](const QJsonObject& o) {
            return o.value("venueId").toString() == QLatin1String("v-bahor") &&
                   o.value("status").toString() == QLatin1String("pending");
        });
        QVERIFY(!pending.isEmpty());
        // For example, "status" becomes bookings/<id>/status, while an empty path stays
        // "bookings".
        const QString target = path.isEmpty()
                                   ? QStringLiteral("bookings")
                                   : "bookings/" + pending.value("id").toString() + "/" + path;
        const auto r = service.call(method, target, body, employee);
        QCOMPARE(r.status, status);
        // A refusal also has to carry a text that can be shown to the user.
        QVERIFY(!r.body.value("error").toString().isEmpty());
        // Nothing changed for the owner either.
        QCOMPARE(findBooking(dashboard(owner), pending.value("id").toString())
                     .value("status")
                     .toString(),
                 QStringLiteral("pending"));
    }

    void unansweredBookingTimesOut() {
        const QJsonObject pending = firstBooking(dashboard(owner), [](const QJsonObject& o) {
            // Only a booking with a deadline can time out, so pending alone is not enough.
            return o.value("status").toString() == QLatin1String("pending") &&
                   !o.value("confirmationDeadline").isNull();
        });
        QVERIFY(!pending.isEmpty());
        const QDateTime deadline = QDateTime::fromString(
            pending.value("confirmationDeadline").toString(), Qt::ISODateWithMs);
        // One second past the deadline is enough; the service's clock is moved so that the test
        // need not wait.
        QVERIFY(service.setClock(deadline.addSecs(1)));
        // No call changes the booking itself; the rejection shows up simply by reading the
        // dashboard after the deadline.
        const QJsonObject b = findBooking(dashboard(owner), pending.value("id").toString());
        QCOMPARE(b.value("status").toString(), QStringLiteral("rejected"));
        QCOMPARE(b.value("rejectionReason").toString(), QStringLiteral("confirmation_timeout"));
        // Later tests work with the current time again; left in the future, the clock would also
        // let other pending bookings run out.
        QVERIFY(service.resetHooks());
    }

    void confirmAndFrontDesk() {
        const QJsonObject d = dashboard(owner);
        // Takes a booking that is still pending after the tests before it, so those must leave at
        // least one in this venue.
        const QJsonObject pending = firstBooking(d, [](const QJsonObject& o) {
            return o.value("venueId").toString() == QLatin1String("v-bahor") &&
                   o.value("status").toString() == QLatin1String("pending");
        });
        const QString id = pending.value("id").toString();
        QCOMPARE(
            service.call("PATCH", "bookings/" + id + "/status", {{"status", "confirmed"}}, owner)
                .status,
            200);
        QJsonObject b = findBooking(dashboard(owner), id);
        QCOMPARE(b.value("status").toString(), QStringLiteral("confirmed"));
        // isNull is true only for a JSON null, not for a missing key, so the field must still be
        // present but cleared: a confirmed booking has no deadline to miss.
        QVERIFY(b.value("confirmationDeadline").isNull());
        // A confirmed booking cannot go back.
        QCOMPARE(
            service.call("PATCH", "bookings/" + id + "/status", {{"status", "rejected"}}, owner)
                .status,
            409);

        // On the day of the visit the guest can be checked in, then out.
        const QDateTime start =
            QDateTime::fromString(b.value("start").toString(), Qt::ISODateWithMs);
        // Ten minutes into the visit, calculated from the booking's own start, so the check does
        // not depend on which booking was picked.
        QVERIFY(service.setClock(start.addSecs(10 * 60)));
        b = findBooking(dashboard(owner), id);
        // Check-out is not offered yet, as the guest has to be checked in first.
        QCOMPARE(b.value("frontDeskActions").toArray(), QJsonArray{"check-in"});
        QCOMPARE(
            service.call("PATCH", "bookings/" + id + "/front-desk", {{"action", "check-in"}}, owner)
                .status,
            200);
        // Works only after the check-in above; the order of the two calls is part of what is
        // tested.
        QCOMPARE(
            service
                .call("PATCH", "bookings/" + id + "/front-desk", {{"action", "check-out"}}, owner)
                .status,
            200);
        b = findBooking(dashboard(owner), id);
        // Checking out completes the booking without a separate status call, and the method
        // records that it was done by hand.
        QCOMPARE(b.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(b.value("completionMethod").toString(), QStringLiteral("manual"));
        QVERIFY(!b.value("checkedOutAt").isNull());
        QVERIFY(service.resetHooks());
    }
};

// The test needs an event loop for its HTTP calls but no windows or fonts, so it can run without a
// display.
QTEST_GUILESS_MAIN(BookingsTest)
#include "bookings_test.moc"
