// The sign-in steps against a real loopback server: the requests each action
// sends, the steps it leads to, the checks made before anything is sent, and
// answers that are refused or broken. Runs under a Secret Service (scripts/test).
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"

#include "sign_in_fake_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QJsonArray>
#include <QTest>

#include <functional>
#include <memory>

using Step = OwnerSignIn::Step;
// Registers the enum with Qt's meta-type system, through which addColumn<Step> and QFETCH(Step,
// ...) carry table values. The macro specializes a Qt template, so it has to stay at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(OwnerSignIn::Step)

namespace {

// Expected when the service answers 200 but the body lacks a field the step needs or has it in the
// wrong type. These texts are spelled out here, so new wording in the application must be copied
// here too.
const QString kConnectionLost = QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring.");
// The prefix is not typed: 935556677 in the field is sent as +998935556677.
const QString kPhoneMessage = QStringLiteral("+998 dan keyingi 9 ta raqamni kiriting.");
const QString kCodeMessage = QStringLiteral("6 xonali kodni kiriting.");
const QString kMismatch = QStringLiteral("Parollar mos kelmadi.");
// This one reports success, yet it arrives through the same message() as the errors, so a test
// that expects an empty message has to make an exception for a finished recovery.
const QString kRecovered = QStringLiteral("Parol yangilandi. Yangi parol bilan kiring.");

// Builds the flags as JSON booleans. That type matters: a text or a number in the same place does
// not count as an offered channel.
QJsonObject methods(bool sms, bool telegram) {
    return {{QStringLiteral("sms"), sms}, {QStringLiteral("telegram"), telegram}};
}

// The answer to a correct password that still needs a code. It has no token, and its loginCheck
// must come back in the later login/code request.
QJsonObject checkAnswer(const QJsonObject& offered) {
    return {{QStringLiteral("loginCheck"), QStringLiteral("check-1")},
            {QStringLiteral("methods"), offered}};
}

// The answer that completes a sign-in: with a token in it no further code is asked for.
QJsonObject tokenAnswer(const QString& token) {
    return {{QStringLiteral("token"), token}};
}

// The answer to a request for a code. The id has to reappear next to the typed code when that code
// is submitted.
QJsonObject challengeAnswer() {
    return {{QStringLiteral("challengeId"), QStringLiteral("challenge-7")}};
}

} // namespace

// Tests work on the real OwnerMobile and its OwnerSignIn, both new for each test and row. An
// action runs to its end before the checks, which then compare the resulting state with the
// requests the fake service recorded.
class OwnerSignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    // One server for the whole run: it is started once and only reset between tests. Tests also
    // reset it midway, to leave the requests of the lead-up out of the count, and then set the
    // answers they still need.
    FakeSignInService m_service;
    // Declared before the root, which is built from a reference to it, so that the root is also
    // destroyed first if cleanup() has not run.
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;

    // Looked up on each use because init() replaces the root. A reference kept from one test would
    // dangle in the next.
    OwnerSignIn& s() { return m_root->signIn(); }

    // Goes through OwnerMobile::run, as the action's errors are read from the root's message(). It
    // blocks until the task ends, so the lines after it see the final state.
    void act(std::function<QCoro::Task<>()> action) { awaitResult(m_root->run(std::move(action))); }
    void signIn() {
        act([this] { return s().signIn(); });
    }
    void requestCode(const QString& channel) {
        act([this, channel] { return s().requestCode(channel); });
    }
    void submitCode() {
        act([this] { return s().submitCode(); });
    }

    // The code step, its code asked for from `origin` by SMS.
    void reachCode(Step origin) {
        // Which path is asked depends on the origin: Login leads to login/code, Activation to
        // setup/start and Recovery to recovery/start. Setting the three answers at once keeps the
        // helper free of a second case split.
        m_service.reply(QStringLiteral("login/code"), 200, challengeAnswer());
        m_service.reply(QStringLiteral("setup/start"), 200, challengeAnswer());
        m_service.reply(QStringLiteral("recovery/start"), 200, challengeAnswer());
        // This origin cannot be entered with move() alone, because the code request needs the
        // loginCheck of an accepted password. The other two start from a phone number.
        if (origin == Step::Login) {
            m_service.reply(QStringLiteral("login"), 200, checkAnswer(methods(true, true)));
            s().login = QStringLiteral("himoya");
            s().password = QStringLiteral("secret-pass");
            signIn();
            QCOMPARE(s().step(), Step::Method);
        } else {
            s().move(origin);
            s().phone = QStringLiteral("901234567");
        }
        requestCode(QStringLiteral("sms"));
        QCOMPARE(s().step(), Step::Code);
        // The origin outlives the change to the code step and decides which request submitCode()
        // sends: verify, finish the set-up or finish the recovery.
        QCOMPARE(s().origin(), origin);
    }

    // The forced change of a temporary staff password, reached with `token`.
    void reachStaffPassword(const QString& token) {
        // The token here does not complete the sign-in. The flag beside it holds the user on the
        // password step, and the token only serves to authorize the change or the sign-out.
        m_service.reply(
            QStringLiteral("staff/login"), 200,
            {{QStringLiteral("passwordChangeRequired"), true}, {QStringLiteral("token"), token}});
        // The mode goes first: switching it clears the password field, and it selects staff/login
        // instead of login.
        s().setStaffMode(true);
        s().login = QStringLiteral("kassir");
        s().password = QStringLiteral("vaqtincha123");
        signIn();
        QCOMPARE(s().step(), Step::StaffPassword);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    // Runs before each row of a data-driven test as well, so no typed field, token or recorded
    // request carries over from one row to the next.
    void init() {
        m_config = std::make_unique<TestConfig>();
        m_service.reset();
        m_platform = makeTestPlatform();
        m_root = std::make_unique<OwnerMobile>(*m_platform);
    }

    // Takes things down in the reverse order of init(), the root before the platform it refers to.
    void cleanup() {
        m_root.reset();
        m_platform.reset();
        m_config.reset();
    }

    // The staff flag changes the title of the login step only among these rows; the method and
    // code steps share one title.
    void titles_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("title");
        QTest::newRow("owner login") << Step::Login << false << "Ega hisobiga kirish";
        QTest::newRow("staff login") << Step::Login << true << "Xodim hisobiga kirish";
        QTest::newRow("activation") << Step::Activation << false << "Birinchi kirish";
        QTest::newRow("recovery") << Step::Recovery << false << "Parolni tiklash";
        QTest::newRow("method") << Step::Method << true << "Tasdiqlash kodi";
        QTest::newRow("code") << Step::Code << false << "Tasdiqlash kodi";
        QTest::newRow("staff password")
            << Step::StaffPassword << true << "Vaqtinchalik parolni almashtirish";
    }
    void titles() {
        QFETCH(Step, step);
        QFETCH(bool, staff);
        QFETCH(QString, title);
        s().setStaffMode(staff);
        s().move(step);
        QCOMPARE(s().title(), title);
    }

    void requestsOfEachAction_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // The test types "  demo " and " pass word ". The login is trimmed, while the spaces of
        // the password belong to it and are sent as typed.
        QTest::newRow("owner password")
            << "owner password"
            << "login"
            << QJsonObject{{"login", "demo"}, {"password", " pass word "}, {"chooseMethod", true}};
        QTest::newRow("staff password")
            << "staff password"
            << "staff/login"
            << QJsonObject{{"login", "demo"}, {"password", " pass word "}, {"chooseMethod", true}};
        QTest::newRow("set-up code by Telegram")
            << "set-up code"
            << "setup/start" << QJsonObject{{"method", "telegram"}, {"phone", "+998935556677"}};
        QTest::newRow("recovery code by SMS")
            << "recovery code"
            << "recovery/start" << QJsonObject{{"method", "sms"}, {"phone", "+998935556677"}};
        QTest::newRow("code of a password check")
            << "check code"
            << "login/code" << QJsonObject{{"method", "sms"}, {"loginCheck", "check-1"}};
        QTest::newRow("verify a sign-in code")
            << "verify"
            << "login/verify" << QJsonObject{{"challengeId", "challenge-7"}, {"code", "123456"}};
        // Only the set-up sends a login, trimmed from " dilshod ". The recovery finds its account
        // through the challenge, and the repeated password is compared locally and never sent.
        QTest::newRow("finish the set-up") << "finish set-up"
                                           << "setup/finish"
                                           << QJsonObject{{"challengeId", "challenge-7"},
                                                          {"code", "123456"},
                                                          {"password", "new-password-1"},
                                                          {"login", "dilshod"}};
        QTest::newRow("finish the recovery") << "finish recovery"
                                             << "recovery/finish"
                                             << QJsonObject{{"challengeId", "challenge-7"},
                                                            {"code", "123456"},
                                                            {"password", "new-password-1"}};
    }
    void requestsOfEachAction() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        m_service.reply(QStringLiteral("login"), 200, checkAnswer(methods(true, false)));
        m_service.reply(QStringLiteral("staff/login"), 200, checkAnswer(methods(true, false)));
        m_service.reply(QStringLiteral("login/verify"), 200, tokenAnswer("t-verify"));
        m_service.reply(QStringLiteral("setup/finish"), 200, tokenAnswer("t-setup"));
        m_service.reply(QStringLiteral("recovery/finish"), 200, {{"login", "demo"}});
        m_service.reply(QStringLiteral("setup/start"), 200, challengeAnswer());
        m_service.reply(QStringLiteral("recovery/start"), 200, challengeAnswer());

        if (action == QLatin1String("owner password") ||
            action == QLatin1String("staff password")) {
            s().setStaffMode(action.startsWith(QLatin1String("staff")));
            s().login = QStringLiteral("  demo ");
            s().password = QStringLiteral(" pass word ");
            signIn();
        } else if (action == QLatin1String("set-up code") ||
                   action == QLatin1String("recovery code")) {
            // The action's name selects both the starting step and the channel, so the two phone
            // paths cover Telegram and SMS between them.
            const bool setUp = action.startsWith(QLatin1String("set-up"));
            s().move(setUp ? Step::Activation : Step::Recovery);
            s().phone = QStringLiteral("935556677");
            requestCode(setUp ? QStringLiteral("telegram") : QStringLiteral("sms"));
        } else if (action == QLatin1String("check code")) {
            // The helper itself sends the login/code request that is checked below, so the service
            // must not be reset after it.
            reachCode(Step::Login);
        } else {
            const Step origin = action == QLatin1String("verify")          ? Step::Login
                                : action == QLatin1String("finish set-up") ? Step::Activation
                                                                           : Step::Recovery;
            reachCode(origin);
            // Filled in only after the code step is reached, since an accepted password and move()
            // both empty the password field. The sign-in case fills the passwords too, which shows
            // that they stay out of the login/verify body.
            s().login = QStringLiteral(" dilshod ");
            s().code = QStringLiteral("123456");
            s().password = QStringLiteral("new-password-1");
            s().passwordRepeat = QStringLiteral("new-password-1");
            // Drops what the lead-up sent, so the search below sees only the requests of
            // submitCode(). The answers for that call are then set again.
            m_service.reset();
            m_service.reply(QStringLiteral("login/verify"), 200, tokenAnswer("t-verify"));
            m_service.reply(QStringLiteral("setup/finish"), 200, tokenAnswer("t-setup"));
            m_service.reply(QStringLiteral("recovery/finish"), 200, {{"login", "demo"}});
            submitCode();
        }
        QCOMPARE(m_root->message(),
                 action == QLatin1String("finish recovery") ? kRecovered : QString());
        const auto exchanges = m_service.exchanges();
        // Searches from the newest request backwards and by path, not by position, because a token
        // is followed by a request for the dashboard.
        const auto sent = std::find_if(exchanges.crbegin(), exchanges.crend(),
                                       [&](const auto& e) { return e.path == path; });
        // The failure text lists the paths that were requested, which shows at once whether a
        // wrong path or no request at all was the cause.
        QVERIFY2(sent != exchanges.crend(), qPrintable(m_service.requestedPaths().join(',')));
        QVERIFY(sent->post);
        // Compares the whole object, so an extra field fails the test just as a missing one does.
        QCOMPARE(sent->body, body);
        // Nobody is signed in yet: no token goes with a sign-in request.
        QCOMPARE(sent->authorization, QByteArray());
    }

    void passwordCheckLeadsToChoosingAChannel_data() {
        QTest::addColumn<QJsonObject>("offered");
        QTest::addColumn<QStringList>("channels");
        // Telegram is listed first. This is not the key order of the JSON object, where "sms"
        // sorts before "telegram".
        QTest::newRow("both") << methods(true, true) << QStringList{"telegram", "sms"};
        QTest::newRow("SMS only") << methods(true, false) << QStringList{"sms"};
        QTest::newRow("Telegram only") << methods(false, true) << QStringList{"telegram"};
        // An empty object is a valid answer and still leads to the method step, with nothing to
        // choose. An answer without "methods" is refused instead.
        QTest::newRow("none") << QJsonObject() << QStringList();
        // Neither the text "true" nor the number 1 is converted to a flag, so both channels count
        // as not offered.
        QTest::newRow("a text is not a flag")
            << QJsonObject{{"sms", "true"}, {"telegram", 1}} << QStringList();
    }
    void passwordCheckLeadsToChoosingAChannel() {
        QFETCH(QJsonObject, offered);
        QFETCH(QStringList, channels);
        m_service.reply(QStringLiteral("login"), 200, checkAnswer(offered));
        s().login = QStringLiteral("himoya");
        s().password = QStringLiteral("himoya12345");
        signIn();
        QCOMPARE(s().step(), Step::Method);
        QCOMPARE(s().origin(), Step::Login);
        QCOMPARE(s().methods(), offered);
        QCOMPARE(s().offeredChannels(), channels);
        // The password is dropped as soon as the service accepts it; from here on the loginCheck
        // stands for it.
        QCOMPARE(s().password, QString());
        QVERIFY(m_root->token().isEmpty());
        // A channel that is not offered asks the service nothing.
        m_service.reset();
        // Calls the action directly with the channels left out of the list, so the refusal is
        // shown to be in the action and not only in what the screen displays. The "both" row has
        // nothing to try here.
        for (const QString& channel : {QStringLiteral("telegram"), QStringLiteral("sms")}) {
            if (!channels.contains(channel)) {
                requestCode(channel);
            }
        }
        QCOMPARE(m_service.requestedPaths(), QStringList());
        QCOMPARE(s().step(), Step::Method);
    }

    void wayBack_data() {
        QTest::addColumn<Step>("origin");
        QTest::addColumn<Step>("back");
        // The only origin whose way back is not itself: going back from the code returns to the
        // choice of channel, not to the password.
        QTest::newRow("code of a password check → method") << Step::Login << Step::Method;
        QTest::newRow("set-up code → set-up") << Step::Activation << Step::Activation;
        QTest::newRow("recovery code → recovery") << Step::Recovery << Step::Recovery;
    }
    void wayBack() {
        QFETCH(Step, origin);
        QFETCH(Step, back);
        reachCode(origin);
        // A half-typed code, to show that going back empties the field.
        s().code = QStringLiteral("12");
        QCOMPARE(s().backStep(), back);
        s().move(s().backStep());
        QCOMPARE(s().step(), back);
        QCOMPARE(s().code, QString());
        // Method, Activation and Recovery lead back to Login, so two steps back from any code end
        // there.
        QCOMPARE(s().backStep(), Step::Login);
        s().move(s().backStep());
        QCOMPARE(s().step(), Step::Login);
    }

    void codeLabelFollowsTheChannel() {
        m_service.reply(QStringLiteral("setup/start"), 200, challengeAnswer());
        s().move(Step::Activation);
        s().phone = QStringLiteral("935556677");
        requestCode(QStringLiteral("telegram"));
        QCOMPARE(s().method(), QStringLiteral("telegram"));
        QCOMPARE(s().codeLabel(), QStringLiteral("Telegram kodi"));
        // Moving back keeps the phone number, so the second request needs no retyping and differs
        // from the first only in its channel.
        s().move(Step::Activation);
        requestCode(QStringLiteral("sms"));
        QCOMPARE(s().method(), QStringLiteral("sms"));
        QCOMPARE(s().codeLabel(), QStringLiteral("SMS kodi"));
    }

    void checksBeforeSending_data() {
        QTest::addColumn<Step>("origin");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        // With origin Code the check is on the code step, else on requestCode from origin.
        QTest::newRow("eight digits") << Step::Activation << "90123456"
                                      << ""
                                      << "" << kPhoneMessage;
        QTest::newRow("ten digits") << Step::Recovery << "9012345678"
                                    << ""
                                    << "" << kPhoneMessage;
        // Nine characters long, so a check of the length alone would let it through.
        QTest::newRow("a letter") << Step::Recovery << "90123456a"
                                  << ""
                                  << "" << kPhoneMessage;
        QTest::newRow("spaces") << Step::Activation << "90 123 456"
                                << ""
                                << "" << kPhoneMessage;
        // The repeated password matches here, which leaves the short code as the only reason to
        // refuse.
        QTest::newRow("five-digit code") << Step::Code << ""
                                         << "12345"
                                         << "pw-1234567" << kCodeMessage;
        QTest::newRow("code with a letter") << Step::Code << ""
                                            << "12345x"
                                            << "pw-1234567" << kCodeMessage;
        // The code is valid, so the check gets as far as comparing the two passwords.
        QTest::newRow("passwords differ") << Step::Code << ""
                                          << "123456"
                                          << "pw-7654321" << kMismatch;
    }
    void checksBeforeSending() {
        QFETCH(Step, origin);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        if (origin == Step::Code) {
            // Recovery is used because its finish takes a new password, so both the code check and
            // the password comparison apply.
            reachCode(Step::Recovery);
            s().code = code;
            s().password = QStringLiteral("pw-1234567");
            s().passwordRepeat = repeat;
            // Reaching the code step has already sent recovery/start. Without this reset the empty
            // list expected below would not hold.
            m_service.reset();
            submitCode();
        } else {
            s().move(origin);
            s().phone = phone;
            requestCode(QStringLiteral("sms"));
        }
        QCOMPARE(m_root->message(), message);
        QCOMPARE(m_service.requestedPaths(), QStringList());
        // The origin column doubles as the expected step: a refused check leaves the user where
        // they were, on the code step for the Code rows.
        QCOMPARE(s().step(), origin);
        // A refusal must also end the run, or the screen would stay blocked.
        QVERIFY(!m_root->busy());
    }

    void wrongPasswordKeepsWhatWasTyped() {
        // For an error status with an "error" field the service's own text is shown, unlike the
        // fixed text for a broken answer.
        const QString refusal = QStringLiteral("Login yoki parol noto‘g‘ri.");
        m_service.reply(QStringLiteral("login"), 401,
                        {{"error", refusal}, {"code", "LOGIN_FAILED"}});
        s().login = QStringLiteral("demo");
        s().password = QStringLiteral("wrong-one");
        signIn();
        QCOMPARE(m_root->message(), refusal);
        // Unlike an accepted password, a refused one stays in the field, so that the user can
        // correct it.
        QCOMPARE(s().password, QStringLiteral("wrong-one"));
        QCOMPARE(s().step(), Step::Login);
        QVERIFY(m_root->token().isEmpty());
    }

    void passwordSignInLoadsTheDashboard() {
        m_service.reply(QStringLiteral("login"), 200, tokenAnswer("owner-token-1"));
        s().login = QStringLiteral("demo");
        s().password = QStringLiteral("demo12345");
        signIn();
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(m_root->token(), QStringLiteral("owner-token-1"));
        QVERIFY(m_root->dashboard().has_value());
        QCOMPARE(s().password, QString());
        // The token leads straight to the dashboard request, with no code step between. The test
        // sets no dashboard answer and relies on the one the fake service gives by itself.
        QCOMPARE(m_service.requestedPaths(), (QStringList{"login", "dashboard"}));
        QCOMPARE(m_service.exchanges().last().authorization, QByteArray("Bearer owner-token-1"));
    }

    void recoveryEndsOnTheLoginStep() {
        reachCode(Step::Recovery);
        m_service.reply(QStringLiteral("recovery/finish"), 200, {{"login", "demo"}});
        // Differs from the login in the answer, so "demo" below can only have come from the
        // service.
        s().login = QStringLiteral("someone-else");
        s().code = QStringLiteral("654321");
        s().password = QStringLiteral("new-password-1");
        s().passwordRepeat = QStringLiteral("new-password-1");
        submitCode();
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(s().login, QStringLiteral("demo"));
        QCOMPARE(s().password, QString());
        QCOMPARE(s().passwordRepeat, QString());
        QCOMPARE(s().code, QString());
        QCOMPARE(m_root->message(), kRecovered);
        // Finishing a recovery brings a login and no token: the user still has to sign in with the
        // new password.
        QVERIFY(m_root->token().isEmpty());
        QVERIFY(!m_root->dashboard().has_value());
    }

    void brokenAnswersFailWithTheGenericMessage_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<Step>("stays");
        // The methods are valid, as 1 and 0 turn into booleans in the helper's parameters, so the
        // numeric loginCheck is the only fault in the answer.
        QTest::newRow("loginCheck is a number")
            << "login"
            << "login" << QJsonObject{{"loginCheck", 5}, {"methods", methods(1, 0)}} << Step::Login;
        QTest::newRow("methods missing")
            << "login"
            << "login" << QJsonObject{{"loginCheck", "c"}} << Step::Login;
        QTest::newRow("methods is a list")
            << "login"
            << "login" << QJsonObject{{"loginCheck", "c"}, {"methods", QJsonArray()}}
            << Step::Login;
        // Has neither a token nor a loginCheck, so it matches none of the outcomes a password can
        // have.
        QTest::newRow("no token") << "login"
                                  << "login" << QJsonObject{{"ok", true}} << Step::Login;
        QTest::newRow("token is a number") << "login"
                                           << "login" << QJsonObject{{"token", 12}} << Step::Login;
        // The flag alone does not open the password step, because the change could not be
        // authorized without the token.
        QTest::newRow("password change without a token")
            << "staff"
            << "staff/login" << QJsonObject{{"passwordChangeRequired", true}} << Step::Login;
        QTest::newRow("no challengeId")
            << "recovery"
            << "recovery/start" << QJsonObject{{"method", "sms"}} << Step::Recovery;
        // QJsonValue() is null: the key is present, but it counts as missing.
        QTest::newRow("challengeId is null")
            << "activation"
            << "setup/start" << QJsonObject{{"challengeId", QJsonValue()}} << Step::Activation;
        // The login must be a text, since it is what fills the login field afterwards. Without it
        // the user stays on the code step.
        QTest::newRow("recovery without the login")
            << "code"
            << "recovery/finish" << QJsonObject{{"login", false}} << Step::Code;
    }
    void brokenAnswersFailWithTheGenericMessage() {
        QFETCH(QString, stage);
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        QFETCH(Step, stays);
        // Status 200 in every row, so the failure comes from the body and not from an HTTP error.
        m_service.reply(path, 200, answer);
        if (stage == QLatin1String("login") || stage == QLatin1String("staff")) {
            s().setStaffMode(stage == QLatin1String("staff"));
            s().login = QStringLiteral("demo");
            s().password = QStringLiteral("demo12345");
            signIn();
        } else if (stage == QLatin1String("code")) {
            reachCode(Step::Recovery);
            m_service.reply(path, 200, answer);
            s().code = QStringLiteral("123456");
            s().password = s().passwordRepeat = QStringLiteral("new-password-1");
            submitCode();
        } else {
            s().move(stage == QLatin1String("recovery") ? Step::Recovery : Step::Activation);
            s().phone = QStringLiteral("901112233");
            requestCode(QStringLiteral("sms"));
        }
        QCOMPARE(m_root->message(), kConnectionLost);
        QCOMPARE(s().step(), stays);
        QVERIFY(m_root->token().isEmpty());
        QVERIFY(!m_root->dashboard().has_value());
    }

    // Follows the change from start to end: the temporary token authorizes it, the answer brings
    // the real token, and only then is the dashboard loaded.
    void temporaryStaffPasswordIsReplacedBeforeSigningIn() {
        // A session of an earlier sign-in is still stored.
        awaitResult(m_platform->secureStore->write(QStringLiteral("sadorik.owner.session"),
                                                   QStringLiteral("older-token")));
        reachStaffPassword(QStringLiteral("temporary-token"));
        QCOMPARE(m_root->token(), QStringLiteral("temporary-token"));
        QVERIFY(!m_root->dashboard().has_value());
        // The older session is gone and the temporary token was not stored in its place; it is
        // held only in memory until the password is changed.
        QCOMPARE(
            awaitResult(m_platform->secureStore->read(QStringLiteral("sadorik.owner.session"))),
            std::nullopt);
        QCOMPARE(s().password, QString());

        // The new password must be typed twice alike.
        s().temporaryPassword = QStringLiteral("vaqtincha123");
        s().password = QStringLiteral("my-new-password");
        // One letter short of the new password.
        s().passwordRepeat = QStringLiteral("my-new-passwor");
        m_service.reset();
        act([this] { return s().changeStaffPassword(); });
        QCOMPARE(m_root->message(), kMismatch);
        QCOMPARE(m_service.requestedPaths(), QStringList());
        QCOMPARE(s().step(), Step::StaffPassword);

        // Only the repeat is corrected: the refused attempt kept the temporary and the new
        // password in their fields.
        s().passwordRepeat = QStringLiteral("my-new-password");
        m_service.reply(QStringLiteral("staff/password"), 200, tokenAnswer("staff-token"));
        act([this] { return s().changeStaffPassword(); });
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(m_service.requestedPaths(), (QStringList{"staff/password", "dashboard"}));
        const auto change = m_service.exchanges().first();
        QCOMPARE(change.authorization, QByteArray("Bearer temporary-token"));
        // In this request "password" is the temporary one, while the content of the password field
        // goes out as "newPassword".
        QCOMPARE(change.body,
                 (QJsonObject{{"password", "vaqtincha123"}, {"newPassword", "my-new-password"}}));
        QCOMPARE(m_root->token(), QStringLiteral("staff-token"));
        QVERIFY(m_root->dashboard().has_value());
        // The step returns to Login although the user is now signed in; the loaded dashboard is
        // what marks the session as open.
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(s().temporaryPassword, QString());
        QCOMPARE(s().password, QString());
        QCOMPARE(s().passwordRepeat, QString());
        QVERIFY(s().staffMode());
    }

    void abandoningThePasswordChangeSignsOut_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("service signs out") << 200 << QString();
        // Signing out must not depend on the service: the token and the fields go in both rows,
        // and only the message differs. The 500 answer has no "error" text, so the application's
        // own wording appears.
        QTest::newRow("service fails: still signed out")
            << 500 << QStringLiteral("Server so‘rovni bajarmadi.");
    }
    void abandoningThePasswordChangeSignsOut() {
        QFETCH(int, status);
        QFETCH(QString, message);
        reachStaffPassword(QStringLiteral("temporary-token"));
        s().temporaryPassword = QStringLiteral("vaqtincha123");
        s().password = QStringLiteral("half-typed");
        s().passwordRepeat = QStringLiteral("half");
        // Forgets the staff/login request, so the logout must be the only one recorded.
        m_service.reset();
        m_service.reply(QStringLiteral("logout"), status,
                        status == 200 ? QJsonObject{{"ok", true}} : QJsonObject());
        act([this] { return s().abandonPasswordChange(); });
        QCOMPARE(m_service.requestedPaths(), QStringList{"logout"});
        QCOMPARE(m_service.exchanges().first().authorization, QByteArray("Bearer temporary-token"));
        // The body is empty, not an empty JSON object.
        QCOMPARE(m_service.exchanges().first().rawBody, QByteArray());
        QCOMPARE(m_root->message(), message);
        QVERIFY(m_root->token().isEmpty());
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(s().temporaryPassword, QString());
        QCOMPARE(s().password, QString());
        QCOMPARE(s().passwordRepeat, QString());
        // The mode survives the end of the session.
        QVERIFY(s().staffMode());
    }

    // Fixes what each change clears. Switching the mode empties the password and the message and
    // keeps the login; moving also empties the code and the repeated password.
    void switchingModeAndMovingClearFields() {
        s().login = QStringLiteral("demo");
        s().password = QStringLiteral("typed");
        m_root->setMessage(QStringLiteral("old message"));
        s().setStaffMode(true);
        QVERIFY(s().staffMode());
        QCOMPARE(s().password, QString());
        QCOMPARE(s().login, QStringLiteral("demo"));
        QCOMPARE(m_root->message(), QString());

        s().phone = QStringLiteral("901112233");
        s().code = QStringLiteral("123");
        s().password = QStringLiteral("p");
        s().passwordRepeat = QStringLiteral("p");
        s().temporaryPassword = QStringLiteral("tmp");
        // Set once more because switching the mode has just cleared it; otherwise the check after
        // move() would prove nothing.
        m_root->setMessage(QStringLiteral("old message"));
        s().move(Step::Recovery);
        QCOMPARE(s().step(), Step::Recovery);
        QCOMPARE(m_root->message(), QString());
        QCOMPARE(s().code, QString());
        QCOMPARE(s().password, QString());
        QCOMPARE(s().passwordRepeat, QString());
        QCOMPARE(s().login, QStringLiteral("demo"));
        QCOMPARE(s().phone, QStringLiteral("901112233"));
        // move() leaves the temporary password alone. It is cleared when the password change
        // succeeds or the session ends.
        QCOMPARE(s().temporaryPassword, QStringLiteral("tmp"));
    }

    void endOfSessionReturnsToLogin() {
        s().setStaffMode(true);
        s().move(Step::Recovery);
        s().temporaryPassword = QStringLiteral("tmp");
        // Ends the session directly, without the logout action, so the return to the login step
        // has to come from the end of the session itself.
        awaitResult(m_root->clearSession());
        QCOMPARE(s().step(), Step::Login);
        QCOMPARE(s().temporaryPassword, QString());
        QVERIFY(s().staffMode());
    }

    void anAnswerForAnEarlierStepIsDropped() {
        // The user may not move while an action runs, but the session can end
        // meanwhile: the late answer must not pull the screen to another step.
        m_service.reply(QStringLiteral("setup/start"), 200, challengeAnswer());
        s().move(Step::Activation);
        s().phone = QStringLiteral("935556677");
        // The task is kept instead of awaited, so that the session can end while the request for a
        // code is still under way.
        auto task = m_root->run([this] { return s().requestCode(QStringLiteral("sms")); });
        awaitResult(m_root->clearSession());
        // Waits for the late answer before checking, and before cleanup() destroys the root the
        // task works on. The answer is valid and would otherwise lead to the code step.
        awaitResult(std::move(task));
        QCOMPARE(s().step(), Step::Login);
    }
};

// The tests need an event loop for the network and the coroutines but no window, so a core
// application is enough. The moc file is included below because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(OwnerSignInTest)
#include "owner_sign_in_test.moc"
