/*
 * Sends the requests that create a staff account, change its role at a venue or reset its
 * password. The path is formed from the venue's id, plus the account's id where one exists, and
 * the coroutine then waits for the root's call. Creating and resetting pass the answer through
 * credentials(), so their caller gets either a login with a temporary password or an exception;
 * changing a role discards the answer.
 */
#include "staff/management_staff.h"

#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

QJsonObject ManagementStaff::createDraft() {
    return {{QStringLiteral("role"), QStringLiteral("employee")}};
}

QJsonObject ManagementStaff::roleBody(const QString& role) {
    return {{QStringLiteral("role"), role.isEmpty() ? QJsonValue() : QJsonValue(role)}};
}

QJsonObject ManagementStaff::credentials(const QJsonObject& answer) {
    const QJsonValue login = answer.value(QStringLiteral("login"));
    const QJsonValue password = answer.value(QStringLiteral("temporaryPassword"));
    if (!login.isString() || !password.isString() || password.toString().isEmpty()) {
        throw ValidationError(api::genericActionFailure());
    }
    // Copies just these two fields, so whatever else the answer holds goes no further.
    return {{QStringLiteral("login"), login}, {QStringLiteral("temporaryPassword"), password}};
}

// The records come by value because the coroutine stays suspended in call() after the caller's own
// copies may be gone.
QCoro::Task<QJsonObject> ManagementStaff::create(QJsonObject venue, QJsonObject draft) {
    const QString path = servicePath::venueStaff(value(venue, QStringLiteral("id")));
    const QJsonObject answer = co_await m_root.call(path, draft, QStringLiteral("POST"));
    co_return credentials(answer);
}

QCoro::Task<> ManagementStaff::changeRole(QJsonObject venue, QJsonObject staff, QString role) {
    const QString path = servicePath::venueStaffAccount(value(venue, QStringLiteral("id")),
                                                        value(staff, QStringLiteral("id")));
    co_await m_root.call(path, roleBody(role), QStringLiteral("PATCH"));
}

QCoro::Task<QJsonObject> ManagementStaff::resetPassword(QJsonObject venue, QJsonObject staff) {
    const QString path = servicePath::venueStaffPasswordReset(value(venue, QStringLiteral("id")),
                                                              value(staff, QStringLiteral("id")));
    const QJsonObject answer = co_await m_root.call(path, QJsonObject(), QStringLiteral("POST"));
    co_return credentials(answer);
}
