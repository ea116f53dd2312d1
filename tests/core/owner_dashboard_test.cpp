// The dashboard and what is derived from it: the managed venue, its bookings,
// the scope, the permissions, the screen shown, and loading it over HTTP.
#include "core/owner_mobile.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// The using-declarations make three inherited members public, so a test can put the root straight
// into a state, such as a managed venue with no dashboard, without going through the operation
// that leads there.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_managementVenue;
    using OwnerMobile::m_ready;
    using OwnerMobile::m_section;
};

// Points the service address at a test's own server for as long as the object lives, then puts the
// earlier value back, so a later test does not reach for a server that is gone. It has to outlive
// the load under test.
class ServiceAddress {
public:
    // The old value is read in the initialiser list, before the body overwrites the variable. Read
    // any later, it would be the test's own address.
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// Malformed text gives a null document and therefore an empty object, so a slip in a literal shows
// up as missing fields in a test and not as a parse error.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Three venues, bookings of two of them, in the service's order.
QJsonObject sampleDashboard(const char* actorType = "owner") {
    // The irregular entries matter to the tests: an id that is the number 2, a venue with neither
    // managementType nor permissions, and a bare 7 and a string among the objects. derivedLists
    // expects the venue ids v1, 2 and v3, so what is not an object must be left out.
    QJsonObject d = parse(R"({
      "venues": [
        {"id": "v1", "name": "Bahor", "managementType": "choyxona",
         "permissions": ["booking.read", "booking.manage"]},
        {"id": 2, "name": "Cyber Arena", "managementType": "gaming", "permissions": []},
        {"id": "v3", "name": "Tog‘ dacha"},
        7
      ],
      "bookings": [
        {"id": "b1", "venueId": "v1", "status": "pending"},
        {"id": "b2", "venueId": 2, "status": "confirmed"},
        {"id": "b3", "venueId": "v1", "status": "completed"},
        "not a booking"
      ],
      "categories": [{"id": "c1"}, {"id": "c2"}],
      "revision": "r1"
    })");
    d.insert(QStringLiteral("actorType"), QString::fromLatin1(actorType));
    return d;
}

// Going through QVariant turns the numeric id 2 into "2", where QJsonValue::toString() would give
// an empty string for a number. The order of the list is kept, so comparing the result also checks
// the order.
QStringList ids(const QList<QJsonObject>& list) {
    QStringList result;
    for (const QJsonObject& r : list) {
        result.append(r.value(QStringLiteral("id")).toVariant().toString());
    }
    return result;
}

} // namespace

using Screen = OwnerMobile::Screen;

class OwnerDashboardTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;
    // QTest runs all test functions on one object, so they share this platform. The functions that
    // need a root build their own on it, which keeps one test's session and selection out of the
    // next.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();

private Q_SLOTS:
    // The rows go down the order of precedence: ready, locked, dashboard, venue. The first row
    // sets the three later flags and still expects Start, so a flag counts only once those before
    // it have let it through.
    void screenPrecedence_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<bool>("venue");
        QTest::addColumn<Screen>("screen");
        QTest::newRow("not ready beats everything")
            << false << true << true << true << Screen::Start;
        QTest::newRow("locked beats the workspace")
            << true << true << true << true << Screen::Unlock;
        QTest::newRow("locked without dashboard")
            << true << true << false << false << Screen::Unlock;
        // A venue id without a dashboard does not open the workspace: the missing dashboard
        // decides first and gives SignIn.
        QTest::newRow("no dashboard") << true << false << false << true << Screen::SignIn;
        QTest::newRow("no venue managed") << true << false << true << false << Screen::VenuePicker;
        QTest::newRow("workspace") << true << false << true << true << Screen::Workspace;
    }
    void screenPrecedence() {
        QFETCH(bool, ready);
        QFETCH(bool, locked);
        QFETCH(bool, dashboard);
        QFETCH(bool, venue);
        QFETCH(Screen, screen);
        // screenFor is static and gets everything it depends on as arguments, so the order can be
        // tested without bringing a root into each state.
        QCOMPARE(OwnerMobile::screenFor(ready, locked, dashboard, venue), screen);
    }

    void derivedLists_data() {
        QTest::addColumn<QString>("managed");
        QTest::addColumn<QStringList>("venues");
        QTest::addColumn<QStringList>("bookings");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("resort");
        QTest::addColumn<bool>("club");
        QTest::newRow("teahouse") << "v1" << QStringList{"v1"} << QStringList{"b1", "b3"}
                                  << "choyxona" << false << false;
        // Both the venue's id and the booking's venueId are the number 2 in the JSON, while the
        // managed venue is held as the string "2". A comparison of raw JSON values would find
        // neither b2 nor the venue.
        QTest::newRow("numeric id compared as text")
            << "2" << QStringList{"2"} << QStringList{"b2"} << "gaming" << false << true;
        // v3 exists but names no type, so its scope falls back to "choyxona". Its empty booking
        // list comes from no booking carrying its id.
        QTest::newRow("no managementType")
            << "v3" << QStringList{"v3"} << QStringList{} << "choyxona" << false << false;
        QTest::newRow("none managed")
            << "" << QStringList{} << QStringList{} << "choyxona" << false << false;
    }
    void derivedLists() {
        QFETCH(QString, managed);
        QFETCH(QStringList, venues);
        QFETCH(QStringList, bookings);
        QFETCH(QString, scope);
        QFETCH(bool, resort);
        QFETCH(bool, club);
        TestRoot root(*m_platform);
        root.applyDashboard(sampleDashboard());
        // Setting the member directly leaves out the signals and the section change of
        // selectManagementVenue, so the row tests the derivation alone. allOwnedVenues and
        // managementCategories are expected to be the same in every row, as they do not depend on
        // the managed venue.
        root.m_managementVenue = managed;
        QCOMPARE(ids(root.allOwnedVenues()), (QStringList{"v1", "2", "v3"}));
        QCOMPARE(ids(root.venues()), venues);
        QCOMPARE(ids(root.bookings()), bookings);
        QCOMPARE(ids(root.managementCategories()), (QStringList{"c1", "c2"}));
        QCOMPARE(root.scope(), scope);
        QCOMPARE(root.resort(), resort);
        QCOMPARE(root.club(), club);
    }

    // club() covers two types, gaming and entertainment, while resort() covers just its own. Sport
    // and dacha are neither, so code that branches on these two flags needs a third case.
    void scopeOfEachType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("resort");
        QTest::addColumn<bool>("club");
        QTest::newRow("resort") << "resort" << true << false;
        QTest::newRow("gaming") << "gaming" << false << true;
        QTest::newRow("entertainment") << "entertainment" << false << true;
        QTest::newRow("sport") << "sport" << false << false;
        QTest::newRow("dacha") << "dacha" << false << false;
    }
    void scopeOfEachType() {
        QFETCH(QString, type);
        QFETCH(bool, resort);
        QFETCH(bool, club);
        TestRoot root(*m_platform);
        root.applyDashboard(
            QJsonObject{{QStringLiteral("venues"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("v")},
                                                {QStringLiteral("managementType"), type}}}}});
        root.selectManagementVenue(QStringLiteral("v"));
        QCOMPARE(root.scope(), type);
        QCOMPARE(root.resort(), resort);
        QCOMPARE(root.club(), club);
    }

    // The managed id is set on purpose here, to show that it yields nothing by itself: the lists
    // come out of the dashboard, the scope falls back to "choyxona", and an absent dashboard does
    // not count as staff.
    void withoutDashboard() {
        TestRoot root(*m_platform);
        root.m_managementVenue = QStringLiteral("v1");
        QVERIFY(root.allOwnedVenues().isEmpty());
        QVERIFY(root.venues().isEmpty());
        QVERIFY(root.bookings().isEmpty());
        QVERIFY(root.managementCategories().isEmpty());
        QCOMPARE(root.scope(), QStringLiteral("choyxona"));
        QVERIFY(!root.isStaff());
    }

    // Only staff are held to the venue's permission list. For an owner neither an empty nor an
    // absent list takes anything away, and an absent actorType is treated as an owner.
    void permit_data() {
        QTest::addColumn<QString>("actorType");
        QTest::addColumn<QJsonValue>("permissions"); // undefined: no such field
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("granted");
        const QJsonArray readManage{QStringLiteral("booking.read"),
                                    QStringLiteral("booking.manage")};
        QTest::newRow("owner, empty list")
            << "owner" << QJsonValue(QJsonArray()) << "price.edit" << true;
        QTest::newRow("owner, no field")
            << "owner" << QJsonValue(QJsonValue::Undefined) << "report.read" << true;
        QTest::newRow("missing actor type is an owner")
            << "" << QJsonValue(QJsonArray()) << "payment.read" << true;
        QTest::newRow("staff, granted")
            << "staff" << QJsonValue(readManage) << "booking.manage" << true;
        QTest::newRow("staff, not granted")
            << "staff" << QJsonValue(readManage) << "establishment.edit" << false;
        QTest::newRow("staff, no field")
            << "staff" << QJsonValue(QJsonValue::Undefined) << "booking.read" << false;
        // The string equals the permission asked for, yet it is not an array, so it grants
        // nothing.
        QTest::newRow("staff, not a list")
            << "staff" << QJsonValue(QStringLiteral("booking.read")) << "booking.read" << false;
        QTest::newRow("staff, empty list")
            << "staff" << QJsonValue(QJsonArray()) << "booking.read" << false;
    }
    // permit is asked about a venue handed to it and answers without a selection. anyPermits looks
    // at the managed venue, so even an owner gets false until one is selected, and from then on
    // both agree.
    void permit() {
        QFETCH(QString, actorType);
        QFETCH(QJsonValue, permissions);
        QFETCH(QString, permission);
        QFETCH(bool, granted);
        QJsonObject venue{{QStringLiteral("id"), QStringLiteral("v")}};
        if (!permissions.isUndefined()) {
            venue.insert(QStringLiteral("permissions"), permissions);
        }
        TestRoot root(*m_platform);
        QJsonObject dashboard{{QStringLiteral("venues"), QJsonArray{venue}}};
        // An empty string in the row means the field is left out altogether, not sent as an empty
        // value.
        if (!actorType.isEmpty()) {
            dashboard.insert(QStringLiteral("actorType"), actorType);
        }
        root.applyDashboard(dashboard);
        QCOMPARE(root.isStaff(), actorType == QLatin1String("staff"));
        QCOMPARE(root.permit(venue, permission), granted);
        QVERIFY(!root.anyPermits(permission)); // no venue managed yet
        root.selectManagementVenue(QStringLiteral("v"));
        QCOMPARE(root.anyPermits(permission), granted);
    }

    void applyingKeepsOrDropsTheManagedVenue() {
        TestRoot root(*m_platform);
        // Without this the screen would be Start whatever the dashboard and the venue say, and the
        // checks on Workspace and VenuePicker could not pass.
        root.m_ready = true;
        root.applyDashboard(sampleDashboard("staff"));
        root.selectManagementVenue(QStringLiteral("v1"));
        QCOMPARE(root.screen(), Screen::Workspace);
        // The spy starts after the first apply and the selection, so its counts of 1 and 2 belong
        // to the two later applies alone.
        QSignalSpy changed(&root, &OwnerMobile::changed);
        // Still there: the selection survives.
        root.applyDashboard(sampleDashboard("staff"));
        QCOMPARE(root.managementVenue(), QStringLiteral("v1"));
        QCOMPARE(changed.count(), 1);
        // Gone: back to the venue picker, in the same one update.
        QJsonObject without = sampleDashboard("staff");
        QJsonArray venues = without.value(QStringLiteral("venues")).toArray();
        // Index 0 is v1, the managed venue. Its bookings b1 and b3 stay in the dashboard, yet
        // bookings() must come out empty below, because the selection is gone.
        venues.removeAt(0);
        without.insert(QStringLiteral("venues"), venues);
        root.applyDashboard(without);
        QCOMPARE(root.managementVenue(), QString());
        QCOMPARE(root.screen(), Screen::VenuePicker);
        QCOMPARE(changed.count(), 2);
        QVERIFY(root.bookings().isEmpty());
    }

    // Whoever keeps state of their own hears of a new dashboard, a new venue
    // and a sign-out before the one screen update of the operation.
    void operationsAnnounceThemselvesBeforeTheUpdate() {
        TestRoot root(*m_platform);
        QStringList heard;
        // Declared after the list, the context is destroyed before it, which ends the connections
        // while the list they write to still exists. The lambdas run directly in the emitting
        // thread, so the list holds the order of emission.
        QObject context;
        connect(&root, &OwnerMobile::dashboardApplied, &context, [&] { heard << "dashboard"; });
        connect(&root, &OwnerMobile::venueChanged, &context, [&] { heard << "venue"; });
        connect(&root, &OwnerMobile::signedOut, &context, [&] { heard << "signed out"; });
        connect(&root, &OwnerMobile::changed, &context, [&] { heard << "changed"; });

        root.applyDashboard(sampleDashboard());
        root.selectManagementVenue(QStringLiteral("v1"));
        // The apply announces no venue, since none was managed before or after it. Each operation
        // ends in exactly one "changed", which listeners can rely on to find their own state
        // already updated.
        QCOMPARE(heard, (QStringList{"dashboard", "changed", "venue", "changed"}));
        heard.clear();
        // Signing out is asynchronous, so its signals are compared only after the result has been
        // awaited.
        awaitResult(root.clearSession());
        QCOMPARE(heard, (QStringList{"signed out", "changed"}));
    }

    void selectingAVenueStartsAtTheDashboardSection() {
        TestRoot root(*m_platform);
        root.applyDashboard(sampleDashboard());
        // A section other than the first is put in place beforehand, otherwise the check for
        // "dashboard" would pass without any reset.
        root.m_section = QStringLiteral("bookings");
        QSignalSpy changed(&root, &OwnerMobile::changed);
        root.selectManagementVenue(QStringLiteral("v3"));
        QCOMPARE(root.managementVenue(), QStringLiteral("v3"));
        QCOMPARE(root.section(), QStringLiteral("dashboard"));
        QCOMPARE(changed.count(), 1);
    }

    // A load applies its answer only when the session it was asked for is
    // still the one held.
    void reloadDropsAnswersForAnotherSession_data() {
        QTest::addColumn<QString>("tokenMeanwhile"); // "-" keeps the token
        QTest::addColumn<bool>("applied");
        QTest::newRow("same session") << "-" << true;
        QTest::newRow("signed out meanwhile") << "" << false;
        QTest::newRow("another sign-in meanwhile") << "tok-2" << false;
    }
    // The load starts with tok-1 and the token is swapped before the answer is awaited, so the
    // reply meets a different session. The recorded header proves that the request itself went out
    // with tok-1 in every row.
    void reloadDropsAnswersForAnotherSession() {
        QFETCH(QString, tokenMeanwhile);
        QFETCH(bool, applied);
        QStringList authorisations;
        LoopbackServer server;
        server.server().route(QStringLiteral("/api/owner/dashboard"),
                              [&authorisations](const QHttpServerRequest& request) {
                                  authorisations.append(QString::fromUtf8(
                                      request.value(QByteArrayLiteral("Authorization"))));
                                  return QHttpServerResponse(sampleDashboard());
                              });
        QVERIFY(server.listen());
        // Made after listen(), when the server has an address to give, and before reload(), which
        // has to find it.
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        const QDateTime start =
            QDateTime::fromString(QStringLiteral("2026-03-01T07:00:00Z"), Qt::ISODate);
        QDateTime clock = start;
        // The lambda reads the variable by reference, so moving the clock later in the test moves
        // the root's time as well.
        root.setClock([&clock] { return clock; });
        root.setToken(QStringLiteral("tok-1"));
        auto loading = root.reload();
        if (tokenMeanwhile != QLatin1String("-")) {
            root.setToken(tokenMeanwhile);
        }
        clock = start.addSecs(3);
        QVERIFY(waitForOutcome(std::move(loading)).completed);
        QCOMPARE(authorisations, QStringList{QStringLiteral("Bearer tok-1")});
        QCOMPARE(root.dashboard().has_value(), applied);
        // An applied answer is stamped with the time it arrived, 07:00:03, not the time it was
        // asked for. A dropped one leaves the 07:00:00 from before the clock moved. The load
        // completes in both cases.
        QCOMPARE(root.lastRefresh(), applied ? start.addSecs(3) : start);
    }

    void reloadFailuresReachTheCaller() {
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [](const QHttpServerRequest&) {
                return QHttpServerResponse(
                    QJsonObject{{QStringLiteral("error"), QStringLiteral("Yo‘q.")}},
                    QHttpServerResponder::StatusCode::Forbidden);
            });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        root.setToken(QStringLiteral("tok"));
        // run() receives the work as a function and starts it itself. The refused load then ends
        // up as the service's own error text in message(), and the dashboard stays unset.
        awaitResult(root.run([&root]() { return root.reload(); }));
        QCOMPARE(root.message(), QStringLiteral("Yo‘q."));
        QVERIFY(!root.dashboard().has_value());
    }
};

// The guiless main supplies a QCoreApplication, which is enough for the event loop the network
// calls need and works without a display.
QTEST_GUILESS_MAIN(OwnerDashboardTest)
#include "owner_dashboard_test.moc"
