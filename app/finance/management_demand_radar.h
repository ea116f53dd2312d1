#pragma once

#include "workspace/booking_vocabulary.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class OwnerMobile;

// The regional demand radar of one venue: what the service worked out from
// the completed platform bookings of similar venues in the venue's district.
// The card asks nothing until it is first opened.

// One band of the answer as shown.
struct RadarRow {
    int index = 0;
    QString label;            // weekday, or "Ish kunlari · 00:00–06:00" …, translated
    int level = 0;            // 1 … 4, 0 when there is too little data
    QString levelText;        // "Past" … "Eng yuqori" translated, or "Ma’lumot yetarli emas"
    bool highlighted = false; // levels 3 and 4
};

// The band rows in the order of the list: a band whose "index" is not a whole
// number within 0–6 (nightly) or 0–7 (otherwise) is skipped.
QList<RadarRow> radarRows(const QList<QJsonObject>& bands, bool nightly, const Translate& t);

// The untranslated name of a level 1 … 4; "" for any other level.
QString radarLevelName(int level);
// The unit after the typical price: "kecha" (night), "soat" (hour), "xona" otherwise.
QString radarUnit(const QString& basis);

// The lines of an answer above the rows, in order, translated; none for a
// missing location (which shows only its own text).
struct RadarText {
    bool locationMissing = false;
    bool ready = false;
    QStringList lines;    // place; typical price when given as a number; the eight weeks
    QStringList notReady; // the two not-enough-data texts when not ready
    QString footnote;
};
RadarText radarText(const QJsonObject& answer, const Translate& t);

// The ids of the venues that get a radar card: neither demo, draft nor
// archived, and the user may read their reports.
QStringList demandRadarVenueIds(const OwnerMobile& root);

// The card's request: none until opened, then pending, failed or answered.
class DemandRadarLoad : public QObject {
    Q_OBJECT
public:
    enum class State { None, Pending, Failed, Answered };

    DemandRadarLoad(OwnerMobile& root, QString venueId, QObject* parent = nullptr);

    QString venueId() const { return m_venueId; }
    State state() const { return m_state; }
    const QJsonObject& answer() const { return m_answer; }
    // Runs the request (the first opening and "Qayta yuklash"); an answer to an
    // earlier request is dropped.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();

private:
    OwnerMobile& m_root;
    QString m_venueId;
    State m_state = State::None;
    QJsonObject m_answer;
    quint64 m_serial = 0;
};
