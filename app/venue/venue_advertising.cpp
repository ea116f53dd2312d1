/*
 * Filters a venue's advertising offers down to the plans known here, tells whether an
 * advertisement is still running, and builds the order for one offer. An offer record passes from
 * venueAdOffers through AdvertisingChoice::shownOffer to advertisementBody, which pairs it with
 * the id from idForAttempt.
 */
#include "venue/venue_advertising.h"

#include "core/formatting.h"
#include "core/records.h"
#include "venue/owner_location.h"

const QList<AdPlan>& adPlans() {
    static const QList<AdPlan> plans{{QStringLiteral("boost"), QStringLiteral("Yuqoriga ko‘tarish"),
                                      QStringLiteral("Joylar katalogining yuqori qismida")},
                                     {QStringLiteral("recommend"), QStringLiteral("Tavsiya"),
                                      QStringLiteral("Bosh sahifadagi tavsiyalar ichida")},
                                     {QStringLiteral("top"), QStringLiteral("TOP joy"),
                                      QStringLiteral("Katalog tepasida va bosh sahifada")}};
    return plans;
}

const AdPlan* adPlan(const QString& key) {
    for (const AdPlan& p : adPlans()) {
        if (p.key == key) {
            // Points into the static list of adPlans(), so the result stays valid for the
            // program's run and must not be deleted.
            return &p;
        }
    }
    return nullptr;
}

QList<QJsonObject> venueAdOffers(const QJsonObject& venue) {
    QList<QJsonObject> offers;
    for (const QJsonObject& o : records(venue.value(QStringLiteral("adOffers")))) {
        if (adPlan(value(o, QStringLiteral("id")))) {
            offers.append(o);
        }
    }
    return offers;
}

std::optional<QDateTime> activeAdvertisementEnd(const QJsonObject& venue, const QDateTime& now) {
    const auto ends =
        bookingDate(record(venue.value(QStringLiteral("advertisement"))), QStringLiteral("ends"));
    // The comparison is strict: an advertisement that ends exactly at `now` counts as over.
    if (ends && *ends > now) {
        return ends;
    }
    return std::nullopt;
}

QJsonObject AdvertisingChoice::shownOffer(const QList<QJsonObject>& offers) const {
    for (const QJsonObject& o : offers) {
        if (value(o, QStringLiteral("id")) == m_plan) {
            return o;
        }
    }
    return offers.isEmpty() ? QJsonObject() : offers.first();
}

void AdvertisingChoice::choose(const QString& plan) {
    m_plan = plan;
    // The old id belongs to an order for the previous plan. Choosing the same plan again also
    // clears it, so the next attempt counts as a new order.
    m_requestId.clear();
}

QString AdvertisingChoice::idForAttempt() {
    if (m_requestId.isEmpty()) {
        // The id stays until choose() is called, so a repeated attempt carries the same one.
        m_requestId = newRequestId();
    }
    return m_requestId;
}

QJsonObject advertisementBody(const QJsonObject& offer, const QString& requestId) {
    return {{QStringLiteral("requestId"), requestId},
            {QStringLiteral("plan"), offer.value(QStringLiteral("id"))},
            {QStringLiteral("expectedPrice"), offer.value(QStringLiteral("price"))},
            {QStringLiteral("expectedDays"), offer.value(QStringLiteral("days"))}};
}
