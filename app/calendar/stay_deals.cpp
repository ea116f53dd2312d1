#include "calendar/stay_deals.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonArray>
#include <QPointer>

namespace {

std::optional<qint64> whole(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QStringList dealOrder() {
    return {QStringLiteral("from"), QStringLiteral("nights"), QStringLiteral("percent"),
            QStringLiteral("roomId")};
}

} // namespace

ManagementStayDeals::ManagementStayDeals(OwnerMobile& root, QJsonObject venue, QDateTime now,
                                         QObject* parent)
    : QObject(parent), m_root(root), m_venue(std::move(venue)), m_now(std::move(now)) {
    m_rooms = records(m_venue.value(QStringLiteral("rooms")));
    if (!m_rooms.isEmpty()) {
        m_roomId = value(m_rooms.first(), QStringLiteral("id"));
    }
    m_date = m_now.addSecs(24 * 3600);
}

bool ManagementStayDeals::isResort() const {
    return value(m_venue, QStringLiteral("type")) == u"resort";
}

QString ManagementStayDeals::path() const {
    return venuePath(m_venue) + QStringLiteral("/stay-deals");
}

void ManagementStayDeals::setRoomId(const QString& id) {
    m_roomId = id;
    Q_EMIT changed();
}

void ManagementStayDeals::setDate(const QDate& day) {
    m_date = QDateTime(day, m_date.time(), Qt::UTC);
    Q_EMIT changed();
}

QString ManagementStayDeals::day(const QDateTime& date) {
    return date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ManagementStayDeals::dealTitle(const QJsonObject& deal) {
    return QStringLiteral("−") + value(deal, QStringLiteral("percent")) + QStringLiteral("% · ") +
           value(deal, QStringLiteral("roomName"));
}

QString ManagementStayDeals::dealSubtitle(const QJsonObject& deal) {
    const std::optional<QDateTime> start = bookingDate(deal, QStringLiteral("start"));
    const bool available = deal.value(QStringLiteral("available")) == QJsonValue(true);
    return (start ? day(*start) : QStringLiteral("—")) + QStringLiteral(" · ") +
           value(deal, QStringLiteral("nights")) + QStringLiteral(" kecha · ") +
           (available ? QStringLiteral("Bo‘sh") : QStringLiteral("Band"));
}

std::optional<QJsonObject> ManagementStayDeals::publishBody() const {
    const std::optional<qint64> nights = whole(m_nights);
    const std::optional<qint64> percent = whole(m_percent);
    if (!nights || *nights < 1 || *nights > 14 || !percent || *percent < 10 || *percent > 50 ||
        (isResort() && !m_roomId)) {
        return std::nullopt;
    }
    QJsonObject body{{QStringLiteral("from"), day(m_date)},
                     {QStringLiteral("nights"), *nights},
                     {QStringLiteral("percent"), *percent}};
    if (isResort()) {
        body.insert(QStringLiteral("roomId"), *m_roomId);
    }
    return body;
}

QCoro::Task<> ManagementStayDeals::load() {
    QPointer<ManagementStayDeals> self(this);
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> loading = m_root.call(path());
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& error) {
            m_message = error.error;
        } catch (...) {
            m_message = QStringLiteral("Takliflar yuklanmadi.");
        }
    } else {
        m_deals = records(answer.value(QStringLiteral("deals")));
        m_enabled = answer.value(QStringLiteral("enabled")) == QJsonValue(true);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ManagementStayDeals::publish() {
    if (m_busy || !m_enabled) {
        co_return;
    }
    const std::optional<QJsonObject> body = publishBody();
    if (!body) {
        m_message = QStringLiteral("1–14 kecha va 10–50% chegirmani kiriting.");
        Q_EMIT changed();
        co_return;
    }
    QCoro::Task<> posting = change(QStringLiteral("POST"), *body, QString());
    co_await std::move(posting);
}

QCoro::Task<> ManagementStayDeals::change(QString method, QJsonObject body, QString id) {
    if (m_busy || !m_enabled) {
        co_return;
    }
    QPointer<ManagementStayDeals> self(this);
    m_busy = true;
    m_message.clear();
    Q_EMIT changed();
    const bool post = method == u"POST";
    std::exception_ptr failure;
    try {
        if (post) {
            QCoro::Task<QJsonObject> sending =
                m_root.call(path(), body, method, OwnerMobile::kCallTimeout, dealOrder());
            co_await std::move(sending);
        } else {
            QCoro::Task<QJsonObject> sending = m_root.call(
                path() + QLatin1Char('/') + servicePath::encoded(id), std::nullopt, method);
            co_await std::move(sending);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& error) {
            m_message = error.error;
        } catch (...) {
            m_message = QStringLiteral("Amal bajarilmadi.");
        }
    } else {
        m_message = post ? QStringLiteral("Chegirma e’lon qilindi.")
                         : QStringLiteral("Chegirma olib tashlandi.");
        QCoro::Task<> loading = load();
        co_await std::move(loading);
        if (!self) {
            co_return;
        }
    }
    m_busy = false;
    Q_EMIT changed();
}
