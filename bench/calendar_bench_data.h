#pragma once

// The calendars the benchmarks draw and rebuild: a resort booked every other
// night for a month, a teahouse booked every hour of a week, and fifty venues
// booked every other day of a week, each also without any bookings.
#include "calendar/all_venues_calendar.h"
#include "calendar/owner_calendar.h"

#include <QJsonArray>
#include <QJsonObject>

namespace calendar_bench {

inline const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC); // Tashkent time

inline QString iso(const QDateTime& tashkent) {
    return tashkent.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+05:00");
}

inline QJsonArray rooms(const QString& venue, int count) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        out.append(QJsonObject{{"id", QStringLiteral("%1-r%2").arg(venue).arg(i)},
                               {"name", QStringLiteral("Xona %1").arg(i + 1)},
                               {"price", 100000}});
    }
    return out;
}

inline QJsonObject booking(const QString& venue, const QString& room, const QDateTime& start,
                           const QDateTime& end, int n) {
    static const char* statuses[] = {"confirmed", "pending", "completed", "cancelled"};
    return {{"id", QStringLiteral("b%1").arg(n)},
            {"venueId", venue},
            {"roomId", room},
            {"roomName", room},
            {"start", iso(start)},
            {"end", iso(end)},
            {"status", QString::fromLatin1(statuses[n % 4])},
            {"source", n % 5 == 0 ? "owner" : "customer"}};
}

// A resort with `roomCount` rooms, each booked every other night for a month.
inline CalendarData resort(int roomCount, bool dense) {
    CalendarData d;
    d.scope = QStringLiteral("resort");
    d.canBook = true;
    d.now = kNow;
    d.venues = {QJsonObject{{"id", "v1"}, {"name", "Resort"}, {"rooms", rooms("v1", roomCount)}}};
    if (dense) {
        int n = 0;
        for (int r = 0; r < roomCount; ++r) {
            for (int night = 0; night < 30; night += 2) {
                const QDateTime start =
                    QDateTime(kNow.date().addDays(night), QTime(12, 0), Qt::UTC);
                d.bookings.append(
                    booking("v1", QStringLiteral("v1-r%1").arg(r), start, start.addDays(1), n++));
            }
        }
    }
    return d;
}

// A teahouse with one room booked every hour of the week (the weekly view).
inline CalendarData teahouseWeek(bool dense) {
    CalendarData d;
    d.scope = QStringLiteral("choyxona");
    d.canBook = true;
    d.now = kNow;
    d.venues = {QJsonObject{{"id", "v1"}, {"name", "Choyxona"}, {"rooms", rooms("v1", 3)}}};
    if (dense) {
        int n = 0;
        for (int hour = 0; hour < 24 * 7; ++hour) {
            const QDateTime start =
                QDateTime(kNow.date(), QTime(0, 0), Qt::UTC).addSecs(hour * 3600);
            d.bookings.append(booking("v1", "v1-r0", start, start.addSecs(3600), n++));
            // Other rooms' bookings are in the dashboard too.
            d.bookings.append(booking("v1", "v1-r1", start, start.addSecs(3600), n++));
        }
    }
    return d;
}

inline AllVenuesData portfolio(bool dense) {
    AllVenuesData d;
    d.now = kNow;
    int n = 0;
    for (int v = 0; v < 50; ++v) {
        const QString id = QStringLiteral("v%1").arg(v);
        d.venues.append(QJsonObject{{"id", id},
                                    {"name", QStringLiteral("Venue %1").arg(v)},
                                    {"managementType", v % 2 ? "resort" : "choyxona"},
                                    {"rooms", rooms(id, 20)}});
        if (!dense) {
            continue;
        }
        for (int r = 0; r < 20; ++r) {
            for (int day = 0; day < 7; day += 2) {
                const QDateTime start = QDateTime(kNow.date().addDays(day), QTime(12, 0), Qt::UTC);
                d.bookings.append(booking(id, QStringLiteral("%1-r%2").arg(id).arg(r), start,
                                          start.addDays(1), n++));
            }
        }
    }
    return d;
}

inline const Translate kText = [](const QString& text) { return text; };

} // namespace calendar_bench
