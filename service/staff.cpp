/*
 * Lets the owner of a venue manage staff accounts over HTTP: list them, create one, set or
 * withdraw its role, reset its password and read the audit trail. Each handler first authenticates
 * the caller and turns staff away, then checks that the venue in the path belongs to that owner,
 * and only then reads or writes. Accounts belong to the owner, while roles are stored per venue,
 * so one account can hold different roles in different venues or none. Handlers that change data
 * also write an audit entry. One shared handler object, which keeps nothing but a reference to the
 * service context, serves the five routes.
 */
#include "staff.h"

#include "accounts.h"
#include "api_types.h"
#include "clock.h"
#include "context.h"
#include "http_server.h"
#include "storage.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

#include <sodium.h>

#include <memory>

namespace {

using Method = QHttpServerRequest::Method;

// A temporary password lasts this long; the first sign-in must replace it.
constexpr qint64 kTemporarySeconds = 24 * 3600;
constexpr int kTemporaryLength = 12;
// The audit answer holds the latest entries only.
constexpr int kAuditLimit = 100;
constexpr int kNameLimit = 80;

// The only role names a request may carry; roleOf refuses others. The list is built on the first
// call and then shared, so returning a reference is fine.
const QStringList& roles() {
    static const QStringList list{QStringLiteral("manager"), QStringLiteral("cashier"),
                                  QStringLiteral("employee")};
    return list;
}

class Staff {
public:
    explicit Staff(ServiceContext& ctx) : c(ctx) {}

    ApiResponse list(const ApiRequest& r, const QStringList& args) {
        const Actor a = owner(r);
        const QString venueId = ownedVenue(a, args[0]);
        // The venue test sits in the join condition, not in WHERE, so staff of this owner without
        // a role here still appear, with a null role. The values follow the order of the question
        // marks: the venue first, then the owner.
        QSqlQuery q = c.db.run(
            QStringLiteral("SELECT s.id, s.name, s.login, s.phone, r.role FROM staff s LEFT JOIN "
                           "staff_roles r ON r.staff_id = s.id AND r.venue_id = ? WHERE "
                           "s.owner_id = ? ORDER BY s.id"),
            {venueId, a.ownerId});
        QJsonArray staff;
        while (q.next()) {
            // Ids go out as text, because a reader that holds JSON numbers as doubles is exact
            // only up to 2^53.
            staff.append(QJsonObject{
                {QStringLiteral("id"), QString::number(q.value(0).toLongLong())},
                {QStringLiteral("name"), q.value(1).toString()},
                {QStringLiteral("login"), q.value(2).toString()},
                {QStringLiteral("phone"), q.value(3).toString()},
                {QStringLiteral("role"),
                 q.value(4).isNull() ? QJsonValue() : QJsonValue(q.value(4).toString())},
            });
        }
        return {200, {{QStringLiteral("staff"), staff}}};
    }

    ApiResponse audit(const ApiRequest& r, const QStringList& args) {
        const Actor a = owner(r);
        const QString venueId = ownedVenue(a, args[0]);
        // The venue's own entries, and what staff accounts of this owner did to
        // their own account wherever they were (a password they changed).
        QSqlQuery q = c.db.run(
            QStringLiteral("SELECT at, actor_type, actor_id, actor_name, action, object_type, "
                           "object_id, details FROM audit WHERE venue_id = ? OR (venue_id IS NULL "
                           "AND owner_id = ? AND object_type = 'staff') ORDER BY at DESC, id DESC "
                           "LIMIT ?"),
            {venueId, a.ownerId, kAuditLimit});
        QJsonArray entries;
        while (q.next()) {
            entries.append(QJsonObject{
                {QStringLiteral("at"), q.value(0).toString()},
                {QStringLiteral("actorType"), q.value(1).toString()},
                {QStringLiteral("actorId"),
                 q.value(2).isNull() ? QString() : QString::number(q.value(2).toLongLong())},
                {QStringLiteral("actorName"), q.value(3).toString()},
                {QStringLiteral("action"), q.value(4).toString()},
                {QStringLiteral("objectType"), q.value(5).toString()},
                {QStringLiteral("objectId"), q.value(6).toString()},
                {QStringLiteral("details"), jsonObject(q.value(7).toString())},
            });
        }
        return {200, {{QStringLiteral("audit"), entries}}};
    }

    // Checks the whole input before the first insert, so a refused field leaves no account behind.
    // The plain password appears only in the answer; the table gets its hash, and the audit entry
    // gets just the role.
    ApiResponse create(const ApiRequest& r, const QStringList& args) {
        const Actor a = owner(r);
        const QString venueId = ownedVenue(a, args[0]);
        const QString name = textField(r.body, QStringLiteral("name"), false).trimmed();
        if (name.isEmpty()) {
            failValidation(QStringLiteral("Xodimning ism va familiyasini kiriting."),
                           QStringLiteral("NAME_REQUIRED"));
        }
        // size() counts UTF-16 units: 80 plain letters pass, 81 fail, and a character outside the
        // basic plane, such as an emoji, counts as two.
        if (name.size() > kNameLimit) {
            failValidation(QStringLiteral("Ism 80 ta belgidan oshmasin."),
                           QStringLiteral("NAME_TOO_LONG"));
        }
        const QString login = textField(r.body, QStringLiteral("login"), false).trimmed();
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._]{3,32}$"));
        if (!shape.match(login).hasMatch()) {
            failValidation(QStringLiteral("Login 3–32 ta lotin harfi, raqam, nuqta yoki pastki "
                                          "chiziqdan iborat bo‘lsin."),
                           QStringLiteral("LOGIN_INVALID"));
        }
        c.accounts.checkNewLogin(login);
        const QString phone = phoneOf(textField(r.body, QStringLiteral("phone"), false));
        // A new account must start with a role in this venue, so null is not accepted here.
        const QString role = roleOf(r.body, false);

        const QString password = temporaryPassword();
        c.db.run(QStringLiteral("INSERT INTO staff (owner_id, login, password_hash, name, phone, "
                                "temporary_until) VALUES (?, ?, ?, ?, ?, ?)"),
                 {a.ownerId, login, Accounts::hashPassword(password), name, phone,
                  isoUtc(c.clock.now().addSecs(kTemporarySeconds))});
        // Must be read before the next insert on this connection, which could replace the value
        // with the rowid of the staff_roles row.
        const qint64 id = c.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        c.db.run(
            QStringLiteral("INSERT INTO staff_roles (staff_id, venue_id, role) VALUES (?, ?, ?)"),
            {id, venueId, role});
        c.accounts.audit(a, venueId, QStringLiteral("staff.created"), QStringLiteral("staff"),
                         QString::number(id), {{QStringLiteral("role"), role}});
        return {201,
                {{QStringLiteral("id"), QString::number(id)},
                 {QStringLiteral("login"), login},
                 {QStringLiteral("temporaryPassword"), password}}};
    }

    // Compares the stored role with the wanted one, using "" for no role on both sides. Going from
    // "cashier" to "cashier", or from none to null, writes nothing and adds no audit entry, yet
    // still answers 200 with the role.
    ApiResponse changeRole(const ApiRequest& r, const QStringList& args) {
        const Actor a = owner(r);
        const QString venueId = ownedVenue(a, args[0]);
        const qint64 staffId = ownStaff(a, args[1]);
        const QString role = roleOf(r.body, true);
        const QVariant before =
            c.db.scalar(QStringLiteral("SELECT role FROM staff_roles WHERE staff_id = ? AND "
                                       "venue_id = ?"),
                        {staffId, venueId});
        const QString from = before.isValid() ? before.toString() : QString();
        if (from != role) {
            // Withdrawing access removes only the role row for this venue. The account itself and
            // its roles in other venues stay.
            if (role.isEmpty()) {
                c.db.run(
                    QStringLiteral("DELETE FROM staff_roles WHERE staff_id = ? AND venue_id = ?"),
                    {staffId, venueId});
            } else {
                // One statement covers both the first assignment and a change. The conflict clause
                // needs a unique key on the pair of staff_id and venue_id.
                c.db.run(QStringLiteral("INSERT INTO staff_roles (staff_id, venue_id, role) "
                                        "VALUES (?, ?, ?) ON CONFLICT(staff_id, venue_id) DO "
                                        "UPDATE SET role = excluded.role"),
                         {staffId, venueId, role});
            }
            const auto roleValue = [](const QString& text) {
                return text.isEmpty() ? QJsonValue() : QJsonValue(text);
            };
            c.accounts.audit(a, venueId,
                             role.isEmpty() ? QStringLiteral("staff.revoked")
                                            : QStringLiteral("staff.assigned"),
                             QStringLiteral("staff"), QString::number(staffId),
                             {{QStringLiteral("from"), roleValue(from)},
                              {QStringLiteral("to"), roleValue(role)}});
        }
        return {200,
                {{QStringLiteral("id"), QString::number(staffId)},
                 {QStringLiteral("role"), role.isEmpty() ? QJsonValue() : QJsonValue(role)}}};
    }

    // The account only has to belong to the owner; it need not hold a role in this venue, which
    // serves for the ownership check and the audit entry.
    ApiResponse reset(const ApiRequest& r, const QStringList& args) {
        const Actor a = owner(r);
        const QString venueId = ownedVenue(a, args[0]);
        const qint64 staffId = ownStaff(a, args[1]);
        const QString password = temporaryPassword();
        // The new hash goes in before the sessions are ended, so the old password cannot open
        // another session after the sweep.
        c.db.run(
            QStringLiteral("UPDATE staff SET password_hash = ?, temporary_until = ? WHERE id = ?"),
            {Accounts::hashPassword(password), isoUtc(c.clock.now().addSecs(kTemporarySeconds)),
             staffId});
        // Whoever holds the old password is out: every session of the account ends.
        c.accounts.revokeAll(QStringLiteral("staff"), staffId);
        c.accounts.audit(a, venueId, QStringLiteral("staff.password_reset"),
                         QStringLiteral("staff"), QString::number(staffId));
        const QString login =
            c.db.scalar(QStringLiteral("SELECT login FROM staff WHERE id = ?"), {staffId})
                .toString();
        return {
            200,
            {{QStringLiteral("login"), login}, {QStringLiteral("temporaryPassword"), password}}};
    }

private:
    // Staff accounts never manage other accounts.
    Actor owner(const ApiRequest& r) {
        const Actor a = c.accounts.authenticate(r);
        if (a.isStaff()) {
            failForbidden();
        }
        return a;
    }

    // A venue that does not exist and one of another owner give the same answer, so a caller
    // cannot tell which ids are taken. Returns the id unchanged for use in the queries that
    // follow.
    QString ownedVenue(const Actor& a, const QString& venueId) {
        const QVariant ownerId =
            c.db.scalar(QStringLiteral("SELECT owner_id FROM venues WHERE id = ?"), {venueId});
        if (!ownerId.isValid() || ownerId.toLongLong() != a.ownerId) {
            failNotFound(QStringLiteral("Muassasa topilmadi."));
        }
        return venueId;
    }

    // Turns the path text into an id after checking ownership; malformed, unknown and foreign ids
    // all end in the same not-found answer.
    qint64 ownStaff(const Actor& a, const QString& staffId) {
        // At most 18 digits, no leading zero: the largest value, 999999999999999999, still fits in
        // a qint64, so the conversion cannot overflow.
        static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
        if (digits.match(staffId).hasMatch()) {
            const QVariant ownerId = c.db.scalar(
                QStringLiteral("SELECT owner_id FROM staff WHERE id = ?"), {staffId.toLongLong()});
            if (ownerId.isValid() && ownerId.toLongLong() == a.ownerId) {
                return staffId.toLongLong();
            }
        }
        // This call must not return, since no value follows it.
        failNotFound(QStringLiteral("Xodim topilmadi."));
    }

    // "role": one of the three roles; with `allowNone`, null withdraws access ("").
    static QString roleOf(const QJsonObject& body, bool allowNone) {
        const QJsonValue value = body.value(QStringLiteral("role"));
        // Only an explicit null counts. A missing "role" is undefined rather than null in Qt, so
        // an empty body fails as ROLE_INVALID instead of withdrawing access by accident.
        if (allowNone && value.isNull()) {
            return QString();
        }
        if (!value.isString() || !roles().contains(value.toString())) {
            failValidation(QStringLiteral("Rol noto‘g‘ri tanlangan."),
                           QStringLiteral("ROLE_INVALID"));
        }
        return value.toString();
    }

    // "" stays ""; otherwise nine digits (blanks and dashes allowed between
    // them), stored as "+998" and the digits.
    static QString phoneOf(QString text) {
        // Separators go first, so "90 123-45-67" becomes "901234567" and is stored as
        // "+998901234567". Text made of blanks and dashes alone counts as no phone. A number typed
        // with its "+998" prefix is refused.
        text.remove(QRegularExpression(QStringLiteral("[\\s-]")));
        if (text.isEmpty()) {
            return QString();
        }
        static const QRegularExpression nine(QStringLiteral("^[0-9]{9}$"));
        if (!nine.match(text).hasMatch()) {
            failValidation(QStringLiteral("Mobil raqam 9 ta raqamdan iborat bo‘lsin."),
                           QStringLiteral("PHONE_INVALID"));
        }
        return QStringLiteral("+998") + text;
    }

    // Not owned: the context must outlive the route handlers, which keep this object alive.
    ServiceContext& c;
};

} // namespace

// Draws each character independently from 56 letters and digits. I, O, l, o, 0 and 1 are left out
// because they are easily confused when a password is read aloud or copied by hand.
QString temporaryPassword() {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString password;
    password.reserve(kTemporaryLength);
    for (int i = 0; i < kTemporaryLength; ++i) {
        // randombytes_uniform gives each index below 56 the same chance; a plain remainder of a
        // random number would favour some characters.
        password.append(alphabet.at(
            static_cast<qsizetype>(randombytes_uniform(static_cast<uint32_t>(alphabet.size())))));
    }
    return password;
}

void registerStaffRoutes(Router& router, ServiceContext& ctx) {
    auto s = std::make_shared<Staff>(ctx);
    // Wraps a member function as a plain callable. Each one holds its own copy of the shared
    // pointer, so the Staff object lives as long as the last handler.
    auto bind = [s](ApiResponse (Staff::*fn)(const ApiRequest&, const QStringList&)) {
        return
            [s, fn](const ApiRequest& r, const QStringList& args) { return ((*s).*fn)(r, args); };
    };
    // The handlers read the {} parts by position: args[0] is the venue and args[1], where the path
    // has it, the staff id. A changed pattern must keep that order.
    router.add(Method::Get, QStringLiteral("venues/{}/staff"), bind(&Staff::list));
    router.add(Method::Post, QStringLiteral("venues/{}/staff"), bind(&Staff::create));
    router.add(Method::Patch, QStringLiteral("venues/{}/staff/{}"), bind(&Staff::changeRole));
    router.add(Method::Post, QStringLiteral("venues/{}/staff/{}/reset"), bind(&Staff::reset));
    router.add(Method::Get, QStringLiteral("venues/{}/audit"), bind(&Staff::audit));
}
