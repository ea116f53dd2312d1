// A new dashboard at scale, from the bytes the service sends to the state the
// screens read: checked and decoded, every per-dashboard preparation done
// (the booking list's index, the calendars' and the front desk's bookings),
// installed, and the booking list's first filtering and page worked out (the
// UI-thread measure adds the other pages' update, each in a turn of its own
// as the window does it). Next to it the floor: simdjson parsing the
// same bytes and touching every field of every booking. And what the user
// feels: the longest stretch the UI thread's event loop is busy meanwhile,
// for the way it is done now (read and prepared on a worker) and for the old
// way (all of it on the UI thread).
//
// On a virtual machine the thread's processor time also counts time the host
// took the processor away (the guest is not told): a stretch's "ran" can be
// far more than the program did. bench/ui_stretches.py reads a `perf record`
// of the run beside SADORIK_BENCH_TRACE's stretches and tells, per stretch,
// how long the thread was seen executing and what it executed.
//
// The dashboards come from the demo service's generator (--bookings N); the
// first run fetches them and keeps them under SADORIK_BENCH_DATA.
#include "calendar/all_venues_calendar.h"
#include "calendar/calendar_bookings.h"
#include "calendar/owner_calendar.h"
#include "core/background_work.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "shell/section_registry.h"
#include "workspace/booking_list.h"
#include "workspace/front_desk.h"

#include "ui_gaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

QByteArray exchange(QNetworkAccessManager& network, const QUrl& url, const QByteArray& token,
                    const QByteArray& body = {}) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Sadorik-Owner-Type", "management");
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token);
    }
    QNetworkReply* reply = body.isEmpty() ? network.get(request) : network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// The dashboard of the demo owner with `count` generated bookings.
QByteArray fetchDashboard(int count) {
    QProcess service;
    service.start(QStringLiteral(SADORIK_DEMO_SERVICE),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                   QStringLiteral("--bookings"), QString::number(count)});
    if (!service.waitForStarted() || !service.waitForReadyRead(60000)) {
        return {};
    }
    const QByteArray port = service.readLine().trimmed();
    // The service prints its address once seeding is over.
    QByteArray out;
    while (!out.contains("demo service") && service.waitForReadyRead(600000)) {
        out += service.readAll();
    }
    QNetworkAccessManager network;
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port);
    const QJsonObject login =
        QJsonDocument::fromJson(exchange(network, QUrl(base + QStringLiteral("/api/owner/login")),
                                         {}, R"({"login":"demo","password":"demo12345"})"))
            .object();
    const QByteArray token = login.value(QStringLiteral("token")).toString().toLatin1();
    const QByteArray dashboard =
        exchange(network, QUrl(base + QStringLiteral("/api/owner/dashboard")), token);
    service.terminate();
    service.waitForFinished();
    return dashboard;
}

const QByteArray& dashboardBytes(int count) {
    static std::map<int, QByteArray> kept;
    QByteArray& bytes = kept[count];
    if (!bytes.isEmpty()) {
        return bytes;
    }
    QDir().mkpath(QStringLiteral(SADORIK_BENCH_DATA));
    QFile file(QStringLiteral(SADORIK_BENCH_DATA "/dashboard-%1.json").arg(count));
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    if (bytes.isEmpty()) {
        bytes = fetchDashboard(count);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
        }
    }
    return bytes;
}

// A root as the program has it: the registry's preparers handed over.
struct Root {
    Platform platform;
    OwnerMobile root{platform};
    Root() {
        SectionRegistry registry;
        registerBookingIndex(registry);
        registerCalendarBookings(registry);
        registerFrontDesk(registry);
        for (const auto& [key, prepare] : registry.preparers()) {
            root.addDashboardPreparer(key, prepare);
        }
    }
};

// What the booking list does on the screen update after a new dashboard: the
// managed venue's bookings filtered, sorted and paged.
int firstPage(const OwnerMobile& root, const QString& venue) {
    const auto index = preparedBookingIndex(root);
    const std::vector<int> kept = index->venue(venue).filtered(BookingFilter{});
    const BookingPage page = bookingPage(int(kept.size()), 1, kDefaultPageSize);
    return page.rows;
}

// What the other pages do on their update after a new dashboard, without
// their widgets, each from what was prepared: the front desk's lists of the
// day with the booking calendar's week beside them (one page), and the
// all-venues calendar's week.
int frontDeskRefresh(const OwnerMobile& root) {
    const Translate same = [](const QString& text) { return text; };
    int touched = 0;
    const QDateTime now = tashkentFromUtc(root.now());
    if (const auto desk = preparedFrontDesk(root)) {
        touched += int(frontDeskListsOf(desk->venue(root.managementVenue()), now).desk.size());
    }
    OwnerCalendar calendar;
    calendar.sync(root);
    calendar.setWeekly(true);
    touched += int(calendar.cells(same).size());
    return touched;
}

int allVenuesRefresh(const OwnerMobile& root) {
    const Translate same = [](const QString& text) { return text; };
    AllVenuesCalendar all(tashkentFromUtc(root.now()));
    all.sync(root);
    return int(all.cells(same).size());
}

int pagesRefresh(const OwnerMobile& root) {
    return frontDeskRefresh(root) + allVenuesRefresh(root);
}

QString busiestVenue(const QByteArray& bytes) {
    std::map<QString, int> counts;
    const QJsonObject d = QJsonDocument::fromJson(bytes).object();
    for (const QJsonValue& b : d.value(QStringLiteral("bookings")).toArray()) {
        ++counts[b.toObject().value(QStringLiteral("venueId")).toString()];
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The new way, from bytes to the first page, with the event loop running.
void applyOffThread(OwnerMobile& root, const QByteArray& bytes, const QString& venue) {
    auto reading = root.readDashboardAnswer(200, bytes);
    OwnerMobile::DashboardAnswer answer = QCoro::waitFor(std::move(reading));
    root.installDashboard(answer);
    benchmark::DoNotOptimize(firstPage(root, venue));
}

void BM_DashboardApply(benchmark::State& state) {
    const QByteArray& bytes = dashboardBytes(int(state.range(0)));
    const QString venue = busiestVenue(bytes);
    for (auto _ : state) {
        Root fresh;
        applyOffThread(fresh.root, bytes, venue);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["json_MB"] = double(bytes.size()) / 1e6;
}

// The same answer again: every booking's preparation is taken over.
void BM_DashboardApplyUnchangedBookings(benchmark::State& state) {
    const QByteArray& bytes = dashboardBytes(int(state.range(0)));
    const QString venue = busiestVenue(bytes);
    Root kept;
    applyOffThread(kept.root, bytes, venue);
    for (auto _ : state) {
        applyOffThread(kept.root, bytes, venue);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

// The floor: simdjson (its DOM parser, which picks the machine's fastest
// kernel at run time) over the same bytes, reading every field of every
// booking.
void BM_SimdjsonFloor(benchmark::State& state) {
    const QByteArray& bytes = dashboardBytes(int(state.range(0)));
    const simdjson::padded_string json(bytes.constData(), std::size_t(bytes.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        std::size_t touched = 0;
        const simdjson::dom::element doc = parser.parse(json);
        for (const simdjson::dom::element booking : doc["bookings"].get_array()) {
            for (const simdjson::dom::key_value_pair field : booking.get_object()) {
                touched += field.key.size();
                const simdjson::dom::element& v = field.value;
                switch (v.type()) {
                case simdjson::dom::element_type::STRING:
                    touched += std::string_view(v).size();
                    break;
                case simdjson::dom::element_type::INT64:
                    touched += std::size_t(int64_t(v) != 0);
                    break;
                case simdjson::dom::element_type::DOUBLE:
                    touched += std::size_t(double(v) != 0);
                    break;
                case simdjson::dom::element_type::BOOL:
                    touched += bool(v) ? 1 : 0;
                    break;
                default:
                    touched += 1;
                }
            }
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.SetLabel(simdjson::get_active_implementation()->name());
}

// The UI thread's longest busy stretch per apply (the counter), for the
// worker path (arg 1 = 1) and the old all-on-the-UI-thread path (arg 1 = 0).
void BM_UiThreadLongestGap(benchmark::State& state) {
    const QByteArray& bytes = dashboardBytes(int(state.range(0)));
    const bool offThread = state.range(1) != 0;
    const QString venue = busiestVenue(bytes);
    Gaps worst;
    // The install's turn and the longest page update's turn, without what the
    // system's scheduler adds to the gap on a busy machine.
    double installTurn = 0;
    double pageTurn = 0;
    double pageTurnRan = 0; // of it, the thread on a processor
    const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // The new way as the window has it: one root, and pages that keep what
    // they show from one dashboard to the next (the first round is the first
    // dashboard, the others replace it, with every booking's preparation
    // taken over and the one before let go).
    Root kept;
    kept.root.selectManagementVenue(venue);
    const Translate same = [](const QString& text) { return text; };
    OwnerCalendar deskCalendar;
    deskCalendar.setWeekly(true);
    AllVenuesCalendar allVenues(tashkentFromUtc(kept.root.now()));
    const std::function<int(const OwnerMobile&)> pages[] = {
        [&venue](const OwnerMobile& root) { return firstPage(root, venue); },
        [&](const OwnerMobile& root) {
            int touched = 0;
            if (const auto desk = preparedFrontDesk(root)) {
                touched += int(frontDeskListsOf(desk->venue(root.managementVenue()),
                                                tashkentFromUtc(root.now()))
                                   .desk.size());
            }
            deskCalendar.sync(root);
            return touched + int(deskCalendar.cells(same).size());
        },
        [&](const OwnerMobile& root) {
            allVenues.sync(root);
            return int(allVenues.cells(same).size());
        }};
    for (auto _ : state) {
        Root fresh;
        fresh.root.selectManagementVenue(venue);
        // The work is split at the event loop's turns as the program splits it.
        const Gaps gaps = longestGaps([&] {
            if (offThread) {
                step("read");
                auto task = kept.root.readDashboardAnswer(200, bytes);
                OwnerMobile::DashboardAnswer answer = QCoro::waitFor(std::move(task));
                step("install");
                // The answer is installed in the turn it arrives in; the
                // screens follow in later turns (the window refreshes its
                // current page once per turn after a change), one page each.
                QElapsedTimer turn;
                turn.start();
                kept.root.installDashboard(answer);
                installTurn = std::max(installTurn, double(turn.nsecsElapsed()) / 1e6);
                QEventLoop following;
                // One page per turn, the next after the loop has turned
                // (the beat comes between), as the window refreshes its
                // current page alone.
                std::size_t next = 0;
                std::function<void()> turnOf = [&] {
                    QElapsedTimer own;
                    own.start();
                    const qint64 ran = threadTimes(schedstat).ran;
                    benchmark::DoNotOptimize(pages[next](kept.root));
                    pageTurn = std::max(pageTurn, double(own.nsecsElapsed()) / 1e6);
                    pageTurnRan =
                        std::max(pageTurnRan, double(threadTimes(schedstat).ran - ran) / 1e6);
                    if (++next == std::size(pages)) {
                        following.quit();
                    } else {
                        QTimer::singleShot(1, Qt::PreciseTimer, &following, turnOf);
                    }
                };
                QTimer::singleShot(0, &following, turnOf);
                following.exec();
                step("pages done");
            } else {
                // Before: decoded and prepared on the UI thread, in one turn.
                QJsonParseError error;
                const QJsonObject record = QJsonDocument::fromJson(bytes, &error).object();
                fresh.root.applyDashboard(record);
                benchmark::DoNotOptimize(firstPage(fresh.root, venue));
                benchmark::DoNotOptimize(pagesRefresh(fresh.root));
            }
        });
        worst.keepWorst(gaps);
    }
    worst.count(state);
    if (offThread) {
        state.counters["install_turn_ms"] = installTurn;
        state.counters["page_turn_ms"] = pageTurn;
        state.counters["page_turn_ran_ms"] = pageTurnRan;
    }
    if (schedstat >= 0) {
        ::close(schedstat);
    }
}

// The control: the same measure while the UI thread has nothing to do for
// two seconds, alone (arg 0), beside a worker that only computes (arg 1,
// no memory taken or given back) or one that takes large blocks of memory,
// touches them and gives them back (arg 2). What it reports is what the machine adds
// (other programs, and on a virtual machine the host taking the processor
// away while the thread is counted as running), not what the program does.
void BM_UiThreadIdleGap(benchmark::State& state) {
    const bool busyWorker = state.range(0) != 0;
    Gaps worst;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        QFuture<double> spin;
        const Gaps gaps = longestGaps([&] {
            if (busyWorker) {
                spin = QtConcurrent::run([&stop, mode = state.range(0)] {
                    double x = 1;
                    while (!stop.load(std::memory_order_relaxed)) {
                        if (mode == 2) {
                            // Fresh pages mapped, touched and given back.
                            const std::size_t size = std::size_t(4) << 20;
                            void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                            if (mapped == MAP_FAILED) {
                                break;
                            }
                            char* block = static_cast<char*>(mapped);
                            for (std::size_t at = 0; at < size; at += 4096) {
                                block[at] = char(at);
                            }
                            x += block[size / 2];
                            ::munmap(mapped, size);
                            continue;
                        }
                        for (int i = 0; i < 100000; ++i) {
                            x = x * 1.0000001 + 1e-9;
                        }
                    }
                    return x;
                });
            }
            QEventLoop idle;
            QTimer::singleShot(2000, &idle, &QEventLoop::quit);
            idle.exec();
            stop = true;
        });
        if (busyWorker) {
            benchmark::DoNotOptimize(spin.result());
        }
        if (gaps.longestMs > worst.longestMs) {
            worst.longestMs = gaps.longestMs;
            worst.waitedInLongestMs = gaps.waitedInLongestMs;
        }
        worst.longestRunMs = std::max(worst.longestRunMs, gaps.longestRunMs);
    }
    state.counters["longest_gap_ms"] = worst.longestMs;
    state.counters["gap_waiting_for_cpu_ms"] = worst.waitedInLongestMs;
    state.counters["longest_busy_ms"] = worst.longestRunMs;
}

// Resident memory of this process in bytes (Linux: /proc/self/statm).
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

// What an applied dashboard keeps, measured in a process of its own (this
// program started again with --resident N): resident memory after the
// dashboard was applied and its bytes let go (and after the same dashboard
// once more), above the same process just
// before (a bare QtCore program with the bytes read: the floor), next to the
// JSON text's size.
int residentChild(int count) {
    const QByteArray bytes = dashboardBytes(count);
    const QString venue = busiestVenue(bytes);
    malloc_trim(0);
    const double floor = residentBytes();
    Root root;
    {
        QByteArray copy = bytes;
        applyOffThread(root.root, copy, venue);
    }
    background::pool().waitForDone();
    malloc_trim(0);
    const double once = residentBytes();
    // The same dashboard again (as the live refresh brings it after a change
    // elsewhere): every booking's preparation is taken over, and what the
    // first one holds must be let go, not kept beside it.
    {
        QByteArray copy(bytes.constData(), bytes.size());
        applyOffThread(root.root, copy, venue);
    }
    background::pool().waitForDone();
    malloc_trim(0);
    std::printf("%.0f %.0f %.0f\n", floor, once, residentBytes());
    return 0;
}

void BM_ResidentMemory(benchmark::State& state) {
    const int count = int(state.range(0));
    const qsizetype jsonSize = dashboardBytes(count).size();
    double floor = 0;
    double applied = 0;
    double again = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--resident"), QString::number(count)});
        child.waitForFinished(600000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 3) {
            floor = figures[0].toDouble();
            applied = figures[1].toDouble();
            again = figures[2].toDouble();
        }
    }
    // The bytes themselves are in both figures (read before the floor).
    state.counters["json_MB"] = double(jsonSize) / 1e6;
    state.counters["floor_MB"] = floor / 1e6;
    state.counters["applied_MB"] = applied / 1e6;
    state.counters["applied_again_MB"] = again / 1e6;
    state.counters["above_floor_per_json_byte"] = (applied - floor) / double(jsonSize);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DashboardApply)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_DashboardApplyUnchangedBookings)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_SimdjsonFloor)->Apply(sizes)->Iterations(5);
BENCHMARK(BM_ResidentMemory)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiThreadIdleGap)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_UiThreadLongestGap)
    ->ArgsProduct({{5000, 50000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    TracingApplication<QCoreApplication> app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--resident") {
        return residentChild(std::atoi(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
