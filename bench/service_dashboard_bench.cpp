// The demo service's dashboard at scale, as a client receives it: the demo
// service started with --bookings N on loopback, the demo owner signed in,
// and the whole answer read over HTTP the way the program reads it
// (QNetworkAccessManager, every piece appended as it arrives):
//   - Unchanged: the same dashboard again, nothing written meanwhile;
//   - AfterWrite: the dashboard right after one booking's note was written
//     (the write itself is not timed);
//   - the same two read by curl into /dev/null (its own time_total), for a
//     client that is not Qt's.
// "first_byte_ms" is the time until the answer's head arrived, which is the
// service's own work before it starts sending.
// SADORIK_BENCH_SERVICE=<program> measures another build of the service.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace {

struct Exchange {
    int status = 0;
    QByteArray body;
    double firstByteMs = 0;
    double totalMs = 0;
};

Exchange exchange(QNetworkAccessManager& network, const QUrl& url, const QByteArray& token,
                  const QByteArray& method = "GET", const QByteArray& body = {}) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Sadorik-Owner-Type", "management");
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token);
    }
    Exchange out;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = body.isEmpty() ? network.sendCustomRequest(request, method)
                                          : network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (out.firstByteMs == 0) {
            out.firstByteMs = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] { out.body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    loop.exec();
    out.body += reply->readAll();
    out.totalMs = double(clock.nsecsElapsed()) / 1e6;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return out;
}

// One demo service with `count` generated bookings, the demo owner signed in,
// and a booking whose note a write may change.
struct Service {
    QProcess process;
    QNetworkAccessManager network;
    QString base;
    QByteArray token;
    QString booking;
    QString note;
    int notes = 0;
    bool ready = false;

    explicit Service(int count) {
        // SADORIK_BENCH_SERVICE runs another build of the service (to compare).
        const QString program = qEnvironmentVariableIsSet("SADORIK_BENCH_SERVICE")
                                    ? qEnvironmentVariable("SADORIK_BENCH_SERVICE")
                                    : QStringLiteral(SADORIK_DEMO_SERVICE);
        process.start(program,
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                       QStringLiteral("--bookings"), QString::number(count)});
        if (!process.waitForStarted() || !process.waitForReadyRead(60000)) {
            return;
        }
        const QByteArray port = process.readLine().trimmed();
        QByteArray out;
        // The service prints its address once seeding is over.
        while (!out.contains("demo service") && process.waitForReadyRead(600000)) {
            out += process.readAll();
        }
        base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port) +
               QStringLiteral("/api/owner/");
        const Exchange login =
            exchange(network, QUrl(base + QStringLiteral("login")), {}, "POST",
                     R"({"login":"demo","password":"demo12345"})");
        token = QJsonDocument::fromJson(login.body)
                    .object()
                    .value(QStringLiteral("token"))
                    .toString()
                    .toLatin1();
        const Exchange first = dashboard();
        const QJsonArray bookings = QJsonDocument::fromJson(first.body)
                                        .object()
                                        .value(QStringLiteral("bookings"))
                                        .toArray();
        for (const QJsonValue& v : bookings) {
            const QJsonObject b = v.toObject();
            if (b.value(QStringLiteral("canEditOperationsNote")).toBool()) {
                booking = b.value(QStringLiteral("id")).toString();
                note = b.value(QStringLiteral("operationsNote")).toString();
                break;
            }
        }
        ready = !token.isEmpty() && !booking.isEmpty();
    }

    ~Service() {
        process.terminate();
        process.waitForFinished(30000);
    }

    QString dashboardUrl() const { return base + QStringLiteral("dashboard"); }

    Exchange dashboard() { return exchange(network, QUrl(dashboardUrl()), token); }

    // Changes one booking's note: the next dashboard is built again.
    bool write() {
        const QString next = QStringLiteral("Bench note %1").arg(++notes);
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("action"),
                                                           QStringLiteral("note")},
                                                          {QStringLiteral("note"), next},
                                                          {QStringLiteral("expectedNote"), note}})
                                    .toJson(QJsonDocument::Compact);
        const Exchange done =
            exchange(network,
                     QUrl(base + QStringLiteral("bookings/") + booking +
                          QStringLiteral("/front-desk")),
                     token, "PATCH", body);
        if (done.status != 200) {
            return false;
        }
        note = next;
        return true;
    }

    // curl's own time for the whole answer, in milliseconds (0 on failure).
    double curl() {
        QProcess c;
        c.start(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                 QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                 QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") +
                                           QString::fromLatin1(token),
                 dashboardUrl()});
        if (!c.waitForFinished(300000)) {
            return 0;
        }
        const QList<QByteArray> out = c.readAllStandardOutput().split(' ');
        return out.size() == 2 && out[0] == "200" ? out[1].toDouble() * 1000 : 0;
    }
};

Service& service(int count) {
    static std::map<int, std::unique_ptr<Service>> started;
    auto& s = started[count];
    if (!s) {
        s = std::make_unique<Service>(count);
    }
    return *s;
}

void report(benchmark::State& state, const Exchange& e) {
    state.counters["first_byte_ms"] = e.firstByteMs;
    state.counters["MB"] = double(e.body.size()) / 1e6;
}

// Times one way of taking the dashboard (`take`: its milliseconds, or none
// when it failed with `failure`), right after a note is written to a booking
// when `afterWrite`, else with the answer built once before.
template <typename Take>
void timeDashboard(benchmark::State& state, bool afterWrite, const char* failure, Take take) {
    Service& s = service(int(state.range(0)));
    if (!s.ready) {
        state.SkipWithError("the demo service did not start");
        return;
    }
    if (!afterWrite) {
        s.dashboard();
    }
    for (auto _ : state) {
        if (afterWrite && !s.write()) {
            state.SkipWithError("the note was not written");
            return;
        }
        const std::optional<double> ms = take(s);
        if (!ms) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(*ms / 1000);
    }
}

// As the client receives it, with the wait for its first byte and its size.
void timeClient(benchmark::State& state, bool afterWrite) {
    Exchange e;
    timeDashboard(state, afterWrite, "no dashboard", [&e](Service& s) -> std::optional<double> {
        e = s.dashboard();
        if (e.status != 200 || e.body.isEmpty()) {
            return std::nullopt;
        }
        return e.totalMs;
    });
    report(state, e);
}

void timeCurl(benchmark::State& state, bool afterWrite) {
    timeDashboard(state, afterWrite, "curl failed", [](Service& s) -> std::optional<double> {
        const double ms = s.curl();
        return ms > 0 ? std::optional<double>(ms) : std::nullopt;
    });
}

void BM_ServiceDashboardUnchanged(benchmark::State& state) {
    timeClient(state, false);
}

void BM_ServiceDashboardAfterWrite(benchmark::State& state) {
    timeClient(state, true);
}

void BM_ServiceDashboardUnchangedCurl(benchmark::State& state) {
    timeCurl(state, false);
}

void BM_ServiceDashboardAfterWriteCurl(benchmark::State& state) {
    timeCurl(state, true);
}

void runs(benchmark::internal::Benchmark* b) {
    b->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ServiceDashboardUnchanged)->Apply(runs);
BENCHMARK(BM_ServiceDashboardAfterWrite)->Apply(runs);
BENCHMARK(BM_ServiceDashboardUnchangedCurl)->Apply(runs);
BENCHMARK(BM_ServiceDashboardAfterWriteCurl)->Apply(runs);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
