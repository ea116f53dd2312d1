/*
 * Signs callers in and decides what they may do, with the state kept in database tables. A login
 * yields a random token; each later request presents it, is looked up by the token's hash and
 * becomes an Actor, which the permission checks and audit rows then use. One-time codes follow a
 * similar path: issued, checked while live, then spent. The throttle methods share one row per
 * key: the check reads the lock that a noted failure writes and a noted success deletes. Refusals
 * are thrown as failures, and expiry is judged by the injected clock.
 */
#include "accounts.h"

#include "clock.h"
#include "storage.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>

#include <sodium.h>

#include <cstdio>

namespace {

// Argon2id with 2 passes over 19 MiB: the lowest setting OWASP still
// recommends, and quick enough that tests create accounts without waiting.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19ull * 1024 * 1024;

// Wrong codes a challenge survives; after the fifth even the right code is refused.
constexpr int kCodeAttempts = 5;
constexpr qint64 kCodeSeconds = 5 * 60;
constexpr qint64 kSessionDays = 30;
constexpr qint64 kPasswordScopeSeconds = 30 * 60;
// The fifth recorded failure is the first to set a lock; the four before it only count.
constexpr int kFreeFailures = 5;

const QString kFull = QStringLiteral("full");

// Missing, unknown, revoked and expired tokens all end here, so the answer does not tell the
// caller which it was.
[[noreturn]] void failSession() {
    throw ApiFailure(401, QStringLiteral("Sessiya tugagan. Qaytadan kiring."),
                     QStringLiteral("OWNER_SESSION"));
}

} // namespace

bool CodeLog::open(const QString& path) {
    m_file.setFileName(path);
    // Append mode keeps the codes written by earlier runs.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void CodeLog::write(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_file.isOpen()) {
        m_file.write(bytes);
        // Flushed per line so that a reader of the file sees a code as soon as it is issued. If
        // the file is not open, the line still goes to standard output.
        m_file.flush();
    }
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Owners and the manager role both get this whole list, so a name added here reaches them at once;
// the other roles must be extended by hand.
QStringList allPermissions() {
    return {QStringLiteral("booking.read"),       QStringLiteral("booking.manage"),
            QStringLiteral("establishment.edit"), QStringLiteral("price.edit"),
            QStringLiteral("payment.read"),       QStringLiteral("report.read")};
}

QStringList permissionsForRole(const QString& role) {
    if (role == QLatin1String("manager")) {
        return allPermissions();
    }
    if (role == QLatin1String("cashier")) {
        return {QStringLiteral("booking.read"), QStringLiteral("booking.manage"),
                QStringLiteral("payment.read"), QStringLiteral("report.read")};
    }
    if (role == QLatin1String("employee")) {
        return {QStringLiteral("booking.read")};
    }
    // An unknown or empty role gets nothing, so a new role has no rights until it is listed above.
    return {};
}

QString Accounts::hashPassword(const QString& password) {
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output is a null-terminated ASCII string that carries the salt and both limits.
    // Verification therefore needs no other column, and hashes made earlier still verify after the
    // limits change. The call fails mainly when the memory cannot be obtained.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          kOpsLimit, kMemLimit) != 0) {
        throw ApiFailure(500, QStringLiteral("Ichki xatolik. Qayta urinib ko‘ring."));
    }
    return QString::fromLatin1(out);
}

bool Accounts::verifyPassword(const QString& hash, const QString& password) {
    // An account with no password set can never match, but it costs the same work, so the response
    // time does not give it away.
    if (hash.isEmpty()) {
        spendVerification(password);
        return false;
    }
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

void Accounts::spendVerification(const QString& password) {
    // Built once, on the first call, with the same limits as real hashes so that verifying costs
    // the same. That first call also pays for the hashing.
    static const QString dummy = hashPassword(randomHex(16));
    const QByteArray h = dummy.toLatin1();
    const QByteArray pw = password.toUtf8();
    const int result = crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                                static_cast<unsigned long long>(pw.size()));
    // Only the time spent matters; the outcome is dropped.
    Q_UNUSED(result);
}

QString Accounts::sha256Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void Accounts::checkNewPassword(const QString& password) {
    // size() counts UTF-16 units, not bytes or visible characters: an emoji outside the basic
    // plane counts as two. Lengths of exactly 8 and 128 pass.
    if (password.size() < 8) {
        failValidation(QStringLiteral("Parol kamida 8 ta belgidan iborat bo‘lsin."),
                       QStringLiteral("PASSWORD_WEAK"));
    }
    if (password.size() > 128) {
        failValidation(QStringLiteral("Parol 128 ta belgidan oshmasin."),
                       QStringLiteral("PASSWORD_LONG"));
    }
}

void Accounts::checkNewLogin(const QString& login, qint64 exceptOwner, qint64 exceptStaff) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._-]{3,32}$"));
    if (!shape.match(login).hasMatch()) {
        failValidation(
            QStringLiteral("Login 3–32 ta lotin harfi, raqam, nuqta, chiziqchadan iborat bo‘lsin."),
            QStringLiteral("LOGIN_INVALID"));
    }
    // Owners and staff share one set of logins, compared without case, so "Ali" collides with
    // "ali" in either table. The except ids let an account keep its own login when it is edited;
    // each applies to its own table only, because an owner and a staff member may have the same
    // id.
    const qint64 owners = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM owners WHERE "
                                                     "lower(login) = lower(?) AND id <> ?"),
                                      {login, exceptOwner})
                              .toLongLong();
    const qint64 staff = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff WHERE "
                                                    "lower(login) = lower(?) AND id <> ?"),
                                     {login, exceptStaff})
                             .toLongLong();
    if (owners + staff > 0) {
        failConflict(QStringLiteral("Bu login band. Boshqa login tanlang."),
                     QStringLiteral("LOGIN_TAKEN"));
    }
}

QString Accounts::issueToken(const QString& type, qint64 ownerId, qint64 staffId,
                             const QString& scope) {
    // The plain token exists only in the return value; the table gets its hash, so a lost token
    // cannot be read back and has to be replaced by a new one.
    const QString token = randomHex(32);
    const QDateTime now = m_clock.now();
    // Any scope other than "full" gets the short life of 30 minutes, against 30 days for a full
    // session.
    const QDateTime expires =
        scope == kFull ? now.addDays(kSessionDays) : now.addSecs(kPasswordScopeSeconds);
    m_db.run(QStringLiteral("INSERT INTO sessions (token_hash, actor_type, owner_id, staff_id, "
                            "scope, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {sha256Hex(token), type, ownerId, staffId == 0 ? QVariant() : QVariant(staffId), scope,
              isoUtc(now), isoUtc(expires)});
    return token;
}

Actor Accounts::authenticate(const ApiRequest& request, bool allowPasswordScope) {
    if (request.bearer.isEmpty()) {
        failSession();
    }
    // Must be the same hash over the same hex text as in issueToken, or no session would be found.
    const QString hash = sha256Hex(QString::fromLatin1(request.bearer));
    QSqlQuery q =
        m_db.run(QStringLiteral("SELECT actor_type, owner_id, staff_id, scope, expires_at "
                                "FROM sessions WHERE token_hash = ? AND revoked = 0"),
                 {hash});
    if (!q.next()) {
        failSession();
    }
    // The bound is exclusive: a session is already over at its exact expiry instant.
    if (parseInstant(q.value(4).toString()) <= m_clock.now()) {
        failSession();
    }
    Actor a;
    a.type = q.value(0).toString();
    a.ownerId = q.value(1).toLongLong();
    // A NULL staff_id, as stored for an owner, reads back as 0.
    a.staffId = q.value(2).toLongLong();
    a.scope = q.value(3).toString();
    a.tokenHash = hash;
    // Runs after the validity checks, so this 403 is given only for a live session. Callers pass
    // allowPasswordScope for the requests a person with a temporary password still has to reach.
    if (a.scope != kFull && !allowPasswordScope) {
        throw ApiFailure(403, QStringLiteral("Avval vaqtinchalik parolni almashtiring."),
                         QStringLiteral("PASSWORD_CHANGE_REQUIRED"));
    }
    // Looked up per request, so a changed name shows without a new login.
    a.name = actorName(a);
    return a;
}

// Takes the hash, as carried in Actor::tokenHash, not the bearer token itself. The row stays, and
// authenticate no longer selects it.
void Accounts::revoke(const QString& tokenHash) {
    m_db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE token_hash = ?"), {tokenHash});
}

// Any type other than "staff" is treated as an owner. Staff sessions also carry their owner's id,
// so the actor_type condition is what keeps them alive when only the owner's sessions are revoked.
void Accounts::revokeAll(const QString& type, qint64 id) {
    if (type == QLatin1String("staff")) {
        m_db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE actor_type = 'staff' AND "
                                "staff_id = ?"),
                 {id});
    } else {
        m_db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE actor_type = 'owner' AND "
                                "owner_id = ?"),
                 {id});
    }
}

// Only reads, so a refused attempt neither counts nor lengthens the lock. A lock lapses by the
// clock alone, but the failure count remains, and the next wrong password locks for longer.
void Accounts::checkThrottle(const QString& key) {
    QSqlQuery q = m_db.run(
        QStringLiteral("SELECT locked_until FROM login_failures WHERE login_key = ?"), {key});
    if (!q.next() || q.value(0).isNull()) {
        return;
    }
    const QDateTime until = parseInstant(q.value(0).toString());
    const qint64 wait = m_clock.now().secsTo(until);
    if (wait > 0) {
        throw ApiFailure(
            429,
            QStringLiteral("Juda ko‘p noto‘g‘ri urinish. %1 soniyadan keyin qayta urinib ko‘ring.")
                .arg(wait),
            QStringLiteral("TOO_MANY_ATTEMPTS"));
    }
}

void Accounts::noteFailure(const QString& key) {
    const qint64 failures =
        m_db.scalar(QStringLiteral("SELECT failures FROM login_failures WHERE login_key = ?"),
                    {key})
            .toLongLong() +
        1;
    // Stays null below the limit: the row then counts failures without locking.
    QVariant lockedUntil;
    if (failures >= kFreeFailures) {
        // The lock starts at 30 seconds and doubles: failure 5 gives 30, 6 gives 60, 7 gives 120,
        // 8 gives 240, 9 gives 480. Failure 10 would give 960 and is cut to 900, where it stays.
        // Capping the doublings at 5 also keeps the shift small however high the count grows.
        const int doublings = static_cast<int>(qMin<qint64>(failures - kFreeFailures, 5));
        const qint64 seconds = qMin<qint64>(30ll << doublings, 15 * 60);
        lockedUntil = isoUtc(m_clock.now().addSecs(seconds));
    }
    m_db.run(QStringLiteral("INSERT INTO login_failures (login_key, failures, locked_until) "
                            "VALUES (?, ?, ?) ON CONFLICT(login_key) DO UPDATE SET "
                            "failures = excluded.failures, locked_until = excluded.locked_until"),
             {key, failures, lockedUntil});
}

// Drops the count together with the lock, so the next wrong password is again the first.
void Accounts::noteSuccess(const QString& key) {
    m_db.run(QStringLiteral("DELETE FROM login_failures WHERE login_key = ?"), {key});
}

QString Accounts::issueChallenge(const ChallengeSpec& challenge) {
    const QString id = randomHex(16);
    const QString code = randomDigits(6);
    // The stored hash covers id, colon and code, so the same six digits in two challenges give
    // different hashes; redeemChallenge has to build the identical string. Ids of 0 are stored as
    // NULL. Attempts and expiry are fixed here, and the code lives five minutes.
    m_db.run(QStringLiteral("INSERT INTO challenges (id, purpose, actor_type, owner_id, staff_id, "
                            "login_check, method, phone, code_hash, poll_hash, bot_hash, "
                            "attempts_left, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?)"),
             {id, challenge.purpose, challenge.actorType, challenge.ownerId == 0 ? QVariant() : challenge.ownerId,
              challenge.staffId == 0 ? QVariant() : challenge.staffId, nullable(challenge.loginCheck), challenge.method,
              challenge.phone, sha256Hex(id + QLatin1Char(':') + code), nullable(challenge.pollHash),
              nullable(challenge.botHash), kCodeAttempts, isoUtc(m_clock.now().addSecs(kCodeSeconds))});
    // One line per code: "CODE <code> <purpose> <method> <phone>".
    if (challenge.logCode) {
        // A missing phone is written as "-" so that the line keeps its five fields.
        m_codes.write(QStringLiteral("CODE %1 %2 %3 %4")
                          .arg(code, challenge.purpose, challenge.method,
                               challenge.phone.isEmpty() ? QStringLiteral("-") : challenge.phone));
    }
    return id;
}

Accounts::Challenge Accounts::liveChallenge(const QString& id, const QString& purpose) {
    QSqlQuery q = m_db.run(
        QStringLiteral("SELECT actor_type, owner_id, staff_id, login_check, method, phone, "
                       "poll_hash, bot_confirmed, attempts_left, expires_at, used FROM challenges "
                       "WHERE id = ? AND purpose = ?"),
        {id, purpose});
    // The purpose is part of the lookup, so a code issued for a login cannot be used for a
    // recovery. A spent challenge gets the same answer as one that does not exist.
    if (!q.next() || q.value(10).toBool()) {
        failValidation(QStringLiteral("Kod so‘rovi topilmadi. Yangi kod so‘rang."),
                       QStringLiteral("CODE_UNKNOWN"));
    }
    if (parseInstant(q.value(9).toString()) <= m_clock.now()) {
        failValidation(QStringLiteral("Kod muddati tugagan. Yangi kod so‘rang."),
                       QStringLiteral("CODE_EXPIRED"));
    }
    // Reached when wrong codes have used up the counter; only a new challenge helps then.
    if (q.value(8).toInt() <= 0) {
        failValidation(QStringLiteral("Urinishlar tugadi. Yangi kod so‘rang."),
                       QStringLiteral("CODE_ATTEMPTS"));
    }
    Challenge c;
    c.id = id;
    c.actorType = q.value(0).toString();
    c.ownerId = q.value(1).toLongLong();
    c.staffId = q.value(2).toLongLong();
    c.loginCheck = q.value(3).toString();
    c.method = q.value(4).toString();
    c.phone = q.value(5).toString();
    c.pollHash = q.value(6).toString();
    c.botConfirmed = q.value(7).toBool();
    return c;
}

Accounts::Challenge Accounts::redeemChallenge(const QString& id, const QString& code,
                                              const QString& purpose) {
    // Throws for a spent, expired or exhausted challenge before the code is looked at, so such a
    // request costs no attempt.
    Challenge c = liveChallenge(id, purpose);
    // Read separately because Challenge does not carry the code's hash.
    const QString stored =
        m_db.scalar(QStringLiteral("SELECT code_hash FROM challenges WHERE id = ?"), {id})
            .toString();
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    // A malformed code, such as five digits or letters, costs an attempt just like a wrong one.
    if (!sixDigits.match(code).hasMatch() || sha256Hex(id + QLatin1Char(':') + code) != stored) {
        m_db.run(
            QStringLiteral("UPDATE challenges SET attempts_left = attempts_left - 1 WHERE id = ?"),
            {id});
        // The decrement above has to outlast this failure; if it were undone, the counter would
        // never reach zero and guessing would be unlimited.
        throw ApiFailure(422, QStringLiteral("Kod noto‘g‘ri."), QStringLiteral("CODE_INVALID"))
            .keeping();
    }
    // Marked used before the caller gets the result, so a code works once.
    spendChallenge(id);
    return c;
}

void Accounts::spendChallenge(const QString& id) {
    m_db.run(QStringLiteral("UPDATE challenges SET used = 1 WHERE id = ?"), {id});
}

QStringList Accounts::permissions(const Actor& actor, const QString& venueId) {
    QSqlQuery q = m_db.run(QStringLiteral("SELECT owner_id FROM venues WHERE id = ?"), {venueId});
    // An Actor for a staff member carries the employer's ownerId, so this one test covers both
    // kinds of caller. An unknown venue and someone else's venue both give an empty list.
    if (!q.next() || q.value(0).toLongLong() != actor.ownerId) {
        return {};
    }
    if (!actor.isStaff()) {
        return allPermissions();
    }
    // Roles are held per venue: the same person may be a manager at one and a cashier at another,
    // or have no role and so no rights.
    const QString role = m_db.scalar(QStringLiteral("SELECT role FROM staff_roles WHERE "
                                                    "staff_id = ? AND venue_id = ?"),
                                     {actor.staffId, venueId})
                             .toString();
    return permissionsForRole(role);
}

bool Accounts::permits(const Actor& actor, const QString& venueId, const QString& permission) {
    // Worked out from the database on each call, so a changed role applies from the next check;
    // the name must match exactly.
    return permissions(actor, venueId).contains(permission);
}

QString Accounts::actorName(const Actor& actor) {
    if (actor.isStaff()) {
        return m_db.scalar(QStringLiteral("SELECT name FROM staff WHERE id = ?"), {actor.staffId})
            .toString();
    }
    return m_db.scalar(QStringLiteral("SELECT name FROM owners WHERE id = ?"), {actor.ownerId})
        .toString();
}

void Accounts::audit(const Actor& actor, const QString& venueId, const QString& action,
                     const QString& objectType, const QString& objectId,
                     const QJsonObject& details) {
    // The actor's name is copied into the row, so the entry still shows the name used at the time
    // after a rename. actor_id is a staff or an owner id depending on actor_type, while owner_id
    // is the account owner in both cases.
    m_db.run(QStringLiteral("INSERT INTO audit (owner_id, venue_id, actor_type, actor_id, "
                            "actor_name, action, object_type, object_id, details, at) VALUES (?, "
                            "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {actor.ownerId, nullable(venueId), actor.type, actor.id(), actor.name, action,
              objectType, objectId, jsonText(details), isoUtc(m_clock.now())});
}

void Accounts::auditSystem(qint64 ownerId, const QString& venueId, const QString& action,
                           const QString& objectType, const QString& objectId,
                           const QJsonObject& details) {
    // With no Actor to take it from, the owner comes as an argument; actor_id is NULL and the type
    // is 'system', which keeps these rows apart from people's actions.
    m_db.run(QStringLiteral("INSERT INTO audit (owner_id, venue_id, actor_type, actor_id, "
                            "actor_name, action, object_type, object_id, details, at) VALUES (?, "
                            "?, 'system', NULL, 'Yolvora', ?, ?, ?, ?, ?)"),
             {ownerId, nullable(venueId), action, objectType, objectId, jsonText(details),
              isoUtc(m_clock.now())});
}
