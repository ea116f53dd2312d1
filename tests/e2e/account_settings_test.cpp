// The account and settings sections against the demo service: theme and
// language applied at once and kept as preferences, two-step protection
// turned on and off, and signing out, also while the service is stopped.
// Runs under a Secret Service (scripts/test).
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/ui/account_page.h"
#include "core/ui/owner_form.h"
#include "core/ui/settings_page.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// The sign-out tests read the secure store under this key and expect std::nullopt. It must be the
// key the program itself writes, or those checks would pass with a session still stored.
const QString kSessionKey = QStringLiteral("sadorik.owner.session");

// Matches on the accessible name, so the caller passes the label in the language shown at that
// moment. Hidden combo boxes are skipped, and nullptr means that no visible one carries the label.
QComboBox* choice(QWidget* page, const QString& label) {
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (combo->isVisible() && combo->accessibleName() == label) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

// Each test drives the program's own widgets against a demo service started in init(), then checks
// the page, the root's state and often the service or the store behind them. The usual path is
// signIn(), which starts the program and fills m_root, then show(), which opens a section and
// hands back its page, then clicks and typing in the dialogs that page opens. show(), rowValue()
// and confirmWithPassword() go through m_root, so signIn() has to come first. The raw pointers
// lead into what m_app owns and must not be used after cleanup() resets it.
class AccountSettingsEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The program's parts while it runs.
    DemoService* m_demo = nullptr;
    // Set in init(), before the program starts. Tests use it to read the secure store directly and
    // to build a second root over the same storage.
    Platform* m_platform = nullptr;
    // Null until signIn() has started the program, and null again before cleanup() stops it.
    OwnerMobile* m_root = nullptr;

    // Signed in through the sign-in screen, with the session stored as the
    // program keeps it.
    void signIn(const QString& login, const QString& password) {
        m_app->startProgram(QSize(900, 900));
        m_root = &m_app->root();
        // A failed QVERIFY returns from this helper only, so the calling test runs on. Each caller
        // therefore checks the page it gets from show() before using it.
        QVERIFY(m_app->signIn(login, password));
    }

    // The section's page in the workspace of the account's first venue.
    template <class Page> QPointer<Page> show(const QString& section) {
        // The empty check comes first because first() needs a non-empty list. The conditions
        // short-circuit, so the section is opened only once the venue is.
        const QList<QJsonObject> venues = m_root->allOwnedVenues();
        if (venues.isEmpty() || !m_app->openVenue(value(venues.first(), QStringLiteral("id"))) ||
            !m_app->openSection(section)) {
            // A null QPointer tests as false, so the caller's QVERIFY(page) reports the failure.
            return nullptr;
        }
        // The QPointer turns null if the page is destroyed, so a later page.get() gives nullptr
        // and not a dangling address.
        return m_app->page<Page>();
    }

    // Fills in and saves a dialog that asks for the password alone, then waits until the work
    // behind it is over. Whether the change took effect is left to the caller, which looks at the
    // dashboard and the page.
    void confirmWithPassword(const QString& title, const QString& password) {
        OwnerForm* form = driver::waitForForm(title);
        QVERIFY2(form, qPrintable(title));
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("password"));
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, password);
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        // A refused save keeps its dialog open, so this wait also catches a password that was not
        // accepted: it fails after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() == nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->busy(), 20000);
    }

    QString twoStepRow(QWidget* page) {
        return rowValue(page, QStringLiteral("Ikki bosqichli himoya"));
    }

    // Selecting the old text first makes the typing replace it. That lets a test correct a field
    // by calling this again, as the credentials test does with the confirmation.
    void type(QWidget* form, const QString& key, const QString& text) {
        auto* edit = form->findChild<QLineEdit*>(key);
        QVERIFY2(edit, qPrintable(key));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Relies on a row's value being the visible label right after its title. With the labels
    // "Login", "demo" the title is at 0 and the result is the text at 1. A missing title, or one
    // with nothing after it, gives an empty string, so a QTRY check can keep polling while the
    // page is rebuilt.
    QString rowValue(QWidget* page, const QString& title) {
        const QStringList labels = driver::visibleLabelTexts(page);
        const qsizetype at = labels.indexOf(m_root->t(title));
        return at >= 0 && at + 1 < labels.size() ? labels.at(at + 1) : QString();
    }

    // Gives text only while the label is not hidden within the form, so a message left in a hidden
    // label counts as no error.
    QString formError(OwnerForm* form) {
        auto* label = form->findChild<QLabel*>(QStringLiteral("formError"));
        return label && label->isVisibleTo(form) ? label->text() : QString();
    }

private Q_SLOTS:
    // QtTest runs this before each test function, so every test gets a new harness and its own
    // service start.
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_demo = &m_app->demo();
        m_platform = &m_app->platform();
    }

    void cleanup() {
        // A failed check leaves its test at once, perhaps with a dialog still open. Such dialogs
        // are dismissed here, before the program under them is stopped.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(widget); form && form->isVisible()) {
                form->dismiss();
            }
        }
        // Cleared first, since the root it points to belongs to the program being stopped.
        m_root = nullptr;
        m_app->signOutAndStop();
        m_app.reset();
    }

    void themeAndLanguageAreAppliedAndStored() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<SettingsPage>(QStringLiteral("settings"));
        QVERIFY(page);
        QComboBox* theme = choice(page.get(), QStringLiteral("Dastur mavzusi"));
        QVERIFY(theme);
        // activated() is what Qt sends when a user picks an entry. Emitting it does not move the
        // current index, so the page has to work from the index passed here: 2 gives "dark".
        Q_EMIT theme->activated(2);
        // Compared without waiting, so the theme must already be set when the signal returns.
        QCOMPARE(m_root->appearance(), QStringLiteral("dark"));

        // Still found by its Uzbek label, because only the theme has changed so far.
        QComboBox* language = choice(page.get(), QStringLiteral("Dastur tili"));
        QVERIFY(language);
        Q_EMIT language->activated(2);
        QCOMPARE(m_root->language(), QStringLiteral("ru"));
        // From here the expected texts go through t(), which now answers in Russian. The page
        // already open must show them without being opened again.
        QVERIFY(driver::visibleLabelTexts(page.get())
                    .contains(m_root->t(QStringLiteral("Ekran rejimi"))));
        QVERIFY(choice(page.get(), m_root->t(QStringLiteral("Dastur mavzusi"))));

        // A new start of the program reads both back.
        auto again = std::make_unique<OwnerMobile>(*m_platform);
        // The second root shares only the platform with the first, so the values it reports must
        // come from what was stored.
        awaitResult(again->initialLoad());
        QCOMPARE(again->appearance(), QStringLiteral("dark"));
        QCOMPARE(again->language(), QStringLiteral("ru"));
        again.reset();
        // Puts the language and theme back, as the other tests look widgets up by their Uzbek
        // texts.
        m_root->saveLanguage(QStringLiteral("uz"));
        m_root->saveTheme(QStringLiteral("standard"));
    }

    void twoStepProtectionOnAndOff() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        // The starting state is checked because the later "on" and "off" checks mean little
        // without it.
        QCOMPARE(twoStepRow(page.get()), QStringLiteral("O‘chirilgan"));

        // A wrong password is the service's message, and nothing changes.
        QVERIFY(driver::click(page.get(), QStringLiteral("Ikki bosqichli himoyani yoqish")));
        // Handled by hand, since confirmWithPassword() waits for the dialog to close and a wrong
        // password keeps it open.
        OwnerForm* form = driver::waitForForm(QStringLiteral("Ikki bosqichli himoyani yoqish"));
        QVERIFY(form);
        QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("password")),
                         QStringLiteral("wrong-password"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(
            !form->findChild<QLabel*>(QStringLiteral("formError"))->text().isEmpty(), 20000);
        form->dismiss();
        // The next attempt opens a dialog with the same title. Waiting for this one to go keeps
        // waitForForm() from finding it again.
        QTRY_VERIFY(driver::shownForm() == nullptr);

        QVERIFY(driver::click(page.get(), QStringLiteral("Ikki bosqichli himoyani yoqish")));
        confirmWithPassword(QStringLiteral("Ikki bosqichli himoyani yoqish"),
                            QStringLiteral("demo12345"));
        QCOMPARE(m_root->message(), QString());
        // The dialog closes before the dashboard after the save is read and
        // applied (on a worker); the page follows that dashboard a turn later.
        QTRY_VERIFY_WITH_TIMEOUT(m_root->dashboard()->value(QStringLiteral("twoFactor")).toBool(),
                                 20000);
        // The page follows the new dashboard on its next refresh.
        QTRY_COMPARE_WITH_TIMEOUT(twoStepRow(page.get()), QStringLiteral("Yoqilgan"), 10000);
        QVERIFY(
            driver::visibleButton(page.get(), QStringLiteral("Ikki bosqichli himoyani o‘chirish")));
        // The service now asks for a code at sign-in.
        const DemoService::Reply login =
            m_demo->call("POST", QStringLiteral("login"),
                         {{QStringLiteral("login"), QStringLiteral("demo")},
                          {QStringLiteral("password"), QStringLiteral("demo12345")}});
        // The password alone is still accepted, hence 200, but the answer must hold no token.
        QCOMPARE(login.status, 200);
        QVERIFY(!login.body.contains(QStringLiteral("token")));

        QVERIFY(driver::click(page.get(), QStringLiteral("Ikki bosqichli himoyani o‘chirish")));
        confirmWithPassword(QStringLiteral("Ikki bosqichli himoyani o‘chirish"),
                            QStringLiteral("demo12345"));
        // The dashboard is awaited before the row, in the same order as when switching on, because
        // the page takes its text from it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->dashboard()->value(QStringLiteral("twoFactor")).toBool(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(twoStepRow(page.get()), QStringLiteral("O‘chirilgan"), 10000);
    }

    void credentialsChangeSignsInWithTheNewOnes() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        QVERIFY(driver::click(page.get(), QStringLiteral("Login va parolni almashtirish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Login va parolni almashtirish"));
        QVERIFY(form);
        // The dialog opens with the current login filled in, which is why type() has to replace
        // text and not add to it.
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("login"))->text(),
                 QStringLiteral("demo"));
        // The outer spaces are deliberate: the account page must later show "aziz-karimov" without
        // them.
        type(form, QStringLiteral("login"), QStringLiteral(" aziz-karimov "));
        type(form, QStringLiteral("password"), QStringLiteral("demo12345"));
        type(form, QStringLiteral("newPassword"), QStringLiteral("yangi-parol-2026"));
        // Differs from the new password in its last digit, so the first save must be refused with
        // the dialog left open.
        type(form, QStringLiteral("confirmation"), QStringLiteral("yangi-parol-2027"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(formError(form), QStringLiteral("Parollar mos kelmadi."));
        // Only the confirmation is typed again. The second save succeeds only if the other fields
        // kept their text.
        type(form, QStringLiteral("confirmation"), QStringLiteral("yangi-parol-2026"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() == nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->busy(), 20000);
        QCOMPARE(m_root->message(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(page.get(), QStringLiteral("Login")),
                                  QStringLiteral("aziz-karimov"), 20000);
        // An empty result means the service refused the sign-in: the old pair must fail and the
        // new one must work.
        QVERIFY(m_demo->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")).isEmpty());
        QVERIFY(!m_demo->signIn(QStringLiteral("aziz-karimov"), QStringLiteral("yangi-parol-2026"))
                     .isEmpty());
    }

    // Goes through two dialogs, one for the number and password and one for the code. The number
    // typed as "90 999 88 77" must end up as "+998909998877", with the country code added and the
    // spaces gone.
    void phoneChangeBySms() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        QVERIFY(driver::click(page.get(), QStringLiteral("Raqamni almashtirish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Raqamni almashtirish"));
        QVERIFY(form);
        type(form, QStringLiteral("phone"), QStringLiteral("90 999 88 77"));
        type(form, QStringLiteral("password"), QStringLiteral("demo12345"));
        QVERIFY(driver::click(form, QStringLiteral("Davom etish")));
        OwnerForm* confirm = driver::waitForForm(QStringLiteral("Raqamni tasdiqlash"));
        QVERIFY(confirm);
        // Read from the service in place of a received SMS. This has to wait for the second
        // dialog, as the code belongs to the request the first one sent.
        const QString code = m_demo->lastCode();
        QCOMPARE(code.size(), 6);
        // Five digits, one too few, so the dialog must answer with its message and stay open for
        // the real code.
        type(confirm, QStringLiteral("code"), QStringLiteral("12345"));
        QVERIFY(driver::click(confirm, QStringLiteral("Tasdiqlash")));
        QTRY_COMPARE(formError(confirm), QStringLiteral("6 xonali kodni kiriting."));
        type(confirm, QStringLiteral("code"), code);
        QVERIFY(driver::click(confirm, QStringLiteral("Tasdiqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() == nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->busy(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(page.get(), QStringLiteral("Mobil raqam")),
                                  QStringLiteral("+998909998877"), 20000);
    }

    void phoneChangeByTelegram() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        QList<QUrl> launched;
        // Replaces the opening of links with a recorder, so no browser or Telegram starts during
        // the test. It must be set before the bot button is clicked.
        page->setUrlLauncher([&launched](const QUrl& url) { launched << url; });
        QVERIFY(driver::click(page.get(), QStringLiteral("Raqamni almashtirish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Raqamni almashtirish"));
        QVERIFY(form);
        type(form, QStringLiteral("phone"), QStringLiteral("91 222 33 44"));
        type(form, QStringLiteral("password"), QStringLiteral("demo12345"));
        auto* method = form->findChild<QComboBox*>();
        QVERIFY(method);
        // setCurrentIndex() does not send activated(), so the signal is emitted as well to act
        // like a user's choice.
        method->setCurrentIndex(1);
        Q_EMIT method->activated(1);
        QVERIFY(driver::click(form, QStringLiteral("Davom etish")));
        OwnerForm* confirm = driver::waitForForm(QStringLiteral("Raqamni tasdiqlash"));
        QVERIFY(confirm);
        QVERIFY(driver::click(confirm, QStringLiteral("Telegram botni ochish")));
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first().scheme(), QStringLiteral("https"));
        QCOMPARE(launched.first().host(), QStringLiteral("t.me"));

        // Not yet confirmed in the bot: the dialog stays.
        QVERIFY(driver::click(confirm, QStringLiteral("Tasdiqlash")));
        QTRY_COMPARE_WITH_TIMEOUT(formError(confirm),
                                  QStringLiteral("Yangi raqam hali tasdiqlanmadi."), 20000);
        // The bot's part, then the same dialog confirms.
        QCOMPARE(m_demo->request("GET", m_demo->lastTelegramLink()).status, 200);
        QVERIFY(driver::click(confirm, QStringLiteral("Tasdiqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(driver::shownForm() == nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_root->busy(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(page.get(), QStringLiteral("Mobil raqam")),
                                  QStringLiteral("+998912223344"), 20000);
    }

    void signOutEndsTheServiceSession() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        // Kept before signing out, because the root forgets its token and the last check needs it.
        const QString token = m_root->token();
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        QVERIFY(driver::click(page.get(), QStringLiteral("Akkauntdan chiqish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Akkauntdan chiqish"));
        QVERIFY(form);
        QVERIFY(driver::visibleLabelTexts(form).contains(QStringLiteral("Akkauntdan chiqasizmi?")));
        QVERIFY(driver::click(form, QStringLiteral("Chiqish")));
        // Both conditions are needed: the token may be gone while the sign-out is still working.
        QTRY_VERIFY_WITH_TIMEOUT(m_root->token().isEmpty() && !m_root->busy(), 20000);
        QCOMPARE(m_root->screen(), OwnerMobile::Screen::SignIn);
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(awaitResult(m_platform->secureStore->read(kSessionKey)), std::nullopt);
        // The old token must be refused by the service itself, which shows that the session ended
        // there and not just in the program.
        QCOMPARE(m_demo->call("GET", QStringLiteral("dashboard"), {}, token).status, 401);
    }

    void signOutWhileTheServiceIsStopped() {
        signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        auto page = show<AccountPage>(QStringLiteral("account"));
        QVERIFY(page);
        // Stopped only after the page is open, so signing in and loading work and the sign-out
        // alone meets a dead service.
        m_demo->stop();
        QVERIFY(driver::click(page.get(), QStringLiteral("Akkauntdan chiqish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Akkauntdan chiqish"));
        QVERIFY(form);
        QVERIFY(driver::click(form, QStringLiteral("Chiqish")));
        QTRY_VERIFY_WITH_TIMEOUT(m_root->token().isEmpty() && !m_root->busy(), 20000);
        QVERIFY(!m_root->dashboard().has_value());
        QCOMPARE(m_root->screen(), OwnerMobile::Screen::SignIn);
        // The lost connection is reported, yet the user is signed out all the same: token,
        // dashboard and stored session are gone.
        QCOMPARE(m_root->message(),
                 QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        QCOMPARE(awaitResult(m_platform->secureStore->read(kSessionKey)), std::nullopt);
    }
};

QTEST_MAIN(AccountSettingsEndToEndTest)
#include "account_settings_test.moc"
