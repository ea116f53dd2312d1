#pragma once

#include <QJsonObject>

#include <QCoroTask>

class OwnerMobile;

// The owner's dialogs for the staff accounts of a venue (`ManagementStaff`).
// Each is a form dialog (core/ui/owner_form.h) whose save sends the request of
// staff/management_staff.h; a failure stays in the dialog. Each answers true
// only when the account changed, so the personnel screen reloads after a
// success alone. They check after every wait that the root still exists.
namespace staff_dialogs {

// "Xodim yaratish": name, login, phone (after a fixed "+998 ") and role
// ("employee" until chosen otherwise). A text field never typed in is not sent.
// Shows the issued credentials once the account exists.
QCoro::Task<bool> createStaff(OwnerMobile& root, QJsonObject venue);

// "Xodim uchun kirish ma’lumotlari": the login and the temporary password,
// selectable and with a copy button. The password lives in this dialog only.
QCoro::Task<> temporaryCredentials(OwnerMobile& root, QJsonObject answer);

// "Xodim akkaunti sozlamalari": the account, the venue and the role drop-down
// ("Ruxsat yo‘q" withdraws access). For an account with a role, "Parolni
// tiklash" closes it unsaved and goes straight on to the reset dialog.
QCoro::Task<bool> editStaff(OwnerMobile& root, QJsonObject venue, QJsonObject staff);

// "Parolni tiklash": confirms the reset (every session of the account ends)
// and shows the new credentials.
QCoro::Task<bool> resetStaffPassword(OwnerMobile& root, QJsonObject venue, QJsonObject staff);

} // namespace staff_dialogs
