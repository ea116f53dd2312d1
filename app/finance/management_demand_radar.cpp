/*
 * Turns a venue's demand answer into display rows and text lines, and runs the request that
 * fetches it. DemandRadarLoad::refresh stores the raw JSON and signals each change of state;
 * radarRows and radarText are pure functions that read such JSON and translate through the
 * function passed in. Bands with an unusable index are dropped, while an unusable level still
 * gives a row that says there is too little data. The load object numbers its requests so that
 * only the newest one may change the state.
 */
#include "finance/management_demand_radar.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace {

// A JSON number that is a whole number.
std::optional<int> wholeNumber(const QJsonValue& v) {
    // A number sent as text, such as "3", is refused here as well.
    if (!v.isDouble()) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    // The limit of 1e9 keeps the value inside a 32-bit int, so the conversion below cannot
    // overflow. 2.0 gives 2, while 2.5 gives nothing.
    if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > 1e9) {
        return std::nullopt;
    }
    return int(d);
}

} // namespace

QString radarLevelName(int level) {
    switch (level) {
    case 1:
        return QStringLiteral("Past");
    case 2:
        return QStringLiteral("O‘rtacha");
    case 3:
        return QStringLiteral("Yuqori");
    case 4:
        return QStringLiteral("Eng yuqori");
    default:
        return QString();
    }
}

QString radarUnit(const QString& basis) {
    if (basis == QLatin1String("night")) {
        return QStringLiteral("kecha");
    }
    if (basis == QLatin1String("hour")) {
        return QStringLiteral("soat");
    }
    return QStringLiteral("xona");
}

QList<RadarRow> radarRows(const QList<QJsonObject>& bands, bool nightly, const Translate& t) {
    static const char* const weekdays[] = {"Dushanba", "Seshanba", "Chorshanba", "Payshanba",
                                           "Juma",     "Shanba",   "Yakshanba"};
    static const char* const quarters[] = {"00:00–06:00", "06:00–12:00", "12:00–18:00",
                                           "18:00–24:00"};
    QList<RadarRow> rows;
    for (const QJsonObject& band : bands) {
        const std::optional<int> index = wholeNumber(band.value(QStringLiteral("index")));
        // The upper bound also guards the array accesses below: seven weekdays, or two day groups
        // of four quarters each.
        if (!index || *index < 0 || *index > (nightly ? 6 : 7)) {
            continue;
        }
        RadarRow row;
        row.index = *index;
        if (nightly) {
            row.label = t(QString::fromUtf8(weekdays[*index]));
        } else {
            // Indexes 0–3 are working days and 4–7 days off, and the remainder picks the quarter.
            // Index 5 is a day off with 5 % 4 = 1, so "06:00–12:00".
            row.label = t(*index < 4 ? QStringLiteral("Ish kunlari")
                                     : QStringLiteral("Dam olish kunlari")) +
                        QStringLiteral(" · ") + QString::fromUtf8(quarters[*index % 4]);
        }
        const std::optional<int> level = wholeNumber(band.value(QStringLiteral("level")));
        // A missing or out-of-range level keeps the row, with level 0 and no highlight, so the
        // list has no gap for that band.
        if (level && *level >= 1 && *level <= 4) {
            row.level = *level;
            row.levelText = t(radarLevelName(*level));
            row.highlighted = *level >= 3;
        } else {
            row.levelText = t(QStringLiteral("Ma’lumot yetarli emas"));
        }
        rows.append(row);
    }
    return rows;
}

RadarText radarText(const QJsonObject& answer, const Translate& t) {
    RadarText text;
    const QString state = value(answer, QStringLiteral("state"));
    // Returns before the other fields are filled: ready stays false with notReady empty, so
    // locationMissing has to be checked before ready.
    if (state == QLatin1String("location_missing")) {
        text.locationMissing = true;
        text.lines.append(t(QStringLiteral(
            "Radar uchun muassasa manzilida viloyat va tuman aniq ko‘rsatilishi kerak.")));
        return text;
    }
    // Any other state counts as not ready, yet the place and week lines are still filled in.
    text.ready = state == QLatin1String("ready");
    text.lines.append(value(answer, QStringLiteral("district")) + QStringLiteral(" · ") +
                      value(answer, QStringLiteral("region")));
    const QJsonValue typical =
        record(answer.value(QStringLiteral("prices"))).value(QStringLiteral("typicalFrom"));
    if (typical.isDouble()) {
        text.lines.append(t(QStringLiteral("Katalogdagi odatiy boshlang‘ich narx")) +
                          QStringLiteral(" · ") + formattedNumber(typical.toDouble()) +
                          QLatin1Char(' ') + t(QStringLiteral("so‘m")) + QStringLiteral(" / ") +
                          t(radarUnit(value(answer, QStringLiteral("basis")))));
    }
    const QJsonObject range = record(answer.value(QStringLiteral("range")));
    text.lines.append(t(QStringLiteral("So‘nggi 8 to‘liq hafta")) + QStringLiteral(" · ") +
                      value(range, QStringLiteral("from")) + QStringLiteral(" — ") +
                      value(range, QStringLiteral("to")));
    if (!text.ready) {
        text.notReady = {
            t(QStringLiteral("Hudud bo‘yicha bronlar statistikasi uchun ma’lumot yetarli emas.")),
            t(QStringLiteral(
                "Natija uchun kamida 5 ta mustaqil muassasa egasining bronlari kerak.")),
        };
    }
    text.footnote = t(QStringLiteral(
        "Daraja yakunlangan platforma bronlariga asoslanadi. Bu bandlik foizi emas."));
    return text;
}

QStringList demandRadarVenueIds(const OwnerMobile& root) {
    QStringList ids;
    for (const QJsonObject& venue : root.venues()) {
        // One set flag is enough to leave the venue out, whatever the user may read.
        if (flag(venue, QStringLiteral("demo")) || flag(venue, QStringLiteral("draft")) ||
            flag(venue, QStringLiteral("archived"))) {
            continue;
        }
        if (root.permit(venue, QStringLiteral("report.read"))) {
            ids.append(value(venue, QStringLiteral("id")));
        }
    }
    return ids;
}

DemandRadarLoad::DemandRadarLoad(OwnerMobile& root, QString venueId, QObject* parent)
    : QObject(parent), m_root(root), m_venueId(std::move(venueId)) {}

QCoro::Task<> DemandRadarLoad::refresh() {
    // Each call takes the next number. If call 2 starts while call 1 is waiting, m_serial is 2
    // when the first answer arrives, and that answer is dropped.
    const quint64 serial = ++m_serial;
    m_state = State::Pending;
    Q_EMIT changed();
    // The object can be destroyed while the coroutine waits, so the guard is made before the wait
    // and tested before any member is read.
    QPointer<DemandRadarLoad> self(this);
    QJsonObject answer;
    bool failed = false;
    try {
        answer = record(co_await m_root.call(servicePath::venueDemandRadar(m_venueId)));
    } catch (...) {
        failed = true; // the card offers "Qayta yuklash" and shows no message
    }
    if (!self || serial != m_serial) {
        co_return;
    }
    m_state = failed ? State::Failed : State::Answered;
    // A failure also clears the answer of an earlier success, so the Failed state does not come
    // with old data. While pending, the earlier answer is still there.
    m_answer = failed ? QJsonObject() : answer;
    Q_EMIT changed();
}
