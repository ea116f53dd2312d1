// The unlock screen driven as a user would: typing the local password,
// Enter or "Ochish", the message below, and the button while the check runs.
#include "core/owner_mobile.h"
#include "core/ui/unlock_page.h"
#include "fake_companion.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The using-declarations make these base members public here, so a test can write the ready flag,
// password record, language and lock state directly, without the calls that normally change them.
class TestRoot : public OwnerMobile {
public:
    explicit TestRoot(Platform& platform) : OwnerMobile(platform) {}
    using OwnerMobile::m_language;
    using OwnerMobile::m_localPasswordRecord;
    using OwnerMobile::m_locked;
    using OwnerMobile::m_ready;
};

// Screen builds the stored record from this text, so typing it must unlock and other input must be
// refused.
const QString kRight = QStringLiteral("mahalliy-parol-1");

} // namespace

class UnlockPageTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;
    // Created once for the whole test object. init() replaces only its companion, so the rest of
    // the platform is shared by the test functions.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    // Not owned: the platform holds the fake, and init() points this at the new one before each
    // test.
    FakeCompanion* m_companion = nullptr;

    // A locked root and its unlock screen, refreshed on every change as the
    // root view does.
    struct Screen {
        // Declared before the page because the page is built from it. Members are destroyed in
        // reverse order, so the root also outlives the page.
        TestRoot root;
        UnlockPage page;
        explicit Screen(Platform& platform) : root(platform), page(root) {
            root.m_ready = true;
            root.m_localPasswordRecord = FakeCompanion::recordOf(kRight);
            // Tests that write a root field directly send no signal and have to call
            // page.refresh() themselves.
            QObject::connect(&root, &OwnerMobile::changed, &page, &UnlockPage::refresh);
            page.resize(800, 600);
            // isVisible() is true only when every ancestor is shown, so the message checks would
            // mean nothing on a hidden page.
            page.show();
        }
        // Found by object name. If the page renames the field this returns null, and the calls
        // made through it crash.
        QLineEdit* input() { return page.findChild<QLineEdit*>(QStringLiteral("unlockPassword")); }
        QPushButton* button() {
            return page.findChild<QPushButton*>(QStringLiteral("unlockButton"));
        }
        QLabel* message() { return page.findChild<QLabel*>(QStringLiteral("unlockMessage")); }
        void lock() { awaitResult(root.lockWorkspace()); }
    };

private Q_SLOTS:
    // Runs before each test function, so recorded calls and a held answer do not leak into the
    // next one. The raw pointer is taken before the move, which leaves the local unique_ptr empty.
    void init() {
        auto companion = std::make_unique<FakeCompanion>();
        m_companion = companion.get();
        m_platform->companion = std::move(companion);
    }

    void wrongThenRightPassword() {
        Screen s(*m_platform);
        s.lock();
        QCOMPARE(s.input()->echoMode(), QLineEdit::Password);
        QVERIFY(driver::visibleLabelTexts(&s.page).contains(
            QStringLiteral("Lokal parol bilan ochish")));
        QVERIFY(!s.message()->isVisible());

        // Enter in the field presses "Ochish".
        QTest::keyClicks(s.input(), QStringLiteral("notogri-parol"));
        QTest::keyClick(s.input(), Qt::Key_Return);
        // The result arrives through the event loop, so the page is checked only once the root is
        // no longer busy.
        processEventsUntil([&] { return !s.root.busy(); });
        QVERIFY(s.message()->isVisible());
        QCOMPARE(s.message()->text(), QStringLiteral("Parol noto‘g‘ri."));
        QVERIFY(s.root.locked());
        // What was typed stays for another try.
        QCOMPARE(s.input()->text(), QStringLiteral("notogri-parol"));

        // keyClicks appends to what is there. Without clearing, the second try would send the
        // wrong password followed by the right one.
        s.input()->clear();
        QTest::keyClicks(s.input(), kRight);
        QVERIFY(driver::click(&s.page, QStringLiteral("Ochish")));
        processEventsUntil([&] { return !s.root.busy(); });
        QVERIFY(!s.root.locked());
        QCOMPARE(s.input()->text(), QString());
        QVERIFY(!s.message()->isVisible());
        // One check for Enter and one for the click, so neither way of submitting ran it twice.
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("verifyLocal")).size(), 2);
    }

    // While the password is being checked "Ochish" is disabled and Enter
    // does not start a second check.
    void buttonDisabledWhileChecking() {
        Screen s(*m_platform);
        s.lock();
        // Holds back the companion's answer until release(), which keeps the root busy long enough
        // to look at the button.
        m_companion->hold = true;
        QTest::keyClicks(s.input(), kRight);
        QTest::mouseClick(s.button(), Qt::LeftButton);
        QVERIFY(s.root.busy());
        QVERIFY(!s.button()->isEnabled());
        QTest::keyClick(s.input(), Qt::Key_Return);
        QCOMPARE(m_companion->argumentsOf(QStringLiteral("verifyLocal")).size(), 1);
        m_companion->release();
        processEventsUntil([&] { return !s.root.busy(); });
        QVERIFY(s.button()->isEnabled());
        QVERIFY(!s.root.locked());
    }

    // Every lock starts with an empty field, whatever was left in it.
    void lockingEmptiesTheField() {
        Screen s(*m_platform);
        s.lock();
        QTest::keyClicks(s.input(), QStringLiteral("yarim"));
        // Unlocks by writing the field, because a successful unlock empties the input itself and
        // would hide whether locking does.
        s.root.m_locked = false;
        // Lets the page see the unlocked state, so the next lock is a real change from unlocked to
        // locked.
        s.page.refresh();
        s.lock();
        QCOMPARE(s.input()->text(), QString());
    }

    void textsFollowTheLanguage() {
        Screen s(*m_platform);
        s.root.m_language = QStringLiteral("ru");
        s.lock();
        // The message is set in Uzbek and expected in Russian below, so the page has to translate
        // it when it is shown.
        s.root.setMessage(QStringLiteral("Urinishlar ko‘paydi. Biroz kuting."));
        s.page.refresh();
        QCOMPARE(s.button()->text(), QStringLiteral("Открыть"));
        QVERIFY(driver::visibleLabelTexts(&s.page).contains(
            QStringLiteral("Открыть локальным паролем")));
        QCOMPARE(s.message()->text(), QStringLiteral("Слишком много попыток. Подождите немного."));
        // The page is 800 wide, so this limit keeps the column from stretching across it.
        QVERIFY(s.page.findChild<QWidget*>(QStringLiteral("unlockColumn"))->maximumWidth() <= 420);
    }
};

QTEST_MAIN(UnlockPageTest)
#include "unlock_page_test.moc"
