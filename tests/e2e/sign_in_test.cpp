// Every way of signing in, typed into the sign-in screen against the demo
// service: password, a code from the code log, the forced change of a
// temporary staff password (and giving it up), recovery and first set-up.
// Runs under a Secret Service (scripts/test).
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"
#include "core/records.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using Step = OwnerSignIn::Step;

namespace {

// The tests read the secure store directly under these two keys, past the program's own code. If
// the program changes either key, change it here too, or the checks for a kept session no longer
// find it.
const QString kSessionKey = QStringLiteral("sadorik.owner.session");
const QString kInstallKey = QStringLiteral("yolvora.management.session.install");
// As a namespace-scope constant it is filled before main() runs, so installIdentity() has to work
// without a QApplication.
const QString kInstall = AppHarness::installIdentity();

} // namespace

// init() and cleanup() run around each test function and each data row, so no test sees another's
// program. The tests depend on that: one changes the password of "kassir", and the next signs in
// with "vaqtincha123" again.
class SignInEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The program's parts while it runs; the sign-in screen is in the root view.
    DemoService* m_demo = nullptr;
    // These pointers are borrowed from m_app and own nothing. m_demo and m_platform are valid from
    // init() on, m_root and m_page only after open().
    Platform* m_platform = nullptr;
    OwnerMobile* m_root = nullptr;
    QWidget* m_page = nullptr;

    OwnerSignIn& s() { return m_root->signIn(); }

    // The program as it starts, with or without an install identity beside
    // it, on the sign-in screen.
    void open(bool withIdentity) {
        m_app->startProgram(QSize(600, 900), withIdentity);
        m_root = &m_app->root();
        m_page = &m_app->view();
        // The start state is checked before a test types anything: the identity is present exactly
        // when asked for, and no earlier session was picked up. A kept session would skip the
        // sign-in screen, and input() would find no fields.
        QCOMPARE(m_root->installId().has_value(), withIdentity);
        QVERIFY(!m_root->dashboard().has_value());
        QCOMPARE(m_root->screen(), OwnerMobile::Screen::SignIn);
    }

    // Finds a field by its accessible name, as the user reads its label. Labels such as "Yangi
    // parol" occur in more than one step, so a field hidden within the page is passed over.
    // Answers null when none is visible; callers that read ->text() at once count on the field
    // being there.
    QLineEdit* input(const QString& label) {
        for (QLineEdit* edit : m_page->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == label && edit->isVisibleTo(m_page)) {
                return edit;
            }
        }
        return nullptr;
    }
    void type(const QString& label, const QString& text) {
        QLineEdit* edit = input(label);
        // A failed check leaves only this helper, with the test marked as failed. It stands before
        // setFocus() so that a missing field is reported by its label and not dereferenced.
        QVERIFY2(edit != nullptr, qPrintable(label));
        edit->setFocus();
        // The typed text replaces what the field holds. Without this, the second try in
        // passwordSignIn() would enter "wrong-password" and "demo12345" run together.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void press(const QString& button) {
        QVERIFY2(driver::click(m_page, button), qPrintable(button));
        // Tests read the step, message and token right after press() without waiting themselves,
        // so the work the click started has to be finished here.
        m_app->settle();
    }
    // The text the user sees on the label. m_root->message() is what the program holds; the tests
    // use that one to check that a step raised no message.
    QString message() {
        return m_page->findChild<QLabel*>(QStringLiteral("signInMessage"))->text();
    }
    QString title() { return m_page->findChild<QLabel*>(QStringLiteral("signInTitle"))->text(); }
    // Blocks until the store has answered. std::nullopt means that nothing is kept under the key,
    // which the tests use to show that a session lives in memory only.
    std::optional<QString> stored(const QString& key) {
        return awaitResult(m_platform->secureStore->read(key));
    }
    // The newest code of the code log, checked to be for `purpose`.
    QString codeFor(const QString& purpose) {
        const QStringList log = m_demo->codeLog();
        // The purpose has to stand between two spaces, so it matches as a whole word and not as
        // part of a longer one. An empty log or another purpose gives an empty string, which the
        // callers catch by comparing the size with 6.
        if (log.isEmpty() || !log.last().contains(QLatin1Char(' ') + purpose + QLatin1Char(' '))) {
            return {};
        }
        return m_demo->lastCode();
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_demo = &m_app->demo();
        m_platform = &m_app->platform();
    }

    void cleanup() {
        // Both point into the running program, so they are dropped before the harness ends it. The
        // next open() sets them again.
        m_page = nullptr;
        m_root = nullptr;
        m_app->signOutAndStop();
        m_app.reset();
    }

    void passwordSignIn_data() {
        // The column name has to match the variable in QFETCH below, which looks the value up by
        // that name.
        QTest::addColumn<bool>("withIdentity");
        QTest::newRow("known installation: the session is kept") << true;
        QTest::newRow("no install identity: memory only") << false;
    }
    void passwordSignIn() {
        QFETCH(bool, withIdentity);
        open(withIdentity);
        QCOMPARE(title(), QStringLiteral("Ega hisobiga kirish"));
        type(QStringLiteral("Login"), QStringLiteral("demo"));
        type(QStringLiteral("Parol"), QStringLiteral("wrong-password"));
        press(QStringLiteral("Kirish"));
        QVERIFY(!message().isEmpty());
        // After a refusal the typed password stays in the field for the user to correct, and no
        // token has been taken.
        QCOMPARE(input(QStringLiteral("Parol"))->text(), QStringLiteral("wrong-password"));
        QVERIFY(m_root->token().isEmpty());

        type(QStringLiteral("Parol"), QStringLiteral("demo12345"));
        press(QStringLiteral("Kirish"));
        QCOMPARE(m_root->message(), QString());
        QVERIFY(m_root->dashboard().has_value());
        QCOMPARE(m_root->allOwnedVenues().size(), 6);
        QCOMPARE(value(*m_root->dashboard(), QStringLiteral("login")), QStringLiteral("demo"));
        // Once signed in, the sign-in object no longer holds the password that was typed.
        QCOMPARE(s().password, QString());
        const QString token = m_root->token();
        QVERIFY(!token.isEmpty());
        if (withIdentity) {
            // The token was checked to be non-empty above, so this cannot pass by comparing two
            // empty strings. The install entry ties the session to the installation: the prefix
            // "windows:" followed by the harness's identity.
            QCOMPARE(stored(kSessionKey), std::optional<QString>(token));
            QCOMPARE(stored(kInstallKey),
                     std::optional<QString>(QStringLiteral("windows:") + kInstall));
        } else {
            // Without an identity the sign-in succeeds all the same, but neither key is written,
            // so a later start would find no session.
            QCOMPARE(stored(kSessionKey), std::nullopt);
            QCOMPARE(stored(kInstallKey), std::nullopt);
        }
    }

    void twoStepSignInWithACodeFromTheLog() {
        open(true);
        type(QStringLiteral("Login"), QStringLiteral("himoya"));
        type(QStringLiteral("Parol"), QStringLiteral("himoya12345"));
        press(QStringLiteral("Kirish"));
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().step(), Step::Method);
        QCOMPARE(title(), QStringLiteral("Tasdiqlash kodi"));
        // The right password alone gives no token on this account; it only leads to the choice of
        // how to get the code.
        QVERIFY(m_root->token().isEmpty());
        QVERIFY(driver::visibleButton(m_page, QStringLiteral("SMS orqali kod olish")));
        press(QStringLiteral("SMS orqali kod olish"));
        QCOMPARE(s().step(), Step::Code);
        const QString code = codeFor(QStringLiteral("login"));
        QCOMPARE(code.size(), 6);

        // A wrong code is refused by the service and the step stays.
        const QString wrong =
            code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // The wrong code can never equal the real one: normally 000000 is typed, and 111111 if the
        // service happened to issue 000000.
        type(QStringLiteral("SMS kodi"), wrong);
        press(QStringLiteral("Tasdiqlash"));
        QVERIFY(!message().isEmpty());
        QCOMPARE(s().step(), Step::Code);

        // The same code still works after one refused try; no new one is requested.
        type(QStringLiteral("SMS kodi"), code);
        // The Return key takes the place of the button here, so press() is not involved and
        // settle() has to be called separately.
        QTest::keyClick(input(QStringLiteral("SMS kodi")), Qt::Key_Return);
        m_app->settle();
        QCOMPARE(m_root->message(), QString());
        QVERIFY(m_root->dashboard().has_value());
        QCOMPARE(value(*m_root->dashboard(), QStringLiteral("login")), QStringLiteral("himoya"));
        QCOMPARE(stored(kSessionKey), std::optional<QString>(m_root->token()));
    }

    void staffChangesTheTemporaryPassword() {
        open(true);
        press(QStringLiteral("Xodim sifatida kirish"));
        QCOMPARE(title(), QStringLiteral("Xodim hisobiga kirish"));
        type(QStringLiteral("Login"), QStringLiteral("kassir"));
        type(QStringLiteral("Parol"), QStringLiteral("vaqtincha123"));
        press(QStringLiteral("Kirish"));
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().step(), Step::StaffPassword);
        QCOMPARE(title(), QStringLiteral("Vaqtinchalik parolni almashtirish"));
        // The token of the temporary password is held in memory only.
        QVERIFY(!m_root->token().isEmpty());
        // Halfway state: the service has given a token, yet there is no dashboard and nothing in
        // the store until the password is replaced.
        QVERIFY(!m_root->dashboard().has_value());
        QCOMPARE(stored(kSessionKey), std::nullopt);

        type(QStringLiteral("Vaqtinchalik parol"), QStringLiteral("vaqtincha123"));
        type(QStringLiteral("Yangi parol"), QStringLiteral("kassir-yangi-parol"));
        // One letter short of the new password, so the two differ. The step has to stay and no
        // change may be made.
        type(QStringLiteral("Parolni takrorlang"), QStringLiteral("kassir-yangi-paro"));
        press(QStringLiteral("Saqlash"));
        QCOMPARE(m_root->message(), QStringLiteral("Parollar mos kelmadi."));
        QCOMPARE(s().step(), Step::StaffPassword);

        // Only the repetition is typed again, so this also shows that the other two fields kept
        // their text after the mismatch.
        type(QStringLiteral("Parolni takrorlang"), QStringLiteral("kassir-yangi-parol"));
        press(QStringLiteral("Saqlash"));
        QCOMPARE(m_root->message(), QString());
        QVERIFY(m_root->dashboard().has_value());
        QVERIFY(m_root->isStaff());
        QCOMPARE(stored(kSessionKey), std::optional<QString>(m_root->token()));
        // The finished change puts the sign-in object back to its first step, ready for the next
        // sign-in.
        QCOMPARE(s().step(), Step::Login);
        // The new password is the one the service now knows.
        QVERIFY(
            !m_demo->signIn(QStringLiteral("kassir"), QStringLiteral("kassir-yangi-parol"), true)
                 .isEmpty());
    }

    void staffGivesUpThePasswordChange() {
        open(true);
        press(QStringLiteral("Xodim sifatida kirish"));
        type(QStringLiteral("Login"), QStringLiteral("kassir"));
        type(QStringLiteral("Parol"), QStringLiteral("vaqtincha123"));
        press(QStringLiteral("Kirish"));
        QCOMPARE(s().step(), Step::StaffPassword);
        // Copied before going back, because that empties m_root->token() and the old token is
        // needed for the call at the end.
        const QString temporaryToken = m_root->token();
        QVERIFY(!temporaryToken.isEmpty());
        // Filled in so that the check after going back has something to find cleared.
        type(QStringLiteral("Vaqtinchalik parol"), QStringLiteral("vaqtincha123"));

        press(QStringLiteral("Orqaga"));
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().step(), Step::Login);
        QVERIFY(m_root->token().isEmpty());
        QCOMPARE(s().temporaryPassword, QString());
        QVERIFY(s().staffMode());
        QCOMPARE(title(), QStringLiteral("Xodim hisobiga kirish"));
        // Signed out with the service too: the temporary token is dead.
        const DemoService::Reply after = m_demo->call(
            "POST", QStringLiteral("staff/password"),
            {{"password", "vaqtincha123"}, {"newPassword", "kassir-yangi-parol"}}, temporaryToken);
        // The request carries the correct temporary password, so the refusal comes from the token,
        // as the code OWNER_SESSION confirms.
        QCOMPARE(after.status, 401);
        QCOMPARE(value(after.body, QStringLiteral("code")), QStringLiteral("OWNER_SESSION"));
    }

    void recoveryByPhone() {
        open(true);
        press(QStringLiteral("Parolni unutdingizmi?"));
        QCOMPARE(title(), QStringLiteral("Parolni tiklash"));
        // Eight digits, where nine have to follow +998. The number is refused, and the recovery
        // step stays open for the correction below.
        type(QStringLiteral("Hisobga bog‘langan raqam"), QStringLiteral("90111223"));
        press(QStringLiteral("SMS orqali kod olish"));
        QCOMPARE(m_root->message(), QStringLiteral("+998 dan keyingi 9 ta raqamni kiriting."));
        QCOMPARE(s().step(), Step::Recovery);

        type(QStringLiteral("Hisobga bog‘langan raqam"), QStringLiteral("901112233"));
        press(QStringLiteral("SMS orqali kod olish"));
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().step(), Step::Code);
        const QString code = codeFor(QStringLiteral("recovery"));
        QCOMPARE(code.size(), 6);
        type(QStringLiteral("SMS kodi"), code);
        type(QStringLiteral("Yangi parol"), QStringLiteral("demo-tiklangan-1"));
        type(QStringLiteral("Parolni takrorlang"), QStringLiteral("demo-tiklangan-1"));
        press(QStringLiteral("Tasdiqlash"));
        // Recovery does not sign the user in. It ends on the login step with a notice, the
        // account's login filled in and the password empty, so the new password has to be typed
        // once more.
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(message(), QStringLiteral("Parol yangilandi. Yangi parol bilan kiring."));
        QCOMPARE(input(QStringLiteral("Login"))->text(), QStringLiteral("demo"));
        QCOMPARE(input(QStringLiteral("Parol"))->text(), QString());
        QVERIFY(m_root->token().isEmpty());

        type(QStringLiteral("Parol"), QStringLiteral("demo-tiklangan-1"));
        press(QStringLiteral("Kirish"));
        QCOMPARE(m_root->message(), QString());
        QVERIFY(m_root->dashboard().has_value());
    }

    void firstSetUp() {
        open(true);
        // Typed before choosing the first set-up, because the login is expected to be carried over
        // into "Yangi login" later.
        type(QStringLiteral("Login"), QStringLiteral("dilshod"));
        press(QStringLiteral("Birinchi kirish"));
        QCOMPARE(title(), QStringLiteral("Birinchi kirish"));
        type(QStringLiteral("Hisobga bog‘langan raqam"), QStringLiteral("935556677"));
        press(QStringLiteral("SMS orqali kod olish"));
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().step(), Step::Code);
        const QString code = codeFor(QStringLiteral("setup"));
        QCOMPARE(code.size(), 6);
        // The login typed on the first step is already there.
        QCOMPARE(input(QStringLiteral("Yangi login"))->text(), QStringLiteral("dilshod"));
        type(QStringLiteral("SMS kodi"), code);
        type(QStringLiteral("Yangi parol"), QStringLiteral("dilshod-parol-1"));
        type(QStringLiteral("Parolni takrorlang"), QStringLiteral("dilshod-parol-1"));
        press(QStringLiteral("Tasdiqlash"));
        QCOMPARE(m_root->message(), QString());
        // Unlike recovery, the first set-up ends signed in, with the dashboard loaded.
        QVERIFY(m_root->dashboard().has_value());
        QCOMPARE(value(*m_root->dashboard(), QStringLiteral("login")), QStringLiteral("dilshod"));
        QVERIFY(!m_demo->signIn(QStringLiteral("dilshod"), QStringLiteral("dilshod-parol-1"))
                     .isEmpty());
    }
};

QTEST_MAIN(SignInEndToEndTest)
#include "sign_in_test.moc"
