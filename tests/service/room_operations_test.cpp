// Room operations, external calendar channels and stay deals of the demo
// service, over real HTTP: readiness with its conflict rule, date rates in
// the dashboard's rooms, an iCal file shaped like the platforms' own (all-day
// events, a TZID, a recurring event with an exception, a cancelled event),
// the published feed read back with libical, conflicts with the venue's own
// bookings, connected links read from a loopback server (and refused without
// --allow-private-ical), and the stay-deal rules.

#include "demo_service.h"
#include "loopback_server.h"

#include <QHttpServerResponse>
#include <QJsonArray>
#include <QTest>

extern "C" {
#include <libical/ical.h>
}

namespace {

// Drives one running service with the private-link ban in force and one with it lifted, changing
// rooms through PATCH requests whose "action" picks the operation. Results are read in two places:
// the room snapshot that the PATCH or a GET returns, and the dashboard, where imported periods
// appear among the bookings. The helpers build small calendars and pick channels or periods out of
// those answers. Both services live as long as the test class, so what one test leaves behind is
// seen by the next. Most calls use the dacha's path below unless a test names another room.
const QString kOps = QStringLiteral("venues/v-chorvoq/rooms/r-chorvoq/operations");

// A stay day starts at noon in Tashkent, which is 07:00 UTC at the fixed offset of five hours. 10
// January 2027 gives "2027-01-10T07:00:00.000Z", the same text form the service answers with, so
// the results can be compared as strings.
QString tashkentNoon(const QDate& day) {
    return QDateTime(day, QTime(7, 0), Qt::UTC).toString(Qt::ISODateWithMs);
}

// The date in Tashkent, whatever the time zone of the machine running the test. At 20:00 UTC on 9
// January the shifted clock reads 01:00 on the 10th, so the 10th is returned; the plain UTC date
// would be a day behind.
QDate today() {
    return QDateTime::currentDateTimeUtc().addSecs(5 * 3600).date();
}

// The compact form that iCalendar uses for whole days: 10 January 2027 becomes 20270110.
QString icsDay(const QDate& d) {
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// Collects the periods of one channel from all rooms in the dashboard, matching the channel name
// exactly. The result is in order of start, because callers pick periods by position.
QList<QJsonObject> external(const QJsonObject& dashboard, const QString& channel) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : dashboard.value("bookings").toArray()) {
        const QJsonObject b = v.toObject();
        if (b.value("source").toString() == "external" &&
            b.value("externalChannel").toString() == channel) {
            out.append(b);
        }
    }
    // Comparing text is enough here: UTC times of one fixed-width format sort the same way as the
    // moments they stand for.
    std::sort(out.begin(), out.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("start").toString() < b.value("start").toString();
    });
    return out;
}

// Finds a channel by name in a room snapshot. An unknown name gives an empty object, which is how
// the tests check that a channel is gone or was never made.
QJsonObject channelOf(const QJsonObject& snapshot, const QString& name) {
    for (const QJsonValue& v : snapshot.value("channels").toArray()) {
        if (v.toObject().value("name").toString() == name) {
            return v.toObject();
        }
    }
    return {};
}

// A calendar with one all-day event. DTEND is exclusive in iCalendar, so `end` is the day of
// departure: from the 10th to the 12th is two nights. The UID is the same in every calendar built
// here.
QByteArray simpleCalendar(const QDate& first, const QDate& end) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:one\r\n"
           "DTSTART;VALUE=DATE:" +
           icsDay(first).toLatin1() + "\r\nDTEND;VALUE=DATE:" + icsDay(end).toLatin1() +
           "\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

// Qt Test runs the slots in the order they are declared, on this one object. The order matters:
// housekeepingKeepsTheLastWriter expects a room with no state and no export, so it has to come
// before exportFeedIsAValidCalendar, which publishes a feed for the same room.
class RoomOperationsTest : public QObject {
    Q_OBJECT

    DemoService service;     // links to private addresses refused
    // Needed by connectedLinksAreReadAgain, whose calendar is served from loopback, an address the
    // other instance refuses to read.
    DemoService openService; // started with --allow-private-ical
    // Session tokens, one for each instance; a token is sent just to the service that issued it.
    QString owner;
    QString openOwner;

    // Reads the dashboard afresh on each call, so a test sees the effect of a change by calling it
    // again afterwards.
    QJsonObject dashboard(DemoService& s, const QString& token) {
        return s.call("GET", "dashboard", {}, token).body;
    }
    // Sends one room operation and returns the whole reply, since many tests check a refusal's
    // status and code and not only the snapshot. The path defaults to the dacha.
    DemoService::Reply patch(DemoService& s, const QString& token, const QJsonObject& body,
                             const QString& path = kOps) {
        return s.call("PATCH", path, body, token);
    }

private Q_SLOTS:
    // Both services must be up before the sign-ins. A failed check here makes Qt Test skip the
    // test slots, so they need not check for a missing token themselves.
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        QVERIFY2(openService.start({"--allow-private-ical"}), qPrintable(openService.errorText()));
        owner = service.signIn("demo", "demo12345");
        openOwner = openService.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty() && !openOwner.isEmpty());
    }

    // The state is guarded by a compare-and-set: "expectedAt" carries the "at" the client last
    // saw, or null if it saw none. Null then "dirty" is accepted and yields a stamp; null then
    // "ready" gets 409, since the state has moved on; the stamp then "ready" is accepted.
    void housekeepingKeepsTheLastWriter() {
        auto r = service.call("GET", kOps, {}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("housekeeping").toObject(), QJsonObject());
        // The default of true makes a missing key fail the check; only an explicit false passes.
        // The same trick is used for "online" further down.
        QCOMPARE(r.body.value("hasExport").toBool(true), false);

        r = patch(
            service, owner,
            {{"action", "housekeeping"}, {"state", "dirty"}, {"expectedAt", QJsonValue::Null}});
        QCOMPARE(r.status, 200);
        // The stamp set by the service serves as the version that the next writer has to quote.
        const QString at = r.body.value("housekeeping").toObject().value("at").toString();
        QVERIFY(!at.isEmpty());
        QCOMPARE(r.body.value("housekeeping").toObject().value("state").toString(), "dirty");

        // A second desk that still saw no state is refused.
        r = patch(
            service, owner,
            {{"action", "housekeeping"}, {"state", "ready"}, {"expectedAt", QJsonValue::Null}});
        QCOMPARE(r.status, 409);
        QCOMPARE(r.body.value("code").toString(), "HOUSEKEEPING_CONFLICT");
        r = patch(service, owner,
                  {{"action", "housekeeping"}, {"state", "ready"}, {"expectedAt", at}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("housekeeping").toObject().value("state").toString(), "ready");

        // The dashboard's room carries it too.
        for (const QJsonValue& v : dashboard(service, owner).value("venues").toArray()) {
            for (const QJsonValue& room : v.toObject().value("rooms").toArray()) {
                if (room.toObject().value("id").toString() == "r-chorvoq") {
                    QCOMPARE(
                        room.toObject().value("housekeeping").toObject().value("state").toString(),
                        "ready");
                }
            }
        }

        // The room has a state by now, so the null "expectedAt" alone would bring a 409. The 422
        // shows that an unknown state is turned down before the conflict rule is applied.
        QCOMPARE(
            patch(service, owner,
                  {{"action", "housekeeping"}, {"state", "gone"}, {"expectedAt", QJsonValue::Null}})
                .status,
            422);
        // A staff account of another venue does not see this one.
        const QString staff = service.signIn("menejer", "menejer12345", true);
        QVERIFY(!staff.isEmpty());
        // The answer is 404 and not 403, so this account is not even told that the room exists.
        QCOMPARE(service.call("GET", kOps, {}, staff).status, 404);
        // Teahouses have no room operations.
        QCOMPARE(
            service.call("GET", "venues/v-bahor/rooms/r-bahor-t1/operations", {}, owner).status,
            409);
    }

    // Rates cover both their first and their last day. Setting 10 to 20 January and then clearing
    // 14 to 15 with a null price must leave 10 to 13 and 16 to 20, both at the old price.
    void dateRatesReachTheDashboard() {
        const QString path = "venues/v-zomin/rooms/r-zomin-101/operations";
        auto r = patch(
            service, owner,
            {{"action", "tariff"}, {"from", "2027-01-10"}, {"to", "2027-01-20"}, {"price", 900000}},
            path);
        QCOMPARE(r.status, 200);
        // Resetting the middle splits the rate in two.
        r = patch(service, owner,
                  {{"action", "tariff"},
                   {"from", "2027-01-14"},
                   {"to", "2027-01-15"},
                   {"price", QJsonValue::Null}},
                  path);
        QCOMPARE(r.status, 200);
        // JSON arrays compare in order, so the pieces must come back sorted by date and with no
        // further keys.
        const QJsonArray expected{
            QJsonObject{{"from", "2027-01-10"}, {"to", "2027-01-13"}, {"price", 900000}},
            QJsonObject{{"from", "2027-01-16"}, {"to", "2027-01-20"}, {"price", 900000}}};
        QCOMPARE(r.body.value("dateRates").toArray(), expected);
        // The comparison below runs only if the room is found; the flag keeps a dashboard without
        // the room from passing unnoticed.
        bool seen = false;
        for (const QJsonValue& v : dashboard(service, owner).value("venues").toArray()) {
            for (const QJsonValue& room : v.toObject().value("rooms").toArray()) {
                if (room.toObject().value("id").toString() == "r-zomin-101") {
                    QCOMPARE(room.toObject().value("dateRates").toArray(), expected);
                    seen = true;
                }
            }
        }
        QVERIFY(seen);
        // The end before the start and a price that is not a number are refused.
        QCOMPARE(
            patch(
                service, owner,
                {{"action", "tariff"}, {"from", "2027-01-10"}, {"to", "2027-01-09"}, {"price", 1}},
                path)
                .status,
            422);
        // The dates are in order this time, which leaves the price as the reason for the refusal.
        QCOMPARE(patch(service, owner,
                       {{"action", "tariff"},
                        {"from", "2027-01-10"},
                        {"to", "2027-01-11"},
                        {"price", "abc"}},
                       path)
                     .status,
                 422);
    }

    void importReadsWhatPlatformsWrite() {
        // Two weeks ahead, clear of the seeded stays.
        const QDate d = today().addDays(40);
        // The events are placed relative to `d`, and five periods should come out: one all-day
        // stay, one timed block and three weekly nights. The weekly rule gives d+10, d+17 and
        // d+24, and the event with RECURRENCE-ID d+17 moves the middle one to d+19. The cancelled
        // event adds none. In the folded summary, the line break and the one space after it are
        // not part of the text.
        const QByteArray file =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Airbnb Inc//Hosting Calendar 0.8.8//EN\r\n"
            "CALSCALE:GREGORIAN\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
            "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\n"
            "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
            "END:VTIMEZONE\r\n"
            // An all-day stay of two nights.
            "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
            icsDay(d).toLatin1() + "\r\nDTEND;VALUE=DATE:" + icsDay(d.addDays(2)).toLatin1() +
            "\r\nUID:a1@airbnb.com\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\n"
            // A timed block in Berlin time, folded over two lines.
            "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" +
            icsDay(d.addDays(5)).toLatin1() +
            "T100000\r\nDTEND;TZID=Europe/Berlin:" + icsDay(d.addDays(5)).toLatin1() +
            "T120000\r\nUID:b2@airbnb.com\r\nSUMMARY:Airbnb (Not \r\n"
            " available)\r\nEND:VEVENT\r\n"
            // A weekly night, three times, the second moved by an exception.
            "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
            icsDay(d.addDays(10)).toLatin1() +
            "\r\nDTEND;VALUE=DATE:" + icsDay(d.addDays(11)).toLatin1() +
            "\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nUID:c3@airbnb.com\r\nSUMMARY:Blocked\r\nEND:"
            "VEVENT\r\n"
            "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID;VALUE=DATE:" +
            icsDay(d.addDays(17)).toLatin1() +
            "\r\nDTSTART;VALUE=DATE:" + icsDay(d.addDays(19)).toLatin1() +
            "\r\nDTEND;VALUE=DATE:" + icsDay(d.addDays(20)).toLatin1() +
            "\r\nUID:c3@airbnb.com\r\nSUMMARY:Blocked\r\nEND:VEVENT\r\n"
            // A cancelled stay occupies nothing.
            "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
            icsDay(d.addDays(30)).toLatin1() +
            "\r\nDTEND;VALUE=DATE:" + icsDay(d.addDays(32)).toLatin1() +
            "\r\nSTATUS:CANCELLED\r\nUID:d4@airbnb.com\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n";
        const QString path = "venues/v-zomin/rooms/r-zomin-102/operations";
        auto r =
            patch(service, owner,
                  {{"action", "import"}, {"name", "Airbnb fayl"}, {"ics", QString::fromUtf8(file)}},
                  path);
        QCOMPARE(r.status, 200);
        const QJsonObject channel = channelOf(r.body, "Airbnb fayl");
        // One stay, one timed block and three weekly nights, as the dashboard must show as well.
        QCOMPARE(channel.value("count").toInt(), 5);
        QCOMPARE(channel.value("online").toBool(true), false);
        QVERIFY(!channel.value("updatedAt").toString().isEmpty());

        const QList<QJsonObject> periods = external(dashboard(service, owner), "Airbnb fayl");
        // Ends the test before the fixed positions 0 to 4 below could reach past the end of a
        // shorter list.
        QCOMPARE(periods.size(), 5);
        // Parses the time so that moments are compared, not spellings. A missing key gives an
        // invalid time, which does not equal a valid one.
        auto at = [](const QJsonObject& b, const char* key) {
            return QDateTime::fromString(b.value(key).toString(), Qt::ISODateWithMs);
        };
        // Whole days carry no hour of their own; the service makes them run from noon to noon in
        // Tashkent, and the exclusive DTEND becomes the noon of departure.
        QCOMPARE(at(periods[0], "start"),
                 QDateTime::fromString(tashkentNoon(d), Qt::ISODateWithMs));
        QCOMPARE(at(periods[0], "end"),
                 QDateTime::fromString(tashkentNoon(d.addDays(2)), Qt::ISODateWithMs));
        // 10:00 in Berlin is 08:00 or 09:00 UTC, whichever the season gives.
        const QDateTime berlin = at(periods[1], "start");
        QCOMPARE(berlin.date(), d.addDays(5));
        QVERIFY(berlin.time() == QTime(8, 0) || berlin.time() == QTime(9, 0));
        // From 10:00 to 12:00 in Berlin is two hours in either season, so the length can be
        // checked exactly even though the start cannot.
        QCOMPARE(berlin.secsTo(at(periods[1], "end")), 7200);
        // Noon in Tashkent is 07:00 UTC on the same calendar day, so the UTC date is already the
        // day of arrival and needs no shift.
        QCOMPARE(at(periods[2], "start").date(), d.addDays(10));
        QCOMPARE(at(periods[3], "start").date(), d.addDays(19)); // the moved week
        QCOMPARE(at(periods[4], "start").date(), d.addDays(24));
        QCOMPARE(periods[0].value("roomId").toString(), "r-zomin-102");

        // The same name again replaces the periods; unlinking removes them.
        r = patch(service, owner,
                  {{"action", "import"},
                   {"name", "Airbnb fayl"},
                   {"ics", QString::fromUtf8(simpleCalendar(d, d.addDays(1)))}},
                  path);
        // Down from five to one: the second file takes the place of the first and is not merged
        // into it.
        QCOMPARE(channelOf(r.body, "Airbnb fayl").value("count").toInt(), 1);
        QCOMPARE(external(dashboard(service, owner), "Airbnb fayl").size(), 1);
        QCOMPARE(patch(service, owner,
                       {{"action", "import"}, {"name", "Buzuq"}, {"ics", "not a calendar"}}, path)
                     .status,
                 422);
        r = patch(service, owner, {{"action", "unlink"}, {"name", "Airbnb fayl"}}, path);
        QCOMPARE(r.status, 200);
        QVERIFY(channelOf(r.body, "Airbnb fayl").isEmpty());
        QVERIFY(external(dashboard(service, owner), "Airbnb fayl").isEmpty());
    }

    // An import that overlaps the venue's own booking is accepted and answered with the clash
    // listed. Neither side is dropped, so the test looks for both afterwards.
    void overlapsAreReportedAndKept() {
        // The seeded guest staying at the dacha now.
        QJsonObject own;
        // Looks for a confirmed booking of the dacha made by the venue itself, leaving out
        // imported periods and calendar blocks. The end is compared with the present moment as
        // text, which works because both are UTC in the same format.
        for (const QJsonValue& v : dashboard(service, owner).value("bookings").toArray()) {
            const QJsonObject b = v.toObject();
            if (b.value("roomId").toString() == "r-chorvoq" &&
                b.value("status").toString() == "confirmed" &&
                b.value("source").toString() != "external" && !b.value("calendarBlock").toBool() &&
                b.value("end").toString() >
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)) {
                own = b;
                break;
            }
        }
        QVERIFY(!own.isEmpty());
        // The calendar needs the local day of arrival. A start at 20:00 UTC already belongs to the
        // next day in Tashkent, hence the five hours added before the date is taken.
        const QDate first = QDateTime::fromString(own.value("start").toString(), Qt::ISODateWithMs)
                                .addSecs(5 * 3600)
                                .date();
        // One night, laid over the first night of the stay, so exactly one conflict is expected.
        auto r = patch(service, owner,
                       {{"action", "import"},
                        {"name", "Booking fayl"},
                        {"ics", QString::fromUtf8(simpleCalendar(first, first.addDays(1)))}});
        QCOMPARE(r.status, 200);
        const QJsonArray conflicts = r.body.value("conflicts").toArray();
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0].toObject().value("start").toString(), tashkentNoon(first));
        // Both stay.
        const QJsonObject after = dashboard(service, owner);
        QCOMPARE(external(after, "Booking fayl").size(), 1);
        bool kept = false;
        for (const QJsonValue& v : after.value("bookings").toArray()) {
            // The booking is recognised by its id and must still be confirmed; a stay that was
            // listed but cancelled by the import would not count as kept.
            kept = kept || (v.toObject().value("id") == own.value("id") &&
                            v.toObject().value("status").toString() == "confirmed");
        }
        QVERIFY(kept);
        // Takes the imported period away again, so that the later tests on this room do not meet
        // it.
        QCOMPARE(patch(service, owner, {{"action", "unlink"}, {"name", "Booking fayl"}}).status,
                 200);
    }

    // Publishes the room's feed, reads it with an independent parser, then publishes again to see
    // the first link die.
    void exportFeedIsAValidCalendar() {
        auto r = patch(service, owner, {{"action", "export"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.value("hasExport").toBool());
        const QString token = r.body.value("exportToken").toString();
        QCOMPARE(token.size(), 64);
        QUrl link = service.url();
        link.setPath("/calendar/" + token + ".ics");
        // No session token is passed: the token in the path is all that opens the feed, as a
        // platform fetching the link has nothing else to show.
        const auto feed = service.request("GET", link);
        QCOMPARE(feed.status, 200);

        // The parsed tree belongs to the caller and is released with icalcomponent_free once the
        // events have been read.
        icalcomponent* calendar = icalparser_parse_string(feed.raw.constData());
        QVERIFY(calendar != nullptr);
        QCOMPARE(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
        // libical tends to keep going on a bad line and record the error inside the tree, so a
        // non-null result alone does not prove the feed well formed.
        QCOMPARE(icalcomponent_count_errors(calendar), 0);
        int events = 0;
        bool nightOfStay = false;
        // The position of this walk is kept inside the calendar component itself, so a second walk
        // over the same calendar must not be started within the loop.
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            ++events;
            const icaltimetype start = icalcomponent_get_dtstart(e);
            // Events must be whole days, without a time of day, in the way the platforms write
            // their stays.
            QVERIFY(start.is_date);
            QVERIFY(icalcomponent_get_uid(e) != nullptr);
            const QDate day(start.year, start.month, start.day);
            // True once some event starts today or earlier, which shows that a stay already under
            // way is published along with the coming ones.
            nightOfStay = nightOfStay || day <= today();
        }
        icalcomponent_free(calendar);
        // The guest staying now, the two coming stays and the seeded platform periods.
        QVERIFY2(events >= 3, qPrintable(QString::number(events)));
        QVERIFY(nightOfStay);

        // A new export ends the old link.
        r = patch(service, owner, {{"action", "export"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.value("exportToken").toString() != token);
        // The room has one valid link at a time: the old address stops working as soon as the new
        // token is issued.
        QCOMPARE(service.request("GET", link).status, 404);
        link.setPath("/calendar/" + r.body.value("exportToken").toString() + ".ics");
        QCOMPARE(service.request("GET", link).status, 200);
    }

    // Each row pairs a link with the code expected for it. The http links are well formed and fail
    // as a fetch; the last row has a scheme that is not accepted at all and fails as an invalid
    // link.
    void linksToPrivateAddressesAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::newRow("loopback") << "http://127.0.0.1:9/cal.ics"
                                  << "ICAL_FETCH_FAILED";
        QTest::newRow("private") << "http://10.1.2.3/cal.ics"
                                 << "ICAL_FETCH_FAILED";
        QTest::newRow("link-local") << "http://169.254.169.254/latest"
                                    << "ICAL_FETCH_FAILED";
        QTest::newRow("localhost") << "http://localhost:9/cal.ics"
                                   << "ICAL_FETCH_FAILED";
        QTest::newRow("ipv6 loopback") << "http://[::1]:9/cal.ics"
                                       << "ICAL_FETCH_FAILED";
        QTest::newRow("not http") << "file:///etc/passwd"
                                  << "URL_INVALID";
    }
    // Runs once for each row, against the instance started without the switch.
    void linksToPrivateAddressesAreRefused() {
        QFETCH(QString, url);
        QFETCH(QString, code);
        const auto r = patch(
            service, owner,
            {{"action", "connect"}, {"provider", "airbnb"}, {"name", "Airbnb"}, {"url", url}});
        QCOMPARE(r.status, 422);
        QCOMPARE(r.body.value("code").toString(), code);
        // Read back with a separate GET, because a refusal must leave no half-made channel behind.
        // The rows share one channel name, so a leftover would also spoil the rows after it.
        QVERIFY(channelOf(service.call("GET", kOps, {}, owner).body, "Airbnb").isEmpty());
    }

    // Takes one connected channel through its life: first read, background sync, failed refresh,
    // recovery. The count follows it as 1, 2, 2 and 1.
    void connectedLinksAreReadAgain() {
        LoopbackServer platform;
        QByteArray served = simpleCalendar(today().addDays(60), today().addDays(62));
        int status = 200;
        // The handler holds `served` and `status` by reference, so assigning to them changes what
        // the platform answers next, with no new route.
        platform.server().route("/host/cal.ics", [&]() {
            QHttpServerResponse response("text/calendar", served,
                                         static_cast<QHttpServerResponse::StatusCode>(status));
            return response;
        });
        QVERIFY(platform.listen());
        const QString url = platform.url().toString() + "/host/cal.ics";
        const QString path = "venues/v-zomin/rooms/r-zomin-201/operations";
        auto r = patch(
            openService, openOwner,
            {{"action", "connect"}, {"provider", "booking"}, {"name", "Booking.com"}, {"url", url}},
            path);
        QCOMPARE(r.status, 200);
        QCOMPARE(channelOf(r.body, "Booking.com").value("online").toBool(), true);
        QCOMPARE(channelOf(r.body, "Booking.com").value("count").toInt(), 1);
        // The link itself is not shown again in the channel list.
        QVERIFY(!r.body.value("channels").toArray().first().toObject().contains("url"));

        // The 30-minute check, triggered now.
        served = simpleCalendar(today().addDays(70), today().addDays(71));
        // Puts a second event before the calendar's closing line. It has no DTEND, and an all-day
        // event without one lasts a single day, so the count should go from 1 to 2.
        served.replace("END:VCALENDAR", "BEGIN:VEVENT\r\nUID:two\r\nDTSTART;VALUE=DATE:" +
                                            icsDay(today().addDays(80)).toLatin1() +
                                            "\r\nEND:VEVENT\r\nEND:VCALENDAR");
        QUrl hook = openService.url();
        hook.setPath("/test-hooks/ical-sync");
        QCOMPARE(openService.request("POST", hook).status, 200);
        // Polls for up to ten seconds, so the test does not depend on the sync being finished when
        // the hook answers.
        QTRY_COMPARE_WITH_TIMEOUT(
            channelOf(openService.call("GET", path, {}, openOwner).body, "Booking.com")
                .value("count")
                .toInt(),
            2, 10000);

        // A failing platform keeps the periods and marks the channel.
        status = 500;
        r = patch(openService, openOwner, {{"action", "refresh"}, {"name", "Booking.com"}}, path);
        QCOMPARE(r.status, 422);
        const QJsonObject failed =
            channelOf(openService.call("GET", path, {}, openOwner).body, "Booking.com");
        QVERIFY(failed.contains("syncFailedAt"));
        // Still the two periods of the last good read: losing them would show the nights as free
        // while the platform is merely unreachable.
        QCOMPARE(failed.value("count").toInt(), 2);
        // external() gathers the channel name across all rooms, so periods of another room may add
        // to these two; hence "at least".
        QCOMPARE(external(dashboard(openService, openOwner), "Booking.com").size() >= 2, true);
        // Too large a calendar is a failure too.
        status = 200;
        served = QByteArray(1000001, 'x');
        QCOMPARE(
            patch(openService, openOwner, {{"action", "refresh"}, {"name", "Booking.com"}}, path)
                .status,
            422);
        served = simpleCalendar(today().addDays(90), today().addDays(91));
        r = patch(openService, openOwner, {{"action", "refresh"}, {"name", "Booking.com"}}, path);
        QCOMPARE(r.status, 200);
        // A good read clears the failure mark and replaces the kept periods, bringing the count
        // from 2 to 1.
        QVERIFY(!channelOf(r.body, "Booking.com").contains("syncFailedAt"));
        QCOMPARE(channelOf(r.body, "Booking.com").value("count").toInt(), 1);
        // A manual upload may not take a connected channel's name.
        QCOMPARE(
            patch(
                openService, openOwner,
                {{"action", "import"}, {"name", "Booking.com"}, {"ics", QString::fromUtf8(served)}},
                path)
                .status,
            409);
    }

    // Finds a room that is free tomorrow, tries requests that each break one rule, then publishes
    // a valid deal, meets the duplicate rule and deletes the deal.
    void stayDeals() {
        const QString path = "venues/v-zomin/stay-deals";
        auto r = service.call("GET", path, {}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("enabled").toBool(), true);
        // A room with a free night tomorrow.
        const QDate tomorrow = today().addDays(1);
        const QDateTime nightStart =
            QDateTime::fromString(tashkentNoon(tomorrow), Qt::ISODateWithMs);
        const QJsonObject d = dashboard(service, owner);
        QString freeRoom;
        // Which rooms are free depends on the seeded stays, so the room is searched for and not
        // fixed.
        for (const QString room : {"r-zomin-101", "r-zomin-102", "r-zomin-201", "r-zomin-k1"}) {
            bool taken = false;
            for (const QJsonValue& v : d.value("bookings").toArray()) {
                const QJsonObject b = v.toObject();
                const QString status = b.value("status").toString();
                // Two spans overlap when each starts before the other ends. A guest leaving at
                // noon tomorrow does not take the night, as the end equals `nightStart`; one
                // arriving at noon the day after does not either. Pending bookings count as taken
                // too.
                taken = taken ||
                        (b.value("roomId").toString() == room &&
                         (status == "pending" || status == "confirmed") &&
                         QDateTime::fromString(b.value("start").toString(), Qt::ISODateWithMs) <
                             nightStart.addDays(1) &&
                         nightStart <
                             QDateTime::fromString(b.value("end").toString(), Qt::ISODateWithMs));
            }
            if (!taken) {
                freeRoom = room;
                break;
            }
        }
        QVERIFY(!freeRoom.isEmpty());
        const QString from = tomorrow.toString(Qt::ISODate);
        // This and the next three requests differ from the accepted one mainly in a single field:
        // too many nights, too small a discount, no room named, and a start too far ahead.
        QCOMPARE(service
                     .call("POST", path,
                           {{"from", from}, {"nights", 15}, {"percent", 20}, {"roomId", freeRoom}},
                           owner)
                     .status,
                 422);
        QCOMPARE(service
                     .call("POST", path,
                           {{"from", from}, {"nights", 1}, {"percent", 9}, {"roomId", freeRoom}},
                           owner)
                     .status,
                 422);
        // This venue has several rooms, so the deal must say which one. The dacha's request
        // further down names none and still gets past this check.
        QCOMPARE(service.call("POST", path, {{"from", from}, {"nights", 1}, {"percent", 20}}, owner)
                     .status,
                 422);
        QCOMPARE(service
                     .call("POST", path,
                           {{"from", today().addDays(5).toString(Qt::ISODate)},
                            {"nights", 1},
                            {"percent", 20},
                            {"roomId", freeRoom}},
                           owner)
                     .status,
                 422);
        r = service.call("POST", path,
                         {{"from", from}, {"nights", 1}, {"percent", 50}, {"roomId", freeRoom}},
                         owner);
        QCOMPARE(r.status, 200);
        const QString id = r.body.value("id").toString();
        // Same room and night with another percentage: the second deal is refused and does not
        // overwrite the first, which is why 50 is expected below.
        QCOMPARE(service
                     .call("POST", path,
                           {{"from", from}, {"nights", 1}, {"percent", 30}, {"roomId", freeRoom}},
                           owner)
                     .status,
                 409);
        r = service.call("GET", path, {}, owner);
        const QJsonArray deals = r.body.value("deals").toArray();
        QCOMPARE(deals.size(), 1);
        QCOMPARE(deals[0].toObject().value("percent").toInt(), 50);
        QCOMPARE(deals[0].toObject().value("available").toBool(), true);
        QCOMPARE(deals[0].toObject().value("start").toString(), tashkentNoon(tomorrow));
        QVERIFY(!deals[0].toObject().value("roomName").toString().isEmpty());
        QCOMPARE(service.call("DELETE", path + "/" + id, {}, owner).status, 200);
        // Deleting is not silently repeatable: once the deal is gone, its id is unknown.
        QCOMPARE(service.call("DELETE", path + "/" + id, {}, owner).status, 404);
        QVERIFY(service.call("GET", path, {}, owner).body.value("deals").toArray().isEmpty());

        // The dacha's guest is staying tonight: no deal on a taken night.
        r = service.call("POST", "venues/v-chorvoq/stay-deals",
                         {{"from", today().toString(Qt::ISODate)}, {"nights", 1}, {"percent", 20}},
                         owner);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.body.value("code").toString(), "NIGHTS_TAKEN");
        // Staff without price.edit may not publish.
        const QString cashier = service.signIn("menejer", "menejer12345", true);
        // Here the answer is 403, unlike the 404 this account got for the dacha: the venue is
        // known to it, but the right to publish is missing.
        QCOMPARE(service
                     .call("POST", "venues/v-arena/stay-deals",
                           {{"from", from}, {"nights", 1}, {"percent", 20}}, cashier)
                     .status,
                 403);
    }
};

// Supplies a main() with a core application and no GUI, which is enough for the event loop that
// the network calls need. The .moc include follows because a Q_OBJECT class defined in a .cpp file
// needs its generated code in the same file.
QTEST_GUILESS_MAIN(RoomOperationsTest)
#include "room_operations_test.moc"
