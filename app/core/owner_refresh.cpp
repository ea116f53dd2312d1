// Keeping the dashboard current: the one-second tick, the poll with the
// dashboard's revision, the notices it raises, and following the
// application's life cycle and the user's pointer.
#include "core/api.h"
#include "core/companion.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

namespace {

constexpr qint64 kPollGapSeconds = 20;

// Every pointer press or move anywhere in the application (the root screen,
// its dialogs, the map page) marks activity; keys alone do not.
class ActivityFilter final : public QObject {
public:
    ActivityFilter(OwnerMobile& root) : QObject(&root), m_root(root) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
            m_root.touch();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    OwnerMobile& m_root;
};

QVariant notifyArgument(const QString& message) {
    return QVariantMap{{QStringLiteral("title"), QStringLiteral("Yolvora Management")},
                       {QStringLiteral("message"), message}};
}

// The companion's desktop notice; its failures do not matter to anyone.
QCoro::Task<> notifyDesktop(CompanionChannel* channel, QString message) {
    if (channel == nullptr) {
        co_return;
    }
    // Built before the co_await: a QVariant made inside it trips GCC 12.
    const QString method = QString::fromLatin1(companion::kNotify);
    const QVariant argument = notifyArgument(message);
    try {
        co_await channel->invoke(method, argument);
    } catch (...) {
    }
}

QList<QJsonObject> bookingsOf(const QJsonObject& dashboard, const QString& venueId) {
    QList<QJsonObject> result;
    for (const QJsonObject& booking : records(dashboard.value(QStringLiteral("bookings")))) {
        if (venueId.isEmpty() || value(booking, QStringLiteral("venueId")) == venueId) {
            result.append(booking);
        }
    }
    return result;
}

} // namespace

void OwnerMobile::watchApplication() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return;
    }
    if (!m_lifeCycle) {
        m_lifeCycle = connect(
            app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setForeground(state == Qt::ApplicationActive); });
    }
    if (m_activity == nullptr) {
        m_activity = new ActivityFilter(*this);
        app->installEventFilter(m_activity);
    }
}

void OwnerMobile::setForeground(bool resumed) {
    m_foreground = resumed;
    if (resumed) {
        // An idle period that ran out or a poll that fell due while away acts now.
        tick();
    }
}

void OwnerMobile::dialogOpened() {
    ++m_openDialogs;
    touch();
}

void OwnerMobile::dialogClosed() {
    m_openDialogs = std::max(0, m_openDialogs - 1);
    touch();
}

void OwnerMobile::tick() {
    if (m_disposed || !m_foreground || m_busy || m_locked || !m_ready || !m_dashboard) {
        return;
    }
    const QDateTime current = now();
    // Whole minutes and seconds, truncated; a clock set back counts as no time.
    if (m_idleMinutes > 0 && m_lastTouch.msecsTo(current) / 60000 >= m_idleMinutes) {
        lockWorkspace();
        return;
    }
    if (!m_refreshing && m_openDialogs < 1 &&
        m_lastRefresh.msecsTo(current) / 1000 >= kPollGapSeconds) {
        refreshLive();
    }
}

int OwnerMobile::bookingChanges(const QJsonObject& before, const QJsonObject& after,
                                const QString& venueId) {
    QHash<QString, QString> statuses;
    for (const QJsonObject& booking : bookingsOf(before, venueId)) {
        statuses.insert(value(booking, QStringLiteral("id")),
                        value(booking, QStringLiteral("status")));
    }
    int changed = 0;
    for (const QJsonObject& booking : bookingsOf(after, venueId)) {
        const auto known = statuses.constFind(value(booking, QStringLiteral("id")));
        if (known == statuses.constEnd() || *known != value(booking, QStringLiteral("status"))) {
            ++changed;
        }
    }
    return changed;
}

QCoro::Task<> OwnerMobile::refreshLive() {
    if (!m_dashboard || m_disposed) {
        co_return;
    }
    QPointer<OwnerMobile> self(this);
    const QString token = m_token;
    QJsonObject before = *m_dashboard;
    const quint64 serial = m_dashboardSerial;
    m_refreshing = true;
    m_lastRefresh = now();

    std::optional<DashboardAnswer> answer;
    std::optional<ApiError> sessionEnded;
    // The answer waits for nothing on the UI thread: it is read, and the
    // bookings counted, on a worker (readDashboardAnswer).
    const QString venue = m_managementVenue;
    const QJsonValue venueRevision = before.value(QStringLiteral("venueRevision"));
    try {
        api::RawAnswer raw = co_await callRaw(
            servicePath::dashboardSince(value(before, QStringLiteral("revision"))));
        // The body and the dashboard before are handed over, so that the
        // worker, not this screen, lets them go.
        answer = co_await readDashboardAnswer(raw.status, std::move(raw.body), std::move(before),
                                              venue);
    } catch (const ApiError& e) {
        if (e.code == QLatin1String("OWNER_SESSION")) {
            sessionEnded = e;
        }
    } catch (...) {
        // A poll that fails is silent; the next one comes after the usual gap.
    }
    if (!self) {
        co_return;
    }
    m_refreshing = false;
    const bool sameSession = !m_disposed && m_token == token;
    if (sessionEnded) {
        if (sameSession && !m_busy && !m_locked) {
            // run() clears the session for this code and shows the service's
            // message on the sign-in screen.
            // A named action: GCC 12 destroys a lambda made inside a
            // co_await twice.
            const ApiError error = *sessionEnded;
            std::function<QCoro::Task<>()> fail = [error]() -> QCoro::Task<> {
                throw error;
                co_return;
            };
            co_await run(std::move(fail));
        }
        co_return;
    }
    // An answer that arrives while an action runs, a dialog is open, the
    // workspace is locked, after the dashboard was replaced, or after another
    // venue was chosen (its count is of the venue the poll started at) is
    // dropped; the next poll fetches it again.
    if (!answer || !sameSession || m_locked || m_busy || m_openDialogs >= 1 ||
        m_dashboardSerial != serial || m_managementVenue != venue) {
        co_return;
    }
    if (answer->unchanged) {
        co_return;
    }

    // The count compares the bookings the user works with: the managed
    // venue's on both sides (the answer holds every venue's bookings, and
    // those of the other venues are not news at this desk); in the venue
    // picker, where no venue is managed, the bookings of every venue.
    const int changed = answer->changedBookings;
    const QJsonObject preferences = record(answer->record.value(QStringLiteral("preferences")));
    QStringList notices;
    if (preferences.value(QStringLiteral("bookingAlerts")).toBool() && changed > 0) {
        notices.append(t(QStringLiteral("Bronlarda yangilik")) + QStringLiteral(" · ") +
                       QString::number(changed));
    }
    if (preferences.value(QStringLiteral("venueAlerts")).toBool() &&
        venueRevision != answer->record.value(QStringLiteral("venueRevision"))) {
        notices.append(t(QStringLiteral("Joy ma’lumotlari yangilandi")));
    }
    installDashboard(*answer);
    if (!notices.isEmpty()) {
        const QString text = notices.join(QLatin1Char('\n'));
        Q_EMIT notice(text);
        notifyDesktop(m_platform.companion.get(), text);
    }
}
