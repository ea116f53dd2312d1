// The live refresh of a large account as the window has it: the program's
// own composition and window (offscreen), signed in to the demo service with
// 100 000 bookings (SADORIK_BENCH_BOOKINGS for another count), on each page
// that shows bookings. A round changes one booking through the service and
// makes the next poll due; measured is the longest stretch between two turns
// of the UI thread's event loop from then until the new dashboard is
// installed and the page has followed it and painted: the answer's arrival,
// the install, the page's models and views and their painting, which
// dashboard_apply_bench leaves out.
//
// The sign-in keeps its session in the Secret Service, so the program runs
// where one answers, as the tests do:
//   dbus-run-session -- sh -c 'eval "$(echo x | gnome-keyring-daemon --unlock
//     --components=secrets | sed "s/^/export /")"; build/bench/bench/workspace_refresh_bench'
// SADORIK_BENCH_TRACE (see ui_gaps.h) writes what ran in the long stretches.
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/owner_workspace.h"

#include "app_harness.h"
#include "task_wait.h"
#include "test_config.h"
#include "ui_gaps.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The pages that show the managed venue's bookings, in the order measured.
const char* const kPages[] = {"bookings",   "dashboard", "calendar", "portfolio",
                              "operations", "reports",   "wallet",   "finance"};

// The program signed in to a large account, made once for every benchmark.
struct SignedIn {
    TestConfig config;
    AppHarness app;
    std::shared_ptr<std::atomic<int>> ahead = std::make_shared<std::atomic<int>>(0);
    QString venue;
    QString token;
    QStringList pending;
    QString error;
};

// Made by the first benchmark that runs; main lets it go before the application.
std::unique_ptr<SignedIn> g_signedIn;

SignedIn* signedIn() {
    if (g_signedIn) {
        return g_signedIn.get();
    }
    g_signedIn = [] {
        auto s = std::make_unique<SignedIn>();
        const QByteArray count = qgetenv("SADORIK_BENCH_BOOKINGS");
        if (!s->app.startService(
                {QStringLiteral("--bookings"),
                 count.isEmpty() ? QStringLiteral("100000") : QString::fromLatin1(count)})) {
            s->error = s->app.demo().errorText();
            return s;
        }
        s->app.startProgram(QSize(1400, 900));
        // The program's clock runs `ahead` seconds before the wall clock, so
        // that a round can make the next poll due.
        s->app.root().setClock(
            [ahead = s->ahead] { return QDateTime::currentDateTimeUtc().addSecs(ahead->load()); });
        if (!s->app.signIn(QStringLiteral("demo"), QStringLiteral("demo12345"))) {
            s->error = QStringLiteral("not signed in");
            return s;
        }
        // The venue with the most bookings.
        QHash<QString, int> perVenue;
        for (const QJsonObject& b :
             records(s->app.root().dashboard()->value(QStringLiteral("bookings")))) {
            ++perVenue[value(b, QStringLiteral("venueId"))];
        }
        for (auto it = perVenue.cbegin(); it != perVenue.cend(); ++it) {
            if (s->venue.isEmpty() || it.value() > perVenue.value(s->venue)) {
                s->venue = it.key();
            }
        }
        if (!s->app.openVenue(s->venue)) {
            s->error = QStringLiteral("the venue did not open: ") + s->venue;
            return s;
        }
        for (const QJsonObject& b : s->app.root().bookings()) {
            if (value(b, QStringLiteral("status")) == QLatin1String("pending")) {
                s->pending.append(value(b, QStringLiteral("id")));
            }
        }
        s->token = s->app.demo().signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        std::fprintf(
            stderr, "%lld bookings, venue %s with %d, %lld pending\n",
            qlonglong(
                s->app.root().dashboard()->value(QStringLiteral("bookings")).toArray().size()),
            qPrintable(s->venue), perVenue.value(s->venue), qlonglong(s->pending.size()));
        return s;
    }();
    return g_signedIn.get();
}

// Changes one booking of the venue through the service (a pending one
// confirmed); false when none could be.
bool changeOneBooking(SignedIn& s) {
    while (!s.pending.isEmpty()) {
        const QString id = s.pending.takeFirst();
        const int status =
            s.app.demo()
                .call("PATCH", QStringLiteral("bookings/") + id + QStringLiteral("/status"),
                      {{QStringLiteral("status"), QStringLiteral("confirmed")}}, s.token)
                .status;
        if (status == 200) {
            return true;
        }
    }
    return false;
}

// Turns the event loop for `ms` milliseconds.
void turnFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_LiveRefreshOnPage(benchmark::State& state) {
    SignedIn* s = signedIn();
    if (!s->error.isEmpty()) {
        state.SkipWithError(qPrintable(s->error));
        return;
    }
    const QString key = QString::fromLatin1(kPages[state.range(0)]);
    state.SetLabel(key.toStdString());
    if (!s->app.workspace().isVisible(key)) {
        state.SkipWithError("the page is not offered for this venue");
        return;
    }
    try {
        s->app.openSection(key);
    } catch (const WaitTimedOut& e) {
        state.SkipWithError(e.what());
        return;
    }
    // The page built, laid out and painted before the first round.
    turnFor(500);
    OwnerMobile& root = s->app.root();
    Gaps worst;
    double longestWaitMs = 0;
    for (auto _ : state) {
        if (!changeOneBooking(*s)) {
            state.SkipWithError("no booking left to change");
            return;
        }
        bool applied = false;
        const QMetaObject::Connection noted =
            QObject::connect(&root, &OwnerMobile::dashboardApplied, [&applied] { applied = true; });
        QElapsedTimer waited;
        const Gaps gaps = longestGaps([&] {
            step("poll due");
            waited.start();
            *s->ahead += 25;
            // The clock's jumps are not idle time: without a touch the
            // workspace would lock, and sign out, after a few rounds.
            root.touch();
            QDeadlineTimer deadline(std::chrono::minutes(2));
            while (!applied && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            longestWaitMs = std::max(longestWaitMs, double(waited.nsecsElapsed()) / 1e6);
            step("installed");
            // The page follows in a later turn, then paints.
            turnFor(500);
            step("page followed");
        });
        QObject::disconnect(noted);
        if (!applied) {
            // What held the poll back.
            const std::string why = "no new dashboard within two minutes (busy " +
                                    std::to_string(root.busy()) + ", locked " +
                                    std::to_string(root.locked()) + ", polling " +
                                    std::to_string(root.refreshing()) + ", dialogs " +
                                    std::to_string(root.openDialogs()) + ")";
            state.SkipWithError(why.c_str());
            return;
        }
        worst.keepWorst(gaps);
    }
    worst.count(state);
    state.counters["poll_to_install_ms"] = longestWaitMs;
}

BENCHMARK(BM_LiveRefreshOnPage)
    ->DenseRange(0, int(std::size(kPages)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TracingApplication<QApplication> app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program goes before the application does.
    if (g_signedIn && g_signedIn->error.isEmpty()) {
        g_signedIn->app.signOutAndStop();
    }
    g_signedIn.reset();
    return 0;
}
