// The sign-in screen driven as a user would, against a loopback server.
// Runs under a Secret Service (scripts/test).
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"
#include "core/ui/language_menu.h"
#include "core/ui/sign_in_page.h"

#include "../sign_in_fake_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using Step = OwnerSignIn::Step;
Q_DECLARE_METATYPE(OwnerSignIn::Step)

class SignInPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    // Shared by all tests: started once in initTestCase and reset in init, while the members held
    // by pointer are built anew for each test and each data row.
    FakeSignInService m_service;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;
    std::unique_ptr<SignInPage> m_page;

    // Looks the object up through the current root on each call, so it follows the root that init
    // replaces. Usable only between init and cleanup.
    OwnerSignIn& s() { return m_root->signIn(); }

    // The visible input named `label`; null when there is none.
    QLineEdit* input(const QString& label) {
        // Matches the accessible name, which follows the language and the step, so callers pass
        // the label as it is shown at that moment. Fields of other steps may exist but be hidden,
        // and isVisibleTo skips them.
        for (QLineEdit* edit : m_page->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == label && edit->isVisibleTo(m_page.get())) {
                return edit;
            }
        }
        return nullptr;
    }
    // Names come in the order findChildren returns them. The tests compare the whole list, so an
    // extra, missing or reordered field fails them.
    QStringList visibleInputs() {
        QStringList out;
        for (QLineEdit* edit : m_page->findChildren<QLineEdit*>()) {
            if (edit->isVisibleTo(m_page.get())) {
                out << edit->accessibleName();
            }
        }
        return out;
    }
    // Searches for QAbstractButton so that check boxes count as well as push buttons. Disabled
    // buttons are listed too, since only visibility is tested.
    QStringList visibleButtons() {
        QStringList out;
        for (QAbstractButton* button : m_page->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(m_page.get())) {
                out << button->text();
            }
        }
        return out;
    }
    // Finds the label whether or not it is visible. Callers use the result without a null check,
    // so the object name must exist on the page.
    QLabel* label(const char* name) { return m_page->findChild<QLabel*>(QLatin1String(name)); }

    void type(const QString& label, const QString& text) {
        QLineEdit* edit = input(label);
        QVERIFY2(edit != nullptr, qPrintable(label));
        // Real key events follow, so the field's own input limits apply. Text already in the field
        // is not cleared first.
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Presses the button and runs the event loop until the root is no longer busy. This relies on
    // the action marking the root busy during the click itself; a click that starts nothing has
    // nothing to wait for.
    void clickAndWait(const QString& text) {
        QVERIFY2(driver::click(m_page.get(), text), qPrintable(text));
        processEventsUntil([this] { return !m_root->busy(); });
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip all the tests, as none of them can work without the
    // service.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        m_config = std::make_unique<TestConfig>();
        // Several tests compare the whole list of requests or look at its first entry, so each
        // must begin with an empty log and without another test's replies.
        m_service.reset();
        m_platform = makeTestPlatform();
        m_root = std::make_unique<OwnerMobile>(*m_platform);
        m_page = std::make_unique<SignInPage>(*m_root);
        // The test does this wiring itself: from here on a change in the root refreshes the page.
        // With the page as the receiver, the connection ends when the page is destroyed.
        connect(m_root.get(), &OwnerMobile::changed, m_page.get(), &SignInPage::refresh);
        m_page->resize(600, 900);
        m_page->show();
        // The tests check isVisible and the focus, which need a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup() {
        // The reverse of the order in init: the page refers to the root and the root to the
        // platform, so each goes before what it uses.
        m_page.reset();
        m_root.reset();
        m_platform.reset();
        m_config.reset();
    }

    void loginStep() {
        QCOMPARE(label("signInTitle")->text(), QStringLiteral("Ega hisobiga kirish"));
        QCOMPARE(visibleInputs(), (QStringList{"Login", "Parol"}));
        QCOMPARE(visibleButtons(), (QStringList{"Xodim sifatida kirish", "Kirish",
                                                "Birinchi kirish", "Parolni unutdingizmi?"}));
        // With no message set, the label is hidden and does not merely stay empty.
        QVERIFY(!label("signInMessage")->isVisible());
        QVERIFY(!m_page->findChild<QProgressBar*>()->isVisible());
        // The first input has the focus.
        QCOMPARE(QApplication::focusWidget(), input(QStringLiteral("Login")));

        // Staff sign in by login only: no set-up or recovery.
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Xodim sifatida kirish")));
        QVERIFY(s().staffMode());
        QCOMPARE(label("signInTitle")->text(), QStringLiteral("Xodim hisobiga kirish"));
        QCOMPARE(visibleButtons(), (QStringList{"Xodim sifatida kirish", "Kirish"}));
        // The switch stays visible in staff mode, so a second press leads back and the owner's
        // buttons return.
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Xodim sifatida kirish")));
        QVERIFY(!s().staffMode());
        QVERIFY(driver::visibleButton(m_page.get(), QStringLiteral("Birinchi kirish")));
    }

    void switchingModeClearsThePassword() {
        type(QStringLiteral("Login"), QStringLiteral("demo"));
        type(QStringLiteral("Parol"), QStringLiteral("secret"));
        // Typing reaches the sign-in object directly, without pressing a button. The password
        // therefore exists in two places, the field and the object, and both must be emptied
        // below.
        QCOMPARE(s().password, QStringLiteral("secret"));
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Xodim sifatida kirish")));
        QCOMPARE(input(QStringLiteral("Parol"))->text(), QString());
        QCOMPARE(s().password, QString());
        // Only the password is dropped; the login stays for the other mode.
        QCOMPARE(input(QStringLiteral("Login"))->text(), QStringLiteral("demo"));
    }

    void phoneTakesNineDigits_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("nine digits") << "901234567"
                                     << "901234567";
        QTest::newRow("a tenth digit is refused") << "9012345678"
                                                  << "901234567";
        // Each character is judged by itself: from "90 a1-2+3" the space, the letter and both
        // signs are dropped, and 9, 0, 1, 2, 3 remain. The input is not refused as a whole.
        QTest::newRow("letters, spaces and signs are refused") << "90 a1-2+3"
                                                               << "90123";
    }
    void phoneTakesNineDigits() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Parolni unutdingizmi?")));
        QCOMPARE(label("signInTitle")->text(), QStringLiteral("Parolni tiklash"));
        QLineEdit* phone = input(QStringLiteral("Hisobga bog‘langan raqam"));
        QVERIFY(phone != nullptr);
        // Tests for this one hint; the field may carry others.
        QVERIFY(phone->inputMethodHints() & Qt::ImhDigitsOnly);
        QTest::keyClicks(phone, keys);
        QCOMPARE(phone->text(), text);
        // The sign-in object holds the same bare digits as the field, with no country prefix.
        QCOMPARE(s().phone, text);
        // "+998" is shown before the digits, untranslated, and is not part of them.
        const auto prefix = phone->findChild<QLabel*>(QStringLiteral("inputPrefix"));
        QVERIFY(prefix != nullptr && prefix->isVisible());
        QCOMPARE(prefix->text(), QStringLiteral("+998"));
        // The prefix is a label lying inside the field, so the text must start to the right of it
        // or the digits would be drawn underneath.
        QVERIFY(phone->textMargins().left() >= prefix->width());
    }

    void codeTakesSixDigits_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("six digits") << "123456"
                                    << "123456";
        QTest::newRow("a seventh digit is refused") << "1234567"
                                                    << "123456";
        QTest::newRow("letters are refused") << "12ab34"
                                             << "1234";
    }
    void codeTakesSixDigits() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        // The code step opens only after the service has answered the request for a code, so the
        // test prepares that answer and goes through the set-up path to get there.
        m_service.reply(QStringLiteral("setup/start"), 200, {{"challengeId", "c1"}});
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Birinchi kirish")));
        type(QStringLiteral("Hisobga bog‘langan raqam"), QStringLiteral("935556677"));
        clickAndWait(QStringLiteral("SMS orqali kod olish"));
        QLineEdit* code = input(QStringLiteral("SMS kodi"));
        QVERIFY(code != nullptr);
        QVERIFY(code->inputMethodHints() & Qt::ImhDigitsOnly);
        // The focus is expected on the code field once the request has ended, so the user can type
        // the code straight away.
        QCOMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, keys);
        QCOMPARE(code->text(), text);
        QCOMPARE(s().code, text);
    }

    // An empty `start` means the ordinary sign-in with a password; otherwise it is the button that
    // opens the flow. `inputs` is the full list of fields expected beside the code, which depends
    // on where the code was asked for.
    void codeStepByOrigin_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("sign-in code by Telegram")
            << ""
            << "Telegramdan kod olish" << QStringList{"Telegram kodi"};
        QTest::newRow("set-up code by SMS")
            << "Birinchi kirish"
            << "SMS orqali kod olish"
            << QStringList{"SMS kodi", "Yangi login", "Yangi parol", "Parolni takrorlang"};
        QTest::newRow("recovery code by Telegram")
            << "Parolni unutdingizmi?"
            << "Telegramdan kod olish"
            << QStringList{"Telegram kodi", "Yangi parol", "Parolni takrorlang"};
    }
    void codeStepByOrigin() {
        QFETCH(QString, start);
        QFETCH(QString, channel);
        QFETCH(QStringList, inputs);
        // Replies for all three flows are prepared in every row, though a row uses only those on
        // its own path. The login reply offers Telegram alone, which is why no SMS button is
        // expected below.
        m_service.reply(QStringLiteral("login"), 200,
                        {{"loginCheck", "k"}, {"methods", QJsonObject{{"telegram", true}}}});
        m_service.reply(QStringLiteral("login/code"), 200, {{"challengeId", "c1"}});
        m_service.reply(QStringLiteral("setup/start"), 200, {{"challengeId", "c1"}});
        m_service.reply(QStringLiteral("recovery/start"), 200, {{"challengeId", "c1"}});
        // Typed before the flows part, so that the set-up row can check that the login is carried
        // over to its code step.
        type(QStringLiteral("Login"), QStringLiteral("dilshod"));
        if (start.isEmpty()) {
            type(QStringLiteral("Parol"), QStringLiteral("password-1"));
            clickAndWait(QStringLiteral("Kirish"));
            QCOMPARE(visibleButtons(), (QStringList{"Telegramdan kod olish", "Orqaga"}));
        } else {
            QVERIFY(driver::click(m_page.get(), start));
            type(QStringLiteral("Hisobga bog‘langan raqam"), QStringLiteral("935556677"));
        }
        // In the sign-in row this button is on the method step, in the other two on the phone
        // step. All three arrive at the same code step.
        clickAndWait(channel);
        QCOMPARE(label("signInTitle")->text(), QStringLiteral("Tasdiqlash kodi"));
        QCOMPARE(visibleInputs(), inputs);
        QCOMPARE(visibleButtons(), (QStringList{"Tasdiqlash", "Orqaga"}));
        if (inputs.contains(QStringLiteral("Yangi login"))) {
            // The same login field as the first step: what was typed is there.
            QCOMPARE(input(QStringLiteral("Yangi login"))->text(), QStringLiteral("dilshod"));
        }
        for (const QString& secret :
             {QStringLiteral("Yangi parol"), QStringLiteral("Parolni takrorlang")}) {
            // The sign-in row has neither field, so the lookup gives null and the check is passed
            // over.
            if (QLineEdit* edit = input(secret)) {
                QCOMPARE(edit->echoMode(), QLineEdit::Password);
            }
        }
    }

    void methodStepShowsOfferedChannels_data() {
        QTest::addColumn<QJsonObject>("methods");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("both") << QJsonObject{{"sms", true}, {"telegram", true}}
                              << QStringList{"Telegramdan kod olish", "SMS orqali kod olish",
                                             "Orqaga"};
        QTest::newRow("SMS only") << QJsonObject{{"sms", true}, {"telegram", false}}
                                  << QStringList{"SMS orqali kod olish", "Orqaga"};
        // A channel missing from the reply counts as not offered, just like one set to false. With
        // none offered the step still opens, and the only way on is back.
        QTest::newRow("none") << QJsonObject() << QStringList{"Orqaga"};
    }
    void methodStepShowsOfferedChannels() {
        QFETCH(QJsonObject, methods);
        QFETCH(QStringList, buttons);
        // A reply with "loginCheck" and "methods" but no token leads to the choice of a channel
        // and does not sign in.
        m_service.reply(QStringLiteral("login"), 200, {{"loginCheck", "k"}, {"methods", methods}});
        type(QStringLiteral("Login"), QStringLiteral("himoya"));
        type(QStringLiteral("Parol"), QStringLiteral("himoya12345"));
        clickAndWait(QStringLiteral("Kirish"));
        QCOMPARE(s().step(), Step::Method);
        QCOMPARE(visibleInputs(), QStringList());
        QCOMPARE(visibleButtons(), buttons);
        QVERIFY(driver::click(m_page.get(), QStringLiteral("Orqaga")));
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(input(QStringLiteral("Login"))->text(), QStringLiteral("himoya"));
        // Going back keeps the login but drops the password, so it has to be typed again.
        QCOMPARE(input(QStringLiteral("Parol"))->text(), QString());
    }

    void secretInputsHideTheirText() {
        const Qt::InputMethodHints secret =
            Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
        QLineEdit* password = input(QStringLiteral("Parol"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Masking and comparing with the whole set requires all three hints; a plain bit test
        // would be satisfied by any one of them.
        QCOMPARE(password->inputMethodHints() & secret, secret);
        QVERIFY(input(QStringLiteral("Login"))->inputMethodHints() & Qt::ImhNoPredictiveText);
        // Enters the step directly, without the service. The fields are checked with no event loop
        // turn in between, so the page must have refreshed by the time move() returns.
        s().move(Step::StaffPassword);
        const QStringList labels{"Vaqtinchalik parol", "Yangi parol", "Parolni takrorlang"};
        QCOMPARE(visibleInputs(), labels);
        for (const QString& name : labels) {
            QLineEdit* edit = input(name);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->inputMethodHints() & secret, secret);
        }
        QCOMPARE(visibleButtons(), (QStringList{"Saqlash", "Orqaga"}));
    }

    // The service refuses this sign-in, so the test sees the page both during the action and after
    // its failure. Qt takes the focus from a field when it is disabled, so the page has to give it
    // back afterwards, which the last check covers.
    void everyControlIsDisabledWhileBusy() {
        const QString refusal = QStringLiteral("Login yoki parol noto‘g‘ri.");
        m_service.reply(QStringLiteral("login"), 401, {{"error", refusal}});
        type(QStringLiteral("Login"), QStringLiteral("demo"));
        type(QStringLiteral("Parol"), QStringLiteral("wrong-password"));
        // keyClick returns before the event loop runs again, so the checks below see the page
        // while the request is still under way.
        QTest::keyClick(input(QStringLiteral("Parol")), Qt::Key_Return);
        // The action has started; nothing can be typed or pressed until it ends.
        QVERIFY(m_root->busy());
        QVERIFY(m_page->findChild<QProgressBar*>()->isVisible());
        // Fields and buttons share no narrower base class than QWidget, hence the search over all
        // widgets and the casts. Hidden controls of other steps are left out.
        for (QWidget* w : m_page->findChildren<QWidget*>()) {
            if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)) &&
                w->isVisibleTo(m_page.get())) {
                QVERIFY2(!w->isEnabled(),
                         qPrintable(w->accessibleName() + w->property("text").toString()));
            }
        }
        // The driver reports false for a disabled button, and the step must not have changed.
        QVERIFY(!driver::click(m_page.get(), QStringLiteral("Birinchi kirish")));
        QCOMPARE(s().step(), Step::Login);

        processEventsUntil([this] { return !m_root->busy(); });
        QVERIFY(!m_page->findChild<QProgressBar*>()->isVisible());
        QVERIFY(input(QStringLiteral("Parol"))->isEnabled());
        QVERIFY(driver::visibleButton(m_page.get(), QStringLiteral("Kirish"))->isEnabled());
        // The service's message, and the typed password kept.
        QCOMPARE(label("signInMessage")->text(), refusal);
        QVERIFY(label("signInMessage")->isVisible());
        // Unlike going back or switching the mode, a refused sign-in keeps the password so that it
        // can be corrected.
        QCOMPARE(input(QStringLiteral("Parol"))->text(), QStringLiteral("wrong-password"));
        // The input that had the focus has it again.
        QCOMPARE(QApplication::focusWidget(), input(QStringLiteral("Parol")));
    }

    void typingSurvivesRefresh() {
        QLineEdit* login = input(QStringLiteral("Login"));
        type(QStringLiteral("Login"), QStringLiteral("demo-user"));
        // The cursor is put inside the text on purpose. Setting the text again would move it to
        // the end, from 3 to 9, so the position shows whether a refresh rewrote the field.
        login->setCursorPosition(3);
        m_root->setMessage(QStringLiteral("Birinchi kirish"));
        // This already refreshes the page through the connection made in init; the direct call
        // after it makes a second refresh, which must be just as harmless.
        m_root->notifyChanged();
        m_page->refresh();
        QCOMPARE(login->text(), QStringLiteral("demo-user"));
        QCOMPARE(login->cursorPosition(), 3);
        QCOMPARE(QApplication::focusWidget(), login);
        // The same widget as before, not a new one filled with the same text.
        QCOMPARE(input(QStringLiteral("Login")), login);
        // Shows that the refresh really took place, without which the checks above would prove
        // nothing.
        QCOMPARE(label("signInMessage")->text(), QStringLiteral("Birinchi kirish"));
    }

    // Screen readers and voice input set the text without editing it; the
    // sign-in sends what the fields show.
    void textSetThroughAssistiveTechnologyIsSent() {
        m_service.reply(QStringLiteral("login"), 200, {{"token", "tok-1"}});
        for (const auto& [label, text] :
             {std::pair{QStringLiteral("Login"), QStringLiteral("ovozli")},
              std::pair{QStringLiteral("Parol"), QStringLiteral("ovozli-parol")}}) {
            QLineEdit* edit = input(label);
            QVERIFY2(edit != nullptr, qPrintable(label));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(accessible != nullptr);
            // Setting the text this way emits textChanged but not textEdited, so a page listening
            // only to textEdited would send empty values.
            accessible->setText(QAccessible::Value, text);
            QCOMPARE(edit->text(), text);
        }
        // The object must hold the values before the button is pressed; no later key event will
        // bring them over.
        QCOMPARE(s().login, QStringLiteral("ovozli"));
        QCOMPARE(s().password, QStringLiteral("ovozli-parol"));
        clickAndWait(QStringLiteral("Kirish"));
        // value(0) gives an empty string when nothing was requested, so the test fails here before
        // first() is called on an empty list.
        QCOMPARE(m_service.requestedPaths().value(0), QStringLiteral("login"));
        const QJsonObject sent = m_service.exchanges().first().body;
        QCOMPARE(sent.value("login").toString(), QStringLiteral("ovozli"));
        QCOMPARE(sent.value("password").toString(), QStringLiteral("ovozli-parol"));
    }

    void enterMovesOnAndSignsIn() {
        m_service.reply(QStringLiteral("login"), 200, {{"token", "tok-1"}});
        type(QStringLiteral("Login"), QStringLiteral("demo"));
        QTest::keyClick(input(QStringLiteral("Login")), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), input(QStringLiteral("Parol")));
        // Enter in the login field only moves the focus on; no request may have been sent yet.
        QCOMPARE(m_service.exchanges().size(), 0);
        QTest::keyClicks(input(QStringLiteral("Parol")), QStringLiteral("demo12345"));
        QTest::keyClick(input(QStringLiteral("Parol")), Qt::Key_Return);
        processEventsUntil([this] { return !m_root->busy(); });
        // A token in the login reply makes the root load the dashboard at once, as part of the
        // same busy period. No dashboard reply is prepared here, so the fake service answers that
        // request by itself.
        QCOMPARE(m_service.requestedPaths(), (QStringList{"login", "dashboard"}));
        QCOMPARE(m_service.exchanges().first().body.value("password").toString(),
                 QStringLiteral("demo12345"));
        QVERIFY(m_root->dashboard().has_value());
    }

    void reloadWhenTheDashboardFailedToLoad() {
        QVERIFY(!driver::visibleButton(m_page.get(), QStringLiteral("Hisobni qayta yuklash")));
        // A token without a dashboard is the state left by a sign-in whose dashboard failed to
        // load. It is set directly, so the request log stays empty until the button is pressed.
        m_root->setToken(QStringLiteral("held-token"));
        m_root->notifyChanged();
        clickAndWait(QStringLiteral("Hisobni qayta yuklash"));
        // Reloading uses the token already held: only the dashboard is requested, with no new
        // login.
        QCOMPARE(m_service.requestedPaths(), QStringList{"dashboard"});
        QCOMPARE(m_service.exchanges().first().authorization, QByteArray("Bearer held-token"));
        QVERIFY(m_root->dashboard().has_value());
        QVERIFY(!driver::visibleButton(m_page.get(), QStringLiteral("Hisobni qayta yuklash")));
    }

    void languageMenu() {
        LanguageMenuButton button(*m_root);
        QMenu* menu = button.languageMenu();
        QStringList names;
        QString checked;
        for (QAction* action : menu->actions()) {
            names << action->text();
            if (action->isChecked()) {
                checked = action->text();
            }
        }
        // This order gives the indexes used below: 1 is Uzbek in Cyrillic, 2 is Russian.
        QCOMPARE(names, (QStringList{"O‘zbekcha", "Ўзбекча", "Русский"}));
        QCOMPARE(checked, QStringLiteral("O‘zbekcha"));
        QCOMPARE(button.toolTip(), QStringLiteral("Dastur tili"));

        // Triggers the action without opening the menu, so no menu event loop has to be ended.
        menu->actions().at(2)->trigger();
        QCOMPARE(m_root->language(), QStringLiteral("ru"));
        // The choice is also written to the preferences, not just held by the root.
        QCOMPARE(m_platform->preferences->text(QStringLiteral("owner-language")),
                 std::optional<QString>(QStringLiteral("ru")));
        QVERIFY(menu->actions().at(2)->isChecked());
        QCOMPARE(button.toolTip(), ownerTranslate(QStringLiteral("Dastur tili"), "ru"));
        // The page follows at once; the language names stay as written.
        QCOMPARE(label("signInTitle")->text(),
                 ownerTranslate(QStringLiteral("Ega hisobiga kirish"), "ru"));
        // If the translation merely returned its input, the comparison above would pass on an
        // untranslated page; this check rules that out.
        QVERIFY(label("signInTitle")->text() != QStringLiteral("Ega hisobiga kirish"));
        QVERIFY(driver::visibleButton(m_page.get(), ownerTranslate("Kirish", "ru")));
        // Accessible names are translated along with the visible texts, so the field is now found
        // only by its Russian name.
        QVERIFY(input(ownerTranslate("Parol", "ru")) != nullptr);
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Ўзбекча"));

        menu->actions().at(1)->trigger();
        QCOMPARE(m_root->language(), QStringLiteral("uz-Cyrl"));
        // Compared with the written-out Cyrillic text and not with a call to the translator, so
        // this also checks the translation itself.
        QCOMPARE(label("signInTitle")->text(), QStringLiteral("Эга ҳисобига кириш"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(SignInPageTest)
#include "sign_in_page_test.moc"
