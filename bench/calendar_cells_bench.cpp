// The calendars rebuild all their cells on every refresh of the dashboard:
// the booking calendar for 60 rooms × 30 nights and for 24 hours × 7 days,
// and the all-venues week for 50 venues × 20 rooms, each with a dense set of
// bookings next to the same grid without any. A rebuild must stay well under
// a frame (16 ms) and close to the empty grid.
#include "calendar/all_venues_calendar.h"
#include "calendar/owner_calendar.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC); // Tashkent time

QString iso(const QDateTime& tashkent) {
    return tashkent.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+05:00");
}

QJsonArray rooms(const QString& venue, int count) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        out.append(QJsonObject{{"id", QStringLiteral("%1-r%2").arg(venue).arg(i)},
                               {"name", QStringLiteral("Xona %1").arg(i + 1)},
                               {"price", 100000}});
    }
    return out;
}

QJsonObject booking(const QString& venue, const QString& room, const QDateTime& start,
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
CalendarData resort(int roomCount, bool dense) {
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
CalendarData teahouseWeek(bool dense) {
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

AllVenuesData portfolio(bool dense) {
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

const Translate kText = [](const QString& text) { return text; };

void BM_ResortMonthCells(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(resort(60, state.range(0) != 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.cells(kText));
    }
    state.SetLabel(state.range(0) ? "60 rooms x 30 nights, 900 bookings"
                                  : "60 rooms x 30 nights, empty");
}
BENCHMARK(BM_ResortMonthCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HourlyWeekCells(benchmark::State& state) {
    OwnerCalendar calendar;
    calendar.setData(teahouseWeek(state.range(0) != 0));
    calendar.setWeekly(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.cells(kText));
    }
    state.SetLabel(state.range(0) ? "24 hours x 7 days, 336 bookings" : "24 hours x 7 days, empty");
}
BENCHMARK(BM_HourlyWeekCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AllVenuesWeekCells(benchmark::State& state) {
    AllVenuesCalendar calendar(kNow);
    calendar.setData(portfolio(state.range(0) != 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.cells(kText));
    }
    state.SetLabel(state.range(0) ? "50 venues x 20 rooms x 7 days, 4000 bookings"
                                  : "50 venues x 20 rooms x 7 days, empty");
}
BENCHMARK(BM_AllVenuesWeekCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
