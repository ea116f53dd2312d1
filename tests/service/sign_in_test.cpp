// Sign-in paths and account requests of the demo service, over real HTTP.

#include "demo_service.h"

#include <QJsonArray>
#include <QTest>

namespace {

const QString kToken = QStringLiteral("token");

// Request body shared by the password sign-ins, for owners and staff alike. chooseMethod is sent
// with each of them; it shows only for an account with two-step protection, which answers with
// loginCheck and a list of methods in place of a token, as twoStepCode checks.
QJsonObject credentials(const QString& login, const QString& password) {
    return {{QStringLiteral("login"), login},
            {QStringLiteral("password"), password},
            {QStringLiteral("chooseMethod"), true}};
}

} // namespace

// One service instance serves the whole run, and Qt Test calls the private slots in declaration
// order, so what one slot changes is there for the next. accountRequests leaves the demo owner
// with the phone number that recovery then starts from, and temporaryStaffPassword leaves kassir
// with another password. A new slot that signs in as one of these accounts has to fit into that
// order.
class SignInTest : public QObject {
    Q_OBJECT

private:
    DemoService service;

    // Any status but 200 gives an empty object, so a refused token shows up in the caller as an
    // empty value that differs from the expected one. Tests that care about the status itself call
    // the service directly.
    QJsonObject dashboard(const QString& token) {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, token);
        return r.status == 200 ? r.body : QJsonObject();
    }

private slots:
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.errorText())); }

    void ownerPassword() {
        const auto r =
            service.call("POST", QStringLiteral("login"), credentials("demo", "demo12345"));
        QCOMPARE(r.status, 200);
        const QString token = r.body.value(kToken).toString();
        QCOMPARE(token.size(), 64);
        const QJsonObject d = dashboard(token);
        QCOMPARE(d.value("actorType").toString(), QStringLiteral("owner"));
        QCOMPARE(d.value("login").toString(), QStringLiteral("demo"));
        // The owner sees six venues of the demo data; the manager in staffPassword sees two of
        // them.
        QCOMPARE(d.value("venues").toArray().size(), 6);
    }

    // The rows differ in what is wrong, yet wrongPassword expects one status and one code for them
    // all. A caller therefore can't tell an unknown login from a wrong password by these.
    void wrongPassword_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("owner") << "login"
                               << "demo"
                               << "demo1234x";
        QTest::newRow("staff") << "staff/login"
                               << "menejer"
                               << "wrong-password";
        QTest::newRow("unknown login") << "login"
                                       << "nobody"
                                       << "demo12345";
        // This pair is correct for an owner, as ownerPassword shows. It fails here because the
        // staff path does not take owner accounts.
        QTest::newRow("owner at staff sign-in") << "staff/login"
                                                << "demo"
                                                << "demo12345";
    }
    void wrongPassword() {
        QFETCH(QString, path);
        QFETCH(QString, login);
        QFETCH(QString, password);
        const auto r = service.call("POST", path, credentials(login, password));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("LOGIN_FAILED"));
        QVERIFY(!r.body.value("error").toString().isEmpty());
    }

    // Throughout this class signIn gets true as its third argument for staff accounts and goes
    // without it for owners. An empty result means that no token was given.
    void staffPassword() {
        const QString token = service.signIn("menejer", "menejer12345", true);
        QVERIFY(!token.isEmpty());
        const QJsonObject d = dashboard(token);
        QCOMPARE(d.value("actorType").toString(), QStringLiteral("staff"));
        QCOMPARE(d.value("venues").toArray().size(), 2);
    }

    // The session is reached in three steps, each needing a value from the one before: the
    // password gives loginCheck, loginCheck gives a challengeId and sends a code, and those two
    // together give the token.
    void twoStepCode() {
        auto r = service.call("POST", "login", credentials("himoya", "himoya12345"));
        QCOMPARE(r.status, 200);
        // The password alone must not open a session for this account, so the reply may not carry
        // a token yet.
        QVERIFY(!r.body.contains(kToken));
        const QString check = r.body.value("loginCheck").toString();
        QVERIFY(!check.isEmpty());
        QCOMPARE(r.body.value("methods").toObject().value("sms").toBool(), true);

        r = service.call("POST", "login/code", {{"method", "sms"}, {"loginCheck", check}});
        QCOMPARE(r.status, 200);
        const QString challenge = r.body.value("challengeId").toString();
        // Read before anything else asks for a code, so that it belongs to the challenge just
        // taken.
        const QString code = service.lastCode();
        QCOMPARE(code.size(), 6);

        // The wrong code must differ from the real one whatever was drawn. A real code of 482913
        // is tried as 000000, and a real code of 000000 is tried as 111111.
        const QString wrong = code == QLatin1String("000000") ? "111111" : "000000";
        r = service.call("POST", "login/verify", {{"challengeId", challenge}, {"code", wrong}});
        QCOMPARE(r.status, 422);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("CODE_INVALID"));

        // Same challenge as the failed try: one wrong code does not use it up.
        r = service.call("POST", "login/verify", {{"challengeId", challenge}, {"code", code}});
        QCOMPARE(r.status, 200);
        QCOMPARE(dashboard(r.body.value(kToken).toString()).value("login").toString(),
                 QStringLiteral("himoya"));

        // A spent code does not open a second session.
        r = service.call("POST", "login/verify", {{"challengeId", challenge}, {"code", code}});
        QCOMPARE(r.status, 422);
    }

    // A temporary password opens a limited session whose one use is to set a lasting password. The
    // reply to that change brings a new token, and only that one is used for the dashboard
    // afterwards.
    void temporaryStaffPassword() {
        auto r = service.call("POST", "staff/login", credentials("kassir", "vaqtincha123"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("passwordChangeRequired").toBool(), true);
        const QString temporary = r.body.value(kToken).toString();
        QVERIFY(!temporary.isEmpty());

        // Nothing but the change itself is allowed with it.
        r = service.call("GET", "dashboard", {}, temporary);
        // 403 and not 401: the session is known, but it may not do this yet.
        QCOMPARE(r.status, 403);

        r = service.call("POST", "staff/password",
                         {{"password", "vaqtincha123"}, {"newPassword", "yangi-parol-1"}},
                         temporary);
        QCOMPARE(r.status, 200);
        const QString token = r.body.value(kToken).toString();
        QCOMPARE(dashboard(token).value("actorType").toString(), QStringLiteral("staff"));

        // Both passwords are tried after the change, since a service that kept the old one working
        // beside the new would pass the second check alone.
        QVERIFY(service.signIn("kassir", "vaqtincha123", true).isEmpty());
        QVERIFY(!service.signIn("kassir", "yangi-parol-1", true).isEmpty());
    }

    void firstSetUp() {
        auto r = service.call("POST", "setup/start",
                              {{"method", "telegram"}, {"phone", "+998935556677"}});
        QCOMPARE(r.status, 200);
        const QString challenge = r.body.value("challengeId").toString();
        // The login is sent with a space on either side and has to come back as "dilshod", so it
        // is trimmed before it is stored. The code is read with lastCode although the method was
        // telegram.
        r = service.call("POST", "setup/finish",
                         {{"challengeId", challenge},
                          {"code", service.lastCode()},
                          {"password", "dilshod-parol"},
                          {"login", " dilshod "}});
        QCOMPARE(r.status, 200);
        const QJsonObject d = dashboard(r.body.value(kToken).toString());
        QCOMPARE(d.value("login").toString(), QStringLiteral("dilshod"));
        QVERIFY(!service.signIn("dilshod", "dilshod-parol").isEmpty());

        // The phone is no longer waiting for a set-up.
        r = service.call("POST", "setup/start", {{"method", "sms"}, {"phone", "+998935556677"}});
        QCOMPARE(r.status, 404);
    }

    // The rows name a kind of token and not the token itself, because the signed-out one has to be
    // made by signing in and out first.
    void ownerSession_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no token") << "none";
        QTest::newRow("unknown token") << "unknown";
        QTest::newRow("signed out") << "logout";
    }
    void ownerSession() {
        QFETCH(QString, kind);
        // Stays empty for the "none" row, which sends the request without a session.
        QString token;
        if (kind == QLatin1String("unknown")) {
            // As long as a real token, which ownerPassword finds to be 64 characters, so its
            // length does not give it away.
            token = QString(64, QLatin1Char('a'));
        } else if (kind == QLatin1String("logout")) {
            token = service.signIn("demo", "demo12345");
            QCOMPARE(service.call("POST", "logout", {}, token).status, 200);
        }
        const auto r = service.call("GET", "dashboard", {}, token);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("OWNER_SESSION"));
    }

    // Runs on a single session from start to end and puts two-step protection back off on the way.
    // The phone number is not put back: it ends as +998909998866, which recovery needs.
    void accountRequests() {
        const QString token = service.signIn("demo", "demo12345");
        auto r = service.call("PATCH", "preferences", {{"telegramBooking", true}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(dashboard(token).value("preferences").toObject().value("telegramBooking").toBool(),
                 true);

        r = service.call("PATCH", "account/credentials",
                         {{"login", "demo"}, {"password", "wrong-one"}, {"newPassword", ""}},
                         token);
        // A wrong current password is answered with 422, since the session itself is valid and 401
        // is kept for a missing or ended one.
        QCOMPARE(r.status, 422);

        r = service.call("PATCH", "security", {{"password", "demo12345"}, {"twoFactor", true}},
                         token);
        QCOMPARE(r.status, 200);
        QCOMPARE(dashboard(token).value("twoFactor").toBool(), true);
        r = service.call("POST", "login", credentials("demo", "demo12345"));
        // Signing in again proves that the setting is in force and not merely reported by the
        // dashboard.
        QVERIFY(r.body.contains("loginCheck"));
        // Without this step the later signIn for demo in recovery would meet the two-step check.
        QCOMPARE(
            service
                .call("PATCH", "security", {{"password", "demo12345"}, {"twoFactor", false}}, token)
                .status,
            200);

        // A new number confirmed by SMS code.
        r = service.call("POST", "account/phone/start",
                         {{"phone", "+998909998877"}, {"password", "demo12345"}, {"method", "sms"}},
                         token);
        QCOMPARE(r.status, 200);
        // The arguments are built from the old reply before the new one is assigned to r, so
        // reusing the variable is fine.
        r = service.call("POST", "account/phone/verify",
                         {{"challengeId", r.body.value("challengeId")},
                          {"pollToken", r.body.value("pollToken")},
                          {"code", service.lastCode()}},
                         token);
        QCOMPARE(r.body.value("status").toString(), QStringLiteral("verified"));
        QCOMPARE(dashboard(token).value("phone").toString(), QStringLiteral("+998909998877"));

        // And one confirmed in the (simulated) Telegram bot.
        r = service.call(
            "POST", "account/phone/start",
            {{"phone", "+998909998866"}, {"password", "demo12345"}, {"method", "telegram"}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(QUrl(r.body.value("telegramUrl").toString()).host(), QStringLiteral("t.me"));
        // Kept in its own object because the same question is asked twice, before and after the
        // confirmation.
        const QJsonObject poll{{"challengeId", r.body.value("challengeId")},
                               {"pollToken", r.body.value("pollToken")}};
        QCOMPARE(service.call("POST", "account/phone/status", poll, token)
                     .body.value("status")
                     .toString(),
                 QStringLiteral("pending"));
        // Opening the link plays the part of the user confirming in the bot. It needs no session
        // token, and the status moves from pending to verified because of it.
        QCOMPARE(service.request("GET", service.lastTelegramLink()).status, 200);
        QCOMPARE(service.call("POST", "account/phone/status", poll, token)
                     .body.value("status")
                     .toString(),
                 QStringLiteral("verified"));
        QCOMPARE(dashboard(token).value("phone").toString(), QStringLiteral("+998909998866"));
    }

    // A valid staff session is refused with 403 on a request that accountRequests makes
    // successfully as the owner.
    void staffIsRefusedOwnerRequests() {
        const QString token = service.signIn("menejer", "menejer12345", true);
        const auto r = service.call("PATCH", "preferences", {{"bookingAlerts", false}}, token);
        QCOMPARE(r.status, 403);
    }

    // Last: it changes the demo owner's password and ends every session.
    void recovery() {
        // Opened before the recovery so that there is a running session to be ended by it.
        const QString old = service.signIn("demo", "demo12345");
        // This number belongs to the demo owner only after accountRequests has run, so the slot
        // can't be run alone.
        auto r =
            service.call("POST", "recovery/start", {{"method", "sms"}, {"phone", "+998909998866"}});
        QCOMPARE(r.status, 200);
        r = service.call("POST", "recovery/finish",
                         {{"challengeId", r.body.value("challengeId")},
                          {"code", service.lastCode()},
                          {"password", "tiklangan-parol"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("login").toString(), QStringLiteral("demo"));
        QCOMPARE(service.call("GET", "dashboard", {}, old).body.value("code").toString(),
                 QStringLiteral("OWNER_SESSION"));
        QVERIFY(service.signIn("demo", "demo12345").isEmpty());
        QVERIFY(!service.signIn("demo", "tiklangan-parol").isEmpty());
    }
};

// Uses QCoreApplication, so no display is needed while the event loop for network replies is
// there. The .moc include below it is required because a class with Q_OBJECT is defined in this
// .cpp file.
QTEST_GUILESS_MAIN(SignInTest)
#include "sign_in_test.moc"
