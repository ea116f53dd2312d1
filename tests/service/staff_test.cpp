// Staff accounts of a venue and the venue's audit log in the demo service,
// over real HTTP: who may ask, what a new account gets, role changes,
// password resets and what each of them leaves in the audit log.

#include "demo_service.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

// The comparison is case-sensitive, though the service itself treats logins without regard to
// case. No match gives an empty object, whose values are undefined: they read as empty strings,
// and isNull() is false for them.
QJsonObject staffNamed(const QJsonArray& staff, const QString& login) {
    for (const QJsonValue& v : staff) {
        if (v.toObject().value(QStringLiteral("login")).toString() == login) {
            return v.toObject();
        }
    }
    return {};
}

// The newest audit entry with `action` about `objectId`.
QJsonObject auditEntry(const QJsonArray& audit, const QString& action, const QString& objectId) {
    // The log comes newest first, which auditHoldsTheLatestHundredNewestFirst checks, so the first
    // match is also the latest one.
    for (const QJsonValue& v : audit) {
        const QJsonObject entry = v.toObject();
        if (entry.value(QStringLiteral("action")).toString() == action &&
            entry.value(QStringLiteral("objectId")).toString() == objectId) {
            return entry;
        }
    }
    return {};
}

// A body the service accepts as it stands, with the phone written the way a person types it. The
// tests for refusals start from it and spoil one field, so that the expected code can have only
// one cause.
QJsonObject newStaff(const QString& login, const QString& role = QStringLiteral("employee")) {
    return {{"name", "Sinov Xodim"}, {"login", login}, {"phone", "90 123 45 67"}, {"role", role}};
}

} // namespace

// Three sessions are opened once and used by all slots: the owner of the venue, a member of its
// staff and an owner of other venues. The slots share one running service, so accounts, bookings
// and log entries pile up from slot to slot. A test therefore looks up its own records by login or
// id and does not count on a fresh venue.
class StaffServiceTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    QString owner;
    QString staffToken;
    QString otherOwner; // an owner of other venues

    // Asks as the owner, who may see the list. A reply without a list reads as an empty array.
    QJsonArray staffOf(const QString& venue) {
        const auto r = service.call("GET", "venues/" + venue + "/staff", {}, owner);
        return r.body.value(QStringLiteral("staff")).toArray();
    }
    // Entries are in the order the service sends them, and auditEntry relies on that order.
    QJsonArray auditOf(const QString& venue) {
        const auto r = service.call("GET", "venues/" + venue + "/audit", {}, owner);
        return r.body.value(QStringLiteral("audit")).toArray();
    }
    // Takes the token as an argument, unlike the two helpers above, because it is used to see the
    // venues through the eyes of a staff account.
    QStringList venueIds(const QString& token) {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, token);
        QStringList ids;
        for (const QJsonValue& v : r.body.value(QStringLiteral("venues")).toArray()) {
            ids.append(v.toObject().value(QStringLiteral("id")).toString());
        }
        return ids;
    }

private slots:
    // If a check fails in here, Qt Test runs none of the other slots, so they can take the three
    // tokens as present.
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
        staffToken = service.signIn("menejer", "menejer12345", true);
        QVERIFY(!staffToken.isEmpty());
        // Malika signs in with a code from the code log (two-step protection).
        const auto r = service.call(
            "POST", "login",
            {{"login", "himoya"}, {"password", "himoya12345"}, {"chooseMethod", true}});
        QCOMPARE(r.status, 200);
        // The password reply has no token for this account, only loginCheck. That is exchanged for
        // a challengeId and a sent code, and the two together for the token.
        const auto code = service.call(
            "POST", "login/code",
            {{"loginCheck", r.body.value("loginCheck").toString()}, {"method", "sms"}});
        QCOMPARE(code.status, 200);
        const auto verified =
            service.call("POST", "login/verify",
                         {{"challengeId", code.body.value("challengeId").toString()},
                          {"code", service.lastCode()}});
        QCOMPARE(verified.status, 200);
        otherOwner = verified.body.value("token").toString();
        QVERIFY(!otherOwner.isEmpty());
    }

    // The list is wider than the venue's own team: an account with a role only elsewhere is in it
    // too, so the role and not the presence in the list tells who works here.
    void listsEveryAccountWithItsRoleHere() {
        const QJsonArray staff = staffOf("v-bahor");
        QCOMPARE(staffNamed(staff, "menejer").value("role").toString(), QStringLiteral("manager"));
        QCOMPARE(staffNamed(staff, "xodim").value("role").toString(), QStringLiteral("employee"));
        // Cashier at another venue: listed here without a role.
        const QJsonObject bekzod = staffNamed(staff, "kassir");
        // isNull() holds for a JSON null but not for a missing key, so this demands that the
        // account is listed and that its role is stated as null.
        QVERIFY(bekzod.value("role").isNull());
        QCOMPARE(bekzod.value("name").toString(), QStringLiteral("Bekzod Tursunov"));
        QCOMPARE(bekzod.value("phone").toString(), QStringLiteral("+998977005566"));
        QVERIFY(!bekzod.value("id").toString().isEmpty());
        // The demo's log starts with the accounts the owner created.
        const QString sardor = staffNamed(staff, "menejer").value("id").toString();
        // Log entries name the account by id and not by login, hence the lookup just before. The
        // id has to be a JSON string in both places, since toString() turns a number into an empty
        // string.
        QCOMPARE(auditEntry(auditOf("v-bahor"), "staff.created", sardor)
                     .value("details")
                     .toObject()
                     .value("role")
                     .toString(),
                 QStringLiteral("manager"));
    }

    // Five routes are crossed with three callers, which makes 15 rows, and three rows with a bad
    // path follow. Staff get 403, since they know the venue but may not manage it. An owner of
    // other venues gets 404, the same as for a venue that does not exist, and a caller without a
    // session gets 401.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        // Only the first pair names its type. The element type of the list is deduced from it, and
        // the other braces are converted to it.
        for (const auto& [method, path] :
             {std::pair<QByteArray, QString>{"GET", "venues/v-bahor/staff"},
              {"GET", "venues/v-bahor/audit"},
              {"POST", "venues/v-bahor/staff"},
              {"PATCH", "venues/v-bahor/staff/1"},
              {"POST", "venues/v-bahor/staff/1/reset"}}) {
            const QByteArray row = method + ' ' + path.toUtf8();
            QTest::newRow(("staff " + row).constData()) << method << path << "staff" << 403;
            QTest::newRow(("other owner " + row).constData()) << method << path << "other" << 404;
            // An empty name matches none of the callers in refusals and so ends up as an empty
            // token.
            QTest::newRow(("signed out " + row).constData()) << method << path << "" << 401;
        }
        QTest::newRow("unknown venue") << QByteArray("GET") << "venues/v-nowhere/staff"
                                       << "owner" << 404;
        QTest::newRow("unknown staff") << QByteArray("PATCH") << "venues/v-bahor/staff/999999"
                                       << "owner" << 404;
        // An id that isn't a number is answered like an id nobody has, with 404 and not as a
        // malformed request.
        QTest::newRow("staff id not a number")
            << QByteArray("POST") << "venues/v-bahor/staff/abc/reset"
            << "owner" << 404;
    }
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(int, status);
        // Row data can't hold the tokens by name alone, so the caller's name is turned into one
        // here. A name that is not listed means no session.
        const QString token = who == QLatin1String("owner")   ? owner
                              : who == QLatin1String("staff") ? staffToken
                              : who == QLatin1String("other") ? otherOwner
                                                              : QString();
        // Each body would be accepted from the right caller on a right path, so the refusal comes
        // from the caller or the path and not from the content.
        const QJsonObject body =
            method == "PATCH" ? QJsonObject{{"role", "cashier"}} : newStaff("refused.one");
        const auto r = service.call(method, path, body, token);
        QCOMPARE(r.status, status);
        QVERIFY(!r.body.value("error").toString().isEmpty());
        // The owner looks at the list after each row: a refused request must not have created the
        // account before answering.
        QVERIFY(staffNamed(staffOf("v-bahor"), "refused.one").isEmpty());
    }

    // The code is compared as well as the status, because 422 covers five different reasons here
    // and the status alone would not show which check had answered.
    void createChecks_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("no name") << QJsonObject{{"login", "nameless"}, {"role", "employee"}} << 422
                                 << "NAME_REQUIRED";
        QTest::newRow("login too short") << newStaff("ab") << 422 << "LOGIN_INVALID";
        QTest::newRow("login too long") << newStaff(QString(33, u'a')) << 422 << "LOGIN_INVALID";
        QTest::newRow("login with a dash") << newStaff("sinov-xodim") << 422 << "LOGIN_INVALID";
        // Logins are compared without regard to case, so MENEJER collides with the existing
        // menejer. A taken login is a conflict, 409, while a badly formed one is 422.
        QTest::newRow("login taken by staff") << newStaff("MENEJER") << 409 << "LOGIN_TAKEN";
        // Owners and staff share one set of logins, although they sign in by different paths.
        QTest::newRow("login taken by an owner") << newStaff("demo") << 409 << "LOGIN_TAKEN";
        QJsonObject shortPhone = newStaff("phone.short");
        // Seven digits, where nine are needed after the country code. A phone left out altogether
        // is accepted, as the next test shows.
        shortPhone["phone"] = "90 123 45";
        QTest::newRow("phone of 7 digits") << shortPhone << 422 << "PHONE_INVALID";
        // "owner" is an actor type in the log but not a role that can be given to staff.
        QTest::newRow("unknown role") << newStaff("role.odd", "owner") << 422 << "ROLE_INVALID";
        QJsonObject noRole = newStaff("role.none");
        // A new account needs a role. Having none is possible only later, through a withdrawal.
        noRole.remove("role");
        QTest::newRow("no role") << noRole << 422 << "ROLE_INVALID";
    }
    void createChecks() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Counts the accounts and does not look for the login, because some rows use a login that
        // exists already and would be found either way.
        const int before = int(staffOf("v-bahor").size());
        const auto r = service.call("POST", "venues/v-bahor/staff", body, owner);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body.value("code").toString(), code);
        QCOMPARE(int(staffOf("v-bahor").size()), before);
    }

    // Follows a new account from its creation to the list, the first sign-in and the log. The
    // temporary password is taken from the creation reply.
    void createdAccountSignsInWithItsTemporaryPassword() {
        // Mixed case on purpose: the list must show the login as it was typed, while the sign-in
        // below uses it in lower case.
        QJsonObject body = newStaff("Yangi.Kassir_1", "cashier");
        body.remove("phone"); // a field never typed in is not sent
        const auto r = service.call("POST", "venues/v-bahor/staff", body, owner);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.body.value("login").toString(), QStringLiteral("Yangi.Kassir_1"));
        const QString password = r.body.value("temporaryPassword").toString();
        static const QRegularExpression unambiguous(
            QStringLiteral("^[A-HJ-NP-Za-km-np-z2-9]{12}$"));
        QVERIFY2(unambiguous.match(password).hasMatch(), "12 unambiguous characters");

        const QJsonObject created = staffNamed(staffOf("v-bahor"), "Yangi.Kassir_1");
        QCOMPARE(created.value("role").toString(), QStringLiteral("cashier"));
        // Holds for an empty string, a null and a missing key alike, since toString() gives an
        // empty string for each.
        QCOMPARE(created.value("phone").toString(), QString());
        const QString id = created.value("id").toString();

        const auto signIn = service.call("POST", "staff/login",
                                         {{"login", "yangi.kassir_1"}, {"password", password}});
        QCOMPARE(signIn.status, 200);
        // The session is only good for replacing the password, so a client has to be told by this
        // flag.
        QCOMPARE(signIn.body.value("passwordChangeRequired").toBool(), true);

        const QJsonObject entry = auditEntry(auditOf("v-bahor"), "staff.created", id);
        QCOMPARE(entry.value("actorType").toString(), QStringLiteral("owner"));
        QCOMPARE(entry.value("details").toObject().value("role").toString(),
                 QStringLiteral("cashier"));

        // The phone is kept as +998 and the nine digits.
        QCOMPARE(service.call("POST", "venues/v-bahor/staff", newStaff("with.phone"), owner).status,
                 201);
        // The spaces of "90 123 45 67" are dropped and the country code is put in front: 901234567
        // becomes +998901234567.
        QCOMPARE(staffNamed(staffOf("v-bahor"), "with.phone").value("phone").toString(),
                 QStringLiteral("+998901234567"));
    }

    // Uses two accounts. A new one goes through the refused and accepted role changes, and the
    // manager, who has a working session, shows what a withdrawal does to an account in use.
    void roleChangesAndWithdrawal() {
        const auto created =
            service.call("POST", "venues/v-bahor/staff", newStaff("role.keeper"), owner);
        QCOMPARE(created.status, 201);
        const QString id = staffNamed(staffOf("v-bahor"), "role.keeper").value("id").toString();
        const QString path = "venues/v-bahor/staff/" + id;

        QCOMPARE(service.call("PATCH", path, {{"role", "boss"}}, owner).status, 422);
        // A body without a role is refused and not taken as a withdrawal, which must be asked for
        // with an explicit null.
        QCOMPARE(service.call("PATCH", path, {}, owner).status, 422);
        QCOMPARE(service.call("PATCH", path, {{"role", "cashier"}}, owner).status, 200);
        // The refused changes above leave the role alone, so the entry's "from" is still the
        // employee role given at creation.
        QJsonObject assigned = auditEntry(auditOf("v-bahor"), "staff.assigned", id);
        QCOMPARE(assigned.value("details").toObject().value("from").toString(),
                 QStringLiteral("employee"));
        QCOMPARE(assigned.value("details").toObject().value("to").toString(),
                 QStringLiteral("cashier"));

        // The account itself: sees the venue while it has a role there.
        const auto menejer = service.signIn("menejer", "menejer12345", true);
        // The same token is used before and after the withdrawal, so the change has to reach a
        // session that is already open.
        QVERIFY(venueIds(menejer).contains("v-bahor"));
        const QString sardor = staffNamed(staffOf("v-bahor"), "menejer").value("id").toString();
        // Null takes away the role at this venue only. The account and its role at v-arena stay,
        // which the checks below confirm.
        const auto withdrawn = service.call("PATCH", "venues/v-bahor/staff/" + sardor,
                                            {{"role", QJsonValue::Null}}, owner);
        QCOMPARE(withdrawn.status, 200);
        QVERIFY(withdrawn.body.value("role").isNull());
        QVERIFY(staffNamed(staffOf("v-bahor"), "menejer").value("role").isNull());
        QVERIFY(!venueIds(menejer).contains("v-bahor"));
        QVERIFY(venueIds(menejer).contains("v-arena"));
        // A withdrawal is logged under an action of its own, with the old role in "from" and a
        // null in "to".
        const QJsonObject revoked = auditEntry(auditOf("v-bahor"), "staff.revoked", sardor);
        QCOMPARE(revoked.value("details").toObject().value("from").toString(),
                 QStringLiteral("manager"));
        QVERIFY(revoked.value("details").toObject().value("to").isNull());
        QVERIFY(revoked.value("details").toObject().contains("to"));

        // Given back.
        QCOMPARE(
            service.call("PATCH", "venues/v-bahor/staff/" + sardor, {{"role", "manager"}}, owner)
                .status,
            200);
        // The manager ends with the role and venues it had at the start of the test.
        QVERIFY(venueIds(menejer).contains("v-bahor"));
    }

    // Covers both halves of a reset: the owner's request cuts off whoever is signed in, and the
    // account then gets back in with the temporary password and sets its own. The account xodim
    // has a different password from here on.
    void resetEndsEverySessionOfTheAccount() {
        const QString running = service.signIn("xodim", "xodim12345", true);
        QVERIFY(!running.isEmpty());
        // Shows that the session works, so that the 401 further down can be put down to the reset.
        QCOMPARE(service.call("GET", "dashboard", {}, running).status, 200);
        const QString id = staffNamed(staffOf("v-bahor"), "xodim").value("id").toString();

        const auto r = service.call("POST", "venues/v-bahor/staff/" + id + "/reset", {}, owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("login").toString(), QStringLiteral("xodim"));
        const QString password = r.body.value("temporaryPassword").toString();
        QCOMPARE(password.size(), 12);

        const auto after = service.call("GET", "dashboard", {}, running);
        QCOMPARE(after.status, 401);
        // The code is the same for staff sessions as for owner sessions, despite its name.
        QCOMPARE(after.body.value("code").toString(), QStringLiteral("OWNER_SESSION"));
        // The old password is gone; the new one must be replaced first.
        QCOMPARE(
            service.call("POST", "staff/login", {{"login", "xodim"}, {"password", "xodim12345"}})
                .status,
            401);
        const auto signIn =
            service.call("POST", "staff/login", {{"login", "xodim"}, {"password", password}});
        QCOMPARE(signIn.status, 200);
        QVERIFY(signIn.body.value("passwordChangeRequired").toBool());
        const QString limited = signIn.body.value("token").toString();
        // The limited token is enough for this request. It also has to go through before the log
        // is read, since it makes the second entry looked for below.
        const auto changed =
            service.call("POST", "staff/password",
                         {{"password", password}, {"newPassword", "xodim-yangi-1"}}, limited);
        QCOMPARE(changed.status, 200);

        const QJsonArray audit = auditOf("v-bahor");
        QCOMPARE(auditEntry(audit, "staff.password_reset", id).value("actorType").toString(),
                 QStringLiteral("owner"));
        // The account appears on both sides of this entry, as the one who acted and as the object,
        // whereas the reset was logged with the owner as the actor.
        const QJsonObject ownChange = auditEntry(audit, "staff.password_changed", id);
        QCOMPARE(ownChange.value("actorType").toString(), QStringLiteral("staff"));
        QCOMPARE(ownChange.value("actorId").toString(), id);
    }

    // Takes one booking through creation, a move and a cancellation, and after each step reads the
    // newest entry about it.
    void bookingChangesUseTheLogsActionNames() {
        // Five hours are added before the date is taken, so the day is the one at UTC+5: 20:00 UTC
        // is already 01:00 of the next day there. Forty days ahead keeps the booking in the future
        // whenever the test runs.
        const QDate day = QDateTime::currentDateTimeUtc().addSecs(5 * 3600).date().addDays(40);
        // 07:00 UTC is noon at UTC+5, well away from a change of day. The booking lasts 7200
        // seconds, so two hours.
        const QDateTime start(day, QTime(7, 0), Qt::UTC);
        const QJsonObject booking{{"requestId", "aaaaaaaa-0000-4000-8000-00000000a001"},
                                  {"venueId", "v-bahor"},
                                  {"roomId", "r-bahor-t1"},
                                  {"start", start.toString(Qt::ISODateWithMs)},
                                  {"end", start.addSecs(7200).toString(Qt::ISODateWithMs)},
                                  {"firstName", "Anvar"},
                                  {"lastName", ""},
                                  {"phone", "901234567"},
                                  {"total", 300000},
                                  {"guests", 2}};
        const auto created = service.call("POST", "bookings", booking, owner);
        QCOMPARE(created.status, 201);
        const QString id = created.body.value("id").toString();
        QJsonObject entry = auditEntry(auditOf("v-bahor"), "booking.created", id);
        // What the request calls total is called price in the log.
        QCOMPARE(entry.value("details").toObject().value("price").toInteger(), 300000);

        // Only the new start is sent. The log must give it back character for character, so it has
        // to keep UTC and milliseconds as written here.
        const QString later = start.addDays(1).toString(Qt::ISODateWithMs);
        QCOMPARE(service.call("PATCH", "bookings/" + id + "/reschedule", {{"start", later}}, owner)
                     .status,
                 200);
        entry = auditEntry(auditOf("v-bahor"), "booking.rescheduled", id);
        QCOMPARE(entry.value("details").toObject().value("to").toString(), later);

        QCOMPARE(
            service.call("PATCH", "bookings/" + id + "/status", {{"status", "cancelled"}}, owner)
                .status,
            200);
        entry = auditEntry(auditOf("v-bahor"), "booking.status", id);
        // Nothing in this test sets a status before the cancellation, so confirmed is what a new
        // booking starts with and what the move left in place.
        QCOMPARE(entry.value("details").toObject().value("from").toString(),
                 QStringLiteral("confirmed"));
        QCOMPARE(entry.value("details").toObject().value("to").toString(),
                 QStringLiteral("cancelled"));
    }

    // Makes more entries than the log returns and then checks the number, the order and the end
    // that was kept.
    void auditHoldsTheLatestHundredNewestFirst() {
        const auto created =
            service.call("POST", "venues/v-bahor/staff", newStaff("role.toggler"), owner);
        QCOMPARE(created.status, 201);
        const QString id = staffNamed(staffOf("v-bahor"), "role.toggler").value("id").toString();
        // Each round must be a real change, so the role alternates: the account starts as an
        // employee, even rounds take the role away and odd rounds give it back. Round 109 is odd,
        // so the last entry is an assignment. With the creation this makes 111 entries, enough to
        // fill the 100 without help from other tests.
        for (int i = 0; i < 110; ++i) {
            // Both branches are spelled so that the result is a QJsonValue, which can hold either
            // the null or the text.
            const QJsonValue role = i % 2 == 0 ? QJsonValue::Null : QJsonValue("employee");
            QCOMPARE(
                service.call("PATCH", "venues/v-bahor/staff/" + id, {{"role", role}}, owner).status,
                200);
        }
        const QJsonArray audit = auditOf("v-bahor");
        QCOMPARE(audit.size(), 100);
        for (int i = 1; i < audit.size(); ++i) {
            // The times are compared as text, which works while they share one fixed-width form.
            // Equal times are allowed because several changes can fall on the same moment.
            QVERIFY(audit[i - 1].toObject().value("at").toString() >=
                    audit[i].toObject().value("at").toString());
        }
        // The newest is the last toggle: the role given back.
        QCOMPARE(audit.first().toObject().value("action").toString(),
                 QStringLiteral("staff.assigned"));
        QCOMPARE(audit.first().toObject().value("objectId").toString(), id);
        // Another venue's log holds none of it.
        QVERIFY(auditEntry(auditOf("v-arena"), "staff.assigned", id).isEmpty());
    }
};

// A core application is enough, as the tests only need an event loop and no window.
QTEST_GUILESS_MAIN(StaffServiceTest)
#include "staff_test.moc"
