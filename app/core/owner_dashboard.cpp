// The dashboard: loading it, the managed venue and what is derived from it.
// Nothing here edits the dashboard in place; it is replaced as a whole.
#include "core/api.h"
#include "core/background_work.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QFuture>
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using Prepared = QHash<QString, std::shared_ptr<const void>>;

Prepared prepareAll(const QList<QPair<QString, OwnerMobile::DashboardPreparer>>& preparers,
                    const QJsonObject& dashboard, const Prepared& previous) {
    Prepared out;
    for (const auto& [key, prepare] : preparers) {
        out.insert(key, prepare(dashboard, previous.value(key)));
    }
    return out;
}

// The dashboard's bookings by "venueId", each venue's in the dashboard's order:
// what `bookings` answers, grouped once with the dashboard instead of at every
// screen update.
using BookingsByVenue = QHash<QString, QList<QJsonObject>>;
const QString kBookingsByVenueKey = QStringLiteral("core.bookingsByVenue");

std::shared_ptr<const void> groupBookingsByVenue(const QJsonObject& dashboard,
                                                 const std::shared_ptr<const void>&) {
    auto grouped = std::make_shared<BookingsByVenue>();
    for (const QJsonObject& booking : records(dashboard.value(QStringLiteral("bookings")))) {
        (*grouped)[value(booking, QStringLiteral("venueId"))].append(booking);
    }
    return grouped;
}

// What the worker hands back: the answer, or the failure to raise on the UI thread.
struct ReadOutcome {
    OwnerMobile::DashboardAnswer answer;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<> OwnerMobile::reload() {
    QPointer<OwnerMobile> self(this);
    const QString token = m_token;
    api::RawAnswer raw = co_await callRaw(servicePath::dashboard());
    // Failures reach the caller; an answer for a session that ended (or was
    // replaced) while it was on its way or being read is dropped. The body
    // is handed over, so that the worker, not this screen, lets it go.
    const DashboardAnswer answer = co_await readDashboardAnswer(raw.status, std::move(raw.body));
    if (!self || m_disposed || m_token != token) {
        co_return;
    }
    m_lastRefresh = now();
    installDashboard(answer);
}

QCoro::Task<OwnerMobile::DashboardAnswer>
OwnerMobile::readDashboardAnswer(int status, QByteArray body, std::optional<QJsonObject> before,
                                 QString venueId) {
    const auto preparers = m_preparers;
    const Prepared previous = m_prepared;
    // The worker writes its outcome here and the UI thread moves it out. A
    // result kept in the future would stay with the future's watcher until
    // that is deleted later on the UI thread, with a copy of the dashboard
    // and its preparation, so that a dashboard replaced in the meantime would
    // be freed there after all.
    const auto outcome = std::make_shared<ReadOutcome>();
    QFuture<void> reading = QtConcurrent::run(
        &background::pool(), [status, body = std::move(body), before = std::move(before),
                              venueId = std::move(venueId), preparers, previous, outcome]() {
            background::lowerThisThread();
            ReadOutcome& out = *outcome;
            try {
                out.answer.record = api::responseRecord(status, body);
                out.answer.unchanged =
                    out.answer.record.value(QStringLiteral("unchanged")).toBool();
                if (!out.answer.unchanged) {
                    if (before) {
                        out.answer.changedBookings =
                            bookingChanges(*before, out.answer.record, venueId);
                    }
                    out.answer.prepared = prepareAll(preparers, out.answer.record, previous);
                }
            } catch (...) {
                out.failure = std::current_exception();
            }
        });
    co_await reading;
    ReadOutcome read = std::exchange(*outcome, {});
    if (read.failure) {
        std::rethrow_exception(read.failure);
    }
    co_return std::move(read.answer);
}

void OwnerMobile::applyDashboard(const QJsonObject& dashboard) {
    DashboardAnswer answer;
    answer.record = dashboard;
    answer.prepared = prepareAll(m_preparers, dashboard, m_prepared);
    installDashboard(answer);
}

void OwnerMobile::installDashboard(const DashboardAnswer& answer) {
    // The dashboard being replaced and what was prepared of it may be large:
    // they are let go on a worker, not in this screen update. The worker holds
    // the only reference: with a copy left here (as before), a worker quicker
    // than this update left the last one, and the freeing of every booking,
    // to the UI thread.
    background::letGo(std::make_shared<std::pair<std::optional<QJsonObject>, Prepared>>(
        std::move(m_dashboard), std::move(m_prepared)));
    m_dashboard = answer.record;
    m_prepared = answer.prepared;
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

void OwnerMobile::addDashboardPreparer(const QString& key, DashboardPreparer preparer) {
    const auto same = [&key](const auto& entry) { return entry.first == key; };
    m_preparers.erase(std::remove_if(m_preparers.begin(), m_preparers.end(), same),
                      m_preparers.end());
    m_preparers.append({key, preparer});
    if (m_dashboard) {
        m_prepared.insert(key, preparer(*m_dashboard, nullptr));
    }
}

std::shared_ptr<const void> OwnerMobile::dashboardPrepared(const QString& key) const {
    return m_prepared.value(key);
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

void addCoreDashboardPreparers(OwnerMobile& root) {
    root.addDashboardPreparer(kBookingsByVenueKey, groupBookingsByVenue);
}

QList<QJsonObject> OwnerMobile::bookings() const {
    QList<QJsonObject> result;
    if (!m_dashboard) {
        return result;
    }
    QStringList ids;
    for (const QJsonObject& venue : venues()) {
        const QString id = value(venue, QStringLiteral("id"));
        if (!ids.contains(id)) {
            ids.append(id);
        }
    }
    if (ids.isEmpty()) {
        return result;
    }
    const auto grouped =
        std::static_pointer_cast<const BookingsByVenue>(m_prepared.value(kBookingsByVenueKey));
    if (grouped && ids.size() == 1) {
        return grouped->value(ids.first());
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
