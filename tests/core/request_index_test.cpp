/*
 * Pins down, character by character, the relative paths of the service's requests and the full
 * addresses of its linked pages. The first table settles how one id becomes one path component.
 * The second sends ids full of reserved characters through the path functions, and the last does
 * the same for complete URLs. The functions under test are called while the last two tables are
 * being built, so the slots that follow only compare finished values.
 */
#include "core/request_index.h"

#include <QTest>

namespace {

// Ids with every character that could move a request to another path or query.
const QString kVenue = QStringLiteral("v/1?x=2#f");
// Written out by hand rather than computed with the encoder, so a mistake in the encoder cannot
// appear on both sides of a comparison. Here / becomes %2F, ? becomes %3F, = becomes %3D and #
// becomes %23.
const QString kVenueEncoded = QStringLiteral("v%2F1%3Fx%3D2%23f");
// Differs from the venue id so that a function taking two ids fails its row if it swaps them.
const QString kOther = QStringLiteral("a b%/..");
// The percent sign itself turns into %25; left alone, it would be read as the start of an escape.
const QString kOtherEncoded = QStringLiteral("a%20b%25%2F..");

} // namespace

// Nothing here notices a path function that has no row, so a new one needs its own line in the
// table.
class RequestIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesOneComponent_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // Letters, digits and the four marks - _ . ~ are the unreserved characters of a URL and
        // stay as they are.
        QTest::newRow("plain") << "a1B2-c_d.e~f"
                               << "a1B2-c_d.e~f";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        QTest::newRow("query and fragment") << "a?b#c"
                                            << "a%3Fb%23c";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        // A plus sign left as it is can be read back as a blank in a query, so both get an escape
        // of their own.
        QTest::newRow("space and plus") << "a b+c"
                                        << "a%20b%2Bc";
        QTest::newRow("dot segment") << ".."
                                     << "..";
        // Escapes are made from UTF-8 bytes, not from characters: the single quote mark in this
        // word takes three bytes, E2 80 98, and so three escapes.
        QTest::newRow("letters outside ASCII") << "o‘zbek"
                                               << "o%E2%80%98zbek";
        QTest::newRow("ampersand and equals") << "a&b=c"
                                              << "a%26b%3Dc";
        // An empty id stays empty; no placeholder is put in and no error raised.
        QTest::newRow("empty") << ""
                               << "";
    }
    void encodesOneComponent() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(servicePath::encoded(id), expected);
    }

    // Every request of the service's index, with ids that need encoding.
    void everyPathOfTheIndex_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        using namespace servicePath;
        // Short names for the encoded ids. In the expected texts the slashes written out are the
        // real separators, while those that belong to an id appear as %2F.
        const QString v = kVenueEncoded;
        const QString o = kOtherEncoded;
        QTest::newRow("dashboard") << dashboard() << "dashboard";
        // The & and = inside the revision must not open a second parameter, so "r 1&x=2" stays one
        // value, r%201%26x%3D2.
        QTest::newRow("dashboard since")
            << dashboardSince(QStringLiteral("r 1&x=2")) << "dashboard?revision=r%201%26x%3D2";
        QTest::newRow("login") << login() << "login";
        QTest::newRow("staff login") << staffLogin() << "staff/login";
        QTest::newRow("login code") << loginCode() << "login/code";
        QTest::newRow("login verify") << loginVerify() << "login/verify";
        QTest::newRow("setup start") << setupStart() << "setup/start";
        QTest::newRow("setup finish") << setupFinish() << "setup/finish";
        QTest::newRow("recovery start") << recoveryStart() << "recovery/start";
        QTest::newRow("recovery finish") << recoveryFinish() << "recovery/finish";
        QTest::newRow("staff password") << staffPassword() << "staff/password";
        QTest::newRow("logout") << logout() << "logout";
        QTest::newRow("preferences") << preferences() << "preferences";
        QTest::newRow("security") << security() << "security";
        QTest::newRow("account credentials") << accountCredentials() << "account/credentials";
        QTest::newRow("phone start") << accountPhoneStart() << "account/phone/start";
        QTest::newRow("phone verify") << accountPhoneVerify() << "account/phone/verify";
        QTest::newRow("phone status") << accountPhoneStatus() << "account/phone/status";
        QTest::newRow("bookings") << bookings() << "bookings";
        QTest::newRow("booking status") << bookingStatus(kOther) << "bookings/" + o + "/status";
        QTest::newRow("booking reschedule")
            << bookingReschedule(kOther) << "bookings/" + o + "/reschedule";
        QTest::newRow("booking no-show") << bookingNoShow(kOther) << "bookings/" + o + "/no-show";
        QTest::newRow("booking preparation")
            << bookingPreparation(kOther) << "bookings/" + o + "/preparation";
        QTest::newRow("booking front desk")
            << bookingFrontDesk(kOther) << "bookings/" + o + "/front-desk";
        QTest::newRow("customer history")
            << bookingCustomerHistory(kOther) << "bookings/" + o + "/customer-history";
        QTest::newRow("venues") << venues() << "venues";
        QTest::newRow("venue") << venue(kVenue) << "venues/" + v;
        QTest::newRow("location request")
            << venueLocationRequest(kVenue) << "venues/" + v + "/location-request";
        QTest::newRow("advertisement")
            << venueAdvertisement(kVenue) << "venues/" + v + "/advertisement";
        QTest::newRow("photos") << venuePhotos(kVenue) << "venues/" + v + "/photos";
        QTest::newRow("clip") << venueClip(kVenue) << "venues/" + v + "/clip.mp4";
        QTest::newRow("rooms") << venueRooms(kVenue) << "venues/" + v + "/rooms";
        // Each id is encoded on its own before joining; encoding the joined path would also escape
        // the separators between them.
        QTest::newRow("room") << venueRoom(kVenue, kOther) << "venues/" + v + "/rooms/" + o;
        QTest::newRow("room photo")
            << venueRoomPhoto(kVenue, kOther) << "venues/" + v + "/rooms/" + o + "/photo";
        QTest::newRow("room operations")
            << venueRoomOperations(kVenue, kOther) << "venues/" + v + "/rooms/" + o + "/operations";
        QTest::newRow("menu") << venueMenu(kVenue) << "venues/" + v + "/menu";
        QTest::newRow("menu item") << venueMenuItem(kVenue, kOther) << "venues/" + v + "/menu/" + o;
        QTest::newRow("stay deals") << venueStayDeals(kVenue) << "venues/" + v + "/stay-deals";
        QTest::newRow("stay deal")
            << venueStayDeal(kVenue, kOther) << "venues/" + v + "/stay-deals/" + o;
        QTest::newRow("finance") << venueFinance(kVenue) << "venues/" + v + "/finance";
        QTest::newRow("demand radar")
            << venueDemandRadar(kVenue) << "venues/" + v + "/demand-radar";
        QTest::newRow("staff") << venueStaff(kVenue) << "venues/" + v + "/staff";
        QTest::newRow("staff account")
            << venueStaffAccount(kVenue, kOther) << "venues/" + v + "/staff/" + o;
        // The path ends in plain "reset", shorter than the name of the function.
        QTest::newRow("staff reset")
            << venueStaffPasswordReset(kVenue, kOther) << "venues/" + v + "/staff/" + o + "/reset";
        QTest::newRow("audit") << venueAudit(kVenue) << "venues/" + v + "/audit";
    }
    void everyPathOfTheIndex() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The paths carry no leading slash. The fake servers of these tests serve them below
        // /api/owner/.
        QCOMPARE(path, expected);
    }

    void linkedPages_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");
        // This base ends in a slash and the one of the room calendar does not; both must be joined
        // with exactly one.
        const QString base = QStringLiteral("https://yolvora.example/");
        QTest::newRow("place") << servicePage::place(base, kVenue)
                               << "https://yolvora.example/?place=" + kVenueEncoded;
        QTest::newRow("qr stand") << servicePage::qrStand(base, kVenue)
                                  << "https://yolvora.example/qr-stand.html?place=" + kVenueEncoded;
        // The id sits in the path here, not in the query. Were its %2F decoded, the calendar
        // address would gain another path segment.
        QTest::newRow("room calendar")
            << servicePage::roomCalendar(QStringLiteral("http://127.0.0.1:8080"), kOther)
            << "http://127.0.0.1:8080/calendar/" + kOtherEncoded + ".ics";
    }
    void linkedPages() {
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        QVERIFY(url.isValid());
        // toEncoded gives plain ASCII, hence fromLatin1. The comparison also shows that passing
        // through QUrl neither decodes %2F nor escapes a percent sign twice, which would give
        // %252F.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
    }
};

QTEST_GUILESS_MAIN(RequestIndexTest)
#include "request_index_test.moc"
