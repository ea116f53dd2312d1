/*
 * Handles the JSON API for signing in and for account settings, for two actor types, owners and
 * staff. A login request checks the password, then either hands out a token or stores a login
 * check that must be completed with a code sent as a challenge. First-time setup, recovery and
 * phone changes use the same challenge mechanism under different purposes, and a purpose is named
 * again when the code is redeemed. Handlers share one service context with its database, clock and
 * accounts helper, and report failure by throwing. Telegram confirmation of a phone happens on a
 * separate page that only sets a flag, which the polling route later acts on.
 */
#include "sign_in.h"

#include "accounts.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

using Method = QHttpServerRequest::Method;

// How long a passed password check can be turned into a code request: 10 * 60 = 600 seconds. A
// check made at 12:00:00 is already refused at 12:10:00, because loginCode compares with <=.
constexpr qint64 kLoginCheckSeconds = 10 * 60;
// phoneStart appends the challenge id to this, so the value has to keep ending in the open query
// parameter.
const QString kTelegramBot = QStringLiteral("https://t.me/YolvoraDemoBot?start=");

// The match is exact and case-sensitive, so "SMS" is rejected. Callers can therefore compare the
// result with just the two literals and treat "not telegram" as SMS.
QString methodOf(const QJsonObject& body) {
    const QString method = textField(body, QStringLiteral("method"));
    if (method != QLatin1String("sms") && method != QLatin1String("telegram")) {
        failValidation(QStringLiteral("Kod olish usulini tanlang: SMS yoki Telegram."),
                       QStringLiteral("METHOD_INVALID"));
    }
    return method;
}

// Surrounding spaces are dropped before matching, and the trimmed value is what gets returned. A
// valid number is +998 plus nine digits, 13 characters in all; spaces or dashes inside it, or a
// missing plus, fail. Lookups compare phone columns by equality, so this single spelling matters.
QString phoneOf(const QJsonObject& body) {
    static const QRegularExpression shape(QStringLiteral("^\\+998\\d{9}$"));
    const QString phone = textField(body, QStringLiteral("phone")).trimmed();
    if (!shape.match(phone).hasMatch()) {
        failValidation(QStringLiteral("Raqamni +998 va 9 ta raqam ko‘rinishida kiriting."),
                       QStringLiteral("PHONE_INVALID"));
    }
    return phone;
}

// An unknown login and a wrong password both end here, so the answer does not tell the caller
// which logins exist. keeping() is applied to the failures thrown right after noteFailure, here
// and in confirmPassword; the other failures in this code go without it.
[[noreturn]] void failSignIn() {
    throw ApiFailure(401, QStringLiteral("Login yoki parol noto‘g‘ri."),
                     QStringLiteral("LOGIN_FAILED"))
        .keeping();
}

// Needs an Actor that authenticate has already returned. Handlers that write to the owners table
// by a.ownerId call it first, since a staff actor carries an ownerId too and would otherwise
// change the settings of the owner it belongs to.
void requireOwner(const Actor& actor) {
    if (actor.isStaff()) {
        failForbidden();
    }
}

// One handler per route, plus the helpers they share. An instance holds nothing but the context
// reference, so all progress between the steps of a flow lives in the database and in the ids and
// tokens the client sends back.
class SignIn {
public:
    explicit SignIn(ServiceContext& ctx) : c(ctx) {}

    // The answer that hands out a session, or the forced password change of a
    // staff account that still has its temporary password.
    QJsonObject completeSignIn(const QString& type, qint64 ownerId, qint64 staffId) {
        // Owners skip this block, and their callers pass 0 as staffId. For staff, a non-null
        // temporary_until means the password is still temporary.
        if (type == QLatin1String("staff")) {
            const QVariant until = c.db.scalar(
                QStringLiteral("SELECT temporary_until FROM staff WHERE id = ?"), {staffId});
            if (!until.isNull()) {
                // The exact moment of expiry already counts as expired. The check comes before any
                // token is issued, so an expired temporary password yields none at all.
                if (parseInstant(until.toString()) <= c.clock.now()) {
                    throw ApiFailure(401,
                                     QStringLiteral("Vaqtinchalik parol muddati tugagan. "
                                                    "Egasidan yangi parol so‘rang."),
                                     QStringLiteral("TEMPORARY_PASSWORD_EXPIRED"));
                }
                // The extra "password" argument sets this token apart from the ordinary one issued
                // below. The client is told to change the password first; staffPassword clears
                // temporary_until and then comes back through this method for a normal session.
                return {{QStringLiteral("passwordChangeRequired"), true},
                        {QStringLiteral("token"),
                         c.accounts.issueToken(type, ownerId, staffId, QStringLiteral("password"))},
                        {QStringLiteral("actorType"), type}};
            }
        }
        return {{QStringLiteral("token"), c.accounts.issueToken(type, ownerId, staffId)},
                {QStringLiteral("actorType"), type}};
    }

    // Records that the password step succeeded and returns an id instead of a token. The two flags
    // only tell the client which methods to offer; loginCode works out for itself whether Telegram
    // is available.
    QJsonObject loginCheck(const QString& type, qint64 ownerId, qint64 staffId, bool sms,
                           bool telegram) {
        const QString id = randomHex(16);
        // A staffId of 0 is stored as NULL. Reading it back with toLongLong in loginCode turns
        // NULL into 0 again, so owners keep the same convention throughout the flow.
        c.db.run(QStringLiteral("INSERT INTO login_checks (id, actor_type, owner_id, staff_id, "
                                "expires_at) VALUES (?, ?, ?, ?, ?)"),
                 {id, type, ownerId, staffId == 0 ? QVariant() : QVariant(staffId),
                  isoUtc(c.clock.now().addSecs(kLoginCheckSeconds))});
        return {{QStringLiteral("loginCheck"), id},
                {QStringLiteral("methods"), QJsonObject{{QStringLiteral("sms"), sms},
                                                        {QStringLiteral("telegram"), telegram}}}};
    }

    // The order is throttle check, lookup, password check, then the outcome noted under the same
    // key. Only activated accounts match, so an owner who has not finished setup gets the ordinary
    // LOGIN_FAILED answer.
    ApiResponse ownerLogin(const ApiRequest& r) {
        const QString login = textField(r.body, QStringLiteral("login")).trimmed();
        const QString password = textField(r.body, QStringLiteral("password"));
        // The prefix keeps owner and staff counters apart when both use the same login.
        // Lowercasing matches the case-insensitive lookup, so "Demo" and "demo" share one counter.
        // confirmPassword and recoveryFinish build the same key and must stay in step with it.
        const QString key = QStringLiteral("owner:") + login.toLower();
        c.accounts.checkThrottle(key);
        QSqlQuery q = c.db.run(QStringLiteral("SELECT id, password_hash, two_factor, "
                                              "telegram_linked FROM owners WHERE lower(login) = "
                                              "lower(?) AND activated = 1"),
                               {login});
        // With no row there is no stored hash to verify, so spendVerification takes the place of
        // verifyPassword. The failure is still counted, which means guesses at logins that don't
        // exist are throttled too.
        if (!q.next()) {
            Accounts::spendVerification(password);
            c.accounts.noteFailure(key);
            failSignIn();
        }
        if (!Accounts::verifyPassword(q.value(1).toString(), password)) {
            c.accounts.noteFailure(key);
            failSignIn();
        }
        // Noted as soon as the password is right, even if a second factor is still to come. Wrong
        // codes are not counted under this key here.
        c.accounts.noteSuccess(key);
        const qint64 id = q.value(0).toLongLong();
        // With two-factor on, no token leaves this method. SMS is offered in every case, Telegram
        // only if the account is linked. The 0 stands for "no staff member".
        if (q.value(2).toBool()) {
            return {200, loginCheck(QStringLiteral("owner"), id, 0, true, q.value(3).toBool())};
        }
        return {200, completeSignIn(QStringLiteral("owner"), id, 0)};
    }

    // Mirrors ownerLogin, but a staff row also supplies the owner it belongs to, and both ids
    // travel on into the session or the login check.
    ApiResponse staffLogin(const ApiRequest& r) {
        const QString login = textField(r.body, QStringLiteral("login")).trimmed();
        const QString password = textField(r.body, QStringLiteral("password"));
        const QString key = QStringLiteral("staff:") + login.toLower();
        c.accounts.checkThrottle(key);
        QSqlQuery q = c.db.run(QStringLiteral("SELECT id, owner_id, password_hash, two_factor, "
                                              "phone FROM staff WHERE lower(login) = lower(?)"),
                               {login});
        if (!q.next()) {
            Accounts::spendVerification(password);
            c.accounts.noteFailure(key);
            failSignIn();
        }
        if (!Accounts::verifyPassword(q.value(2).toString(), password)) {
            c.accounts.noteFailure(key);
            failSignIn();
        }
        c.accounts.noteSuccess(key);
        const qint64 id = q.value(0).toLongLong();
        const qint64 owner = q.value(1).toLongLong();
        // The code step needs somewhere to send the code, so it applies only when a phone is
        // stored. Telegram is passed as false because loginCode has no Telegram route for staff.
        if (q.value(3).toBool() && !q.value(4).toString().isEmpty()) {
            return {200, loginCheck(QStringLiteral("staff"), owner, id, true, false)};
        }
        return {200, completeSignIn(QStringLiteral("staff"), owner, id)};
    }

    // Second step of a two-factor login: turns a login check into a challenge. The check is not
    // marked used here, so the client can ask for another code, or switch method, until it
    // expires.
    ApiResponse loginCode(const ApiRequest& r) {
        const QString method = methodOf(r.body);
        const QString check = textField(r.body, QStringLiteral("loginCheck"));
        QSqlQuery q = c.db.run(QStringLiteral("SELECT actor_type, owner_id, staff_id, expires_at "
                                              "FROM login_checks WHERE id = ? AND used = 0"),
                               {check});
        // The row is read only if next() succeeded, thanks to the short-circuit. Unknown, used and
        // expired checks share one answer, and each sends the user back to the password step.
        if (!q.next() || parseInstant(q.value(3).toString()) <= c.clock.now()) {
            failValidation(
                QStringLiteral("Kirish muddati tugagan. Login va parolni qayta kiriting."),
                QStringLiteral("LOGIN_CHECK_EXPIRED"));
        }
        // Who is signing in comes from the stored check and the phone from the account row, never
        // from the request. Otherwise a caller could have the code sent to a number of their
        // choice.
        Accounts::ChallengeSpec challenge;
        challenge.purpose = QStringLiteral("login");
        challenge.actorType = q.value(0).toString();
        challenge.ownerId = q.value(1).toLongLong();
        challenge.staffId = q.value(2).toLongLong();
        challenge.loginCheck = check;
        challenge.method = method;
        // Stays false for staff and for an owner row that isn't found, so a request for Telegram
        // is refused below in both cases.
        bool telegram = false;
        if (challenge.actorType == QLatin1String("staff")) {
            challenge.phone =
                c.db.scalar(QStringLiteral("SELECT phone FROM staff WHERE id = ?"), {challenge.staffId})
                    .toString();
        } else {
            QSqlQuery o =
                c.db.run(QStringLiteral("SELECT phone, telegram_linked FROM owners WHERE id = ?"),
                         {challenge.ownerId});
            if (o.next()) {
                challenge.phone = o.value(0).toString();
                telegram = o.value(1).toBool();
            }
        }
        if (method == QLatin1String("telegram") && !telegram) {
            failValidation(QStringLiteral("Telegram bu hisobga ulanmagan. SMS orqali kod oling."),
                           QStringLiteral("METHOD_UNAVAILABLE"));
        }
        // The challenge carries the id of the login check, which lets loginVerify find and close
        // it.
        const QString id = c.accounts.issueChallenge(challenge);
        return {200, {{QStringLiteral("challengeId"), id}, {QStringLiteral("method"), method}}};
    }

    // Last step of a two-factor login. The actor is taken from the redeemed challenge, where
    // loginCode put it, so the client sends just the challenge id and the code.
    ApiResponse loginVerify(const ApiRequest& r) {
        const QString id = textField(r.body, QStringLiteral("challengeId"));
        const QString code = textField(r.body, QStringLiteral("code")).trimmed();
        const Accounts::Challenge ch =
            c.accounts.redeemChallenge(id, code, QStringLiteral("login"));
        // The condition used = 0 makes this update claim the check. If two codes were requested
        // for one check and both are entered correctly, the first update changes 1 row and the
        // second changes 0, so one password check yields at most one sign-in.
        QSqlQuery q =
            c.db.run(QStringLiteral("UPDATE login_checks SET used = 1 WHERE id = ? AND used = 0"),
                     {ch.loginCheck});
        if (q.numRowsAffected() != 1) {
            failValidation(
                QStringLiteral("Kirish muddati tugagan. Login va parolni qayta kiriting."),
                QStringLiteral("LOGIN_CHECK_EXPIRED"));
        }
        return {200, completeSignIn(ch.actorType, ch.ownerId, ch.staffId)};
    }

    // Starts the first sign-in of an owner account that exists but isn't activated yet. Recovery
    // looks for activated = 1 instead, so a given account can go through only one of the two flows
    // at a time.
    ApiResponse setupStart(const ApiRequest& r) {
        const QString method = methodOf(r.body);
        const QString phone = phoneOf(r.body);
        const QVariant owner = c.db.scalar(
            QStringLiteral("SELECT id FROM owners WHERE phone = ? AND activated = 0"), {phone});
        // scalar gives an invalid QVariant when no row matches; testing that keeps a missing
        // account from turning into owner id 0.
        if (!owner.isValid()) {
            failNotFound(
                QStringLiteral("Bu raqam bilan birinchi kirishni kutayotgan hisob topilmadi."));
        }
        // actorType is left unset. Only loginCode fills it in; the setup, recovery and phone flows
        // are for owners alone and name that type themselves when they finish.
        Accounts::ChallengeSpec challenge;
        challenge.purpose = QStringLiteral("setup");
        challenge.ownerId = owner.toLongLong();
        challenge.method = method;
        challenge.phone = phone;
        return {200,
                {{QStringLiteral("challengeId"), c.accounts.issueChallenge(challenge)},
                 {QStringLiteral("method"), method}}};
    }

    ApiResponse setupFinish(const ApiRequest& r) {
        const QString id = textField(r.body, QStringLiteral("challengeId"));
        const QString code = textField(r.body, QStringLiteral("code")).trimmed();
        const QString password = textField(r.body, QStringLiteral("password"));
        const QString login = textField(r.body, QStringLiteral("login")).trimmed();
        // Checked before the code is spent, so a bad choice can be corrected.
        Accounts::checkNewPassword(password);
        // Reads the challenge without spending it, because checkNewLogin needs the owner's id.
        // redeemChallenge follows only once both the password and the login are acceptable.
        const Accounts::Challenge peek = c.accounts.liveChallenge(id, QStringLiteral("setup"));
        c.accounts.checkNewLogin(login, peek.ownerId);
        const Accounts::Challenge ch =
            c.accounts.redeemChallenge(id, code, QStringLiteral("setup"));
        c.db.run(QStringLiteral("UPDATE owners SET login = ?, password_hash = ?, activated = 1 "
                                "WHERE id = ? AND activated = 0"),
                 {login, Accounts::hashPassword(password), ch.ownerId});
        // Setup ends in a signed-in session, so the owner doesn't have to enter the new login and
        // password again.
        return {200, completeSignIn(QStringLiteral("owner"), ch.ownerId, 0)};
    }

    ApiResponse recoveryStart(const ApiRequest& r) {
        const QString method = methodOf(r.body);
        const QString phone = phoneOf(r.body);
        QSqlQuery q = c.db.run(QStringLiteral("SELECT id, telegram_linked FROM owners WHERE "
                                              "phone = ? AND activated = 1"),
                               {phone});
        if (!q.next()) {
            failNotFound(QStringLiteral("Bu raqamga bog‘langan hisob topilmadi."));
        }
        Accounts::ChallengeSpec challenge;
        challenge.purpose = QStringLiteral("recovery");
        challenge.ownerId = q.value(0).toLongLong();
        challenge.method = method;
        challenge.phone = phone;
        return {200,
                {{QStringLiteral("challengeId"), c.accounts.issueChallenge(challenge)},
                 {QStringLiteral("method"), method}}};
    }

    // Sets a new password on the strength of the code alone and returns the login rather than a
    // token. The owner then signs in through ownerLogin, where two-factor still applies if it is
    // on.
    ApiResponse recoveryFinish(const ApiRequest& r) {
        const QString id = textField(r.body, QStringLiteral("challengeId"));
        const QString code = textField(r.body, QStringLiteral("code")).trimmed();
        const QString password = textField(r.body, QStringLiteral("password"));
        // Done before redeemChallenge, so a rejected password does not cost the user the code.
        Accounts::checkNewPassword(password);
        const Accounts::Challenge ch =
            c.accounts.redeemChallenge(id, code, QStringLiteral("recovery"));
        c.db.run(QStringLiteral("UPDATE owners SET password_hash = ? WHERE id = ?"),
                 {Accounts::hashPassword(password), ch.ownerId});
        // Sessions opened under the old password end here, including those of whoever may have
        // known it.
        c.accounts.revokeAll(QStringLiteral("owner"), ch.ownerId);
        const QString login =
            c.db.scalar(QStringLiteral("SELECT login FROM owners WHERE id = ?"), {ch.ownerId})
                .toString();
        // Reports success under the key ownerLogin uses, so failed attempts from before the
        // recovery don't stand in the way of the new password. The login has to be read from the
        // database because the request doesn't contain it.
        c.accounts.noteSuccess(QStringLiteral("owner:") + login.toLower());
        return {200, {{QStringLiteral("login"), login}}};
    }

    // Checks the caller's current password; wrong ones count towards the slow-down.
    void confirmPassword(const Actor& a, const QString& password) {
        // The two queries return their columns in the same order, hash then login, so the code
        // below can read either result by position.
        const QString sqlHash = a.isStaff()
                                    ? QStringLiteral("SELECT password_hash, login FROM staff "
                                                     "WHERE id = ?")
                                    : QStringLiteral("SELECT password_hash, login FROM owners "
                                                     "WHERE id = ?");
        QSqlQuery q = c.db.run(sqlHash, {a.id()});
        q.next();
        // Same key as the login routes, so wrong passwords entered here and at sign-in add up in
        // one counter. An open session gives no extra guesses.
        const QString key = (a.isStaff() ? QStringLiteral("staff:") : QStringLiteral("owner:")) +
                            q.value(1).toString().toLower();
        c.accounts.checkThrottle(key);
        if (!Accounts::verifyPassword(q.value(0).toString(), password)) {
            c.accounts.noteFailure(key);
            // 422 rather than the 401 of a failed sign-in: the session is still valid, only the
            // password field is wrong.
            throw ApiFailure(422, QStringLiteral("Joriy parol noto‘g‘ri."),
                             QStringLiteral("PASSWORD_WRONG"))
                .keeping();
        }
        c.accounts.noteSuccess(key);
    }

    // Serves both a staff member with a temporary password and one changing it by choice. The
    // steps at the end depend on their order: store the password, revoke, then issue a new
    // session.
    ApiResponse staffPassword(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r, true);
        if (!a.isStaff()) {
            failForbidden();
        }
        const QString current = textField(r.body, QStringLiteral("password"));
        const QString next = textField(r.body, QStringLiteral("newPassword"));
        // Checked before the current password, so an unacceptable new one is reported without
        // touching the throttle counters.
        Accounts::checkNewPassword(next);
        confirmPassword(a, current);
        if (next == current) {
            failValidation(QStringLiteral("Yangi parol joriy paroldan farq qilsin."),
                           QStringLiteral("PASSWORD_SAME"));
        }
        // Clearing temporary_until is what lets the completeSignIn call below return a normal
        // session instead of asking for a password change again.
        c.db.run(QStringLiteral(
                     "UPDATE staff SET password_hash = ?, temporary_until = NULL WHERE id = ?"),
                 {Accounts::hashPassword(next), a.staffId});
        // Must run before completeSignIn. The other way round, the token just issued would be
        // revoked along with the old ones.
        c.accounts.revokeAll(QStringLiteral("staff"), a.staffId);
        c.accounts.audit(a, {}, QStringLiteral("staff.password_changed"), QStringLiteral("staff"),
                         QString::number(a.staffId));
        return {200, completeSignIn(QStringLiteral("staff"), a.ownerId, a.staffId)};
    }

    // Ends just the session whose token made the request; sessions on other devices stay open.
    ApiResponse logout(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r, true);
        c.accounts.revoke(a.tokenHash);
        return {200, {{QStringLiteral("ok"), true}}};
    }

    // A partial update: only the flags present in the body are written. A body with just
    // venueAlerts changes that one column and leaves the other two as they were.
    ApiResponse preferences(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        // Pairs each JSON field with its column. A new preference needs an entry here, and fields
        // not listed are ignored.
        static const QList<QPair<QString, QString>> keys{
            {QStringLiteral("bookingAlerts"), QStringLiteral("booking_alerts")},
            {QStringLiteral("venueAlerts"), QStringLiteral("venue_alerts")},
            {QStringLiteral("telegramBooking"), QStringLiteral("telegram_booking")}};
        int changed = 0;
        for (const auto& [key, column] : keys) {
            if (!r.body.contains(key)) {
                continue;
            }
            const bool on = flagField(r.body, key);
            // The column name comes from the fixed list above, never from the request.
            c.db.run(QStringLiteral("UPDATE owners SET %1 = ? WHERE id = ?").arg(column),
                     {on, a.ownerId});
            ++changed;
        }
        // Catches an empty body or one with only unknown fields, which would otherwise be answered
        // with ok although nothing was stored.
        if (changed == 0) {
            failValidation(QStringLiteral("O‘zgartiriladigan sozlama ko‘rsatilmagan."),
                           QStringLiteral("FIELD_MISSING"));
        }
        return {200, {{QStringLiteral("ok"), true}}};
    }

    ApiResponse security(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        const QString password = textField(r.body, QStringLiteral("password"));
        // Checked explicitly because toBool returns false for anything that isn't a boolean.
        // Without this, a missing field or the string "true" would switch two-factor off.
        if (!r.body.value(QStringLiteral("twoFactor")).isBool()) {
            failValidation(QStringLiteral("«twoFactor» maydoni noto‘g‘ri turda."),
                           QStringLiteral("FIELD_TYPE"));
        }
        const bool on = r.body.value(QStringLiteral("twoFactor")).toBool();
        // An open session is not enough to change two-factor; the password is asked for again.
        confirmPassword(a, password);
        c.db.run(QStringLiteral("UPDATE owners SET two_factor = ? WHERE id = ?"), {on, a.ownerId});
        c.accounts.audit(a, {}, on ? QStringLiteral("security.on") : QStringLiteral("security.off"),
                         QStringLiteral("owner"), QString::number(a.ownerId));
        return {200, {{QStringLiteral("twoFactor"), on}}};
    }

    // Changes login, password or both in one request. The login must always be sent, and an
    // unchanged one is simply left alone; newPassword is optional, and empty means keep the
    // current one.
    ApiResponse credentials(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        const QString login = textField(r.body, QStringLiteral("login")).trimmed();
        const QString password = textField(r.body, QStringLiteral("password"));
        const QString next = textField(r.body, QStringLiteral("newPassword"), false);
        confirmPassword(a, password);
        const QString current =
            c.db.scalar(QStringLiteral("SELECT login FROM owners WHERE id = ?"), {a.ownerId})
                .toString();
        // The comparison is case-sensitive, so going from "Demo" to "demo" counts as a change. The
        // owner's own id goes to checkNewLogin, as it does in setupFinish.
        if (login != current) {
            c.accounts.checkNewLogin(login, a.ownerId);
            c.db.run(QStringLiteral("UPDATE owners SET login = ? WHERE id = ?"),
                     {login, a.ownerId});
        }
        // Unlike recoveryFinish and staffPassword, this doesn't call revokeAll: the caller's own
        // token is left out of the revocation, so the device making the change stays signed in.
        if (!next.isEmpty()) {
            Accounts::checkNewPassword(next);
            c.db.run(QStringLiteral("UPDATE owners SET password_hash = ? WHERE id = ?"),
                     {Accounts::hashPassword(next), a.ownerId});
            // Other devices sign in again with the new password.
            c.db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE actor_type = 'owner' "
                                    "AND owner_id = ? AND token_hash <> ?"),
                     {a.ownerId, a.tokenHash});
        }
        // Records which of the two changed, not the values themselves. An entry is written even
        // when both flags are false.
        c.accounts.audit(a, {}, QStringLiteral("account.credentials"), QStringLiteral("owner"),
                         QString::number(a.ownerId),
                         {{QStringLiteral("loginChanged"), login != current},
                          {QStringLiteral("passwordChanged"), !next.isEmpty()}});
        return {200, {{QStringLiteral("login"), login}}};
    }

    // Begins a phone change without touching the owner row; the number is stored only by
    // applyPhone after confirmation. The password is confirmed before the number is looked up, so
    // the PHONE_TAKEN answer is given only to someone who knows it.
    ApiResponse phoneStart(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        const QString phone = phoneOf(r.body);
        const QString password = textField(r.body, QStringLiteral("password"));
        const QString method = methodOf(r.body);
        confirmPassword(a, password);
        const QString current =
            c.db.scalar(QStringLiteral("SELECT phone FROM owners WHERE id = ?"), {a.ownerId})
                .toString();
        // Has to come before the count below, which includes the caller's own row and would report
        // their own number as taken by another account.
        if (phone == current) {
            failValidation(QStringLiteral("Bu raqam hisobingizga allaqachon bog‘langan."),
                           QStringLiteral("PHONE_SAME"));
        }
        if (c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM owners WHERE phone = ?"), {phone})
                .toLongLong() > 0) {
            failConflict(QStringLiteral("Bu raqam boshqa hisobga bog‘langan."),
                         QStringLiteral("PHONE_TAKEN"));
        }
        // The client gets the token itself and the challenge keeps only its hash.
        // ownPhoneChallenge later asks for the token, so knowing the challenge id alone is not
        // enough.
        const QString pollToken = randomHex(32);
        Accounts::ChallengeSpec challenge;
        challenge.purpose = QStringLiteral("phone");
        challenge.ownerId = a.ownerId;
        challenge.method = method;
        challenge.phone = phone;
        challenge.pollHash = Accounts::sha256Hex(pollToken);
        QString botSecret;
        // Telegram is confirmed by opening a link, not by typing a code. The link's secret is kept
        // as a hash on the challenge, and the link is written out separately below, with logCode
        // turned off.
        if (method == QLatin1String("telegram")) {
            botSecret = randomHex(16);
            challenge.botHash = Accounts::sha256Hex(botSecret);
            challenge.logCode = false;
        }
        const QString id = c.accounts.issueChallenge(challenge);
        QJsonObject answer{{QStringLiteral("method"), method},
                           {QStringLiteral("challengeId"), id},
                           {QStringLiteral("pollToken"), pollToken}};
        // The answer contains the bot address with the challenge id but not botSecret. The client
        // therefore can't confirm the number from what it receives; the secret appears only in the
        // line passed to writeCode.
        if (method == QLatin1String("telegram")) {
            answer.insert(QStringLiteral("telegramUrl"), kTelegramBot + id);
            // There is no bot here: opening this address plays its part.
            c.accounts.writeCode(QStringLiteral("TELEGRAM %1/telegram-bot/confirm/%2 phone %3")
                                     .arg(c.baseUrl, botSecret, phone));
        }
        return {200, answer};
    }

    // Finds a live phone challenge and ties it to the caller by both owner id and poll token. A
    // mismatch in either gives the same answer. It doesn't spend the challenge, so phoneStatus can
    // call it repeatedly.
    Accounts::Challenge ownPhoneChallenge(const Actor& a, const ApiRequest& r) {
        const QString id = textField(r.body, QStringLiteral("challengeId"));
        const QString poll = textField(r.body, QStringLiteral("pollToken"));
        const Accounts::Challenge ch = c.accounts.liveChallenge(id, QStringLiteral("phone"));
        if (ch.ownerId != a.ownerId || ch.pollHash != Accounts::sha256Hex(poll)) {
            failValidation(QStringLiteral("Kod so‘rovi topilmadi. Yangi kod so‘rang."),
                           QStringLiteral("CODE_UNKNOWN"));
        }
        return ch;
    }

    // The one place where a confirmed number reaches the owner row. phoneVerify and phoneStatus
    // call it after the challenge has been redeemed or spent.
    void applyPhone(const Actor& a, const Accounts::Challenge& ch, bool telegram) {
        // Repeats the check from phoneStart because another account may have taken the number
        // while confirmation was pending. The caller's own row is excluded this time.
        if (c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM owners WHERE phone = ? AND id <> ?"),
                        {ch.phone, a.ownerId})
                .toLongLong() > 0) {
            failConflict(QStringLiteral("Bu raqam boshqa hisobga bog‘langan."),
                         QStringLiteral("PHONE_TAKEN"));
        }
        // telegram_linked is written along with the phone, so confirming a new number by SMS
        // removes an existing link. Login codes through Telegram are then refused until a number
        // is confirmed that way again.
        c.db.run(QStringLiteral("UPDATE owners SET phone = ?, telegram_linked = ? WHERE id = ?"),
                 {ch.phone, telegram, a.ownerId});
        c.accounts.audit(a, {}, QStringLiteral("account.phone"), QStringLiteral("owner"),
                         QString::number(a.ownerId));
    }

    // Finishes a phone change made by SMS. The ownership check comes first, so a code is only
    // tried against the caller's own challenge.
    ApiResponse phoneVerify(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        const Accounts::Challenge ch = ownPhoneChallenge(a, r);
        if (ch.method != QLatin1String("sms")) {
            failValidation(QStringLiteral("Bu raqam Telegram orqali tasdiqlanadi."),
                           QStringLiteral("METHOD_INVALID"));
        }
        c.accounts.redeemChallenge(ch.id, textField(r.body, QStringLiteral("code")).trimmed(),
                                   QStringLiteral("phone"));
        applyPhone(a, ch, false);
        return {200, {{QStringLiteral("status"), QStringLiteral("verified")}}};
    }

    // Polled by the client while it waits for Telegram confirmation, and also the step that
    // completes the change: the first poll after confirmation stores the number. An SMS challenge
    // has no bot hash, so it stays pending here and is finished by phoneVerify.
    ApiResponse phoneStatus(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        requireOwner(a);
        Accounts::Challenge ch;
        try {
            ch = ownPhoneChallenge(a, r);
        } catch (const ApiFailure& f) {
            // Expiry is an expected end of polling, so it becomes a normal status the client can
            // show. Other failures, such as CODE_UNKNOWN, still reach the caller as errors.
            if (f.code() == QLatin1String("CODE_EXPIRED")) {
                return {200, {{QStringLiteral("status"), QStringLiteral("expired")}}};
            }
            throw;
        }
        if (!ch.botConfirmed) {
            return {200, {{QStringLiteral("status"), QStringLiteral("pending")}}};
        }
        // No code is entered on this path, so the challenge is spent directly instead of through
        // redeemChallenge.
        c.accounts.spendChallenge(ch.id);
        applyPhone(a, ch, true);
        return {200, {{QStringLiteral("status"), QStringLiteral("verified")}}};
    }

private:
    // Held by reference, so the context must outlive every route registered with this object.
    ServiceContext& c;
};

} // namespace

void registerSignInRoutes(Router& router, ServiceContext& ctx) {
    // Shared ownership, because the route handlers run long after this function returns. Each one
    // holds a copy of the pointer and keeps the SignIn alive.
    auto s = std::make_shared<SignIn>(ctx);
    // Turns a member function into the handler shape the router expects. The string list is
    // dropped, as these handlers take all their input from the request.
    auto bind = [s](ApiResponse (SignIn::*fn)(const ApiRequest&)) {
        return [s, fn](const ApiRequest& r, const QStringList&) { return ((*s).*fn)(r); };
    };
    router.add(Method::Post, QStringLiteral("login"), bind(&SignIn::ownerLogin));
    router.add(Method::Post, QStringLiteral("staff/login"), bind(&SignIn::staffLogin));
    router.add(Method::Post, QStringLiteral("login/code"), bind(&SignIn::loginCode));
    router.add(Method::Post, QStringLiteral("login/verify"), bind(&SignIn::loginVerify));
    router.add(Method::Post, QStringLiteral("setup/start"), bind(&SignIn::setupStart));
    router.add(Method::Post, QStringLiteral("setup/finish"), bind(&SignIn::setupFinish));
    router.add(Method::Post, QStringLiteral("recovery/start"), bind(&SignIn::recoveryStart));
    router.add(Method::Post, QStringLiteral("recovery/finish"), bind(&SignIn::recoveryFinish));
    router.add(Method::Post, QStringLiteral("staff/password"), bind(&SignIn::staffPassword));
    router.add(Method::Post, QStringLiteral("logout"), bind(&SignIn::logout));
    router.add(Method::Patch, QStringLiteral("preferences"), bind(&SignIn::preferences));
    router.add(Method::Patch, QStringLiteral("security"), bind(&SignIn::security));
    router.add(Method::Patch, QStringLiteral("account/credentials"), bind(&SignIn::credentials));
    router.add(Method::Post, QStringLiteral("account/phone/start"), bind(&SignIn::phoneStart));
    router.add(Method::Post, QStringLiteral("account/phone/verify"), bind(&SignIn::phoneVerify));
    router.add(Method::Post, QStringLiteral("account/phone/status"), bind(&SignIn::phoneStatus));
}

// Stands in for the bot's side of a phone confirmation. It sets a flag and nothing more; the
// number itself changes when the owner's client next calls phoneStatus, which has the session and
// poll token this page lacks.
void registerTelegramBotPage(DemoHttpServer& server, ServiceContext& ctx) {
    server.addPage(QStringLiteral("/telegram-bot/confirm/"),
                   [&ctx](const QHttpServerRequest&, const QString& secret) -> PageResponse {
                       // The secret from the address is hashed before the lookup, since only the
                       // hash is stored. Used and expired challenges are left out, so an old link
                       // can't confirm anything.
                       QSqlQuery q = ctx.db.run(
                           QStringLiteral("UPDATE challenges SET bot_confirmed = 1 WHERE "
                                          "bot_hash = ? AND used = 0 AND expires_at > ?"),
                           {Accounts::sha256Hex(secret), isoUtc(ctx.clock.now())});
                       // An unknown secret, a spent challenge and an expired one all change no row
                       // and get the same 404 text.
                       if (q.numRowsAffected() != 1) {
                           return {404, "text/plain; charset=utf-8",
                                   QStringLiteral("Havola eskirgan yoki noto‘g‘ri.").toUtf8()};
                       }
                       return {200, "text/plain; charset=utf-8",
                               QStringLiteral("Raqam tasdiqlandi. Dasturga qayting va tasdiqni "
                                              "tekshiring.")
                                   .toUtf8()};
                   });
}
