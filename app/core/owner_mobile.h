#pragma once

#include "core/api.h"
#include "core/owner_language.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;
class OwnerSignIn;
struct Platform;
class SecureStore;
class CompanionChannel;

// The root state of the desktop program (named `OwnerMobile` as the booking
// service's clients call their root): the session, the dashboard, the managed
// venue and section, the busy flag and the message line. Views follow it
// through `changed()` and refresh in place; sections follow its other signals
// and never get called from here.
class OwnerMobile : public QObject {
    Q_OBJECT
public:
    // The screens of the root, in order of precedence.
    enum class Screen {
        Start,       // until the start-up has read the stored state
        Unlock,      // while the workspace is locked
        SignIn,      // without a dashboard
        VenuePicker, // while no venue is managed
        Workspace,
    };
    Q_ENUM(Screen)

    // `platform` (key store, preferences, companion) outlives the root.
    explicit OwnerMobile(Platform& platform, QObject* parent = nullptr);
    ~OwnerMobile() override;

    Platform& platform() { return m_platform; }

    // --- Start-up and session -------------------------------------------------

    // Observes the application's life cycle, runs the initial load inside
    // `run` and starts the one-second timer that calls `tick`.
    void initState();
    // Reads the preferences and the key store, checks the install binding and
    // loads the dashboard when a session is held and not locked.
    QCoro::Task<> initialLoad();
    // "windows:" + the identifier in "management-install.id" beside the
    // program; none when the file is missing or malformed.
    std::optional<QString> currentInstall() const;
    // Where "management-install.id" is looked for (the program's folder by default).
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // Stops the timer, the life-cycle observation and the activity watch,
    // forgets what was typed into the sign-in fields and closes the HTTP
    // client; answers that arrive later are dropped. Called by the destructor
    // too; a second call does nothing.
    void dispose();
    bool disposed() const { return m_disposed; }

    std::optional<QString> installId() const { return m_installId; }
    std::optional<QString> localPasswordRecord() const { return m_localPasswordRecord; }
    QString layout() const { return m_layout; }
    int idleMinutes() const { return m_idleMinutes; }
    bool foreground() const { return m_foreground; }

    // The clock every time rule reads; tests replace it. Replacing it also
    // starts the last activity and the last load afresh on the new clock.
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    void setClock(std::function<QDateTime()> clock);

    // --- Sign-in --------------------------------------------------------------

    OwnerSignIn& signIn() { return *m_signIn; }
    // Takes the session token of a sign-in answer: keeps it, marks activity,
    // stores it when the install identity is known, and loads the dashboard.
    QCoro::Task<> accept(QJsonObject response);

    // --- Dashboard ------------------------------------------------------------

    QCoro::Task<> reload();
    void applyDashboard(const QJsonObject& dashboard);
    QList<QJsonObject> allOwnedVenues() const;
    QList<QJsonObject> venues() const;
    QList<QJsonObject> bookings() const;
    QList<QJsonObject> managementCategories() const;
    QString scope() const;
    bool resort() const;
    bool club() const;
    bool isStaff() const;
    bool permit(const QJsonObject& venue, const QString& permission) const;
    bool anyPermits(const QString& permission) const;
    void selectManagementVenue(const QString& id);
    QString section() const { return m_section; }
    // The workspace's section switch sets it (and follows with notifyChanged()).
    void setSection(const QString& section) { m_section = section; }
    QDateTime lastRefresh() const { return m_lastRefresh; }

    // --- Per-dashboard preparations ----------------------------------------------

    // What a section works out once per dashboard (an index, parsed times) is
    // prepared on a worker thread while the dashboard is read, and swapped in
    // with it in the same screen update. A preparer reads nothing but its
    // arguments: the new dashboard, and what it prepared for the dashboard
    // installed now (null at first) so that it can reuse what did not change.
    using DashboardPreparer = std::function<std::shared_ptr<const void>(
        const QJsonObject& dashboard, const std::shared_ptr<const void>& previous)>;
    // Registers a preparer under `key` (a second one under the same key
    // replaces it); the dashboard installed now is prepared at once.
    void addDashboardPreparer(const QString& key, DashboardPreparer preparer);
    // What the preparer under `key` made of the installed dashboard; null
    // without a dashboard or without such a preparer.
    std::shared_ptr<const void> dashboardPrepared(const QString& key) const;

    // A dashboard answer read off the UI thread: judged like every answer of
    // `call` (strict UTF-8 JSON, ApiError for a status outside 2xx), then,
    // unless it says "unchanged", prepared by every preparer.
    struct DashboardAnswer {
        QJsonObject record;
        bool unchanged = false;
        QHash<QString, std::shared_ptr<const void>> prepared;
        // Bookings of the answer that are new or changed status against the
        // dashboard the poll started from (bookingChanges); 0 for a reload.
        int changedBookings = 0;
    };
    // Reads `body` (the answer of "dashboard" with `status`) on a worker
    // thread. With `before`, the booking changes against it are counted there
    // too, for `venueId` as bookingChanges does. Raises what `call` raises.
    QCoro::Task<DashboardAnswer> readDashboardAnswer(int status, QByteArray body,
                                                     std::optional<QJsonObject> before = {},
                                                     QString venueId = {});
    // Installs a read answer as the dashboard (applyDashboard without the
    // preparing, which is done).
    void installDashboard(const DashboardAnswer& answer);

    // --- Live refresh -----------------------------------------------------------

    // Every second: the idle lock, else a poll when one is due. Only while in
    // the foreground, ready, unlocked, not busy and with a dashboard.
    void tick();
    // One poll with the dashboard's revision; never raises. A changed answer
    // replaces the dashboard and tells the user what changed.
    QCoro::Task<> refreshLive();
    // How many bookings of `after` are new or have another status than in
    // `before`. With a venue id only that venue's bookings are compared on
    // both sides; with "" the bookings of every venue.
    static int bookingChanges(const QJsonObject& before, const QJsonObject& after,
                              const QString& venueId);
    // The application's life-cycle state: resumed (true) or anything else.
    void setForeground(bool resumed);
    bool refreshing() const { return m_refreshing; }
    int openDialogs() const { return m_openDialogs; }
    // Kept by the form dialog on every path of opening and closing; each also
    // marks activity.
    void dialogOpened();
    void dialogClosed();

    // --- Lock -------------------------------------------------------------------

    // A pointer press or move, a dialog opened or closed, a session accepted.
    void touch();
    QDateTime lastTouch() const { return m_lastTouch; }
    QCoro::Task<> lockWorkspace();
    // The unlock action (the unlock screen runs it inside `run`).
    QCoro::Task<> unlockWorkspace(QString password);
    QCoro::Task<bool> verifyLocalPassword(QString password);
    int failedUnlocks() const { return m_failedUnlocks; }
    std::optional<QDateTime> unlockBlockedUntil() const { return m_unlockBlockedUntil; }
    // Sets (a record from the companion's "hashLocal") or removes (none) the
    // local password record, in the key store and in memory.
    QCoro::Task<> setLocalPasswordRecord(std::optional<QString> record);
    // The save of the local-password editor: checks `current` against the
    // record when one exists, then removes the record (`removing`) or asks the
    // companion for the record of `next` (10 to 128 characters, equal to
    // `confirmation`) and stores it. Raises ValidationError with the message
    // the editor shows; answers true.
    QCoro::Task<bool> saveLocalPassword(std::optional<QString> current, bool removing, QString next,
                                        QString confirmation);

    Screen screen() const;
    // The precedence of the root's screens.
    static Screen screenFor(bool ready, bool locked, bool hasDashboard, bool hasManagedVenue);

    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    // Sets the message line (untranslated); the caller follows with notifyChanged().
    void setMessage(const QString& message) { m_message = message; }
    bool ready() const { return m_ready; }
    bool locked() const { return m_locked; }
    const std::optional<QJsonObject>& dashboard() const { return m_dashboard; }
    QString managementVenue() const { return m_managementVenue; }
    // The management theme name ("owner-theme").
    QString appearance() const { return m_appearance; }
    // The interface language ("owner-language").
    QString language() const { return m_language; }

    // --- Preferences (language menu) ---------------------------------------------
    // Stores "owner-language" and switches the interface to it in one screen
    // update; an unknown code is taken as "uz".
    void saveLanguage(const QString& code);
    // Stores "owner-theme" and re-themes the whole interface in one screen
    // update; any name other than "gray" or "dark" is taken as "standard".
    void saveTheme(const QString& name);
    // Stores "owner-layout" and lays the workspace out again in one screen
    // update; any name other than "phone" or "tablet" is taken as "auto".
    void saveLayout(const QString& name);
    // Stores "owner-idle" and uses it for the idle lock from now on (one
    // screen update); the value is clamped into 0..120, 0 turns the lock off.
    void saveIdleMinutes(int minutes);

    // The text in the interface language (defined beside the translation).
    QString t(const QString& text) const;
    // Adds a subsystem's Russian texts to those `t` looks up (see
    // `OwnerRussianTexts`); the composition root adds every subsystem's table.
    void addRussianTexts(std::span<const OwnerPhrase> table);
    const OwnerRussianTexts& russianTexts() const { return m_russianTexts; }
    // "so‘m" in the interface language, and a sum of money with it (defined
    // beside the formatting helpers).
    QString currency() const;
    QString amount(double sum) const;

    // One screen update: every field change of an operation is followed by one call.
    void notifyChanged() { Q_EMIT changed(); }

    // The session token; "" when signed out. Never logged or shown.
    QString token() const { return m_token; }
    void setToken(const QString& token) { m_token = token; }

    // The client type the service is told on every request ("X-Sadorik-Owner-Type").
    QString apiScope() const { return QStringLiteral("management"); }

    // One request to the booking service: the base address + "/api/owner/" +
    // `path` (identifiers already percent-encoded, see request_index.h), a JSON
    // body only when given, the whole exchange bounded by `timeout`. Returns
    // the answer's record for 200..299; raises ApiError for any other status,
    // ValidationError for an answer that is not UTF-8 JSON (or too large, or an
    // unusable base address), TransportError when the exchange itself fails.
    // Several calls may be in flight at once. `bodyOrder` lists keys that the
    // body writes first, in that order (api::encodeBody).
    static constexpr std::chrono::milliseconds kCallTimeout = std::chrono::seconds(35);
    QCoro::Task<QJsonObject> call(QString path, std::optional<QJsonObject> body = std::nullopt,
                                  QString method = QStringLiteral("GET"),
                                  std::chrono::milliseconds timeout = kCallTimeout,
                                  QStringList bodyOrder = {});

    // `call` without judging the answer: its status and bytes, for a caller
    // that reads a large answer off the UI thread (readDashboardAnswer).
    QCoro::Task<api::RawAnswer> callRaw(QString path);

    // Runs an action of the root screen with the busy flag and the message
    // line: ignored while another runs; a failure becomes the message line
    // (the service's message, the validation message, or "Server bilan aloqa
    // uzildi. Qayta urinib ko‘ring."); an ApiError with the code
    // "OWNER_SESSION" clears the session first. Never raises for the action's
    // failures. `action` is kept alive until it has ended.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);

    // Forgets the session: token "", no dashboard, no managed venue, section
    // "dashboard", the sign-in back at its first step (one screen update);
    // then deletes the stored session and its install binding. The local
    // password, the preferences and the sign-in mode stay.
    QCoro::Task<> clearSession();

Q_SIGNALS:
    void changed();
    // Emitted inside an operation, before its `changed()`, so that whoever
    // keeps state of their own adjusts it in the same screen update:
    // a new dashboard was applied (the managed venue already checked);
    void dashboardApplied();
    // another venue is managed now (section already back at "dashboard");
    void venueChanged();
    // the session was forgotten (no token, no dashboard, no venue).
    void signedOut();
    // A short notice for the transient bar at the bottom of the window.
    void notice(const QString& text);
    // The lock closes every dialog (answering none) and every notice.
    void closeOverlays();
    // The lock and a successful unlock empty the local-password input; the
    // unlock screen follows this whether it is shown or not.
    void passwordInputCleared();

protected:
    // The HTTP client of this root, created on first use and closed with it.
    QNetworkAccessManager* network();

    bool m_busy = false;
    QString m_message;
    bool m_ready = false;
    bool m_locked = false;
    std::optional<QJsonObject> m_dashboard;
    QString m_managementVenue;
    QString m_appearance = QStringLiteral("standard");
    QString m_language = QStringLiteral("uz");
    OwnerRussianTexts m_russianTexts;
    QString m_token;

    QString m_layout = QStringLiteral("auto");
    int m_idleMinutes = 5;
    bool m_foreground = true;
    std::optional<QString> m_installId;
    std::optional<QString> m_localPasswordRecord;
    QString m_section = QStringLiteral("dashboard");
    QDateTime m_lastRefresh;
    QDateTime m_lastTouch;
    bool m_refreshing = false;
    int m_openDialogs = 0;
    int m_failedUnlocks = 0;
    std::optional<QDateTime> m_unlockBlockedUntil;

public:
    // The native companion; raises CompanionMissing when the host registered
    // none, so a caller inside `run` shows the generic failure instead of
    // reaching for a missing handler.
    CompanionChannel& companion();

private:
    SecureStore& secureStore();
    void watchApplication();

    Platform& m_platform;
    std::unique_ptr<OwnerSignIn> m_signIn;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr;
    QString m_programFolder;
    std::function<QDateTime()> m_clock;
    // Counts the dashboards installed, so a poll can tell whether the one it
    // started from was replaced meanwhile.
    quint64 m_dashboardSerial = 0;
    QList<QPair<QString, DashboardPreparer>> m_preparers;
    // What the preparers made of the installed dashboard, by key.
    QHash<QString, std::shared_ptr<const void>> m_prepared;
    bool m_disposed = false;
    // Marks activity on every pointer press or move in the application.
    QObject* m_activity = nullptr;
    QMetaObject::Connection m_lifeCycle;
};
