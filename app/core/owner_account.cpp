/*
 * Turns the dashboard held by the root into the rows, switches and buttons of the settings and
 * account panels, and turns filled-in drafts into service requests. A draft that has rules goes
 * through a body builder first, which raises ValidationError before the root's `call` is reached,
 * so a refused draft sends nothing. A phone change takes two requests, and the caller must hand
 * the answer of the first to the confirmation, because nothing is kept here between them. The only
 * state is the reference to the root and the Telegram host; coroutines that need the root again
 * after a wait hold it through a QPointer.
 */
#include "core/owner_account.h"

#include "core/api.h"
#include "core/companion.h"
#include "core/companion_protocol.h"
#include "core/interface_size.h"
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// These three strings are both the keys read from the dashboard's "preferences" and the property
// names sent back in the PATCH body, so changing one changes what is read and what is written.
const QString kBookingAlerts = QStringLiteral("bookingAlerts");
const QString kVenueAlerts = QStringLiteral("venueAlerts");
const QString kTelegramBooking = QStringLiteral("telegramBooking");
const QString kNotVerified = QStringLiteral("Yangi raqam hali tasdiqlanmadi.");
const QString kPatch = QStringLiteral("PATCH");
const QString kPost = QStringLiteral("POST");

// Signing out must not keep the user waiting for a service that does not
// answer: the client forgets the session anyway.
constexpr std::chrono::milliseconds kLogoutTimeout = std::chrono::seconds(10);

// Only the ASCII digits count: other scripts' digits would reach the service
// as something else than the user meant.
bool asciiDigits(const QString& text, qsizetype length) {
    // Empty text with length 0 passes, because all_of is true for an empty range; a caller that
    // passes the text's own size must rule out empty text itself.
    return text.size() == length &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Drops white space inside the text as well as at its ends, which trimmed() would not: "90 123 45
// 67" becomes "901234567".
QString withoutWhiteSpace(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

// Shared by the owner's and the staff user's password forms. The two entries are compared exactly
// as typed, so a trailing space in one of them counts as a mismatch. The confirmation stays here
// and is not put into the body.
QJsonObject checkedPasswordPair(const QJsonObject& draft) {
    if (value(draft, QStringLiteral("newPassword")) !=
        value(draft, QStringLiteral("confirmation"))) {
        throw ValidationError(QStringLiteral("Parollar mos kelmadi."));
    }
    return {{QStringLiteral("password"), value(draft, QStringLiteral("password"))},
            {QStringLiteral("newPassword"), value(draft, QStringLiteral("newPassword"))}};
}

} // namespace

OwnerAccount::OwnerAccount(OwnerMobile& root, QString telegramHost)
    : m_root(root), m_telegramHost(std::move(telegramHost)) {}

// --- Settings --------------------------------------------------------------------

OwnerAccount::Options OwnerAccount::languageOptions() {
    Options options;
    for (const OwnerLanguage& language : ownerLanguages) {
        options.append({language.code.toString(), language.name.toString()});
    }
    return options;
}

OwnerAccount::Options OwnerAccount::themeOptions() {
    // The codes are the same names, in the same order, as kThemeNames; managementTheme gives
    // "standard" for a name it does not know, so a code misspelt here would silently show the
    // standard look.
    return {{QStringLiteral("standard"), QStringLiteral("Standart")},
            {QStringLiteral("gray"), QStringLiteral("Kulrang")},
            {QStringLiteral("dark"), QStringLiteral("Qorong‘i")}};
}

OwnerAccount::Options OwnerAccount::layoutOptions() {
    return {{QStringLiteral("auto"), QStringLiteral("Avtomatik")},
            {QStringLiteral("phone"), QStringLiteral("Telefon")},
            {QStringLiteral("tablet"), QStringLiteral("Planshet")}};
}

int OwnerAccount::snapInterfaceSize(int percent) {
    // Clamping first keeps the difference below from going negative, where integer division would
    // round toward zero instead of down.
    const int clamped = InterfaceSize::clamp(percent);
    // Adding half a step before the integer division rounds to the nearest step. With a minimum of
    // 85 and a step of 5, 97 gives (12 + 2) / 5 = 2 steps, so 95, while 98 gives (13 + 2) / 5 = 3
    // steps, so 100.
    const int steps =
        (clamped - InterfaceSize::kMinimum + InterfaceSize::kStep / 2) / InterfaceSize::kStep;
    return InterfaceSize::clamp(InterfaceSize::kMinimum + steps * InterfaceSize::kStep);
}

QString OwnerAccount::interfaceSizeText(int percent) {
    return QString::number(percent) + QLatin1Char('%');
}

QString OwnerAccount::idleText() const {
    const int minutes = m_root.idleMinutes();
    return minutes == 0 ? m_root.t(QStringLiteral("O‘chiq")) : QString::number(minutes);
}

int OwnerAccount::parseIdleMinutes(const QString& text) {
    const QString trimmed = text.trimmed();
    // The digit test refuses signs, so "+5" and "-1" fail here, and the limit of three characters
    // keeps toInt far from overflow. Leading zeros are accepted: "007" gives 7.
    const bool digits =
        !trimmed.isEmpty() && trimmed.size() <= 3 && asciiDigits(trimmed, trimmed.size());
    // Text that is not a plain number becomes -1, so that it fails the same range check, with the
    // same message, as a number such as 121.
    const int minutes = digits ? trimmed.toInt() : -1;
    if (minutes < 0 || minutes > 120) {
        throw ValidationError(QStringLiteral("0 dan 120 gacha daqiqa kiriting."));
    }
    return minutes;
}

QStringList OwnerAccount::notificationKeys() {
    return {kBookingAlerts, kVenueAlerts, kTelegramBooking};
}

QList<NotificationSwitch> OwnerAccount::notificationSwitches() const {
    // Until a dashboard is loaded there are no switches at all, rather than switches that all look
    // off.
    if (!m_root.dashboard() || m_root.isStaff()) {
        return {};
    }
    const QJsonObject preferences =
        record(m_root.dashboard()->value(QStringLiteral("preferences")));
    // Only a JSON true counts as on; a missing key, the number 1 or the text "true" reads as off.
    auto on = [&preferences](const QString& key) {
        const QJsonValue flag = preferences.value(key);
        return flag.isBool() && flag.toBool();
    };
    return {
        {kBookingAlerts, QStringLiteral("Bronlar haqida bildirishnoma"), on(kBookingAlerts)},
        {kVenueAlerts, QStringLiteral("Joy ma’lumotlari yangilanganda xabar"), on(kVenueAlerts)},
        {kTelegramBooking, QStringLiteral("Yangi va bekor qilingan bronlar haqida Telegram xabari"),
         on(kTelegramBooking)},
    };
}

bool OwnerAccount::asksNotificationPermission(const QString& key, bool on) {
    return on && (key == kBookingAlerts || key == kVenueAlerts);
}

QCoro::Task<> OwnerAccount::switchNotification(QString key, bool on) {
    // The key becomes a property name in the request body, so it is checked against the known ones
    // before anything is sent.
    if (key != kBookingAlerts && key != kVenueAlerts && key != kTelegramBooking) {
        throw ValidationError(api::genericActionFailure());
    }
    // The root can be destroyed during any of the waits below. The QPointer then turns null, so it
    // is tested after a wait before the root is used again; `key` and `on` are copies held by the
    // coroutine.
    QPointer<OwnerMobile> root(&m_root);
    const QJsonObject body{{key, on}};
    co_await root->call(servicePath::preferences(), body, kPatch);
    if (!root) {
        co_return;
    }
    // Reached only when the PATCH did not throw. The dashboard is reloaded before the permission
    // request, so the switches can show the saved state while the system is still asking.
    co_await root->reload();
    if (!root || !asksNotificationPermission(key, on)) {
        co_return;
    }
    const QString method = QString::fromLatin1(companion::kNotificationPermission);
    // The answer is not looked at: the preference is already saved by now and stays on whatever
    // the user replies.
    co_await root->companion().invoke(method);
}

// --- Account ---------------------------------------------------------------------

bool OwnerAccount::twoFactor() const {
    // Without a dashboard the protection reads as off, so accountActions offers an owner
    // SecurityOn.
    if (!m_root.dashboard()) {
        return false;
    }
    const QJsonValue flag = m_root.dashboard()->value(QStringLiteral("twoFactor"));
    return flag.isBool() && flag.toBool();
}

QList<AccountRow> OwnerAccount::accountRows() const {
    const std::optional<QJsonObject>& dashboard = m_root.dashboard();
    auto row = [&dashboard](const QString& title, const QString& key) {
        const QString text = value(dashboard, key);
        return AccountRow{title, text.isEmpty() ? QStringLiteral("—") : text};
    };
    // Staff get two rows, name and login. Owners get five, with the public id placed between those
    // two and the phone and protection after them.
    QList<AccountRow> rows{row(QStringLiteral("Ism va familiya"), QStringLiteral("name"))};
    const bool owner = !m_root.isStaff();
    if (owner) {
        rows.append(row(QStringLiteral("9 xonali ID"), QStringLiteral("publicId")));
    }
    rows.append(row(QStringLiteral("Login"), QStringLiteral("login")));
    if (owner) {
        rows.append(row(QStringLiteral("Mobil raqam"), QStringLiteral("phone")));
        // This value is translated here because a row's value is shown as it stands, while its
        // title is still source text.
        rows.append(
            {QStringLiteral("Ikki bosqichli himoya"),
             m_root.t(twoFactor() ? QStringLiteral("Yoqilgan") : QStringLiteral("O‘chirilgan"))});
    }
    return rows;
}

QList<AccountAction> OwnerAccount::accountActions() const {
    if (m_root.isStaff()) {
        return {AccountAction::StaffPassword, AccountAction::SignOut};
    }
    // Exactly one of the two security actions is listed, the one that reverses the present state.
    return {AccountAction::Credentials, AccountAction::Phone,
            twoFactor() ? AccountAction::SecurityOff : AccountAction::SecurityOn,
            AccountAction::SignOut};
}

QString OwnerAccount::actionLabel(AccountAction action) {
    // There is no default branch, so a compiler can warn when a new action has no label; the
    // return after the switch covers values outside the enumeration.
    switch (action) {
    case AccountAction::StaffPassword:
        return QStringLiteral("Parolni almashtirish");
    case AccountAction::Credentials:
        return QStringLiteral("Login va parolni almashtirish");
    case AccountAction::Phone:
        return QStringLiteral("Raqamni almashtirish");
    case AccountAction::SecurityOn:
        return QStringLiteral("Ikki bosqichli himoyani yoqish");
    case AccountAction::SecurityOff:
        return QStringLiteral("Ikki bosqichli himoyani o‘chirish");
    case AccountAction::SignOut:
        return QStringLiteral("Akkauntdan chiqish");
    }
    return {};
}

QString OwnerAccount::actionIcon(AccountAction action) {
    switch (action) {
    case AccountAction::StaffPassword:
    case AccountAction::Credentials:
        return QStringLiteral("key");
    case AccountAction::Phone:
        return QStringLiteral("edit");
    case AccountAction::SecurityOn:
        return QStringLiteral("lock");
    case AccountAction::SecurityOff:
        return QStringLiteral("lock_open");
    case AccountAction::SignOut:
        return QStringLiteral("logout");
    }
    return {};
}

QJsonObject OwnerAccount::credentialsBody(const QJsonObject& draft) {
    QJsonObject body = checkedPasswordPair(draft);
    // Only the login is trimmed. Passwords go out as typed, since spaces may belong to them.
    body.insert(QStringLiteral("login"), value(draft, QStringLiteral("login")).trimmed());
    return body;
}

QCoro::Task<bool> OwnerAccount::saveCredentials(QJsonObject draft) {
    // The body is built before the wait, so mismatched passwords raise ValidationError without a
    // request. A failing call throws past the co_return, so true means the call completed.
    const QJsonObject body = credentialsBody(draft);
    co_await m_root.call(servicePath::accountCredentials(), body, kPatch);
    co_return true;
}

QString OwnerAccount::securityTitle(bool on) {
    return on ? QStringLiteral("Ikki bosqichli himoyani yoqish")
              : QStringLiteral("Ikki bosqichli himoyani o‘chirish");
}

QJsonObject OwnerAccount::securityBody(const QJsonObject& draft, bool on) {
    // Sends the wanted state rather than a toggle, so repeating the request asks for the same
    // result.
    return {{QStringLiteral("password"), value(draft, QStringLiteral("password"))},
            {QStringLiteral("twoFactor"), on}};
}

QCoro::Task<bool> OwnerAccount::saveSecurity(QJsonObject draft, bool on) {
    const QJsonObject body = securityBody(draft, on);
    co_await m_root.call(servicePath::security(), body, kPatch);
    co_return true;
}

QJsonObject OwnerAccount::phoneStartBody(const QJsonObject& draft) {
    // The country code must not be typed: "90 123 45 67" passes and is sent as "+998901234567",
    // while the same number with "+998" in front has 13 characters and is refused.
    const QString digits = withoutWhiteSpace(value(draft, QStringLiteral("phone")));
    if (!asciiDigits(digits, 9)) {
        throw ValidationError(QStringLiteral("+998 dan keyingi 9 ta raqamni kiriting."));
    }
    // A missing or unknown method falls back to "sms" instead of being passed on.
    const QString method = value(draft, QStringLiteral("method")) == QLatin1String("telegram")
                               ? QStringLiteral("telegram")
                               : QStringLiteral("sms");
    return {{QStringLiteral("phone"), QStringLiteral("+998") + digits},
            {QStringLiteral("password"), value(draft, QStringLiteral("password"))},
            {QStringLiteral("method"), method}};
}

QCoro::Task<QJsonObject> OwnerAccount::startPhoneChange(QJsonObject draft) {
    const QJsonObject body = phoneStartBody(draft);
    co_return co_await m_root.call(servicePath::accountPhoneStart(), body, kPost);
}

bool OwnerAccount::smsConfirmation(const QJsonObject& started) {
    // Both the confirmation path and its body are chosen by this one test, so they always agree;
    // any answer other than "sms", even a missing one, takes the Telegram way.
    return value(started, QStringLiteral("method")) == QLatin1String("sms");
}

QString OwnerAccount::phoneConfirmPath(const QJsonObject& started) {
    return smsConfirmation(started) ? servicePath::accountPhoneVerify()
                                    : servicePath::accountPhoneStatus();
}

QJsonObject OwnerAccount::phoneConfirmBody(const QJsonObject& started, const QJsonObject& draft) {
    QJsonObject body{{QStringLiteral("challengeId"), value(started, QStringLiteral("challengeId"))},
                     {QStringLiteral("pollToken"), value(started, QStringLiteral("pollToken"))}};
    if (smsConfirmation(started)) {
        // The code stays text, so "012345" keeps its leading zero. Only the ends are trimmed: "123
        // 456" has seven characters and is refused.
        const QString code = value(draft, QStringLiteral("code")).trimmed();
        if (!asciiDigits(code, 6)) {
            throw ValidationError(QStringLiteral("6 xonali kodni kiriting."));
        }
        body.insert(QStringLiteral("code"), code);
    }
    return body;
}

QCoro::Task<bool> OwnerAccount::confirmPhoneChange(QJsonObject started, QJsonObject draft) {
    const QJsonObject body = phoneConfirmBody(started, draft);
    const QJsonObject answer =
        co_await m_root.call(phoneConfirmPath(started), body, kPost);
    // A call that succeeds is not enough, because the service can answer that the number is still
    // unconfirmed. `started` is a copy and is left unchanged, so the caller can confirm again with
    // the same answer.
    if (value(answer, QStringLiteral("status")) != QLatin1String("verified")) {
        throw ValidationError(kNotVerified);
    }
    co_return true;
}

bool OwnerAccount::telegramLinkAllowed(const QString& address, const QString& host) {
    const QUrl url(address, QUrl::StrictMode);
    // An empty host refuses every address; otherwise it would equal the empty host of an address
    // that has none. The host is compared whole, ignoring case, so a subdomain does not match.
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") &&
           !host.isEmpty() && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

std::optional<QUrl> OwnerAccount::telegramLink(const QJsonObject& started) const {
    const QString address = value(started, QStringLiteral("telegramUrl"));
    if (!telegramLinkAllowed(address, m_telegramHost)) {
        return std::nullopt;
    }
    // Parsed in the same strict mode as the check, so the address handed out is the one that was
    // checked.
    return QUrl(address, QUrl::StrictMode);
}

QCoro::Task<> OwnerAccount::signOut() {
    QPointer<OwnerMobile> root(&m_root);
    // The failure is stored because C++ does not allow co_await inside a catch handler, and
    // clearing the session below has to be awaited.
    std::exception_ptr failure;
    try {
        co_await root->call(servicePath::logout(), std::nullopt, kPost, kLogoutTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!root) {
        co_return;
    }
    // Runs whether or not the service was told. The stored failure is raised only afterwards;
    // raising it earlier would leave the user signed in here.
    co_await root->clearSession();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QJsonObject OwnerAccount::staffPasswordBody(const QJsonObject& draft) {
    // Unlike credentialsBody this adds no login, so a staff user changes the password alone.
    return checkedPasswordPair(draft);
}

QCoro::Task<QJsonObject> OwnerAccount::changeStaffPassword(QJsonObject draft) {
    const QJsonObject body = staffPasswordBody(draft);
    co_return co_await m_root.call(servicePath::staffPassword(), body, kPost);
}
