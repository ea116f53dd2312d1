#include "core/owner_mobile.h"

#include "core/api.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QPointer>

// What the root itself prepares with each dashboard (the bookings by venue;
// owner_dashboard.cpp).
void addCoreDashboardPreparers(OwnerMobile& root);

OwnerMobile::OwnerMobile(Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_signIn(std::make_unique<OwnerSignIn>(*this)) {
    m_lastRefresh = now();
    m_lastTouch = m_lastRefresh;
    addCoreDashboardPreparers(*this);
}

OwnerMobile::~OwnerMobile() {
    dispose();
}

void OwnerMobile::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
    m_lastRefresh = now();
    m_lastTouch = m_lastRefresh;
}

OwnerMobile::Screen OwnerMobile::screen() const {
    return screenFor(m_ready, m_locked, m_dashboard.has_value(), !m_managementVenue.isEmpty());
}

OwnerMobile::Screen OwnerMobile::screenFor(bool ready, bool locked, bool hasDashboard,
                                           bool hasManagedVenue) {
    if (!ready) {
        return Screen::Start;
    }
    if (locked) {
        return Screen::Unlock;
    }
    if (!hasDashboard) {
        return Screen::SignIn;
    }
    if (!hasManagedVenue) {
        return Screen::VenuePicker;
    }
    return Screen::Workspace;
}

QNetworkAccessManager* OwnerMobile::network() {
    if (m_disposed) {
        throw TransportError(QStringLiteral("the root screen was closed"));
    }
    if (!m_network) {
        // A child of the root: deleting the root closes it, and requests still
        // in flight then fail instead of answering into a root that is gone.
        m_network = api::createServiceNetwork(this);
    }
    return m_network;
}

namespace {

// SADORIK_CALL_TIMEOUT_MS, when set to a positive number of milliseconds,
// bounds every request below what its caller asks: a test that scripts an
// answer that never ends sets it, so that it need not wait 35 seconds.
std::chrono::milliseconds boundedTimeout(std::chrono::milliseconds asked) {
    bool ok = false;
    const qint64 limit = qEnvironmentVariable("SADORIK_CALL_TIMEOUT_MS").toLongLong(&ok);
    if (!ok || limit <= 0) {
        return asked;
    }
    return std::min(asked, std::chrono::milliseconds(limit));
}

} // namespace

QCoro::Task<QJsonObject> OwnerMobile::call(QString path, std::optional<QJsonObject> body,
                                           QString method, std::chrono::milliseconds timeout,
                                           QStringList bodyOrder) {
    api::ServiceRequest request;
    request.url = api::requestUrl(api::serviceBaseAddress(), path);
    request.method = std::move(method);
    request.body = std::move(body);
    request.bodyOrder = std::move(bodyOrder);
    request.token = m_token;
    request.scope = apiScope();
    request.timeout = boundedTimeout(timeout);
    // `this` is not used after the request has left.
    co_return co_await api::send(network(), std::move(request));
}

QCoro::Task<QJsonObject> OwnerMobile::callEncoded(QString path, QByteArray body, QString method,
                                                  std::chrono::milliseconds timeout) {
    api::ServiceRequest request;
    request.url = api::requestUrl(api::serviceBaseAddress(), path);
    request.method = std::move(method);
    request.encodedBody = std::move(body);
    request.token = m_token;
    request.scope = apiScope();
    request.timeout = timeout;
    co_return co_await api::send(network(), std::move(request));
}

QCoro::Task<api::RawAnswer> OwnerMobile::callRaw(QString path) {
    api::ServiceRequest request;
    request.url = api::requestUrl(api::serviceBaseAddress(), path);
    request.token = m_token;
    request.scope = apiScope();
    request.timeout = boundedTimeout(request.timeout);
    co_return co_await api::sendRaw(network(), std::move(request));
}

QCoro::Task<> OwnerMobile::run(std::function<QCoro::Task<>()> action) {
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    m_message.clear();
    notifyChanged();

    QPointer<OwnerMobile> self(this);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        bool sessionEnded = false;
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& e) {
            sessionEnded = e.code == QLatin1String("OWNER_SESSION");
            message = e.error;
        } catch (const ValidationError& e) {
            message = e.message;
        } catch (...) {
            message = api::connectionLost();
        }
        if (sessionEnded) {
            try {
                co_await clearSession();
            } catch (...) {
                // The session is gone from memory already; a key store that
                // cannot delete the stored copy now is met again at the next
                // start, where the service refuses that token once more.
            }
            if (!self) {
                co_return;
            }
        }
        m_message = message;
    }
    m_busy = false;
    notifyChanged();
}
