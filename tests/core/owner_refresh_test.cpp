// Keeping the dashboard current: when the one-second tick polls or locks
// (on an injected clock), what a poll's answer changes and tells the user,
// which answers are dropped, and a session that ends during a poll.
#include "core/owner_mobile.h"
#include "core/records.h"
#include "demo_service.h"
#include "fake_companion.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <atomic>

namespace {

// Opens the state that decides whether a tick or a poll may act, so the tests can set one
// condition at a time. Most tests follow the same path: a loopback server or the demo service is
// started, its address is published through the environment, prepare() brings the root to a loaded
// dashboard, and tick() or refreshLive() is called. What the answer did is then read from the
// dashboard, the signals and the companion's recorded calls. Writing a field directly also avoids
// the side effects of the matching setter, such as the tick that setForeground(true) runs.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_busy;
    using OwnerMobile::m_dashboard;
    using OwnerMobile::m_foreground;
    using OwnerMobile::m_idleMinutes;
    using OwnerMobile::m_localPasswordRecord;
    using OwnerMobile::m_locked;
    using OwnerMobile::m_managementVenue;
    using OwnerMobile::m_ready;
    using OwnerMobile::m_refreshing;
};

class ServiceAddress {
public:
    // The address in force is saved before it is replaced, so nested or successive tests find the
    // environment as they left it.
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    // Runs after the root of the same test is gone, since the root is declared later, so the
    // address does not change under a living root.
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// Malformed JSON, or JSON whose top level is not an object, gives an empty object and no error. A
// typing mistake in a literal therefore shows up as a failed comparison later on.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Start of the injected time. prepare() sets the clock to it before loading, so the offsets in the
// tests count seconds since the load.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T07:00:00Z"), Qt::ISODate);

// The dashboard a poll starts from: two venues with bookings, alerts on.
QJsonObject before() {
    // The revision contains an ampersand on purpose: it has to be escaped when it is sent as a
    // query value. Booking b9 belongs to the second venue, so a change to it can be told apart
    // from changes at v1. Each call builds a new object, which serves both as the starting state
    // and as the expected value when an answer must not be applied.
    return parse(R"({
      "revision": "r1&x",
      "venueRevision": "vr1",
      "venues": [{"id": "v1"}, {"id": "v2"}],
      "bookings": [
        {"id": "b1", "venueId": "v1", "status": "pending"},
        {"id": "b2", "venueId": "v1", "status": "confirmed"},
        {"id": "b9", "venueId": "v2", "status": "pending"}
      ],
      "preferences": {"bookingAlerts": true, "venueAlerts": true}
    })");
}

// Works on its own copy of the dashboard and replaces the whole booking list, so a booking left
// out of the argument counts as gone. The revision moves to r2, as it would for an answer with new
// content.
QJsonObject withBookings(QJsonObject d, const QByteArray& bookings) {
    d.insert(QStringLiteral("bookings"), QJsonDocument::fromJson(bookings).array());
    d.insert(QStringLiteral("revision"), QStringLiteral("r2"));
    return d;
}

// Leaves the revision as it is, so it can be wrapped around the other helpers without hiding their
// change.
QJsonObject withPreferences(QJsonObject d, bool bookingAlerts, bool venueAlerts) {
    d.insert(QStringLiteral("preferences"),
             QJsonObject{{QStringLiteral("bookingAlerts"), bookingAlerts},
                         {QStringLiteral("venueAlerts"), venueAlerts}});
    return d;
}

// Takes a JSON value instead of a string so that a row can pass a number. The general revision
// moves along with the venue one.
QJsonObject withVenueRevision(QJsonObject d, const QJsonValue& revision) {
    d.insert(QStringLiteral("venueRevision"), revision);
    d.insert(QStringLiteral("revision"), QStringLiteral("r2"));
    return d;
}

// Differs from before() in one place: b1 goes from pending to confirmed. Used for the managed
// venue v1, it therefore counts as one change.
const QByteArray kOneChanged = R"([
  {"id": "b1", "venueId": "v1", "status": "confirmed"},
  {"id": "b2", "venueId": "v1", "status": "confirmed"},
  {"id": "b9", "venueId": "v2", "status": "pending"}])";

// The number of changes is appended directly, so one changed booking gives this text followed by
// 1.
const QString kBookingNotice = QStringLiteral("Bronlarda yangilik · ");
const QString kVenueNotice = QStringLiteral("Joy ma’lumotlari yangilandi");

} // namespace

// Lets the data tables hold companion modes. It must come before the first addColumn or QFETCH
// with this type, and outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeCompanion::Mode)

class OwnerRefreshTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;
    // Shared by the tests of this class, preferences and secure store included. A test that
    // changes a preference has to put it back.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    FakeCompanion* m_companion = nullptr;

    // A signed-in root at the workspace of v1, on a clock the test moves.
    void prepare(TestRoot& root, QDateTime& clock) {
        // The clock is set before it is installed, so the load and the last touch are dated
        // kStart. No service is contacted, because the dashboard is applied directly. The venue is
        // chosen after the load and makes bookings of v1 the ones that are counted.
        clock = kStart;
        root.setClock([&clock] { return clock; });
        root.m_ready = true;
        root.setToken(QStringLiteral("tok"));
        root.applyDashboard(before());
        root.m_managementVenue = QStringLiteral("v1");
    }

private Q_SLOTS:
    // A new companion for each test or data row means that its list of calls starts empty. The
    // pointer has to be read before ownership moves to the platform.
    void init() {
        auto companion = std::make_unique<FakeCompanion>();
        m_companion = companion.get();
        m_platform->companion = std::move(companion);
    }

    // The first rows fix the limits: a poll is due 20 seconds after the last load, and the idle
    // lock at minutes times 60, so 299 seconds still poll while 300 lock. Zero minutes turns the
    // idle lock off even after a day. An open dialog holds back the poll but not the lock. In the
    // rows from "in the background" to "no dashboard", both times have run out, so it is the one
    // changed condition that stops the tick.
    void tick_data() {
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<int>("idleMinutes");
        QTest::addColumn<int>("secondsSinceTouch");
        QTest::addColumn<int>("secondsSinceLoad");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("pollInFlight");
        QTest::addColumn<QString>("outcome"); // "poll", "lock" or "nothing"
        // clang-format off
        QTest::newRow("poll due at 20 s")     << true << false << false << true << true << 5 << 60 << 20 << false << false << "poll";
        QTest::newRow("19 s is too early")    << true << false << false << true << true << 5 << 60 << 19 << false << false << "nothing";
        QTest::newRow("idle 4:59 polls")      << true << false << false << true << true << 5 << 299 << 20 << false << false << "poll";
        QTest::newRow("idle 5:00 locks")      << true << false << false << true << true << 5 << 300 << 20 << false << false << "lock";
        QTest::newRow("idle 120 min")         << true << false << false << true << true << 120 << 7200 << 5 << false << false << "lock";
        QTest::newRow("idle lock off")        << true << false << false << true << true << 0 << 86400 << 20 << false << false << "poll";
        QTest::newRow("dialog open")          << true << false << false << true << true << 0 << 600 << 600 << true << false << "nothing";
        QTest::newRow("dialog open, idle")    << true << false << false << true << true << 5 << 600 << 600 << true << false << "lock";
        QTest::newRow("poll in flight")       << true << false << false << true << true << 5 << 0 << 600 << false << true << "nothing";
        QTest::newRow("in the background")    << false << false << false << true << true << 5 << 600 << 600 << false << false << "nothing";
        QTest::newRow("an action runs")       << true << true << false << true << true << 5 << 600 << 600 << false << false << "nothing";
        QTest::newRow("locked")               << true << false << true << true << true << 5 << 600 << 600 << false << false << "nothing";
        QTest::newRow("not ready")            << true << false << false << false << true << 5 << 600 << 600 << false << false << "nothing";
        QTest::newRow("no dashboard")         << true << false << false << true << false << 5 << 600 << 600 << false << false << "nothing";
        // Both times lie in the future after the clock went back, so the elapsed seconds are
        // negative and neither limit is reached.
        QTest::newRow("clock set back")       << true << false << false << true << true << 5 << -600 << -600 << false << false << "nothing";
        // clang-format on
    }
    void tick() {
        QFETCH(bool, foreground);
        QFETCH(bool, busy);
        QFETCH(bool, locked);
        QFETCH(bool, ready);
        QFETCH(bool, dashboard);
        QFETCH(int, idleMinutes);
        QFETCH(int, secondsSinceTouch);
        QFETCH(int, secondsSinceLoad);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, pollInFlight);
        QFETCH(QString, outcome);
        // Declared ahead of the server because the route handler holds a reference to it.
        int polls = 0;
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [&polls](const QHttpServerRequest&) {
                ++polls;
                return QHttpServerResponse(QJsonObject{{QStringLiteral("unchanged"), true}});
            });
        // The route is in place before listening starts, and the port is known only afterwards, so
        // the address can be published no earlier than this.
        QVERIFY(server.listen());
        ServiceAddress address(server.url());

        TestRoot root(*m_platform);
        // An hour after kStart. The times of the row are counted back from here, so 20 seconds
        // since the load places the load at 3580.
        const QDateTime at = kStart.addSecs(3600);
        QDateTime clock = at.addSecs(-secondsSinceLoad);
        prepare(root, clock);
        clock = at.addSecs(-secondsSinceLoad);
        // prepare() dated the load at kStart, an hour before the tick, which would make a poll due
        // in every row. Installing the clock again dates it at the moment of this row.
        root.setClock([&clock] { return clock; }); // the last load
        root.m_localPasswordRecord = QStringLiteral("record");
        root.m_idleMinutes = idleMinutes;
        if (dialogOpen) {
            root.dialogOpened();
        }
        clock = at.addSecs(-secondsSinceTouch);
        // Comes after the clock and the dialog have been set up, so that the time of this touch is
        // the one that stands.
        root.touch();
        clock = at;
        // Written to the field because setForeground(true) would run a tick at once, before the
        // remaining conditions are in place.
        root.m_foreground = foreground;
        root.m_busy = busy;
        root.m_locked = locked;
        root.m_ready = ready;
        if (!dashboard) {
            root.m_dashboard.reset();
        }
        root.m_refreshing = pollInFlight;
        QSignalSpy overlays(&root, &OwnerMobile::closeOverlays);

        root.tick();
        // The start of a poll is recorded during tick() itself, so it can be checked before the
        // answer comes. The comparison is clear because no row has a load zero seconds ago.
        const bool polled = root.lastRefresh() == at;
        QCOMPARE(polled, outcome == QLatin1String("poll"));
        // In the "poll in flight" row the flag was set by hand and must stay set, which is why it
        // is part of the expectation.
        QCOMPARE(root.refreshing(), polled || pollInFlight);
        QCOMPARE(root.locked(), locked || outcome == QLatin1String("lock"));
        QCOMPARE(overlays.count(), outcome == QLatin1String("lock") ? 1 : 0);
        if (polled) {
            // The request reaches the handler once events are processed. Waiting also ends the
            // poll before the server and the root go out of scope.
            processEventsUntil([&] { return !root.refreshing(); });
            QCOMPARE(polls, 1);
        }
    }

    // Without a local password the idle lock signs the user out of the client.
    void idleLockWithoutLocalPasswordSignsOut() {
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        // The session is put into the store first, otherwise the check at the end would find
        // nothing there whether or not the sign-out removed it.
        awaitResult(m_platform->secureStore->write(QStringLiteral("sadorik.owner.session"),
                                                   QStringLiteral("tok")));
        QSignalSpy overlays(&root, &OwnerMobile::closeOverlays);
        clock = kStart.addSecs(5 * 60);
        root.tick();
        // The tick returns before the sign-out it started has finished. The busy flag tells when
        // it has, and the token and the stored session are checked after that.
        processEventsUntil([&] { return !root.busy(); });
        QCOMPARE(overlays.count(), 1);
        QVERIFY(!root.locked());
        QCOMPARE(root.token(), QString());
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        QCOMPARE(
            awaitResult(m_platform->secureStore->read(QStringLiteral("sadorik.owner.session"))),
            std::nullopt);
    }

    // Back in the foreground the tick runs at once: an idle period that ran
    // out while away locks immediately.
    void resumingTicksAtOnce() {
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        root.m_localPasswordRecord = QStringLiteral("record");
        root.setForeground(false);
        clock = kStart.addSecs(6 * 60);
        // Six minutes are enough to lock, so this tick shows that being in the background is what
        // prevents it. The lock further down comes from setForeground(true) alone, as tick() is
        // not called again.
        root.tick();
        QVERIFY(!root.locked());
        root.setForeground(true);
        QVERIFY(root.foreground());
        QVERIFY(root.locked());
    }

    // However long a dialog stays open no poll starts; the first tick after
    // it closes polls.
    void noPollWhileADialogIsOpen() {
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [](const QHttpServerRequest&) {
                return QHttpServerResponse(QJsonObject{{QStringLiteral("unchanged"), true}});
            });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        // Turns off the idle lock, which would otherwise take over during the thirty minutes and
        // hide what happens to the polls.
        root.m_idleMinutes = 0;
        root.dialogOpened();
        // Open dialogs are counted, not flagged: with two of them open, closing one must still
        // hold back the poll.
        root.dialogOpened();
        QCOMPARE(root.openDialogs(), 2);
        for (int minute = 1; minute <= 30; ++minute) {
            clock = kStart.addSecs(minute * 60);
            root.tick();
            QVERIFY(!root.refreshing());
        }
        root.dialogClosed();
        root.tick();
        QVERIFY(!root.refreshing());
        root.dialogClosed();
        QCOMPARE(root.openDialogs(), 0);
        // Closing a dialog counts as activity. The touch time moves from kStart to the current
        // clock, at minute 30, so time spent in a dialog does not run into the idle lock
        // afterwards.
        QCOMPARE(root.lastTouch(), clock);
        root.tick();
        QVERIFY(root.refreshing());
        // Lets the poll finish while its server is still there to answer.
        processEventsUntil([&] { return !root.refreshing(); });
    }

    // A change is a booking that is new or has another status, within the given venue. One that
    // disappeared does not count. With an empty venue the bookings of both venues count: b1 and b9
    // changed and b10 is new, which makes 3, while b2 is the same.
    void bookingChanges_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("venue");
        QTest::addColumn<int>("count");
        QTest::newRow("nothing changed") << QByteArray(R"([
            {"id": "b1", "venueId": "v1", "status": "pending"},
            {"id": "b2", "venueId": "v1", "status": "confirmed"},
            {"id": "b9", "venueId": "v2", "status": "pending"}])")
                                         << "v1" << 0;
        QTest::newRow("one status") << kOneChanged << "v1" << 1;
        QTest::newRow("a new booking") << QByteArray(R"([
            {"id": "b1", "venueId": "v1", "status": "pending"},
            {"id": "b2", "venueId": "v1", "status": "confirmed"},
            {"id": "b3", "venueId": "v1", "status": "pending"}])")
                                       << "v1" << 1;
        QTest::newRow("a booking gone is no news") << QByteArray(R"([
            {"id": "b1", "venueId": "v1", "status": "pending"}])")
                                                   << "v1" << 0;
        QTest::newRow("another venue's change") << QByteArray(R"([
            {"id": "b1", "venueId": "v1", "status": "pending"},
            {"id": "b2", "venueId": "v1", "status": "confirmed"},
            {"id": "b9", "venueId": "v2", "status": "rejected"},
            {"id": "b10", "venueId": "v2", "status": "pending"}])")
                                                << "v1" << 0;
        QTest::newRow("every venue without a managed one") << QByteArray(R"([
            {"id": "b1", "venueId": "v1", "status": "cancelled"},
            {"id": "b2", "venueId": "v1", "status": "confirmed"},
            {"id": "b9", "venueId": "v2", "status": "rejected"},
            {"id": "b10", "venueId": "v2", "status": "pending"}])")
                                                           << "" << 3;
        // A status that went missing differs from the old one, and an id given as a number is
        // still a booking. So b1 and the new booking 5 make 2.
        QTest::newRow("numeric ids and a missing status") << QByteArray(R"([
            {"id": "b1", "venueId": "v1"},
            {"id": "b2", "venueId": "v1", "status": "confirmed"},
            {"id": 5, "venueId": "v1", "status": "pending"}])")
                                                          << "v1" << 2;
    }
    void bookingChanges() {
        QFETCH(QByteArray, after);
        QFETCH(QString, venue);
        QFETCH(int, count);
        // Called on the class, without a root or a service: the count depends on the two
        // dashboards and the venue alone.
        QCOMPARE(OwnerMobile::bookingChanges(before(), withBookings(before(), after), venue),
                 count);
    }

    // What one poll's answer does, answered by a loopback service.
    void pollAnswers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<FakeCompanion::Mode>("companion");
        const auto mode = FakeCompanion::Mode::Answer;
        QTest::newRow("unchanged")
            << QJsonObject{{QStringLiteral("unchanged"), true}} << false << QStringList() << mode;
        QTest::newRow("one booking changed") << withBookings(before(), kOneChanged) << true
                                             << QStringList{kBookingNotice + "1"} << mode;
        // The starting dashboard has both alerts on and the answer turns this one off. No notice
        // is due, so the preferences of the new answer decide, not those it replaces.
        QTest::newRow("booking alerts off")
            << withPreferences(withBookings(before(), kOneChanged), false, true) << true
            << QStringList() << mode;
        // b1 changed and b4 is new, which gives 2. The change of b9 belongs to v2, and the missing
        // b2 is no news.
        QTest::newRow("two of the managed venue, one elsewhere")
            << withBookings(before(), R"([
            {"id": "b1", "venueId": "v1", "status": "rejected"},
            {"id": "b4", "venueId": "v1", "status": "pending"},
            {"id": "b9", "venueId": "v2", "status": "confirmed"}])")
            << true << QStringList{kBookingNotice + "2"} << mode;
        QTest::newRow("venue data changed") << withVenueRevision(before(), QStringLiteral("vr2"))
                                            << true << QStringList{kVenueNotice} << mode;
        // The old revision is the text vr1 and the new one the number 7. They count as different
        // without a conversion, so the notice is due.
        QTest::newRow("venue revision of another type")
            << withVenueRevision(before(), 7) << true << QStringList{kVenueNotice} << mode;
        QTest::newRow("venue alerts off")
            << withPreferences(withVenueRevision(before(), QStringLiteral("vr2")), true, false)
            << true << QStringList() << mode;
        QTest::newRow("both, on two lines")
            << withVenueRevision(withBookings(before(), kOneChanged), QStringLiteral("vr2")) << true
            << QStringList{kBookingNotice + "1", kVenueNotice} << mode;
        QTest::newRow("no preferences")
            << withPreferences(withBookings(before(), kOneChanged), false, false) << true
            << QStringList() << mode;
        // The companion cannot show the desktop notice here, yet the dashboard is still applied
        // and the notice signal still sent.
        QTest::newRow("desktop notice fails")
            << withBookings(before(), kOneChanged) << true << QStringList{kBookingNotice + "1"}
            << FakeCompanion::Mode::Missing;
    }
    void pollAnswers() {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, applied);
        QFETCH(QStringList, notices);
        QFETCH(FakeCompanion::Mode, companion);
        m_companion->mode = companion;
        QStringList revisions;
        LoopbackServer server;
        server.server().route(QStringLiteral("/api/owner/dashboard"),
                              [&revisions, answer](const QHttpServerRequest& request) {
                                  // Decodes the value in full, so an escaped ampersand comes back
                                  // as a plain one. Had the root sent it unescaped, the query
                                  // would split there and the value would end at r1.
                                  revisions.append(QUrlQuery(request.url())
                                                       .queryItemValue(QStringLiteral("revision"),
                                                                       QUrl::FullyDecoded));
                                  return QHttpServerResponse(answer);
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        // Later than the load at kStart, so the start time recorded by the poll can be told from
        // the old one. refreshLive() is called directly here; whether a poll is due is decided in
        // tick().
        clock = kStart.addSecs(25);
        QSignalSpy changed(&root, &OwnerMobile::changed);
        QSignalSpy noticed(&root, &OwnerMobile::notice);

        auto poll = root.refreshLive();
        // The poll is under way as soon as the call returns. This flag is what keeps a second tick
        // from starting another.
        QVERIFY(root.refreshing());
        QCOMPARE(root.lastRefresh(), kStart.addSecs(25));
        // Moves time while the answer is on its way. If the poll were dated by its end, the check
        // below would find 27 seconds instead of 25.
        clock = kStart.addSecs(27);
        QVERIFY(waitForOutcome(std::move(poll)).completed);

        QCOMPARE(revisions, QStringList{QStringLiteral("r1&x")});
        QVERIFY(!root.refreshing());
        // The next poll counts from when this one started.
        QCOMPARE(root.lastRefresh(), kStart.addSecs(25));
        QCOMPARE(*root.dashboard(), applied ? answer : before());
        // One signal for an applied answer, none for "unchanged", so the screens are not redrawn
        // by a poll that brought nothing.
        QCOMPARE(changed.count(), applied ? 1 : 0);
        QCOMPARE(root.managementVenue(), QStringLiteral("v1"));
        const QString text = notices.join(QLatin1Char('\n'));
        // Two pieces of news share one signal and one desktop notice, joined by a line break,
        // instead of arriving separately.
        QCOMPARE(noticed.count(), notices.isEmpty() ? 0 : 1);
        if (!notices.isEmpty()) {
            QCOMPARE(noticed.first().first().toString(), text);
        }
        const QList<QVariant> notified = m_companion->argumentsOf(QStringLiteral("notify"));
        QCOMPARE(notified.size(), notices.isEmpty() ? 0 : 1);
        if (!notices.isEmpty()) {
            QCOMPARE(notified.first().toMap(),
                     (QVariantMap{{QStringLiteral("title"), QStringLiteral("Yolvora Management")},
                                  {QStringLiteral("message"), text}}));
        }
    }

    // The notice is written in the interface language.
    void noticesAreTranslated() {
        // The language is read from the preferences during initialLoad(), so it has to be set
        // before that.
        m_platform->preferences->setText(QStringLiteral("owner-language"), QStringLiteral("ru"));
        const QJsonObject answer =
            withVenueRevision(withBookings(before(), kOneChanged), QStringLiteral("vr2"));
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"),
            [answer](const QHttpServerRequest&) { return QHttpServerResponse(answer); });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        awaitResult(root.initialLoad());
        // Puts the shared preference back before the checks below, any of which could leave the
        // test early. The loaded root keeps Russian, as the next line confirms.
        m_platform->preferences->setText(QStringLiteral("owner-language"), QStringLiteral("uz"));
        QCOMPARE(root.language(), QStringLiteral("ru"));
        QDateTime clock;
        // Follows the initial load because it supplies the signed-in state, the old dashboard and
        // the venue that the poll compares against.
        prepare(root, clock);
        QSignalSpy noticed(&root, &OwnerMobile::notice);
        awaitResult(root.refreshLive());
        QCOMPARE(noticed.count(), 1);
        QCOMPARE(noticed.first().first().toString(),
                 QStringLiteral("Обновления броней · 1\nДанные заведения обновились"));
    }

    // The answer is read and prepared on a worker; when the session ends, or
    // (for a poll) another venue is chosen, before that work is done, it is
    // dropped however late it finishes.
    void latePreparationsAreDropped_data() {
        QTest::addColumn<bool>("poll");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("applied");
        QTest::newRow("reload, nothing moved") << false << "-" << true;
        QTest::newRow("reload, signed out") << false << "token" << false;
        QTest::newRow("reload, another venue") << false << "venue" << true;
        QTest::newRow("poll, nothing moved") << true << "-" << true;
        QTest::newRow("poll, signed out") << true << "token" << false;
        QTest::newRow("poll, another venue") << true << "venue" << false;
    }
    void latePreparationsAreDropped() {
        QFETCH(bool, poll);
        QFETCH(QString, meanwhile);
        QFETCH(bool, applied);
        const QJsonObject answer = withBookings(before(), kOneChanged);
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"),
            [answer](const QHttpServerRequest&) { return QHttpServerResponse(answer); });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        // A preparation that waits, once armed, until the test lets it finish.
        QSemaphore started;
        QSemaphore finish;
        // Read on the worker and written by the test, hence atomic. It stays false during
        // registration, because the preparer runs then too and would wait for a release that comes
        // much later.
        std::atomic<bool> armed = false;
        const QString key = QStringLiteral("test.revision");
        root.addDashboardPreparer(
            key, [&](const QJsonObject& dashboard, const std::shared_ptr<const void>&) {
                if (armed) {
                    started.release();
                    finish.acquire();
                }
                return std::shared_ptr<const void>(
                    std::make_shared<const QString>(value(dashboard, QStringLiteral("revision"))));
            });
        // The prepared value is stored without its type, so the cast must name the type the
        // preparer created, here a const QString. The pointer is dereferenced unchecked, which
        // requires that a value has been prepared.
        const auto prepared = [&root, &key] {
            return *std::static_pointer_cast<const QString>(root.dashboardPrepared(key));
        };
        // Registering a preparer while a dashboard is loaded runs it for that dashboard, so the
        // value is there without a reload.
        QCOMPARE(prepared(), QStringLiteral("r1&x"));
        armed = true;
        QSignalSpy applications(&root, &OwnerMobile::dashboardApplied);

        auto task = poll ? root.refreshLive() : root.reload();
        // Keeps the event loop running, since the answer has to arrive before the worker can
        // start. Past this line the answer has been received but not applied.
        processEventsUntil([&started] { return started.available() > 0; },
                           "the preparation to start");
        if (meanwhile == QLatin1String("token")) {
            root.setToken(QString());
        } else if (meanwhile == QLatin1String("venue")) {
            root.selectManagementVenue(QStringLiteral("v2"));
        }
        // Released after the change, so the result is certain to be late. Waiting for the task
        // next also keeps the semaphores alive until the worker is done with them.
        finish.release();
        QVERIFY(waitForOutcome(std::move(task)).completed);

        QCOMPARE(applications.count(), applied ? 1 : 0);
        QCOMPARE(*root.dashboard(), applied ? answer : before());
        // The prepared value moves together with the dashboard: both are new or both are old, so a
        // screen does not combine one with the other.
        QCOMPARE(prepared(), applied ? QStringLiteral("r2") : QStringLiteral("r1&x"));
    }

    // A poll answered "unchanged" prepares nothing.
    void unchangedAnswersPrepareNothing() {
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [](const QHttpServerRequest&) {
                return QHttpServerResponse(QJsonObject{{QStringLiteral("unchanged"), true}});
            });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        // Atomic because the preparation of an answer runs on a worker.
        std::atomic<int> runs = 0;
        root.addDashboardPreparer(QStringLiteral("test.count"),
                                  [&runs](const QJsonObject&, const std::shared_ptr<const void>&) {
                                      ++runs;
                                      return std::shared_ptr<const void>();
                                  });
        // This one run belongs to the registration, for the dashboard that prepare() applied. The
        // count must still be 1 after the poll.
        QCOMPARE(runs.load(), 1);
        QSignalSpy changed(&root, &OwnerMobile::changed);
        awaitResult(root.refreshLive());
        QCOMPARE(runs.load(), 1);
        QCOMPARE(changed.count(), 0);
    }

    // An answer is dropped when anything moved while it was on its way.
    void answersAreDroppedWhenThingsMoved_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("a dialog opened") << "dialog";
        QTest::newRow("an action started") << "busy";
        QTest::newRow("the workspace locked") << "locked";
        QTest::newRow("signed out") << "token";
        QTest::newRow("the dashboard was reloaded") << "replaced";
        QTest::newRow("the root was closed") << "disposed";
    }
    void answersAreDroppedWhenThingsMoved() {
        QFETCH(QString, meanwhile);
        const QJsonObject answer = withBookings(before(), kOneChanged);
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"),
            [answer](const QHttpServerRequest&) { return QHttpServerResponse(answer); });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepare(root, clock);
        QSignalSpy noticed(&root, &OwnerMobile::notice);
        // The request is started but no events are processed until waitForOutcome, so the change
        // made in between comes before the answer is handled.
        auto poll = root.refreshLive();
        QJsonObject reloaded = before();
        // A revision of its own makes the reloaded dashboard differ from both the old one and the
        // answer.
        reloaded.insert(QStringLiteral("revision"), QStringLiteral("reloaded"));
        if (meanwhile == QLatin1String("dialog")) {
            root.dialogOpened();
        } else if (meanwhile == QLatin1String("busy")) {
            // Sets the flag alone, without running an action, so the drop can be traced to the
            // flag and not to something the action did.
            root.m_busy = true;
        } else if (meanwhile == QLatin1String("locked")) {
            root.m_locked = true;
        } else if (meanwhile == QLatin1String("token")) {
            root.setToken(QString());
        } else if (meanwhile == QLatin1String("replaced")) {
            root.applyDashboard(reloaded);
        } else {
            root.dispose();
        }
        QVERIFY(waitForOutcome(std::move(poll)).completed);
        QVERIFY(!root.refreshing());
        // The reloaded dashboard must survive, since the late answer was compared with a state
        // that is no longer shown. In the other rows the old dashboard stays, also after
        // dispose().
        QCOMPARE(*root.dashboard(), meanwhile == QLatin1String("replaced") ? reloaded : before());
        QCOMPARE(noticed.count(), 0);
        // No desktop notice either: the companion was not called for a dropped answer.
        QVERIFY(m_companion->calls.isEmpty());
    }

    // Against the demo service: another desk confirms a booking of the
    // managed venue, and the next poll brings it with its notice.
    void pollBringsAChangedBooking() {
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        const QString token = service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        // Both alerts have to be on, or the poll would bring the change without a notice. This is
        // done before the reload, so the dashboard the root starts from already includes it.
        QCOMPARE(service
                     .call("PATCH", QStringLiteral("preferences"),
                           QJsonObject{{QStringLiteral("bookingAlerts"), true},
                                       {QStringLiteral("venueAlerts"), true}},
                           token)
                     .status,
                 200);
        TestRoot root(*m_platform);
        root.m_ready = true;
        root.setToken(token);
        awaitResult(root.reload());
        root.selectManagementVenue(QStringLiteral("v-bahor"));
        QString pending;
        // Picks a booking that can still be confirmed. If none were pending, the check below would
        // stop the test before it changed anything.
        for (const QJsonObject& booking : root.bookings()) {
            if (booking.value(QStringLiteral("status")).toString() == QLatin1String("pending")) {
                pending = booking.value(QStringLiteral("id")).toString();
                break;
            }
        }
        QVERIFY(!pending.isEmpty());
        // Nothing changed yet: the service answers "unchanged".
        QSignalSpy changed(&root, &OwnerMobile::changed);
        // Shows that the revision from the reload is current, so the news in the next poll can
        // come only from the change made in between.
        awaitResult(root.refreshLive());
        QCOMPARE(changed.count(), 0);

        // Goes straight to the service, past the root, which therefore learns of the change
        // through its next poll.
        QCOMPARE(service
                     .call("PATCH", QStringLiteral("bookings/%1/status").arg(pending),
                           QJsonObject{{QStringLiteral("status"), QStringLiteral("confirmed")}},
                           token)
                     .status,
                 200);
        QSignalSpy noticed(&root, &OwnerMobile::notice);
        awaitResult(root.refreshLive());
        QCOMPARE(noticed.count(), 1);
        QCOMPARE(noticed.first().first().toString(), kBookingNotice + "1");
        // Stays false if the booking is missing from the new list, so the check covers both its
        // presence and its new status.
        bool confirmed = false;
        for (const QJsonObject& booking : root.bookings()) {
            if (booking.value(QStringLiteral("id")).toString() == pending) {
                confirmed = booking.value(QStringLiteral("status")).toString() ==
                            QLatin1String("confirmed");
            }
        }
        QVERIFY(confirmed);
    }

    // The service ends the session during a poll: the user lands on the
    // sign-in screen with the service's message, unless an action runs or the
    // workspace is locked. Any other failure of a poll shows nothing.
    void pollFailures_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<QString>("message");
        // Tells the demo service to answer dashboard requests with status 401 and the code
        // OWNER_SESSION. The error text is the message the sign-in screen must then show.
        const QJsonObject session{{QStringLiteral("path"), QStringLiteral("dashboard*")},
                                  {QStringLiteral("mode"), QStringLiteral("status")},
                                  {QStringLiteral("status"), 401},
                                  {QStringLiteral("error"), QStringLiteral("Sessiya tugagan.")},
                                  {QStringLiteral("code"), QStringLiteral("OWNER_SESSION")}};
        QTest::newRow("session ended") << session << "" << true << "Sessiya tugagan.";
        QTest::newRow("session ended while an action runs") << session << "busy" << false << "";
        QTest::newRow("session ended while locked") << session << "locked" << false << "";
        // Copies the fault and changes its code and status, keeping the error text. The text must
        // not appear, which shows that a refusal of another kind stays silent.
        QJsonObject other = session;
        other.insert(QStringLiteral("code"), QStringLiteral("FORBIDDEN"));
        other.insert(QStringLiteral("status"), 403);
        QTest::newRow("another service error") << other << "" << false << "";
        QTest::newRow("connection dropped")
            << QJsonObject{{QStringLiteral("path"), QStringLiteral("dashboard*")},
                           {QStringLiteral("mode"), QStringLiteral("close")}}
            << "" << false << "";
        // A successful status with a body that is not JSON. The poll must treat it as a failure
        // and keep the dashboard it has.
        QTest::newRow("garbled answer")
            << QJsonObject{{QStringLiteral("path"), QStringLiteral("dashboard*")},
                           {QStringLiteral("mode"), QStringLiteral("status")},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("raw"), QStringLiteral("<html>")}}
            << "" << false << "";
    }
    void pollFailures() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, meanwhile);
        QFETCH(bool, signedOut);
        QFETCH(QString, message);
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        TestRoot root(*m_platform);
        root.m_ready = true;
        root.setToken(service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        awaitResult(root.reload());
        root.selectManagementVenue(QStringLiteral("v-bahor"));
        // A copy taken before the fault is installed, for comparing the whole dashboard after a
        // poll that must leave it alone.
        const QJsonObject loaded = *root.dashboard();
        QUrl hook = service.url();
        hook.setPath(QStringLiteral("/test-hooks/fault"));
        // Installed after the sign-in and the reload, so both work normally and the poll is the
        // request that meets the fault.
        QCOMPARE(service.request("POST", hook, QJsonDocument(fault).toJson()).status, 200);
        // Set last, because the reload above has to run on a root that is neither busy nor locked.
        root.m_busy = meanwhile == QLatin1String("busy");
        root.m_locked = meanwhile == QLatin1String("locked");

        awaitResult(root.refreshLive());
        QVERIFY(!root.refreshing());
        // The token and the dashboard go together: a session that ended clears both, and the other
        // failures keep both.
        QCOMPARE(root.token().isEmpty(), signedOut);
        QCOMPARE(root.dashboard().has_value(), !signedOut);
        QCOMPARE(root.message(), message);
        if (signedOut) {
            // The sign-out is complete when the poll's task ends, so the sign-in screen is free
            // for input.
            QVERIFY(!root.busy());
            QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        } else {
            QCOMPARE(*root.dashboard(), loaded);
        }
    }
};

// Needs no window system: it creates a QCoreApplication, which is enough for the event loop, the
// network and the signals used here.
QTEST_GUILESS_MAIN(OwnerRefreshTest)
#include "owner_refresh_test.moc"
