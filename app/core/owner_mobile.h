#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// The root state of the program: the session, the dashboard, the selections,
// the busy flag and the message line. Views follow it through `changed()` and
// refresh in place.
class OwnerMobile : public QObject {
    Q_OBJECT
public:
    // The screens of the root, in order of precedence.
    enum class Screen {
        Start,        // until the start-up has read the stored state
        Unlock,       // while the workspace is locked
        SignIn,       // without a dashboard
        VenuePicker,  // while no venue is managed
        Workspace,
    };
    Q_ENUM(Screen)

    explicit OwnerMobile(QObject* parent = nullptr);
    ~OwnerMobile() override;

    Screen screen() const;
    // The precedence of the root's screens.
    static Screen screenFor(bool ready, bool locked, bool hasDashboard, bool hasManagedVenue);

    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    bool ready() const { return m_ready; }
    bool locked() const { return m_locked; }
    const std::optional<QJsonObject>& dashboard() const { return m_dashboard; }
    QString managementVenue() const { return m_managementVenue; }
    // The management theme name ("owner-theme").
    QString appearance() const { return m_appearance; }
    // The interface language ("owner-language").
    QString language() const { return m_language; }

    // The text in the interface language (defined beside the translation).
    QString t(const QString& text) const;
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
    // Several calls may be in flight at once.
    QCoro::Task<QJsonObject> call(QString path, std::optional<QJsonObject> body = std::nullopt,
                                  QString method = QStringLiteral("GET"),
                                  std::chrono::milliseconds timeout = std::chrono::seconds(35));

    // Runs an action of the root screen with the busy flag and the message
    // line: ignored while another runs; a failure becomes the message line
    // (the service's message, the validation message, or "Server bilan aloqa
    // uzildi. Qayta urinib ko‘ring."); an ApiError with the code
    // "OWNER_SESSION" clears the session first. Never raises for the action's
    // failures. `action` is kept alive until it has ended.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);

    // Forgets the session: token "", no dashboard, no managed venue. One
    // screen update.
    QCoro::Task<> clearSession();

Q_SIGNALS:
    void changed();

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
    QString m_token;

private:
    QNetworkAccessManager* m_network = nullptr;
};
