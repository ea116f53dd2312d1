#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class OwnerMobile;

// The requests behind the staff account dialogs (`ManagementStaff`): create
// an account, change or withdraw its role at a venue, reset its password.
// The dialogs that collect the input are in staff/ui/staff_dialogs.h; these
// build the bodies and send them through the root's `call`, raising what
// `call` raises.
class ManagementStaff {
public:
    explicit ManagementStaff(OwnerMobile& root) : m_root(root) {}

    // The create dialog's draft before anything is typed: {"role": "employee"}.
    // The text fields add their keys only once typed in.
    static QJsonObject createDraft();
    // The change-role body: {"role": role}, or {"role": null} for "" (no access).
    static QJsonObject roleBody(const QString& role);

    // POST venues/V/staff with the draft as it is. Answers the issued
    // credentials ("login", "temporaryPassword").
    QCoro::Task<QJsonObject> create(QJsonObject venue, QJsonObject draft);
    // PATCH venues/V/staff/S.
    QCoro::Task<> changeRole(QJsonObject venue, QJsonObject staff, QString role);
    // POST venues/V/staff/S/reset with {}. Answers the new credentials.
    QCoro::Task<QJsonObject> resetPassword(QJsonObject venue, QJsonObject staff);

    // Checks an answer that must hand over credentials: a text "login" and a
    // non-empty text "temporaryPassword"; otherwise ValidationError with
    // "Amal bajarilmadi. Qayta urinib ko‘ring.".
    static QJsonObject credentials(const QJsonObject& answer);

private:
    OwnerMobile& m_root;
};
