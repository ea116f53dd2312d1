// The calendars rebuild all their cells on every refresh of the dashboard:
// the booking calendar for 60 rooms × 30 nights and for 24 hours × 7 days,
// and the all-venues week for 50 venues × 20 rooms, each with a dense set of
// bookings next to the same grid without any. A rebuild must stay well under
// a frame (16 ms) and close to the empty grid.
#include "calendar_bench_data.h"

#include <benchmark/benchmark.h>

namespace {

using namespace calendar_bench;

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
