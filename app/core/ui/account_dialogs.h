#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class OwnerMobile;

// The dialogs of the "account" and "settings" sections. Each opens a form
// dialog (core/ui/owner_form.h), saves through OwnerAccount or the root, and
// after a successful save loads a fresh dashboard inside `run` where the
// account changed. They may be started and left to run: after every wait
// they check that the root still exists.
namespace account_dialogs {

// Opens an address outside the program (the system's browser or app).
using UrlLauncher = std::function<void(const QUrl&)>;
// QDesktopServices::openUrl.
UrlLauncher systemUrlLauncher();

// "Avtomatik qulflash (daqiqa)": 0 to 120 minutes, stored as "owner-idle".
// Answers the minutes saved, none when closed.
QCoro::Task<std::optional<int>> editIdleTime(OwnerMobile& root);

// "Lokal parolni sozlash": sets, changes or removes the local password.
QCoro::Task<std::optional<bool>> editLocalPassword(OwnerMobile& root);

// "Login va parolni almashtirish".
QCoro::Task<> editCredentials(OwnerMobile& root);

// Two-step protection on (`on`) or off, confirmed with the current password.
QCoro::Task<> changeSecurity(OwnerMobile& root, bool on);

// "Raqamni almashtirish" and then "Raqamni tasdiqlash" (an SMS code, or the
// Telegram bot opened through `launch` when its address is an https address
// on `telegramHost`).
QCoro::Task<> editPhone(OwnerMobile& root, UrlLauncher launch, QString telegramHost);

// "Akkauntdan chiqish": asks, then signs out with the service and forgets the
// session here even when the service cannot be reached.
QCoro::Task<> signOut(OwnerMobile& root);

// A staff user's "Parolni almashtirish": the answer's new session is taken
// over through `accept`.
QCoro::Task<> editStaffPassword(OwnerMobile& root);

} // namespace account_dialogs
