#pragma once

// The native companion channel between the application module and the host.
//
// The host puts a QObject named kCompanionChannel among the children of the
// main window. It has
//   slot   void call(quint64 id, QString method, QVariant argument)
//   signal void answered(quint64 id, bool ok, QVariant result, QString error)
// and answers every call exactly once, with the id of the call. Records are
// QVariantMaps with text keys.

inline constexpr const char* kCompanionChannel = "uz.sadorik/owner";

namespace companion {
inline constexpr const char* kNotify = "notify";
inline constexpr const char* kNotificationPermission = "notificationPermission";
inline constexpr const char* kHashLocal = "hashLocal";
inline constexpr const char* kVerifyLocal = "verifyLocal";
inline constexpr const char* kReport = "report";

// What the host answers when it cannot write or print a report; the module
// shows the message through its translation, so these are fixed texts.
inline constexpr const char16_t* kReportNotWritten =
    u"Faylni bu joyga yozib bo‘lmadi. Boshqa papkani tanlang.";
inline constexpr const char16_t* kReportNoPermission =
    u"Bu papkaga yozishga ruxsat yo‘q. Boshqa papkani tanlang.";
inline constexpr const char16_t* kReportDiskFull = u"Diskda joy yetarli emas.";
inline constexpr const char16_t* kReportNotPrinted = u"Hisobotni chop etib bo‘lmadi.";
} // namespace companion
