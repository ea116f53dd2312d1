// Start-up from the stored state, the install binding, taking a session and
// forgetting it: over the real Secret Service of the test run, QSettings in a
// throw-away configuration and the demo service over HTTP.
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "demo_service.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Names of the secure store entries for the token, the install binding and the local password
// record. clearStore() removes these three, so a further entry written by a test has to be added
// there or it leaks into the next one.
const QString kSessionKey = QStringLiteral("sadorik.owner.session");
const QString kInstallKey = QStringLiteral("yolvora.management.session.install");
const QString kLocalKey = QStringLiteral("owner-local-password");
// 36 characters: hexadecimal digits in groups parted by hyphens. The data rows derive their bad
// identities from it, and a stored binding is this text behind "windows:".
const QString kIdentity = QStringLiteral("3f2b8c1e-9a4d-4e6f-b7a1-0c5d2e8f9a1b");

// A root whose session fields a test can read and set.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_section;
};

// Points the program at `url` for the life of the object.
class ServiceAddress {
public:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    // Tests declare this object ahead of their roots, so it is destroyed after them and the
    // address holds for as long as a root exists.
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// Opened without the Text flag, so the "\r\n" of a data row reaches the disk unchanged. A check
// that fails here marks the test as failed but returns only from this function; the caller carries
// on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The preferences store's own QSettings file, emptied.
void clearPreferences() {
    // Format, scope and both names together pick the file. They have to match what the preferences
    // store opens, otherwise values saved by one test would show up in the next.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sadorik"),
                       QStringLiteral("YolvoraManagement"));
    settings.clear();
    settings.sync();
}

} // namespace

// Runs every test against one platform, so the secure store, the preferences and the program
// folder are shared and only init() separates the tests. The usual course is to prepare stored
// state, build a root on it, await its load and then compare both the root and the store with what
// is expected.
class OwnerSessionTest : public QObject {
    Q_OBJECT
private:
    // Members are constructed in the order of declaration: the test configuration has to be in
    // place before makeTestPlatform() runs, and it is taken down after the platform.
    TestConfig m_config;
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    QTemporaryDir m_program;

    SecureStore& store() { return *m_platform->secureStore; }
    // Waits for the read to finish. An absent entry comes back as nullopt, which is how the tests
    // tell "deleted" from "empty".
    std::optional<QString> stored(const QString& key) { return awaitResult(store().read(key)); }
    // nullopt removes the entry instead of writing an empty text, so a data row can describe a
    // store without a binding.
    void putStored(const QString& key, const std::optional<QString>& value) {
        if (value) {
            awaitResult(store().write(key, *value));
        } else {
            awaitResult(store().remove(key));
        }
    }
    void clearStore() {
        for (const QString& key : {kSessionKey, kInstallKey, kLocalKey}) {
            putStored(key, std::nullopt);
        }
    }
    // Has to be the name the root looks for in the folder given to setProgramFolder(). With
    // another name every row would behave like "no file".
    QString identityPath() const {
        return m_program.path() + QStringLiteral("/management-install.id");
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The result of
    // the file removal is ignored because most tests leave no identity file.
    void init() {
        clearStore();
        clearPreferences();
        QFile::remove(identityPath());
    }

    void preferencesAreReadWithDefaultsAndBounds_data() {
        QTest::addColumn<QVariantMap>("saved");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("idle");
        // The defaults when no key exists. The later rows save only some keys and expect these
        // values for the rest.
        QTest::newRow("nothing saved") << QVariantMap() << "uz"
                                       << "standard"
                                       << "auto" << 5;
        QTest::newRow("all saved") << QVariantMap{{"owner-language", "ru"},
                                                  {"owner-theme", "dark"},
                                                  {"owner-layout", "tablet"},
                                                  {"owner-idle", 30}}
                                   << "ru"
                                   << "dark"
                                   << "tablet" << 30;
        // A saved 0 is a real value and is kept; only an absent key gives the default of 5.
        QTest::newRow("cyrillic, idle off")
            << QVariantMap{{"owner-language", "uz-Cyrl"}, {"owner-idle", 0}} << "uz-Cyrl"
            << "standard"
            << "auto" << 0;
        // Idle minutes are limited to 0..120: 500 becomes 120 and, in the next row, -3 becomes 0.
        // An out-of-range number goes to the nearest bound, not to the default.
        QTest::newRow("idle 500 is 120") << QVariantMap{{"owner-idle", 500}} << "uz"
                                         << "standard"
                                         << "auto" << 120;
        QTest::newRow("idle -3 is 0") << QVariantMap{{"owner-idle", -3}} << "uz"
                                      << "standard"
                                      << "auto" << 0;
        QTest::newRow("unknown language is uz") << QVariantMap{{"owner-language", "fr"}} << "uz"
                                                << "standard"
                                                << "auto" << 5;
    }
    void preferencesAreReadWithDefaultsAndBounds() {
        QFETCH(QVariantMap, saved);
        QFETCH(QString, language);
        QFETCH(QString, appearance);
        QFETCH(QString, layout);
        QFETCH(int, idle);
        // The type of the variant picks the setter: 30 is an Int and goes through setInteger(),
        // "ru" is text and goes through setText().
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            if (it.value().typeId() == QMetaType::Int) {
                m_platform->preferences->setInteger(it.key(), it.value().toInt());
            } else {
                m_platform->preferences->setText(it.key(), it.value().toString());
            }
        }
        TestRoot root(*m_platform);
        QVERIFY(!root.ready());
        QSignalSpy changed(&root, &OwnerMobile::changed);
        awaitResult(root.initialLoad());
        QVERIFY(root.ready());
        QVERIFY(!root.locked());
        QCOMPARE(root.language(), language);
        QCOMPARE(root.appearance(), appearance);
        QCOMPARE(root.layout(), layout);
        QCOMPARE(root.idleMinutes(), idle);
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        // The whole load is announced by one signal, not by one for each preference read.
        QCOMPARE(changed.count(), 1);
    }

    // What start-up makes of the identity file and the stored binding. Every
    // row has a local password, so a session that survives starts locked and
    // nothing is asked of the service.
    void installBinding_data() {
        // A file of nullopt means no identity file, and a storedInstall of nullopt no binding.
        // installId is what the root should work out for itself, and kept tells whether the stored
        // session survives.
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<std::optional<QString>>("storedInstall");
        QTest::addColumn<std::optional<QString>>("installId");
        QTest::addColumn<bool>("kept");
        const QString windows = QStringLiteral("windows:") + kIdentity;
        QTest::newRow("same identity") << std::optional(kIdentity.toUtf8())
                                       << std::optional(windows) << std::optional(windows) << true;
        QTest::newRow("identity with a line break")
            << std::optional(kIdentity.toUtf8() + "\r\n") << std::optional(windows)
            << std::optional(windows) << true;
        // Blanks around the identity are dropped but its case is left alone, so the expected
        // binding carries the upper-case letters too.
        QTest::newRow("upper case and blanks")
            << std::optional("  " + kIdentity.toUpper().toUtf8() + "\n")
            << std::optional(QStringLiteral("windows:") + kIdentity.toUpper())
            << std::optional(QStringLiteral("windows:") + kIdentity.toUpper()) << true;
        // A malformed identity yields no install id at all. The session is then dropped although
        // the stored binding itself is well formed.
        QTest::newRow("35 characters")
            << std::optional(kIdentity.left(35).toUtf8()) << std::optional(windows)
            << std::optional<QString>() << false;
        QTest::newRow("37 characters")
            << std::optional(kIdentity.toUtf8() + "a") << std::optional(windows)
            << std::optional<QString>() << false;
        // Replacing the first character keeps the length at 36, so only the check of the digits
        // can refuse this one.
        QByteArray notHex = kIdentity.toUtf8();
        notHex[0] = 'g';
        QTest::newRow("not hexadecimal")
            << std::optional(notHex) << std::optional(windows) << std::optional<QString>() << false;
        QTest::newRow("no file") << std::optional<QByteArray>() << std::optional(windows)
                                 << std::optional<QString>() << false;
        // The identity contains a single '3', at its start, so the stored binding begins
        // "windows:4f2b". Both sides are well formed and only the comparison fails; the root still
        // reports its own install id.
        QTest::newRow("another installation")
            << std::optional(kIdentity.toUtf8())
            << std::optional(QStringLiteral("windows:") +
                             QString(kIdentity).replace(QLatin1Char('3'), QLatin1Char('4')))
            << std::optional(windows) << false;
        // A token without a binding counts as a mismatch, even though the identity is good.
        QTest::newRow("no binding stored")
            << std::optional(kIdentity.toUtf8()) << std::optional<QString>()
            << std::optional(windows) << false;
    }
    void installBinding() {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(std::optional<QString>, storedInstall);
        QFETCH(std::optional<QString>, installId);
        QFETCH(bool, kept);
        if (file) {
            writeFile(identityPath(), *file);
        }
        putStored(kSessionKey, QStringLiteral("stored-token"));
        putStored(kInstallKey, storedInstall);
        putStored(kLocalKey, QStringLiteral("local-record"));
        // Declared before the server, so the counter outlives the handler that holds a reference
        // to it. The handler only counts: any request would show up in the check for 0 below.
        int requests = 0;
        LoopbackServer server;
        server.server().route(QStringLiteral("/api/owner/<arg>"),
                              [&requests](const QString&, const QHttpServerRequest&) {
                                  ++requests;
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
                              });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());

        TestRoot root(*m_platform);
        // The folder has to be set before the load, which compares the identity in it with the
        // stored binding. currentInstall() already answers before the load; installId() is checked
        // after it.
        root.setProgramFolder(m_program.path());
        QCOMPARE(root.currentInstall(), installId);
        awaitResult(root.initialLoad());
        QVERIFY(root.ready());
        QCOMPARE(root.installId(), installId);
        // The local password record is loaded in every row, whether or not the session is dropped.
        QCOMPARE(root.localPasswordRecord(),
                 std::optional<QString>(QStringLiteral("local-record")));
        QCOMPARE(root.token(), kept ? QStringLiteral("stored-token") : QString());
        QCOMPARE(root.locked(), kept);
        QCOMPARE(root.screen(), kept ? OwnerMobile::Screen::Unlock : OwnerMobile::Screen::SignIn);
        // A refused session is deleted from the store together with its binding, not merely
        // ignored, so a later start cannot pick it up again.
        QCOMPARE(stored(kSessionKey).has_value(), kept);
        QCOMPARE(stored(kInstallKey).has_value(), kept);
        // A locked start does not contact the service before the unlock.
        QCOMPARE(requests, 0);
        QVERIFY(!root.dashboard().has_value());
    }

    // Signing in keeps the session across a restart only with a known
    // identity, and only for the same identity.
    void sessionSurvivesARestartOnTheSameInstall_data() {
        QTest::addColumn<bool>("identityFile");
        QTest::addColumn<QString>("identityAfterRestart");
        QTest::addColumn<bool>("signedInAfterRestart");
        QTest::newRow("same identity") << true << kIdentity << true;
        // Turns all three 'f' into 'e'. The result is still 36 valid characters, so the session
        // ends because the identities differ and not because the file is malformed.
        QTest::newRow("another identity")
            << true << QString(kIdentity).replace(QLatin1Char('f'), QLatin1Char('e')) << false;
        QTest::newRow("no identity file") << false << QString() << false;
    }
    void sessionSurvivesARestartOnTheSameInstall() {
        QFETCH(bool, identityFile);
        QFETCH(QString, identityAfterRestart);
        QFETCH(bool, signedInAfterRestart);
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        if (identityFile) {
            writeFile(identityPath(), kIdentity.toUtf8());
        }
        // The token comes straight from the service, so the test can hand accept() a bare answer
        // without going through the sign-in page.
        const QString token = service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        QVERIFY(!token.isEmpty());
        {
            // This root is gone before the second one is built. What the restart knows can come
            // only from the secure store, the identity file and the service.
            TestRoot root(*m_platform);
            root.setProgramFolder(m_program.path());
            awaitResult(root.initialLoad());
            QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
            const QDateTime start =
                QDateTime::fromString(QStringLiteral("2026-03-01T07:00:00Z"), Qt::ISODate);
            // A fixed clock of 07:01:30 UTC lets the refresh and touch times be compared exactly.
            // The start is captured by value because the root keeps the function.
            root.setClock([start] { return start.addSecs(90); });
            awaitResult(root.accept(QJsonObject{{QStringLiteral("token"), token}}));
            QCOMPARE(root.token(), token);
            QVERIFY(root.dashboard().has_value());
            QVERIFY(!root.allOwnedVenues().isEmpty());
            QCOMPARE(root.screen(), OwnerMobile::Screen::VenuePicker);
            QCOMPARE(root.lastRefresh(), start.addSecs(90));
            QCOMPARE(root.lastTouch(), start.addSecs(90));
            // Without an identity the session works in memory, as the checks above show, but
            // neither the token nor a binding is written.
            QCOMPARE(stored(kSessionKey),
                     identityFile ? std::optional<QString>(token) : std::optional<QString>());
            QCOMPARE(stored(kInstallKey),
                     identityFile ? std::optional<QString>(QStringLiteral("windows:") + kIdentity)
                                  : std::optional<QString>());
        }
        if (identityFile) {
            writeFile(identityPath(), identityAfterRestart.toUtf8());
        }
        // No local password is stored here, unlike in installBinding, so a surviving session
        // starts unlocked and fetches the dashboard during the load.
        TestRoot restarted(*m_platform);
        restarted.setProgramFolder(m_program.path());
        awaitResult(restarted.initialLoad());
        QCOMPARE(restarted.dashboard().has_value(), signedInAfterRestart);
        QCOMPARE(restarted.token(), signedInAfterRestart ? token : QString());
        QCOMPARE(restarted.screen(), signedInAfterRestart ? OwnerMobile::Screen::VenuePicker
                                                          : OwnerMobile::Screen::SignIn);
        QCOMPARE(stored(kSessionKey).has_value(), signedInAfterRestart);
    }

    void acceptRefusesAnAnswerWithoutToken_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("missing") << QJsonObject{};
        // A number is not converted to the text "5"; the token has to be a JSON string.
        QTest::newRow("number") << QJsonObject{{QStringLiteral("token"), 5}};
        QTest::newRow("null") << QJsonObject{{QStringLiteral("token"), QJsonValue()}};
    }
    void acceptRefusesAnAnswerWithoutToken() {
        QFETCH(QJsonObject, answer);
        TestRoot root(*m_platform);
        awaitResult(root.initialLoad());
        // accept() fails for these answers. Running it inside run() turns the failure into
        // message(), where awaiting it directly would not test what the user sees.
        awaitResult(root.run([&root, answer]() { return root.accept(answer); }));
        QCOMPARE(root.message(),
                 QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        QCOMPARE(root.token(), QString());
        QCOMPARE(stored(kSessionKey), std::nullopt);
    }

    void clearSessionForgetsTheStoredSessionOnly() {
        writeFile(identityPath(), kIdentity.toUtf8());
        m_platform->preferences->setText(QStringLiteral("owner-theme"), QStringLiteral("gray"));
        putStored(kSessionKey, QStringLiteral("stored-token"));
        putStored(kInstallKey, QStringLiteral("windows:") + kIdentity);
        putStored(kLocalKey, QStringLiteral("local-record"));
        TestRoot root(*m_platform);
        root.setProgramFolder(m_program.path());
        awaitResult(root.initialLoad());
        QVERIFY(root.locked());
        // Everything set from here to the section differs from its resting value, so a reset is
        // visible. Staff mode is the exception: it has to survive.
        root.signIn().setStaffMode(true);
        root.signIn().temporaryPassword = QStringLiteral("vaqtincha123");
        root.signIn().move(OwnerSignIn::Step::Recovery);
        root.m_section = QStringLiteral("finance");
        // Created after the preparation, so the count of 1 below belongs to clearSession() alone.
        QSignalSpy changed(&root, &OwnerMobile::changed);

        awaitResult(root.clearSession());
        QCOMPARE(root.token(), QString());
        QVERIFY(!root.dashboard().has_value());
        QCOMPARE(root.managementVenue(), QString());
        QCOMPARE(root.section(), QStringLiteral("dashboard"));
        QCOMPARE(root.signIn().step(), OwnerSignIn::Step::Login);
        QCOMPARE(root.signIn().temporaryPassword, QString());
        QVERIFY(root.signIn().staffMode());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(kSessionKey), std::nullopt);
        QCOMPARE(stored(kInstallKey), std::nullopt);
        // The local password record stays both in the store and in the root; only the token and
        // its binding are forgotten.
        QCOMPARE(stored(kLocalKey), std::optional<QString>(QStringLiteral("local-record")));
        QCOMPARE(root.localPasswordRecord(),
                 std::optional<QString>(QStringLiteral("local-record")));
        QCOMPARE(m_platform->preferences->text(QStringLiteral("owner-theme")),
                 std::optional<QString>(QStringLiteral("gray")));
    }

    // initState runs the load inside run(): busy while it reads, then ready.
    void initStateLoadsInsideRun() {
        TestRoot root(*m_platform);
        root.initState();
        // Checked before any event is processed: initState() returns at once and the load finishes
        // later in the event loop. Processing events first could make these three checks fail.
        QVERIFY(root.busy());
        QVERIFY(!root.ready());
        QCOMPARE(root.screen(), OwnerMobile::Screen::Start);
        processEventsUntil([&] { return !root.busy(); });
        QVERIFY(root.ready());
        QCOMPARE(root.message(), QString());
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
    }

    // A platform without its key store (the handler failed to register) is a
    // failure on the start page, not a crash.
    void startWithoutKeyStoreShowsTheFailure() {
        // Only the preferences are filled in, so the load fails when it needs the secure store.
        // ready() then stays false, which keeps the start page up with the message.
        Platform broken;
        broken.preferences = makeSettingsPreferences();
        TestRoot root(broken);
        root.initState();
        processEventsUntil([&] { return !root.busy(); });
        QVERIFY(!root.ready());
        QCOMPARE(root.screen(), OwnerMobile::Screen::Start);
        QCOMPARE(root.message(),
                 QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
    }

    void disposeEndsTheRootsWork() {
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        TestRoot root(*m_platform);
        awaitResult(root.initialLoad());
        // Sets the token without accept(), so no dashboard has been loaded yet and its absence at
        // the end shows that the dropped load left nothing behind.
        root.setToken(service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        root.signIn().login = QStringLiteral("demo");
        root.signIn().password = QStringLiteral("typed secret");
        // A load in flight when the root is disposed is dropped.
        auto loading = root.reload();
        // No event loop runs between reload() and this call, so the answer cannot have been
        // handled yet.
        root.dispose();
        QVERIFY(root.disposed());
        // waitForOutcome() hands the failure back as a value, so the test can demand that the load
        // fails instead of ending with it.
        QVERIFY(waitForOutcome(std::move(loading)).failure);
        QVERIFY(!root.dashboard().has_value());
        QCOMPARE(root.signIn().login, QString());
        QCOMPARE(root.signIn().password, QString());
        // The HTTP client is closed for good.
        auto after = waitForOutcome(root.call(QStringLiteral("dashboard")));
        QVERIFY(after.failure);
        // A second dispose() has to be harmless.
        root.dispose();
    }
};

// Runs with a QCoreApplication: the tests need an event loop for the store and HTTP, but no
// display.
QTEST_GUILESS_MAIN(OwnerSessionTest)
#include "owner_session_test.moc"
