#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class OwnerMobile;

#ifndef SADORIK_TELEGRAM_HOST
#define SADORIK_TELEGRAM_HOST "t.me"
#endif

// One row of the account panel: a title (source text) and the value shown
// under it, ready to show ("—" when the account has none).
struct AccountRow {
    QString title;
    QString value;

    bool operator==(const AccountRow&) const = default;
};

// The buttons of the account panel, in the order they are shown.
enum class AccountAction {
    StaffPassword, // "Parolni almashtirish" (staff accounts)
    Credentials,   // "Login va parolni almashtirish"
    Phone,         // "Raqamni almashtirish"
    SecurityOn,    // "Ikki bosqichli himoyani yoqish"
    SecurityOff,   // "Ikki bosqichli himoyani o‘chirish"
    SignOut,       // "Akkauntdan chiqish"
};

// One notification switch of the settings section.
struct NotificationSwitch {
    QString key;   // the key of the dashboard's "preferences" record
    QString label; // source text
    bool on = false;

    bool operator==(const NotificationSwitch&) const = default;
};

// The operations of the "account" and "settings" sections that need no
// widgets: what the panels show, the request bodies and their checks, and
// the requests themselves. The dialogs in core/ui/account_dialogs.h are
// built on top of these.
//
// Every coroutine here reads the root it was made for before its first wait
// and nothing of the OwnerAccount after it, so an account object may go away
// with its page while a request is in flight.
class OwnerAccount {
public:
    // The host of Telegram's short links: the only host the phone
    // confirmation may send the user to. A build may name another one with
    // -DSADORIK_TELEGRAM_HOST="...".
    static constexpr const char* kTelegramShortLinkHost = SADORIK_TELEGRAM_HOST;

    using Options = QList<QPair<QString, QString>>;

    explicit OwnerAccount(OwnerMobile& root,
                          QString telegramHost = QString::fromLatin1(kTelegramShortLinkHost));

    OwnerMobile& root() const { return m_root; }
    QString telegramHost() const { return m_telegramHost; }

    // --- Settings ---------------------------------------------------------------

    // "uz" "O‘zbekcha", "uz-Cyrl" "Ўзбекча", "ru" "Русский" (never translated).
    static Options languageOptions();
    // "standard" "Standart", "gray" "Kulrang", "dark" "Qorong‘i".
    static Options themeOptions();
    // "auto" "Avtomatik", "phone" "Telefon", "tablet" "Planshet".
    static Options layoutOptions();

    // The interface size a slider position stands for: clamped into 85..125
    // and put on the nearest step of 5.
    static int snapInterfaceSize(int percent);
    // "100%".
    static QString interfaceSizeText(int percent);

    // The idle row's value: the minutes, or the translated "O‘chiq" for 0.
    QString idleText() const;
    // The minutes typed into the idle dialog: the trimmed text must be a
    // whole number from 0 to 120; raises ValidationError otherwise.
    static int parseIdleMinutes(const QString& text);

    // The keys of the notification switches, in order.
    static QStringList notificationKeys();
    // The owner's notification switches in order, each on when the
    // dashboard's "preferences" holds true for its key; none for staff.
    QList<NotificationSwitch> notificationSwitches() const;
    // Whether turning `key` to `on` asks the system for notification
    // permission afterwards (only switching on, and not for Telegram).
    static bool asksNotificationPermission(const QString& key, bool on);
    // PATCH "preferences" with {key: on}, then a fresh dashboard, then the
    // permission request when asksNotificationPermission says so. Meant to
    // run inside `run`. An unknown key raises ValidationError.
    QCoro::Task<> switchNotification(QString key, bool on);

    // --- Account ----------------------------------------------------------------

    // The rows of the account panel; owners also see the public id, the phone
    // and the two-step protection.
    QList<AccountRow> accountRows() const;
    // Whether two-step protection is on (the dashboard's "twoFactor").
    bool twoFactor() const;
    // The buttons of the account panel, in order.
    QList<AccountAction> accountActions() const;
    // The button's label (source text) and its icon name.
    static QString actionLabel(AccountAction action);
    static QString actionIcon(AccountAction action);

    // Login and password: "newPassword" must equal "confirmation" (both may be
    // empty); the body has the trimmed "login", "password" and "newPassword".
    static QJsonObject credentialsBody(const QJsonObject& draft);
    // PATCH "account/credentials"; answers true.
    QCoro::Task<bool> saveCredentials(QJsonObject draft);

    // The title of the two-step dialog that turns the protection on or off.
    static QString securityTitle(bool on);
    static QJsonObject securityBody(const QJsonObject& draft, bool on);
    // PATCH "security"; answers true.
    QCoro::Task<bool> saveSecurity(QJsonObject draft, bool on);

    // First step of a phone change: the phone without any white space must be
    // nine digits ("+998" is put before them); "method" is "telegram" or
    // otherwise "sms".
    static QJsonObject phoneStartBody(const QJsonObject& draft);
    // POST "account/phone/start"; answers the whole response.
    QCoro::Task<QJsonObject> startPhoneChange(QJsonObject draft);
    // Whether the first answer asks for an SMS code (otherwise Telegram).
    static bool smsConfirmation(const QJsonObject& started);
    // "account/phone/verify" for SMS, "account/phone/status" for Telegram.
    static QString phoneConfirmPath(const QJsonObject& started);
    // "challengeId" and "pollToken" of the first answer, and for SMS the
    // trimmed "code", which must be six digits.
    static QJsonObject phoneConfirmBody(const QJsonObject& started, const QJsonObject& draft);
    // POST the confirmation; answers true when the service says "verified",
    // raises ValidationError "Yangi raqam hali tasdiqlanmadi." otherwise.
    QCoro::Task<bool> confirmPhoneChange(QJsonObject started, QJsonObject draft);

    // Whether `address` parses, uses https and points at `host` exactly.
    static bool telegramLinkAllowed(const QString& address, const QString& host);
    // The first answer's "telegramUrl" when it may be opened; none otherwise.
    std::optional<QUrl> telegramLink(const QJsonObject& started) const;

    // POST "logout", then forget the session here, also when the service could
    // not be told; that failure is raised afterwards so that it is shown.
    // Meant to run inside `run`.
    QCoro::Task<> signOut();

    // A staff user's own password: "newPassword" must equal "confirmation";
    // the body holds "password" and "newPassword".
    static QJsonObject staffPasswordBody(const QJsonObject& draft);
    // POST "staff/password"; answers the response (its "token" is the new
    // session, taken by `accept`).
    QCoro::Task<QJsonObject> changeStaffPassword(QJsonObject draft);

private:
    OwnerMobile& m_root;
    QString m_telegramHost;
};
