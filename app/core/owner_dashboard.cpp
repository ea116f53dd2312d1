// The dashboard: loading it, the managed venue and what is derived from it.
// Nothing here edits the dashboard in place; it is replaced as a whole.
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

QCoro::Task<> OwnerMobile::reload() {
    QPointer<OwnerMobile> self(this);
    const QString token = m_token;
    const QJsonObject answer = co_await call(servicePath::dashboard());
    // An answer for a session that ended (or was replaced) meanwhile is dropped.
    if (!self || m_disposed || m_token != token) {
        co_return;
    }
    m_lastRefresh = now();
    applyDashboard(answer);
}

void OwnerMobile::applyDashboard(const QJsonObject& dashboard) {
    m_dashboard = dashboard;
    ++m_dashboardSerial;
    const QList<QJsonObject> owned = allOwnedVenues();
    const bool stillThere = std::any_of(owned.begin(), owned.end(), [this](const QJsonObject& v) {
        return value(v, QStringLiteral("id")) == m_managementVenue;
    });
    if (!stillThere) {
        m_managementVenue.clear();
    }
    Q_EMIT dashboardApplied();
    notifyChanged();
}

QList<QJsonObject> OwnerMobile::allOwnedVenues() const {
    if (!m_dashboard) {
        return {};
    }
    return records(m_dashboard->value(QStringLiteral("venues")));
}

QList<QJsonObject> OwnerMobile::venues() const {
    QList<QJsonObject> managed;
    // No venue is managed while the picker is shown, even one without an id.
    if (m_managementVenue.isEmpty()) {
        return managed;
    }
    for (const QJsonObject& venue : allOwnedVenues()) {
        if (value(venue, QStringLiteral("id")) == m_managementVenue) {
            managed.append(venue);
        }
    }
    return managed;
}

QList<QJsonObject> OwnerMobile::bookings() const {
    QList<QJsonObject> result;
    if (!m_dashboard) {
        return result;
    }
    QStringList ids;
    for (const QJsonObject& venue : venues()) {
        ids.append(value(venue, QStringLiteral("id")));
    }
    if (ids.isEmpty()) {
        return result;
    }
    for (const QJsonObject& booking : records(m_dashboard->value(QStringLiteral("bookings")))) {
        if (ids.contains(value(booking, QStringLiteral("venueId")))) {
            result.append(booking);
        }
    }
    return result;
}

QList<QJsonObject> OwnerMobile::managementCategories() const {
    if (!m_dashboard) {
        return {};
    }
    return records(m_dashboard->value(QStringLiteral("categories")));
}

QString OwnerMobile::scope() const {
    const QList<QJsonObject> managed = venues();
    const QString type =
        managed.isEmpty() ? QString() : value(managed.first(), QStringLiteral("managementType"));
    return type.isEmpty() ? QStringLiteral("choyxona") : type;
}

bool OwnerMobile::resort() const {
    return scope() == QLatin1String("resort");
}

bool OwnerMobile::club() const {
    const QString s = scope();
    return s == QLatin1String("gaming") || s == QLatin1String("entertainment");
}

bool OwnerMobile::isStaff() const {
    return value(m_dashboard, QStringLiteral("actorType")) == QLatin1String("staff");
}

bool OwnerMobile::permit(const QJsonObject& venue, const QString& permission) const {
    if (!isStaff()) {
        return true;
    }
    const QJsonValue granted = venue.value(QStringLiteral("permissions"));
    return granted.isArray() && granted.toArray().contains(QJsonValue(permission));
}

bool OwnerMobile::anyPermits(const QString& permission) const {
    const QList<QJsonObject> managed = venues();
    return std::any_of(managed.begin(), managed.end(),
                       [&](const QJsonObject& venue) { return permit(venue, permission); });
}

void OwnerMobile::selectManagementVenue(const QString& id) {
    m_managementVenue = id;
    m_section = QStringLiteral("dashboard");
    Q_EMIT venueChanged();
    notifyChanged();
}
