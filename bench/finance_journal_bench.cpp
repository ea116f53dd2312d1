// Typing in the finance ledger's search re-filters, sorts and sums every row of
// the tab on each keystroke: at 20 000 ledger rows this must stay well under a
// frame, close to a bare substring scan over the same texts.
#include "finance/management_finance.h"

#include <QDateTime>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

const char* const kStatuses[] = {"pending", "confirmed", "completed", "cancelled", "rejected"};
const char* const kFeeStates[] = {"charged", "held", "settled", "waived", "refunded", "forfeited"};
const Translate kSame = [](const QString& text) { return text; };

QList<QJsonObject> ledger(int count) {
    QList<QJsonObject> rows;
    rows.reserve(count);
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = base.addSecs(qint64(i) * 1800);
        QJsonObject row{
            {"id", QStringLiteral("b%1").arg(i)},
            {"roomName", QStringLiteral("Tapchan %1").arg(i % 12 + 1)},
            {"groupName", i % 3 == 0 ? QStringLiteral("Sinfdoshlar") : QString()},
            {"source", i % 7 == 0 ? "owner" : "platform"},
            {"status", kStatuses[i % 5]},
            {"start", start.toString(Qt::ISODateWithMs)},
            {"end", start.addSecs(3 * 3600).toString(Qt::ISODateWithMs)},
            {"total", 150000 + (i % 50) * 1000},
            {"deposit", i % 4 == 0 ? 50000 : 0},
            {"depositStatus", kFeeStates[i % 6]},
            {"fee", 7500 + (i % 50) * 50},
            {"feeStatus", kFeeStates[(i + 1) % 6]},
        };
        if (i % 31 == 0) {
            row.insert("noShowAt", start.addSecs(3600).toString(Qt::ISODateWithMs));
        }
        rows.append(row);
    }
    return rows;
}

// One keystroke: filter by the search, sort by the default column, sum, page.
void BM_FinanceRefilter(benchmark::State& state) {
    const FinanceJournal journal(ledger(int(state.range(0))), financeTab::bookings, kSame);
    FinanceFilter filter;
    filter.search = QStringLiteral("tapchan 1");
    for (auto _ : state) {
        const std::vector<int> kept = journal.filtered(filter, QString(), false);
        const FinancePage page = financePage(int(kept.size()), 2, 30);
        benchmark::DoNotOptimize(journal.sum(kept));
        benchmark::DoNotOptimize(page.rows);
    }
}
BENCHMARK(BM_FinanceRefilter)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same keystroke with the rows sorted by a text column (lower-cased cells).
void BM_FinanceRefilterByRoom(benchmark::State& state) {
    const FinanceJournal journal(ledger(int(state.range(0))), financeTab::bookings, kSame);
    FinanceFilter filter;
    filter.search = QStringLiteral("so‘m");
    for (auto _ : state) {
        benchmark::DoNotOptimize(journal.filtered(filter, QStringLiteral("roomName"), true));
    }
}
BENCHMARK(BM_FinanceRefilterByRoom)->Arg(20000)->Unit(benchmark::kMillisecond);

// The floor: a bare linear substring scan over the same search texts.
void BM_FinanceSubstringFloor(benchmark::State& state) {
    const FinanceJournal journal(ledger(int(state.range(0))), financeTab::bookings, kSame);
    const QString key = QStringLiteral("tapchan 1");
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < int(journal.size()); ++i) {
            hits += journal.entry(i).haystack.contains(key) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_FinanceSubstringFloor)->Arg(20000)->Unit(benchmark::kMillisecond);

// Building the index once per answer, tab and language.
void BM_FinanceIndexPerAnswer(benchmark::State& state) {
    const QList<QJsonObject> rows = ledger(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FinanceJournal(rows, financeTab::bookings, kSame).size());
    }
}
BENCHMARK(BM_FinanceIndexPerAnswer)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
