// Typing in the booking search re-filters, sorts and pages the whole list on
// every keystroke: at 100 k bookings this must stay well under a frame and
// close to a bare substring scan over the same texts.
#include "workspace/booking_list.h"
#include "workspace/booking_table_model.h"

#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// The lists have 5 and 6 entries and are both walked by the booking number, so each pairing of
// status and name comes up once in 30 bookings.
const char* const kStatuses[] = {"pending", "confirmed", "completed", "cancelled", "rejected"};
const char* const kNames[] = {"Jasur Ergashev",   "Dilnoza Saidova", "Otabek Nazarov",
                              "Gulnora Karimova", "Rustam Aliyev",   "Malika Yusupova"};

// Builds bookings from their number alone, with no randomness, so runs work on identical data and
// can be compared.
QList<QJsonObject> generated(int count) {
    QList<QJsonObject> bookings;
    bookings.reserve(count);
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        // Starts are an hour apart and go back to the base after 9000 bookings, one minute later
        // each round: number 9001 starts at 09:01 on the first day. The list is therefore not in
        // order of time, and the starts stay distinct at the sizes used here.
        const QDateTime start = base.addSecs(qint64(i % 9000) * 3600 + (i / 9000) * 60);
        bookings.append(QJsonObject{
            {"id", QStringLiteral("b-%1").arg(i)},
            {"venueId", "v-bahor"},
            {"venueName", "Bahor choyxonasi"},
            {"roomName", QStringLiteral("Tapchan %1").arg(i % 12 + 1)},
            {"status", kStatuses[i % 5]},
            {"source", i % 7 == 0 ? "owner" : "customer"},
            {"customerName", kNames[i % 6]},
            {"customerPhone", QStringLiteral("+99890%1").arg(1000000 + i)},
            {"start", start.toString(Qt::ISODate)},
            {"end", start.addSecs(3 * 3600).toString(Qt::ISODate)},
            {"total", 150000 + (i % 50) * 1000},
        });
    }
    return bookings;
}

// Matches the first of the six names when case is ignored, so 16667 of 100000 bookings carry it.
// Both search benchmarks use it, which keeps their times comparable.
const QString kSearch = QStringLiteral("ergashev");

void BM_Refilter(benchmark::State& state) {
    // Built before the timed loop, because typing reuses the index. Its own cost is measured in
    // BM_IndexPerDashboard.
    const BookingIndex index(generated(int(state.range(0))));
    BookingFilter filter;
    filter.search = kSearch;
    for (auto _ : state) {
        const QList<QJsonObject> filtered = index.filteredBookings(filter);
        const BookingPage page = bookingPage(int(filtered.size()), 3, kDefaultPageSize);
        // Consuming the rows keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(pageRows(filtered, page));
    }
}
BENCHMARK(BM_Refilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: a bare linear substring scan over the same search texts.
void BM_SubstringFloor(benchmark::State& state) {
    // Collected before timing starts, through the index's own entryOf(), so the loop measures the
    // scan and not the making of the texts.
    QList<QString> haystacks;
    for (const QJsonObject& booking : generated(int(state.range(0)))) {
        haystacks.append(BookingIndex::entryOf(booking).haystack);
    }
    for (auto _ : state) {
        int hits = 0;
        for (const QString& text : haystacks) {
            hits += text.contains(kSearch) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
// Same sizes and unit as BM_Refilter, so the results can be read side by side.
BENCHMARK(BM_SubstringFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Building the index once per new dashboard.
void BM_IndexPerDashboard(benchmark::State& state) {
    const QList<QJsonObject> bookings = generated(int(state.range(0)));
    for (auto _ : state) {
        // The index is a temporary, so each iteration pays for building it and for destroying it.
        benchmark::DoNotOptimize(BookingIndex(bookings).size());
    }
}
BENCHMARK(BM_IndexPerDashboard)->Arg(100000)->Unit(benchmark::kMillisecond);

// Filling the table model with one page.
void BM_TableModelPage(benchmark::State& state) {
    const QList<QJsonObject> rows = generated(kDefaultPageSize);
    BookingTableModel model;
    // The translator returns its input, which leaves the cost of dictionary lookups out of the
    // result.
    const BookingTableModel::Look look{[](const QString& text) { return text; },
                                       QStringLiteral("choyxona"), QStringLiteral("standard"),
                                       QColor(Qt::white), QColor(0xE4F2EB)};
    for (auto _ : state) {
        // Emptying the model first makes the next call a fill from nothing, not an update with
        // equal rows. Both calls are timed.
        model.setRows({}, look);
        model.setRows(rows, look);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_TableModelPage)->Unit(benchmark::kMicrosecond);

} // namespace
