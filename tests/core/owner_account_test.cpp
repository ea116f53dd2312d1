// The account and settings sections without widgets: what the panels show,
// the checks and bodies of every account request, the notification switches
// with their permission request, the Telegram link rule and signing out when
// the service cannot be reached.
#include "core/api.h"
#include "core/companion_protocol.h"
#include "core/owner_account.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "fake_companion.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"

#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// The key store in memory: these tests are about the account, not the store.
class MemoryStore final : public SecureStore {
public:
    // Public so that a test can put entries in before a call and look for them afterwards, as the
    // sign-out test does, without going through the coroutine interface.
    QHash<QString, QString> entries;
    // The key is taken by value because a coroutine copies its parameters into its own frame. A
    // reference could dangle once the caller's expression has ended.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // The contains check keeps a missing key apart from one stored with an empty text.
        // QHash::value alone would answer an empty QString for both.
        co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override {
        // Writing to a key that already exists replaces its value, so there is at most one entry
        // for each key.
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        // Removing a key that was never stored does nothing and still completes normally.
        entries.remove(key);
        co_return;
    }
};

// Makes chosen members of OwnerMobile public through using-declarations, so that signIn can mark
// the root as ready directly instead of running a real start-up. It changes no behaviour.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_language;
    using OwnerMobile::m_ready;
};

// The service's account requests on a real loopback server; every request is
// noted and every answer chosen by the test.
class FakeAccountService {
public:
    // One request as it arrived. The path is the short form from the route list, such as
    // "account/phone/start", without the "/api/owner/" prefix, and tests compare against that
    // form.
    struct Exchange {
        QString path;
        QByteArray method;
        QJsonObject body;
        QByteArray authorization;
    };

    // What the companion had been asked when each request arrived lets a test
    // tell the order of the two.
    const FakeCompanion* companion = nullptr;
    // Runs parallel to exchanges: entry i is the number of companion calls already made when
    // request i came in. Both lists grow together in the route handler, so their sizes stay equal.
    QList<int> companionCallsAt;

    // Registers one handler for each known path and only then starts listening, so no request can
    // arrive before its route exists. A request to a path outside this list reaches no handler and
    // leaves no trace in exchanges, so a new endpoint has to be added here before a test can see
    // it.
    bool start() {
        const QStringList paths{QStringLiteral("dashboard"),
                                QStringLiteral("preferences"),
                                QStringLiteral("security"),
                                QStringLiteral("account/credentials"),
                                QStringLiteral("account/phone/start"),
                                QStringLiteral("account/phone/verify"),
                                QStringLiteral("account/phone/status"),
                                QStringLiteral("logout"),
                                QStringLiteral("staff/password")};
        for (const QString& path : paths) {
            // The path is captured by value because the handler runs long after the loop variable
            // is gone. The route names no HTTP method, so a request with the wrong one is still
            // recorded and the test's own comparison reports it.
            m_server.server().route(
                QStringLiteral("/api/owner/") + path, [this, path](const QHttpServerRequest& r) {
                    Exchange e;
                    e.path = path;
                    switch (r.method()) {
                    case QHttpServerRequest::Method::Post:
                        e.method = "POST";
                        break;
                    case QHttpServerRequest::Method::Patch:
                        e.method = "PATCH";
                        break;
                    // Every method other than POST and PATCH is noted as GET. A test that needs to
                    // tell PUT or DELETE apart needs its own case here.
                    default:
                        e.method = "GET";
                    }
                    // A missing body, invalid JSON or a JSON array all end up as an empty object,
                    // so an empty body in an exchange does not prove that "{}" was sent.
                    e.body = QJsonDocument::fromJson(r.body()).object();
                    e.authorization = r.value("Authorization");
                    exchanges << e;
                    // Taken before the answer goes out, so the count covers only what the
                    // companion was asked up to this request. Without a companion the count is 0,
                    // which lets a test run with none.
                    companionCallsAt << (companion ? companion->calls.size() : 0);
                    // Looked up when the request arrives, not when the route is registered, so
                    // reply can be called at any time after start and applies from the next
                    // request on.
                    const auto reply = m_replies.constFind(path);
                    if (reply != m_replies.constEnd()) {
                        return QHttpServerResponse(
                            reply->second,
                            static_cast<QHttpServerResponder::StatusCode>(reply->first));
                    }
                    // Paths without a chosen answer succeed with status 200 and a small object.
                    // Tests that only care about the request body rely on this and never call
                    // reply.
                    return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
                });
        }
        return m_server.listen();
    }
    QUrl url() const { return m_server.url(); }
    // A chosen answer stays in force for every later request to that path until another call
    // replaces it. It is not used up by the first request.
    void reply(const QString& path, int status, const QJsonObject& body) {
        m_replies.insert(path, {status, body});
    }
    // The short paths in order of arrival, with repeats kept, so one comparison checks which
    // requests were sent, how many and in what order.
    QStringList paths() const {
        QStringList out;
        for (const Exchange& e : exchanges) {
            out << e.path;
        }
        return out;
    }

    QList<Exchange> exchanges;

private:
    LoopbackServer m_server;
    // Status code and JSON body for each short path. A path that is absent here gets the handler's
    // default answer.
    QHash<QString, QPair<int, QJsonObject>> m_replies;
};

// An owner's dashboard with one preference of each kind: a true flag, a false flag and the text
// "true" where a flag belongs. The last one lets the switch test check that only real booleans
// count.
QJsonObject ownerDashboard(bool twoFactor = false) {
    return {{QStringLiteral("actorType"), QStringLiteral("owner")},
            {QStringLiteral("name"), QStringLiteral("Aziz Karimov")},
            {QStringLiteral("publicId"), QStringLiteral("123456789")},
            {QStringLiteral("login"), QStringLiteral("demo")},
            {QStringLiteral("phone"), QStringLiteral("+998901112233")},
            {QStringLiteral("twoFactor"), twoFactor},
            {QStringLiteral("preferences"),
             QJsonObject{{QStringLiteral("bookingAlerts"), true},
                         {QStringLiteral("venueAlerts"), false},
                         {QStringLiteral("telegramBooking"), QStringLiteral("true")}}},
            {QStringLiteral("venues"), QJsonArray()},
            {QStringLiteral("bookings"), QJsonArray()}};
}

// Carries an ID, a phone, two-step protection and a preference that the staff panel is expected to
// leave out. The staff test therefore shows that rows are hidden because of the actor type, not
// because the data was missing.
QJsonObject staffDashboard() {
    return {{QStringLiteral("actorType"), QStringLiteral("staff")},
            {QStringLiteral("name"), QStringLiteral("Sardor Aliyev")},
            {QStringLiteral("publicId"), QStringLiteral("987654321")},
            {QStringLiteral("login"), QStringLiteral("menejer")},
            {QStringLiteral("phone"), QStringLiteral("+998931234567")},
            {QStringLiteral("twoFactor"), true},
            {QStringLiteral("preferences"), QJsonObject{{QStringLiteral("bookingAlerts"), true}}},
            {QStringLiteral("venues"), QJsonArray()},
            {QStringLiteral("bookings"), QJsonArray()}};
}

// Builds what a form would hand over: an object whose values are all texts. If a key is given
// twice, the later text wins.
QJsonObject draft(std::initializer_list<QPair<QString, QString>> entries) {
    QJsonObject d;
    for (const auto& [key, text] : entries) {
        d.insert(key, text);
    }
    return d;
}

// Runs f and answers the message of the ValidationError it throws. The text in brackets marks a
// call that threw nothing, so a missing check shows up as a readable mismatch. Other exception
// types are not caught here and escape to the caller.
template <class F> QString validationMessage(F&& f) {
    try {
        f();
    } catch (const ValidationError& e) {
        return e.message;
    }
    return QStringLiteral("(no failure)");
}

// The coroutine counterpart of validationMessage: it waits for the task and turns its failure into
// text instead of letting it escape. A task that succeeds gives "(no failure)", so a test can
// demand an exact message or, by comparing against that marker, just some failure.
template <class T> QString failureOf(QCoro::Task<T> task) {
    TaskOutcome<T> outcome = waitForOutcome(std::move(task));
    return outcome.failure ? failureMessage(outcome.failure, QStringLiteral("(other)"))
                           : QStringLiteral("(no failure)");
}

const QString kMismatch = QStringLiteral("Parollar mos kelmadi.");
// Expected in three different situations below: the companion is missing, no companion is
// registered, and nothing listens at the service address.
const QString kConnectionLost = QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring.");

} // namespace

// Every test function, and every data row of it, gets a fresh platform, service and root from
// init, so nothing stored or recorded carries over. Most tests sign in, run one OwnerAccount
// operation, then compare the requests the fake service noted with the state left in the root.
class OwnerAccountTest : public QObject {
    Q_OBJECT

    TestConfig m_config;
    // Owns the key store, the preferences and the companion. The root is built on a reference to
    // it, so it has to outlive the root.
    std::unique_ptr<Platform> m_platform;
    // Borrowed from m_platform, which owns the store. It is valid only until the platform is reset
    // or its secureStore is replaced.
    MemoryStore* m_store = nullptr;
    // Borrowed in the same way, and the fake service holds a second copy of this pointer. A test
    // that destroys the companion has to clear both first.
    FakeCompanion* m_companion = nullptr;
    std::unique_ptr<FakeAccountService> m_service;
    std::unique_ptr<TestRoot> m_root;

    // A signed-in root with `dashboard`, talking to the fake service.
    void signIn(const QJsonObject& dashboard) {
        // Puts the root straight into the signed-in state without sending a request. Tests depend
        // on that: checks such as exchanges.isEmpty() or size() == 1 count only what the operation
        // itself sent. It may be called again within a test to swap the dashboard.
        m_root->m_ready = true;
        m_root->setToken(QStringLiteral("tok-1"));
        m_root->applyDashboard(dashboard);
        // The service has to answer the same dashboard, because switching a notification reloads
        // it. Without this line the reload would receive the default {"ok": true} in place of a
        // dashboard.
        m_service->reply(QStringLiteral("dashboard"), 200, dashboard);
    }

private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<Platform>();
        auto store = std::make_unique<MemoryStore>();
        // The raw pointer is taken before the move, since the local unique_ptr is empty
        // afterwards. The companion below is handled the same way.
        m_store = store.get();
        m_platform->secureStore = std::move(store);
        m_platform->preferences = makeSettingsPreferences();
        auto companion = std::make_unique<FakeCompanion>();
        m_companion = companion.get();
        m_platform->companion = std::move(companion);
        m_service = std::make_unique<FakeAccountService>();
        // Lets the service note how many companion calls had been made when each request arrived.
        // Without it every count would be 0 and the order check in notificationSwitch would prove
        // nothing.
        m_service->companion = m_companion;
        QVERIFY(m_service->start());
        // The address is passed through the process environment, and it can be set only after
        // start because the port has to be known. Setting it for every test also undoes the dead
        // address that signOutWithoutTheService leaves behind.
        qputenv("SADORIK_SERVICE_URL", m_service->url().toString().toUtf8());
        m_root = std::make_unique<TestRoot>(*m_platform);
    }
    // Tears down in the reverse order of init. The root refers to the platform, and the service
    // points at the companion that the platform owns, so the platform has to go last.
    void cleanup() {
        m_root.reset();
        m_service.reset();
        m_platform.reset();
    }

    // --- What the panels show ----------------------------------------------------------

    void ownerRowsAndButtons() {
        // One account object is used across both sign-ins on purpose: its rows and buttons have to
        // be derived from the root's current dashboard at each call, not copied when the account
        // is built.
        signIn(ownerDashboard(false));
        OwnerAccount account(*m_root);
        const QList<AccountRow> rows{
            {QStringLiteral("Ism va familiya"), QStringLiteral("Aziz Karimov")},
            {QStringLiteral("9 xonali ID"), QStringLiteral("123456789")},
            {QStringLiteral("Login"), QStringLiteral("demo")},
            {QStringLiteral("Mobil raqam"), QStringLiteral("+998901112233")},
            {QStringLiteral("Ikki bosqichli himoya"), QStringLiteral("O‘chirilgan")}};
        QCOMPARE(account.accountRows(), rows);
        // The order is part of the contract as well as the contents. The check further down reads
        // the two-step button at index 2.
        QCOMPARE(account.accountActions(),
                 (QList<AccountAction>{AccountAction::Credentials, AccountAction::Phone,
                                       AccountAction::SecurityOn, AccountAction::SignOut}));
        QCOMPARE(OwnerAccount::actionLabel(AccountAction::SecurityOn),
                 QStringLiteral("Ikki bosqichli himoyani yoqish"));

        signIn(ownerDashboard(true));
        QCOMPARE(account.accountRows().last().value, QStringLiteral("Yoqilgan"));
        QCOMPARE(account.accountActions().at(2), AccountAction::SecurityOff);
        QCOMPARE(OwnerAccount::actionLabel(AccountAction::SecurityOff),
                 QStringLiteral("Ikki bosqichli himoyani o‘chirish"));

        // The two-step value follows the interface language.
        m_root->saveLanguage(QStringLiteral("ru"));
        QCOMPARE(account.accountRows().last().value, m_root->t(QStringLiteral("Yoqilgan")));
        // Needed beside the comparison above, which would also pass if the shown value and the
        // expected text had both stayed in Uzbek.
        QVERIFY(account.accountRows().last().value != QStringLiteral("Yoqilgan"));
    }

    void emptyValuesShowADash() {
        // Covers three ways for a value to be empty: the ID is missing, the phone is an empty text
        // and the name is null. They are rows 1, 3 and 0 of the panel, and each has to show the
        // dash while keeping its place.
        QJsonObject dashboard = ownerDashboard();
        dashboard.remove(QStringLiteral("publicId"));
        dashboard.insert(QStringLiteral("phone"), QString());
        dashboard.insert(QStringLiteral("name"), QJsonValue::Null);
        signIn(dashboard);
        const QList<AccountRow> rows = OwnerAccount(*m_root).accountRows();
        QCOMPARE(rows.at(0).value, QStringLiteral("—"));
        QCOMPARE(rows.at(1).value, QStringLiteral("—"));
        QCOMPARE(rows.at(3).value, QStringLiteral("—"));
    }

    void staffSeesTheirOwnRowsAndTwoButtons() {
        signIn(staffDashboard());
        OwnerAccount account(*m_root);
        const QList<AccountRow> rows{
            {QStringLiteral("Ism va familiya"), QStringLiteral("Sardor Aliyev")},
            {QStringLiteral("Login"), QStringLiteral("menejer")}};
        QCOMPARE(account.accountRows(), rows);
        QCOMPARE(account.accountActions(),
                 (QList<AccountAction>{AccountAction::StaffPassword, AccountAction::SignOut}));
        QCOMPARE(OwnerAccount::actionLabel(AccountAction::StaffPassword),
                 QStringLiteral("Parolni almashtirish"));
        // The staff dashboard does hold bookingAlerts as true, so an empty list means that staff
        // get no switches at all, whatever their preferences say.
        QVERIFY(account.notificationSwitches().isEmpty());
    }

    void notificationSwitchesFollowThePreferences() {
        signIn(ownerDashboard());
        // Each switch carries the preference key, its label and its state. The key is the same one
        // that switchNotification takes and sends to the service.
        const QList<NotificationSwitch> switches{
            {QStringLiteral("bookingAlerts"), QStringLiteral("Bronlar haqida bildirishnoma"), true},
            {QStringLiteral("venueAlerts"), QStringLiteral("Joy ma’lumotlari yangilanganda xabar"),
             false},
            // Only a true flag turns a switch on, not the text "true".
            {QStringLiteral("telegramBooking"),
             QStringLiteral("Yangi va bekor qilingan bronlar haqida Telegram xabari"), false}};
        QCOMPARE(OwnerAccount(*m_root).notificationSwitches(), switches);
    }

    void choices() {
        // Each pair holds the key first and the shown text second. Every language is named in its
        // own script, so the names do not depend on the current interface language.
        const OwnerAccount::Options languages{
            {QStringLiteral("uz"), QStringLiteral("O‘zbekcha")},
            {QStringLiteral("uz-Cyrl"), QStringLiteral("Ўзбекча")},
            {QStringLiteral("ru"), QStringLiteral("Русский")}};
        QCOMPARE(OwnerAccount::languageOptions(), languages);
        QCOMPARE(OwnerAccount::themeOptions().at(2),
                 (QPair<QString, QString>(QStringLiteral("dark"), QStringLiteral("Qorong‘i"))));
        QCOMPARE(OwnerAccount::layoutOptions().at(1),
                 (QPair<QString, QString>(QStringLiteral("phone"), QStringLiteral("Telefon"))));
    }

    // The rows describe steps of 5 from 85 to 125. The middle between 85 and 90 is 87.5, so 87
    // goes down to 85 and 88 goes up to 90, and no whole number falls exactly between two steps.
    // Positions outside the range land on its nearer end: 60 gives 85 and 200 gives 125.
    void interfaceSizeSteps_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("lowest") << 85 << 85 << "85%";
        QTest::newRow("just above a step") << 87 << 85 << "85%";
        QTest::newRow("halfway rounds up") << 88 << 90 << "90%";
        QTest::newRow("normal") << 100 << 100 << "100%";
        QTest::newRow("near the top") << 123 << 125 << "125%";
        QTest::newRow("below the range") << 60 << 85 << "85%";
        QTest::newRow("above the range") << 200 << 125 << "125%";
    }
    void interfaceSizeSteps() {
        QFETCH(int, position);
        QFETCH(int, size);
        QFETCH(QString, text);
        QCOMPARE(OwnerAccount::snapInterfaceSize(position), size);
        // The text is made from the snapped size, not from the raw position, so position 87 has to
        // read "85%".
        QCOMPARE(OwnerAccount::interfaceSizeText(size), text);
    }

    // --- Preferences -------------------------------------------------------------------

    void idleMinutes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes"); // -1: refused
        QTest::newRow("off") << "0" << 0;
        QTest::newRow("five") << "5" << 5;
        // Blanks around the number are dropped before it is checked, so " 120 " gives 120, the
        // highest accepted value. 121 is the first one refused.
        QTest::newRow("blanks around") << " 120 " << 120;
        QTest::newRow("leading zero") << "007" << 7;
        QTest::newRow("121") << "121" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("abc") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("a fraction") << "1.5" << -1;
        QTest::newRow("a plus sign") << "+5" << -1;
        // An Arabic-Indic five. QChar::isDigit is true for it, so a check built on that alone
        // would let it through. Only the digits 0 to 9 may pass.
        QTest::newRow("other digits") << QStringLiteral("٥") << -1;
        // Does not fit a 32-bit int, whose maximum is 2147483647. It has to be refused like any
        // other value out of range, not wrapped into something that looks valid.
        QTest::newRow("huge") << "99999999999" << -1;
    }
    void idleMinutes() {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        // Refusal is an exception here, not a return value, and -1 is only the table's marker for
        // it. Every refused input gives the same message, whether it is out of range or no number
        // at all.
        if (minutes < 0) {
            QCOMPARE(validationMessage([&] { OwnerAccount::parseIdleMinutes(typed); }),
                     QStringLiteral("0 dan 120 gacha daqiqa kiriting."));
        } else {
            QCOMPARE(OwnerAccount::parseIdleMinutes(typed), minutes);
        }
    }

    void idleMinutesAreStoredAndShown() {
        // No sign-in is needed, because the idle time is kept in the platform's preferences and
        // not by the service.
        OwnerAccount account(*m_root);
        m_root->saveIdleMinutes(15);
        QCOMPARE(m_root->idleMinutes(), 15);
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("owner-idle")), 15);
        QCOMPARE(account.idleText(), QStringLiteral("15"));
        // Zero means that the lock is off. It is stored as the number 0, but idleText shows a word
        // for it instead of "0".
        m_root->saveIdleMinutes(0);
        QCOMPARE(m_platform->preferences->integer(QStringLiteral("owner-idle")), 0);
        QCOMPARE(account.idleText(), QStringLiteral("O‘chiq"));
        m_root->saveLanguage(QStringLiteral("uz-Cyrl"));
        QCOMPARE(account.idleText(), m_root->t(QStringLiteral("O‘chiq")));
        QVERIFY(account.idleText() != QStringLiteral("O‘chiq"));
        // The root limits the value by itself: 500 becomes 120. This differs from
        // parseIdleMinutes, which refuses typed input above 120, so a caller that skips the parser
        // still cannot store more than the maximum.
        m_root->saveIdleMinutes(500);
        QCOMPARE(m_root->idleMinutes(), 120);
    }

    void layoutIsStoredAndApplied_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("phone") << "phone"
                               << "phone";
        QTest::newRow("tablet") << "tablet"
                                << "tablet";
        QTest::newRow("auto") << "auto"
                              << "auto";
        // A layout that is not known falls back to "auto", and the fallback is what gets stored. A
        // bad value therefore never reaches the preferences.
        QTest::newRow("unknown") << "desktop"
                                 << "auto";
    }
    void layoutIsStoredAndApplied() {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        int updates = 0;
        // Connected before saveLayout so that its signal is counted. Exactly one changed is
        // expected for each save: none would leave the screen in the old layout, and two would
        // redraw it twice.
        connect(m_root.get(), &OwnerMobile::changed, this, [&updates] { ++updates; });
        m_root->saveLayout(chosen);
        QCOMPARE(m_root->layout(), stored);
        QCOMPARE(m_platform->preferences->text(QStringLiteral("owner-layout")),
                 std::optional<QString>(stored));
        QCOMPARE(updates, 1);
    }

    // --- Notification switches -----------------------------------------------------------

    void notificationSwitch_data() {
        // The column asks is true only when an alert shown by the device is turned on. Turning on
        // the Telegram message needs no device permission, and turning an alert off asks for
        // nothing.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("asks");
        QTest::newRow("booking alerts on") << "bookingAlerts" << true << true;
        QTest::newRow("venue alerts on") << "venueAlerts" << true << true;
        QTest::newRow("telegram on") << "telegramBooking" << true << false;
        QTest::newRow("booking alerts off") << "bookingAlerts" << false << false;
        QTest::newRow("venue alerts off") << "venueAlerts" << false << false;
    }
    void notificationSwitch() {
        QFETCH(QString, key);
        QFETCH(bool, on);
        QFETCH(bool, asks);
        signIn(ownerDashboard());
        QCOMPARE(OwnerAccount::asksNotificationPermission(key, on), asks);
        // A lambda coroutine reads its captures from the closure object, not from its own frame,
        // so the closure has to live until the coroutine ends. That is why it is stored in a
        // std::function and moved into run instead of being started directly from a temporary.
        std::function<QCoro::Task<>()> action = [this, key, on]() -> QCoro::Task<> {
            // Built inside the coroutine so that it lives in the coroutine's frame and is still
            // there when the awaited switch resumes.
            OwnerAccount account(*m_root);
            co_await account.switchNotification(key, on);
        };
        awaitResult(m_root->run(std::move(action)));
        // run reports failures through message() and does not throw, so an empty message is the
        // sign that the whole action succeeded.
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(m_service->paths(),
                 (QStringList{QStringLiteral("preferences"), QStringLiteral("dashboard")}));
        const auto& patch = m_service->exchanges.first();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        // Only the key that changed is sent. The other preferences are not repeated, so a switch
        // cannot overwrite a setting that was changed elsewhere in the meantime.
        QCOMPARE(patch.body, (QJsonObject{{key, on}}));
        QCOMPARE(patch.authorization, QByteArray("Bearer tok-1"));
        const QList<QVariant> asked =
            m_companion->argumentsOf(QString::fromLatin1(companion::kNotificationPermission));
        QCOMPARE(asked.size(), asks ? 1 : 0);
        // The permission is asked for only after the preference is saved and
        // the dashboard reloaded.
        QCOMPARE(m_service->companionCallsAt, (QList<int>{0, 0}));
    }

    void permissionFailureLeavesThePreferenceSaved() {
        signIn(ownerDashboard());
        // Makes the companion fail, so that the permission request, which is the last step of
        // switching on, cannot succeed.
        m_companion->mode = FakeCompanion::Mode::Missing;
        std::function<QCoro::Task<>()> action = [this]() -> QCoro::Task<> {
            OwnerAccount account(*m_root);
            const QString key = QStringLiteral("venueAlerts");
            co_await account.switchNotification(key, true);
        };
        awaitResult(m_root->run(std::move(action)));
        QCOMPARE(m_root->message(), kConnectionLost);
        // The preference request went out before the failure, and nothing takes it back. The user
        // sees the message, yet the setting is saved and the dashboard is still loaded.
        QCOMPARE(m_service->paths().first(), QStringLiteral("preferences"));
        QVERIFY(m_root->dashboard().has_value());
    }

    // A host that registered no companion at all: the switch still saves the
    // preference, and run shows its generic message instead of crashing.
    void noCompanionShowsTheGenericMessage() {
        signIn(ownerDashboard());
        // Both borrowed pointers are cleared before the companion is destroyed. The route handler
        // reads companion->calls on every request, so leaving its pointer set would make it read a
        // dead object.
        m_service->companion = nullptr;
        m_companion = nullptr;
        m_platform->companion.reset();
        std::function<QCoro::Task<>()> action = [this]() -> QCoro::Task<> {
            OwnerAccount account(*m_root);
            const QString key = QStringLiteral("bookingAlerts");
            co_await account.switchNotification(key, true);
        };
        awaitResult(m_root->run(std::move(action)));
        QCOMPARE(m_root->message(), kConnectionLost);
        QCOMPARE(m_service->paths(),
                 (QStringList{QStringLiteral("preferences"), QStringLiteral("dashboard")}));
        // The busy state has to be released on the failure path too, or the root would stay
        // blocked after the message is shown.
        QVERIFY(!m_root->busy());
    }

    void refusedSwitchShowsTheServiceMessage() {
        signIn(ownerDashboard());
        m_service->reply(QStringLiteral("preferences"), 403,
                         {{QStringLiteral("error"), QStringLiteral("Ruxsat yo‘q.")},
                          {QStringLiteral("code"), QStringLiteral("FORBIDDEN")}});
        std::function<QCoro::Task<>()> action = [this]() -> QCoro::Task<> {
            OwnerAccount account(*m_root);
            const QString key = QStringLiteral("bookingAlerts");
            co_await account.switchNotification(key, false);
        };
        awaitResult(m_root->run(std::move(action)));
        QCOMPARE(m_root->message(), QStringLiteral("Ruxsat yo‘q."));
        // A refused save stops the action at once: the dashboard is not reloaded, and the
        // service's own text is shown in place of the generic one.
        QCOMPARE(m_service->paths(), QStringList{QStringLiteral("preferences")});
        QVERIFY(m_companion->calls.isEmpty());
    }

    void unknownSwitchSendsNothing() {
        signIn(ownerDashboard());
        OwnerAccount account(*m_root);
        // Any failure will do here, since no particular message is promised for an unknown key.
        // What matters is that the key is checked before a request is built, so that the service
        // is never sent a key it did not offer.
        QVERIFY(failureOf(account.switchNotification(QStringLiteral("demo"), true)) !=
                QStringLiteral("(no failure)"));
        QVERIFY(m_service->exchanges.isEmpty());
    }

    // --- Credentials and two-step protection -----------------------------------------------

    void credentialsBody_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("failure");
        // An empty new password with an empty repeat means that only the login changes. The blanks
        // around the login are cut, so "  demo2 " is sent as "demo2".
        QTest::newRow("login only") << "  demo2 "
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("new password") << "demo"
                                      << "yangi-parol-1"
                                      << "yangi-parol-1"
                                      << "";
        QTest::newRow("repeat differs") << "demo"
                                        << "yangi-parol-1"
                                        << "yangi-parol-2" << kMismatch;
        // An empty repeat counts as a mismatch as soon as a new password is given. It is not read
        // as "repeat not needed".
        QTest::newRow("repeat missing") << "demo"
                                        << "yangi-parol-1"
                                        << "" << kMismatch;
    }
    void credentialsBody() {
        QFETCH(QString, login);
        QFETCH(QString, next);
        QFETCH(QString, repeat);
        QFETCH(QString, failure);
        signIn(ownerDashboard());
        const QJsonObject typed = draft({{QStringLiteral("login"), login},
                                         {QStringLiteral("password"), QStringLiteral("demo12345")},
                                         {QStringLiteral("newPassword"), next},
                                         {QStringLiteral("confirmation"), repeat}});
        OwnerAccount account(*m_root);
        // The repeat is compared before anything is sent, so a mismatch has to leave the service
        // without a single request.
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(account.saveCredentials(typed)), failure);
            QVERIFY(m_service->exchanges.isEmpty());
            return;
        }
        QCOMPARE(awaitResult(account.saveCredentials(typed)), true);
        QCOMPARE(m_service->exchanges.size(), 1);
        QCOMPARE(m_service->exchanges.first().path, QStringLiteral("account/credentials"));
        QCOMPARE(m_service->exchanges.first().method, QByteArray("PATCH"));
        // The confirmation is used only for the local comparison and is never sent. The new
        // password is sent even when it is empty, so a change of login alone still carries
        // "newPassword": "".
        QCOMPARE(m_service->exchanges.first().body,
                 (QJsonObject{{QStringLiteral("login"), login.trimmed()},
                              {QStringLiteral("password"), QStringLiteral("demo12345")},
                              {QStringLiteral("newPassword"), next}}));
    }

    void wrongPasswordIsTheServiceMessage() {
        signIn(ownerDashboard());
        // Without a chosen failure the default answer would be a success. The text in "error" has
        // to reach the caller unchanged, whatever the code beside it says.
        m_service->reply(QStringLiteral("security"), 422,
                         {{QStringLiteral("error"), QStringLiteral("Joriy parol noto‘g‘ri.")},
                          {QStringLiteral("code"), QStringLiteral("PASSWORD_WRONG")}});
        OwnerAccount account(*m_root);
        QCOMPARE(failureOf(account.saveSecurity(
                     draft({{QStringLiteral("password"), QStringLiteral("x")}}), true)),
                 QStringLiteral("Joriy parol noto‘g‘ri."));
    }

    void securityBody_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");
        QTest::newRow("on") << true << "Ikki bosqichli himoyani yoqish";
        QTest::newRow("off") << false << "Ikki bosqichli himoyani o‘chirish";
    }
    void securityBody() {
        QFETCH(bool, on);
        QFETCH(QString, title);
        // Signs in with the opposite state, so that each row makes a real change and the value
        // sent cannot simply be the one already in the dashboard.
        signIn(ownerDashboard(!on));
        QCOMPARE(OwnerAccount::securityTitle(on), title);
        OwnerAccount account(*m_root);
        QCOMPARE(awaitResult(account.saveSecurity(
                     draft({{QStringLiteral("password"), QStringLiteral("demo12345")}}), on)),
                 true);
        QCOMPARE(m_service->exchanges.size(), 1);
        QCOMPARE(m_service->exchanges.first().path, QStringLiteral("security"));
        QCOMPARE(m_service->exchanges.first().method, QByteArray("PATCH"));
        // The new state is sent as a JSON boolean next to the current password. QJsonObject
        // comparison is strict about types, so the text "true" would fail here.
        QCOMPARE(m_service->exchanges.first().body,
                 (QJsonObject{{QStringLiteral("password"), QStringLiteral("demo12345")},
                              {QStringLiteral("twoFactor"), on}}));
    }

    // --- Phone change ------------------------------------------------------------------------

    void phoneStart_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("phone"); // "" when refused
        QTest::addColumn<QString>("sentMethod");
        QTest::newRow("digits") << "901234567"
                                << "sms"
                                << "+998901234567"
                                << "sms";
        // All whitespace inside the number is dropped, then the country prefix is added: "90 123
        // 45 67" becomes "901234567" and is sent as "+998901234567".
        QTest::newRow("groups with spaces") << "90 123 45 67"
                                            << "telegram"
                                            << "+998901234567"
                                            << "telegram";
        QTest::newRow("tabs and blanks") << " 90\t123 4567 "
                                         << "sms"
                                         << "+998901234567"
                                         << "sms";
        // A method that is not known is replaced by "sms" and does not cause a refusal, so the
        // request always names a method from the known pair.
        QTest::newRow("unknown method") << "901234567"
                                        << "pigeon"
                                        << "+998901234567"
                                        << "sms";
        QTest::newRow("eight digits") << "90123456"
                                      << "sms"
                                      << ""
                                      << "";
        QTest::newRow("ten digits") << "9012345678"
                                    << "sms"
                                    << ""
                                    << "";
        // The field holds only what follows +998. A full number is refused and its prefix is not
        // stripped. Dashes are refused too, since only whitespace is removed.
        QTest::newRow("with the prefix") << "+998901234567"
                                         << "sms"
                                         << ""
                                         << "";
        QTest::newRow("dashes") << "90-123-45-67"
                                << "sms"
                                << ""
                                << "";
        // Nine digits, but not from 0 to 9, so the right length alone is not enough.
        QTest::newRow("other digits") << QStringLiteral("٩٠١٢٣٤٥٦٧") << "sms"
                                      << ""
                                      << "";
        QTest::newRow("empty") << ""
                               << "sms"
                               << ""
                               << "";
    }
    void phoneStart() {
        QFETCH(QString, typed);
        QFETCH(QString, method);
        QFETCH(QString, phone);
        QFETCH(QString, sentMethod);
        signIn(ownerDashboard());
        const QJsonObject typedDraft = draft({{QStringLiteral("phone"), typed},
                                              {QStringLiteral("password"), QStringLiteral("pw")},
                                              {QStringLiteral("method"), method}});
        OwnerAccount account(*m_root);
        if (phone.isEmpty()) {
            QCOMPARE(failureOf(account.startPhoneChange(typedDraft)),
                     QStringLiteral("+998 dan keyingi 9 ta raqamni kiriting."));
            QVERIFY(m_service->exchanges.isEmpty());
            return;
        }
        // The whole answer is handed back unchanged, because the caller needs it for the second
        // step: confirmPhoneChange takes the method, the challenge ID and the poll token from it.
        const QJsonObject answer{{QStringLiteral("method"), sentMethod},
                                 {QStringLiteral("challengeId"), QStringLiteral("c1")},
                                 {QStringLiteral("pollToken"), QStringLiteral("p1")}};
        m_service->reply(QStringLiteral("account/phone/start"), 200, answer);
        QCOMPARE(awaitResult(account.startPhoneChange(typedDraft)), answer);
        QCOMPARE(m_service->exchanges.first().method, QByteArray("POST"));
        QCOMPARE(m_service->exchanges.first().body,
                 (QJsonObject{{QStringLiteral("phone"), phone},
                              {QStringLiteral("password"), QStringLiteral("pw")},
                              {QStringLiteral("method"), sentMethod}}));
    }

    void phoneConfirm_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("code");
        // An empty status marks the rows whose code fails the local check, where no request may be
        // sent at all.
        QTest::addColumn<QString>("status"); // the service's answer
        QTest::addColumn<QString>("failure");
        QTest::newRow("sms verified") << "sms"
                                      << " 123456 "
                                      << "verified"
                                      << "";
        QTest::newRow("sms five digits") << "sms"
                                         << "12345"
                                         << ""
                                         << "6 xonali kodni kiriting.";
        QTest::newRow("sms letters") << "sms"
                                     << "12345a"
                                     << ""
                                     << "6 xonali kodni kiriting.";
        QTest::newRow("telegram verified") << "telegram"
                                           << ""
                                           << "verified"
                                           << "";
        // A successful HTTP answer is not enough: any status other than "verified" is a failure.
        // Pending and expired give the same message.
        QTest::newRow("telegram pending") << "telegram"
                                          << ""
                                          << "pending"
                                          << "Yangi raqam hali tasdiqlanmadi.";
        QTest::newRow("telegram expired") << "telegram"
                                          << ""
                                          << "expired"
                                          << "Yangi raqam hali tasdiqlanmadi.";
    }
    void phoneConfirm() {
        QFETCH(QString, method);
        QFETCH(QString, code);
        QFETCH(QString, status);
        QFETCH(QString, failure);
        signIn(ownerDashboard());
        // Has the shape of the answer from startPhoneChange. The method in it, not the typed
        // draft, decides which path is used and whether a code is needed.
        const QJsonObject started{{QStringLiteral("method"), method},
                                  {QStringLiteral("challengeId"), QStringLiteral("c1")},
                                  {QStringLiteral("pollToken"), QStringLiteral("p1")}};
        const bool sms = method == QLatin1String("sms");
        const QString path =
            sms ? QStringLiteral("account/phone/verify") : QStringLiteral("account/phone/status");
        QCOMPARE(OwnerAccount::phoneConfirmPath(started), path);
        m_service->reply(path, 200, {{QStringLiteral("status"), status}});
        OwnerAccount account(*m_root);
        const QJsonObject typed = draft({{QStringLiteral("code"), code}});
        if (failure.isEmpty()) {
            QCOMPARE(awaitResult(account.confirmPhoneChange(started, typed)), true);
        } else {
            QCOMPARE(failureOf(account.confirmPhoneChange(started, typed)), failure);
        }
        if (status.isEmpty()) {
            QVERIFY(m_service->exchanges.isEmpty());
            return;
        }
        QJsonObject body{{QStringLiteral("challengeId"), QStringLiteral("c1")},
                         {QStringLiteral("pollToken"), QStringLiteral("p1")}};
        // Only the SMS way carries a code, and it is sent trimmed: " 123456 " goes out as
        // "123456". For Telegram the body holds just the two values from the first step, and the
        // typed code is ignored.
        if (sms) {
            body.insert(QStringLiteral("code"), code.trimmed());
        }
        QCOMPARE(m_service->exchanges.size(), 1);
        QCOMPARE(m_service->exchanges.first().path, path);
        QCOMPARE(m_service->exchanges.first().body, body);
    }

    // A link passes only with the https scheme and a host equal to the expected one. The rows
    // place "t.me" in other parts of the address, such as the path or the front of a longer host,
    // to show that searching the text for it would not do.
    void telegramLink_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the bot") << "https://t.me/YolvoraDemoBot?start=abc" << true;
        // Host names do not depend on case, and QUrl turns the host into lower case while parsing,
        // so this one equals "t.me".
        QTest::newRow("host in capitals") << "https://T.ME/YolvoraDemoBot" << true;
        QTest::newRow("plain http") << "http://t.me/YolvoraDemoBot" << false;
        QTest::newRow("telegram scheme") << "tg://resolve?domain=YolvoraDemoBot" << false;
        QTest::newRow("another host") << "https://example.com/t.me" << false;
        QTest::newRow("look-alike host") << "https://t.me.example.com/bot" << false;
        QTest::newRow("subdomain") << "https://www.t.me/bot" << false;
        // Everything before the "@" is user information, so the real host here is example.com.
        QTest::newRow("user part") << "https://t.me@example.com/bot" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // Without a scheme the address is relative. The host does match, but the https rule fails.
        QTest::newRow("relative") << "//t.me/bot" << false;
        QTest::newRow("empty") << "" << false;
        // The port is not a number, so QUrl treats the whole address as invalid.
        QTest::newRow("not an address") << "https://t.me:bad/" << false;
    }
    void telegramLink() {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // The rule is checked twice: here as a static function with an explicit host, and below
        // through an account that uses its default host. Both have to agree on every row.
        QCOMPARE(OwnerAccount::telegramLinkAllowed(address, QStringLiteral("t.me")), allowed);
        const OwnerAccount account(*m_root);
        QCOMPARE(account.telegramHost(), QStringLiteral("t.me"));
        const std::optional<QUrl> link =
            account.telegramLink({{QStringLiteral("telegramUrl"), address}});
        QCOMPARE(link.has_value(), allowed);
        if (allowed) {
            QCOMPARE(link->toString(), QUrl(address).toString());
        }
    }

    void telegramHostIsASetting() {
        // The given host replaces the default and is not added to it, so a link to t.me is refused
        // here.
        const OwnerAccount account(*m_root, QStringLiteral("tg.example.org"));
        QVERIFY(account.telegramLink(
            {{QStringLiteral("telegramUrl"), QStringLiteral("https://tg.example.org/bot")}}));
        QVERIFY(!account.telegramLink(
            {{QStringLiteral("telegramUrl"), QStringLiteral("https://t.me/bot")}}));
        // An answer without a telegramUrl gives no link, just as an empty address does.
        QVERIFY(!account.telegramLink({}));
    }

    // --- Staff password ---------------------------------------------------------------------

    void staffPasswordMismatchSendsNothing() {
        signIn(staffDashboard());
        OwnerAccount account(*m_root);
        // The same rule and message as for the owner's credentials: the two new passwords are
        // compared first, and a mismatch never reaches the service.
        QCOMPARE(failureOf(account.changeStaffPassword(
                     draft({{QStringLiteral("password"), QStringLiteral("old-password")},
                            {QStringLiteral("newPassword"), QStringLiteral("new-password-1")},
                            {QStringLiteral("confirmation"), QStringLiteral("new-password-2")}}))),
                 kMismatch);
        QVERIFY(m_service->exchanges.isEmpty());
    }

    void staffPasswordAnswersTheNewSession() {
        signIn(staffDashboard());
        m_service->reply(QStringLiteral("staff/password"), 200,
                         {{QStringLiteral("token"), QStringLiteral("tok-2")}});
        OwnerAccount account(*m_root);
        // The service answers a password change with a new session token, and the operation hands
        // that answer to its caller. This test checks only the answer, not whether the root takes
        // the token over.
        const QJsonObject answer = awaitResult(account.changeStaffPassword(
            draft({{QStringLiteral("password"), QStringLiteral("old-password")},
                   {QStringLiteral("newPassword"), QStringLiteral("new-password-1")},
                   {QStringLiteral("confirmation"), QStringLiteral("new-password-1")}})));
        QCOMPARE(answer.value(QStringLiteral("token")).toString(), QStringLiteral("tok-2"));
        QCOMPARE(m_service->exchanges.first().method, QByteArray("POST"));
        QCOMPARE(m_service->exchanges.first().body,
                 (QJsonObject{{QStringLiteral("password"), QStringLiteral("old-password")},
                              {QStringLiteral("newPassword"), QStringLiteral("new-password-1")}}));
    }

    // --- Signing out --------------------------------------------------------------------------

    void signOutTellsTheServiceAndForgetsTheSession() {
        signIn(ownerDashboard());
        // Both entries are put into the store directly, so that the checks at the end can tell
        // which of them signing out removes and which it leaves.
        m_store->entries.insert(QStringLiteral("sadorik.owner.session"), QStringLiteral("tok-1"));
        m_store->entries.insert(QStringLiteral("owner-local-password"), QStringLiteral("rec"));
        std::function<QCoro::Task<>()> action = [this]() -> QCoro::Task<> {
            OwnerAccount account(*m_root);
            co_await account.signOut();
        };
        awaitResult(m_root->run(std::move(action)));
        QCOMPARE(m_service->paths(), QStringList{QStringLiteral("logout")});
        QCOMPARE(m_service->exchanges.first().method, QByteArray("POST"));
        // The request still carries the old token, although the root holds none afterwards. The
        // token therefore has to be read before the session is forgotten, or the service could not
        // tell which session to end.
        QCOMPARE(m_service->exchanges.first().authorization, QByteArray("Bearer tok-1"));
        QCOMPARE(m_root->token(), QString());
        QVERIFY(!m_root->dashboard().has_value());
        QCOMPARE(m_root->screen(), OwnerMobile::Screen::SignIn);
        QCOMPARE(m_root->message(), QString());
        QVERIFY(!m_store->entries.contains(QStringLiteral("sadorik.owner.session")));
        // The local password stays with the installation.
        QVERIFY(m_store->entries.contains(QStringLiteral("owner-local-password")));
    }

    void signOutWithoutTheService_data() {
        QTest::addColumn<bool>("refused"); // the service refuses, or nobody answers
        QTest::addColumn<QString>("message");
        QTest::newRow("nobody answers") << false << kConnectionLost;
        QTest::newRow("service error") << true << QStringLiteral("Ichki xato.");
    }
    void signOutWithoutTheService() {
        QFETCH(bool, refused);
        QFETCH(QString, message);
        signIn(ownerDashboard());
        if (refused) {
            // The service can be reached but refuses, so its own message is expected. In the other
            // row no answer comes at all and the generic text is shown.
            m_service->reply(QStringLiteral("logout"), 500,
                             {{QStringLiteral("error"), QStringLiteral("Ichki xato.")},
                              {QStringLiteral("code"), QStringLiteral("INTERNAL")}});
        } else {
            // A port where nothing listens.
            QTcpServer probe;
            // Listening without a given port lets the system pick a free one. Closing the probe
            // again leaves a port number on which a connection is very likely to be refused at
            // once, so the test does not have to wait for a timeout.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            // The root already exists at this point, so the test depends on the address being read
            // when a request is made and not when the root is built.
            qputenv("SADORIK_SERVICE_URL",
                    QByteArray("http://127.0.0.1:") + QByteArray::number(port));
        }
        std::function<QCoro::Task<>()> action = [this]() -> QCoro::Task<> {
            OwnerAccount account(*m_root);
            co_await account.signOut();
        };
        awaitResult(m_root->run(std::move(action)));
        // A failed logout request must not keep the user signed in. The token, the dashboard and
        // the screen are reset just as after a successful one, and only the message tells the two
        // apart.
        QCOMPARE(m_root->token(), QString());
        QVERIFY(!m_root->dashboard().has_value());
        QCOMPARE(m_root->screen(), OwnerMobile::Screen::SignIn);
        QCOMPARE(m_root->message(), message);
        QVERIFY(!m_root->busy());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that the loopback server
// and the awaited tasks need, without requiring a display.
QTEST_GUILESS_MAIN(OwnerAccountTest)
#include "owner_account_test.moc"
