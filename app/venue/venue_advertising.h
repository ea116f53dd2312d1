#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The advertising a venue can buy.

struct AdPlan {
    QString key;
    QString title;       // source text
    QString description; // source text
};

// "boost", "recommend", "top": the only plans offered.
const QList<AdPlan>& adPlans();
const AdPlan* adPlan(const QString& key);

// The venue's "adOffers" whose "id" is a plan key, in the record's order.
QList<QJsonObject> venueAdOffers(const QJsonObject& venue);

// The end of the venue's advertisement when it lies after `now` (Tashkent time).
std::optional<QDateTime> activeAdvertisementEnd(const QJsonObject& venue, const QDateTime& now);

// The advertising tab's own state: the chosen plan and the request id that
// every attempt on that plan reuses.
class AdvertisingChoice {
public:
    QString selectedPlan() const { return m_plan; }
    QString requestId() const { return m_requestId; }

    // The offer shown: the first of the selected plan, else the first offer.
    QJsonObject shownOffer(const QList<QJsonObject>& offers) const;
    // Choosing a plan forgets the request id.
    void choose(const QString& plan);
    // The request id of the next attempt: made when there is none yet.
    QString idForAttempt();

private:
    QString m_plan;
    QString m_requestId;
};

// The body of POST (venue path)/advertisement for the offer.
QJsonObject advertisementBody(const QJsonObject& offer, const QString& requestId);
