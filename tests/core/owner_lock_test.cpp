// The workspace lock: what counts as activity, locking with and without a
// local password, the unlock with its attempt limit (on an injected clock),
// and saving the local password.
#include "core/api.h"
#include "core/owner_mobile.h"
#include "demo_service.h"
#include "fake_companion.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Opens inherited state to the tests, so a case can start from a given condition (ready, locked,
// busy, holding a record) without going through the start-up that would normally produce it. The
// tests then drive the root through its own methods, mostly awaiting the returned task, and read
// the outcome from its getters, its signals, the secure store and the calls recorded by the fake
// companion. Time comes from a local QDateTime handed to setClock, so a deadline is reached by
// assigning to that variable instead of waiting.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_busy;
    using OwnerMobile::m_localPasswordRecord;
    using OwnerMobile::m_locked;
    using OwnerMobile::m_ready;
};

class ServiceAddress {
public:
    // Reads the old value in the initializer list, before the body overwrites the variable. Create
    // the object after the service has started, since its URL is needed here, and before the root
    // makes a request.
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    // Puts back what the constructor saved, also when a failed check returns early from a test. As
    // a local declared between the service and the root, it is destroyed after the root and before
    // the service.
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// The moment the injected clocks start from. The checks give times as offsets from it, so 40
// seconds after kStart is 07:00:40 UTC.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T07:00:00Z"), Qt::ISODate);
// The secure store entry under which the root keeps the local password record. init() clears it
// and saveLocalPassword() reads it back directly.
const QString kLocalKey = QStringLiteral("owner-local-password");
// Has characters outside ASCII, so the unlock tests also carry such a password to the companion
// unchanged.
const QString kRight = QStringLiteral("to‘g‘ri-parol-1");
// The messages are compared letter for letter with what the root reports, so a change of wording
// there must be repeated here.
const QString kWrongPassword = QStringLiteral("Parol noto‘g‘ri.");
const QString kTooMany = QStringLiteral("Urinishlar ko‘paydi. Biroz kuting.");
// Expected when the companion has no handler or reports a native error. An answer that is merely
// not a yes gives kWrongPassword instead.
const QString kConnectionLost = QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring.");
const QString kRule =
    QStringLiteral("Parol kamida 10 belgidan iborat bo‘lsin va takroriy parolga mos kelsin.");
// Expected as a validation failure when hashing returns no record, which leaves nothing that could
// be stored.
const QString kGeneric = QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.");

enum class Input { Press, Move, DoubleClick, Touch, Key, Release, Wheel };

// Turns a stored exception back into something comparable: rethrowing it lets the catch clauses
// sort it by type. The pointer must not be null, which is why the caller first verifies that there
// is a failure. Another exception type falls out of the empty handler to the fixed text below, and
// the "*" rows of the data table expect exactly that text.
QString validationMessage(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ValidationError& e) {
        return e.message;
    } catch (...) {
    }
    return QStringLiteral("(not a validation failure)");
}

} // namespace

// QFETCH and addColumn carry values through the meta-type system, so both enums need this
// declaration. The macro specializes a Qt template and therefore stands at global scope, after the
// unnamed namespace is closed and before the first use.
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(FakeCompanion::Mode)

class OwnerLockTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;
    // One platform serves the whole test class, including its secure store, so what one test
    // writes there is still present for the next unless init() removes it.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    // Borrowed from m_platform, which owns the companion. It is valid until the next init()
    // replaces that companion.
    FakeCompanion* m_companion = nullptr;

    // A locked root with the local password kRight, signed out of the
    // service unless a test gives it a token.
    void prepareLocked(TestRoot& root, QDateTime& clock) {
        // The root's clock reads the caller's variable by reference, so a later assignment to it
        // moves the root's time. The state is written straight into the fields: initState() is not
        // run and the secure store is not touched.
        clock = kStart;
        root.setClock([&clock] { return clock; });
        root.m_ready = true;
        root.m_localPasswordRecord = FakeCompanion::recordOf(kRight);
        root.m_locked = true;
    }
    // One unlock attempt as the unlock screen makes it: inside run().
    void attempt(TestRoot& root, const QString& password) {
        awaitResult(root.run([&root, password]() { return root.unlockWorkspace(password); }));
    }

private Q_SLOTS:
    // Gives each test a fresh companion, in its default mode and with no recorded calls. The raw
    // pointer is taken before the move because the unique_ptr is empty afterwards. Removing the
    // stored record keeps a password saved by an earlier row from showing up in the next one.
    void init() {
        auto companion = std::make_unique<FakeCompanion>();
        m_companion = companion.get();
        m_platform->companion = std::move(companion);
        awaitResult(m_platform->secureStore->remove(kLocalKey));
    }

    // Pointer presses and moves anywhere in the application mark activity;
    // keys alone do not.
    void activity_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<bool>("counts");
        QTest::newRow("press") << Input::Press << true;
        QTest::newRow("move") << Input::Move << true;
        QTest::newRow("double click") << Input::DoubleClick << true;
        QTest::newRow("touch") << Input::Touch << true;
        QTest::newRow("key") << Input::Key << false;
        QTest::newRow("release") << Input::Release << false;
        QTest::newRow("wheel") << Input::Wheel << false;
    }
    void activity() {
        QFETCH(Input, input);
        QFETCH(bool, counts);
        TestRoot root(*m_platform);
        QDateTime clock = kStart;
        root.setClock([&clock] { return clock; });
        root.initState();
        processEventsUntil([&] { return root.ready(); });
        // Moves time on after start-up, so that an input that counts is told apart from the touch
        // time of kStart the root already had.
        clock = kStart.addSecs(200);
        // The events are sent to a window the root knows nothing about, which shows that it
        // watches the application and not a window of its own.
        QWindow window;
        const QPointF at(10, 10);
        switch (input) {
        case Input::Press:
        case Input::Release:
        case Input::DoubleClick:
        case Input::Move: {
            const QEvent::Type type = input == Input::Press     ? QEvent::MouseButtonPress
                                      : input == Input::Release ? QEvent::MouseButtonRelease
                                      : input == Input::Move    ? QEvent::MouseMove
                                                                : QEvent::MouseButtonDblClick;
            QMouseEvent event(type, at, at, at, Qt::LeftButton,
                              type == QEvent::MouseMove || type == QEvent::MouseButtonRelease
                                  ? Qt::NoButton
                                  : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
            break;
        }
        case Input::Touch: {
            QTouchEvent event(QEvent::TouchBegin);
            QCoreApplication::sendEvent(&window, &event);
            break;
        }
        case Input::Key: {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(&window, &event);
            break;
        }
        case Input::Wheel: {
            QWheelEvent event(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window, &event);
            break;
        }
        }
        // With 200 seconds on the clock, a press leaves the touch time at 200 while a key leaves
        // it at 0.
        QCOMPARE(root.lastTouch(), counts ? kStart.addSecs(200) : kStart);
        // After dispose the pointer no longer counts.
        root.dispose();
        // A press counts while the root is alive, so this one would move the touch time to 400
        // seconds if dispose() had left the root watching.
        clock = kStart.addSecs(400);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(root.lastTouch(), counts ? kStart.addSecs(200) : kStart);
    }

    // The root follows the application's life cycle from initState on: away
    // it neither polls nor locks; back in front an idle period that ran out
    // locks at once. After dispose it no longer listens.
    void followsTheLifeCycle() {
        TestRoot root(*m_platform);
        QDateTime clock = kStart;
        root.setClock([&clock] { return clock; });
        root.initState();
        processEventsUntil([&] { return root.ready(); });
        // With a record set, an idle period that has run out locks the workspace instead of
        // signing out, which is what the checks on locked() below rely on.
        root.m_localPasswordRecord = FakeCompanion::recordOf(kRight);
        root.setToken(QStringLiteral("tok"));
        root.applyDashboard(QJsonObject{{QStringLiteral("revision"), QStringLiteral("r1")}});
        // Emits the application's own signal by name, so no real window system has to change the
        // state. The direct connection makes the emission finish before invokeMethod returns, and
        // the checks can follow at once.
        const auto report = [](Qt::ApplicationState state) {
            QVERIFY(QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged",
                                              Qt::DirectConnection,
                                              Q_ARG(Qt::ApplicationState, state)));
        };
        report(Qt::ApplicationInactive);
        QVERIFY(!root.foreground());
        // Ten minutes exceed the idle period, yet this tick must not lock because the application
        // is inactive. The lock comes with the next report, without another call of tick().
        clock = kStart.addSecs(10 * 60);
        root.tick();
        QVERIFY(!root.locked());
        report(Qt::ApplicationActive);
        QVERIFY(root.foreground());
        QVERIFY(root.locked());

        root.dispose();
        // The root was left in the foreground by the previous report. If it still listened, the
        // suspended state would turn that to false.
        report(Qt::ApplicationSuspended);
        QVERIFY(root.foreground());
    }

    void lockWithLocalPassword() {
        TestRoot root(*m_platform);
        QDateTime clock;
        prepareLocked(root, clock);
        root.m_locked = false;
        root.setToken(QStringLiteral("tok"));
        // Set before the spies are created, so its own change signal is not counted. The lock must
        // clear this text, otherwise an old message would appear on the unlock screen.
        root.setMessage(QStringLiteral("an old message"));
        QSignalSpy changed(&root, &OwnerMobile::changed);
        QSignalSpy overlays(&root, &OwnerMobile::closeOverlays);
        awaitResult(root.lockWorkspace());
        QVERIFY(root.locked());
        QCOMPARE(root.screen(), OwnerMobile::Screen::Unlock);
        QCOMPARE(root.message(), QString());
        // Locking with a local password keeps the session, which lets a later unlock load the
        // dashboard without a new sign-in.
        QCOMPARE(root.token(), QStringLiteral("tok"));
        QCOMPARE(overlays.count(), 1);
        QCOMPARE(changed.count(), 1);
        // Already locked: nothing more happens.
        awaitResult(root.lockWorkspace());
        QCOMPARE(overlays.count(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void lockDoesNothingWhileBusy() {
        TestRoot root(*m_platform);
        QDateTime clock;
        prepareLocked(root, clock);
        root.m_locked = false;
        // Stands for an action in progress. The lock request is dropped and not queued: the task
        // completes with the workspace still open and no overlay closed.
        root.m_busy = true;
        QSignalSpy overlays(&root, &OwnerMobile::closeOverlays);
        awaitResult(root.lockWorkspace());
        QVERIFY(!root.locked());
        QCOMPARE(overlays.count(), 0);
    }

    // Four wrong passwords are each refused and the next attempt is taken at
    // once; the fifth blocks attempts for 30 seconds, and after that every
    // further wrong password blocks again until one is right.
    void unlockAttempts() {
        TestRoot root(*m_platform);
        QDateTime clock;
        prepareLocked(root, clock);
        for (int i = 1; i <= 4; ++i) {
            attempt(root, QStringLiteral("wrong %1").arg(i));
            QCOMPARE(root.message(), kWrongPassword);
            QCOMPARE(root.failedUnlocks(), i);
            QCOMPARE(root.unlockBlockedUntil(), std::nullopt);
            QVERIFY(root.locked());
        }
        // Each refused attempt reached the companion once, with the typed password and the stored
        // record side by side. The comparison is made there and not in the root.
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("verifyLocal")).size(), 4);
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("verifyLocal")).first().toMap(),
                 (QVariantMap{{QStringLiteral("password"), QStringLiteral("wrong 1")},
                              {QStringLiteral("record"), FakeCompanion::recordOf(kRight)}}));
        // The block is measured from the fifth failure and not from the first: taken at 10
        // seconds, it lasts until 10 + 30 = 40.
        clock = kStart.addSecs(10);
        attempt(root, QStringLiteral("wrong 5"));
        QCOMPARE(root.message(), kWrongPassword);
        QCOMPARE(root.failedUnlocks(), 5);
        QCOMPARE(root.unlockBlockedUntil(), std::optional(kStart.addSecs(40)));

        // Blocked: even the right password is not looked at, nor counted.
        clock = kStart.addSecs(39);
        attempt(root, kRight);
        QCOMPARE(root.message(), kTooMany);
        QCOMPARE(root.failedUnlocks(), 5);
        QVERIFY(root.locked());
        // Still five calls: the blocked attempt ended before the companion was asked.
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("verifyLocal")).size(), 5);

        // The end of the block is exclusive: at 39 seconds the attempt was refused, at exactly 40
        // it is taken. The count went on from 5 to 6, so the wait running out does not clear it,
        // and the new block ends at 40 + 30 = 70.
        clock = kStart.addSecs(40);
        attempt(root, QStringLiteral("wrong 6"));
        QCOMPARE(root.message(), kWrongPassword);
        QCOMPARE(root.failedUnlocks(), 6);
        QCOMPARE(root.unlockBlockedUntil(), std::optional(kStart.addSecs(70)));

        clock = kStart.addSecs(70);
        QSignalSpy changed(&root, &OwnerMobile::changed);
        attempt(root, kRight);
        QCOMPARE(root.message(), QString());
        QVERIFY(!root.locked());
        QCOMPARE(root.failedUnlocks(), 0);
        QCOMPARE(root.unlockBlockedUntil(), std::nullopt);
        // The unlock counts as activity, so the idle period begins anew here instead of locking
        // the workspace again at the next tick.
        QCOMPARE(root.lastTouch(), kStart.addSecs(70));
        // Without a token nothing is loaded: the sign-in screen follows.
        QVERIFY(!root.dashboard().has_value());
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        QVERIFY(changed.count() >= 1);
    }

    // A companion that fails is not a wrong password: run() shows its
    // generic message and the screen stays locked.
    void unlockWithAFailingCompanion_data() {
        QTest::addColumn<FakeCompanion::Mode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no native handler") << FakeCompanion::Mode::Missing << kConnectionLost;
        QTest::newRow("native error") << FakeCompanion::Mode::NativeError << kConnectionLost;
        QTest::newRow("answers a text") << FakeCompanion::Mode::AnswerText << kWrongPassword;
        QTest::newRow("answers nothing") << FakeCompanion::Mode::AnswerNone << kWrongPassword;
    }
    void unlockWithAFailingCompanion() {
        QFETCH(FakeCompanion::Mode, mode);
        QFETCH(QString, message);
        TestRoot root(*m_platform);
        QDateTime clock;
        prepareLocked(root, clock);
        m_companion->mode = mode;
        attempt(root, kRight);
        QCOMPARE(root.message(), message);
        QVERIFY(root.locked());
        // An answer that is not a yes counts towards the attempt limit. A call that failed does
        // not, so a broken companion cannot use up the owner's attempts.
        QCOMPARE(root.failedUnlocks(), message == kWrongPassword ? 1 : 0);
    }

    // With a session held, the unlock loads the dashboard; the start that
    // was locked contacts the service only now.
    void unlockLoadsTheDashboard() {
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        TestRoot root(*m_platform);
        QDateTime clock;
        prepareLocked(root, clock);
        root.setToken(service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        attempt(root, kRight);
        QCOMPARE(root.message(), QString());
        QVERIFY(!root.locked());
        QVERIFY(root.dashboard().has_value());
        QCOMPARE(root.screen(), OwnerMobile::Screen::VenuePicker);
    }

    // The lock without a local password signs out of the client; the
    // service session is not told.
    void lockWithoutLocalPasswordSignsOut() {
        DemoService service;
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        ServiceAddress address(service.url());
        TestRoot root(*m_platform);
        root.m_ready = true;
        // Kept in a local because the lock empties the root's own token. The last check needs it
        // to ask the service with the same session.
        const QString token = service.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        root.setToken(token);
        awaitResult(root.reload());
        awaitResult(root.lockWorkspace());
        QVERIFY(!root.locked());
        QCOMPARE(root.token(), QString());
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        // Status 200 for the old token shows that the session is still open on the service after
        // the client has forgotten it.
        QCOMPARE(service.call("GET", QStringLiteral("dashboard"), {}, token).status, 200);
    }

    // The rows walk the limits of the rule: 9 characters fail and 10 pass, 128 pass and 129 fail.
    // A wrong current password leaves the old record in place. Removing skips the rule, so empty
    // new fields are accepted, but with no record there is nothing to remove and the new password
    // is set instead.
    void saveLocalPassword_data() {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("removing");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<FakeCompanion::Mode>("mode");
        QTest::addColumn<QString>("failure"); // "" for success, "*" for a non-validation failure
        QTest::addColumn<QString>("stored");  // the record afterwards, "" for none
        const auto answer = FakeCompanion::Mode::Answer;
        const QString ten = QStringLiteral("0123456789");
        const QString nine = ten.left(9);
        const QString max = QString(128, QLatin1Char('x'));
        const QString old = FakeCompanion::recordOf(kRight);
        // clang-format off
        QTest::newRow("first, 10 characters")   << false << "" << false << ten << ten << answer << "" << FakeCompanion::recordOf(ten);
        QTest::newRow("first, 9 characters")    << false << "" << false << nine << nine << answer << kRule << "";
        QTest::newRow("first, 128 characters")  << false << "" << false << max << max << answer << "" << FakeCompanion::recordOf(max);
        QTest::newRow("first, 129 characters")  << false << "" << false << max + "x" << max + "x" << answer << kRule << "";
        QTest::newRow("first, not repeated")    << false << "" << false << ten << ten + "!" << answer << kRule << "";
        QTest::newRow("removing without record")<< false << "" << true << ten << ten << answer << "" << FakeCompanion::recordOf(ten);
        QTest::newRow("change, right current")  << true << kRight << false << ten << ten << answer << "" << FakeCompanion::recordOf(ten);
        QTest::newRow("change, wrong current")  << true << "wrong" << false << ten << ten << answer << kWrongPassword << old;
        QTest::newRow("remove, right current")  << true << kRight << true << "" << "" << answer << "" << "";
        QTest::newRow("remove, wrong current")  << true << "wrong" << true << "" << "" << answer << kWrongPassword << old;
        QTest::newRow("hash answers nothing")   << false << "" << false << ten << ten << FakeCompanion::Mode::AnswerNone << kGeneric << "";
        QTest::newRow("no native handler")      << false << "" << false << ten << ten << FakeCompanion::Mode::Missing << "*" << "";
        QTest::newRow("native error on verify") << true << kRight << true << "" << "" << FakeCompanion::Mode::NativeError << "*" << old;
        // clang-format on
    }
    void saveLocalPassword() {
        QFETCH(bool, hasRecord);
        QFETCH(QString, current);
        QFETCH(bool, removing);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(FakeCompanion::Mode, mode);
        QFETCH(QString, failure);
        QFETCH(QString, stored);
        TestRoot root(*m_platform);
        QDateTime clock = kStart;
        root.setClock([&clock] { return clock; });
        if (hasRecord) {
            // Done while the companion still answers normally and the clock is at kStart. The mode
            // and the time under test are set afterwards, so they affect the save alone.
            awaitResult(root.setLocalPasswordRecord(FakeCompanion::recordOf(kRight)));
        }
        m_companion->mode = mode;
        clock = kStart.addSecs(60);
        // The outcome holds either the value or the failure, so rows that must fail are examined
        // without a try block. The current password is passed only when there is a record to check
        // it against.
        auto outcome = waitForOutcome(root.saveLocalPassword(
            hasRecord ? std::optional(current) : std::nullopt, removing, next, confirmation));
        if (failure.isEmpty()) {
            QVERIFY(!outcome.failure);
            QCOMPARE(outcome.value, std::optional(true));
            QCOMPARE(root.lastTouch(), kStart.addSecs(60));
        } else {
            QVERIFY(outcome.failure);
            if (failure != QLatin1String("*")) {
                QCOMPARE(validationMessage(outcome.failure), failure);
            } else {
                QCOMPARE(validationMessage(outcome.failure),
                         QStringLiteral("(not a validation failure)"));
            }
            // A save that fails does not count as activity: the touch time stays at kStart
            // although the clock reads 60 seconds.
            QCOMPARE(root.lastTouch(), kStart);
        }
        const std::optional<QString> expected =
            stored.isEmpty() ? std::nullopt : std::optional(stored);
        // The record in memory and the one in the store must agree after success and failure
        // alike, or the next start would ask for a different password than this one.
        QCOMPARE(root.localPasswordRecord(), expected);
        QCOMPARE(awaitResult(m_platform->secureStore->read(kLocalKey)), expected);
        // The password is hashed by the companion, never kept by the root.
        if (!failure.isEmpty() || removing) {
            return;
        }
        // Comparing the whole list also proves that hashing was asked for exactly once. Failed and
        // removing rows have returned above.
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("hashLocal")), QList<QVariant>{next});
    }
};

// Creates a QGuiApplication when the Qt GUI module is linked, which this test needs for its
// QWindow and for the state signal of qGuiApp. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(OwnerLockTest)
#include "owner_lock_test.moc"
