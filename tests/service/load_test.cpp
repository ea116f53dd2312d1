// The demo service under load: many clients at once reading the dashboard
// and a staff list and creating bookings, every new booking sent twice at the
// same moment and once more later as a retry. No answer may be a 5xx (or any
// other refusal), every write must be in the dashboard afterwards, and every
// "requestId" must have created exactly one booking.
//
// SADORIK_LOAD_SECONDS (default 10) and SADORIK_LOAD_CLIENTS (default 20)
// make the run longer or wider; the throughput and the latency percentiles
// are printed at the end.
#include "demo_service.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

struct Answer {
    int status = 0;
    QByteArray body;
};

// One client: its own connections to the service, one step at a time.
class Client : public QObject {
    Q_OBJECT
public:
    Client(int index, int clients, QUrl base, QByteArray token)
        : m_index(index), m_clients(clients), m_base(std::move(base)),
          m_token(std::move(token)) {}

    // What every client saw, for the checks at the end.
    struct Tally {
        std::vector<qint64> readMicros;
        std::vector<qint64> writeMicros;
        QStringList unexpected;                    // "<what>: <status> <body>"
        QHash<QString, QSet<QString>> idsByRequest; // requestId -> booking ids answered
        QHash<QString, int> createdByRequest;       // requestId -> number of 201 answers
        int pairsSent = 0;
    };

    void run(Tally* tally, qint64 stopAtMs, const QElapsedTimer* clock) {
        m_tally = tally;
        m_stopAt = stopAtMs;
        m_clock = clock;
        next();
    }
    bool finished() const { return m_finished; }

private:
    QNetworkRequest request(const QString& path) const {
        QNetworkRequest r(m_base.resolved(QUrl(QStringLiteral("/api/owner/") + path)));
        r.setRawHeader("Authorization", "Bearer " + m_token);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        r.setTransferTimeout(60000);
        return r;
    }

    // Sends and calls `done` with the answer and its time in microseconds.
    void send(const QByteArray& method, const QString& path, const QByteArray& body,
              std::function<void(const Answer&, qint64)> done) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        QNetworkReply* reply = m_network.sendCustomRequest(request(path), method, body);
        connect(reply, &QNetworkReply::finished, this, [reply, timer, done = std::move(done)] {
            reply->deleteLater();
            Answer a;
            a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            a.body = reply->readAll();
            done(a, timer->nsecsElapsed() / 1000);
        });
    }

    void note(const QString& what, const Answer& a) {
        m_tally->unexpected << QStringLiteral("%1: %2 %3").arg(what).arg(a.status).arg(
                                   QString::fromUtf8(a.body.left(200)));
    }

    void read(const QString& path) {
        send("GET", path, {}, [this, path](const Answer& a, qint64 micros) {
            m_tally->readMicros.push_back(micros);
            if (a.status != 200) {
                note(QStringLiteral("GET ") + path, a);
            }
            next();
        });
    }

    // Records an answer to a booking write; false when it is not a 200/201 with an id.
    bool booked(const QString& requestId, const Answer& a, qint64 micros) {
        m_tally->writeMicros.push_back(micros);
        const QString id = QJsonDocument::fromJson(a.body).object().value("id").toString();
        if ((a.status != 200 && a.status != 201) || id.isEmpty()) {
            note(QStringLiteral("POST bookings ") + requestId, a);
            return false;
        }
        m_tally->idsByRequest[requestId].insert(id);
        if (a.status == 201) {
            ++m_tally->createdByRequest[requestId];
        }
        return true;
    }

    // A booking of its own one-hour slot of the terrace, far enough ahead to
    // meet nothing of the demo data; sent twice at once.
    void writePair() {
        const int slot = m_written * m_clients + m_index;
        const QDateTime start =
            QDateTime(QDate::currentDate().addDays(400), QTime(0, 0), Qt::UTC)
                .addSecs(qint64(slot) * 3600);
        const QString requestId = QStringLiteral("%1-%2")
                                      .arg(m_index, 8, 10, QLatin1Char('0'))
                                      .arg(m_written, 8, 10, QLatin1Char('0'));
        ++m_written;
        const QJsonObject body{{"requestId", requestId},
                               {"venueId", "v-bahor"},
                               {"roomId", "r-bahor-ter"},
                               {"start", start.toString(Qt::ISODateWithMs)},
                               {"end", start.addSecs(3600).toString(Qt::ISODateWithMs)},
                               {"firstName", "Yuk"},
                               {"lastName", "Sinov"},
                               {"phone", "901234567"},
                               {"total", 100000},
                               {"receivedDeposit", 0},
                               {"taxMode", ""},
                               {"items", QJsonArray()},
                               {"note", ""}};
        m_lastBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
        m_lastRequestId = body.value("requestId").toString();
        ++m_tally->pairsSent;
        auto waiting = std::make_shared<int>(2);
        for (int i = 0; i < 2; ++i) {
            send("POST", QStringLiteral("bookings"), m_lastBody,
                 [this, waiting, requestId = m_lastRequestId](const Answer& a, qint64 micros) {
                     booked(requestId, a, micros);
                     if (--*waiting == 0) {
                         next();
                     }
                 });
        }
    }

    // The same request once more, as a client retrying after a lost answer.
    void retry() {
        send("POST", QStringLiteral("bookings"), m_lastBody,
             [this, requestId = m_lastRequestId](const Answer& a, qint64 micros) {
                 booked(requestId, a, micros);
                 next();
             });
    }

    void next() {
        if (m_clock->elapsed() >= m_stopAt) {
            m_finished = true;
            return;
        }
        switch (m_step++ % 4) {
        case 0:
            read(QStringLiteral("dashboard"));
            break;
        case 1:
            writePair();
            break;
        case 2:
            read(QStringLiteral("venues/v-bahor/staff"));
            break;
        default:
            retry();
            break;
        }
    }

    int m_index;
    int m_clients;
    QUrl m_base;
    QByteArray m_token;
    QNetworkAccessManager m_network;
    Tally* m_tally = nullptr;
    qint64 m_stopAt = 0;
    const QElapsedTimer* m_clock = nullptr;
    int m_step = 0;
    int m_written = 0;
    QByteArray m_lastBody;
    QString m_lastRequestId;
    bool m_finished = false;
};

double percentile(std::vector<qint64> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return double(values[at]) / 1000.0;
}

} // namespace

class LoadTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    QString owner;

    QJsonArray bookings() {
        const auto r = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        return r.body.value("bookings").toArray();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    void readsAndWritesHoldUnderLoad() {
        const int seconds = setting("SADORIK_LOAD_SECONDS", 10);
        const int clientCount = setting("SADORIK_LOAD_CLIENTS", 20);
        const int before = int(bookings().size());
        QVERIFY(before > 0);

        Client::Tally tally;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < clientCount; ++i) {
            clients.push_back(
                std::make_unique<Client>(i, clientCount, service.url(), owner.toLatin1()));
        }
        for (auto& c : clients) {
            c->run(&tally, qint64(seconds) * 1000, &clock);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                             [](const auto& c) { return c->finished(); }),
                                 (seconds + 120) * 1000);
        const double elapsed = double(clock.elapsed()) / 1000.0;

        QVERIFY2(tally.unexpected.isEmpty(), qPrintable(tally.unexpected.mid(0, 5).join('\n')));
        QVERIFY(tally.pairsSent > 0);

        // Every requestId: one booking, created once, answered with the same id every time.
        QSet<QString> written;
        for (auto it = tally.idsByRequest.cbegin(); it != tally.idsByRequest.cend(); ++it) {
            QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
            QVERIFY2(tally.createdByRequest.value(it.key()) == 1, qPrintable(it.key()));
            written.unite(it.value());
        }
        QCOMPARE(int(tally.idsByRequest.size()), tally.pairsSent);

        // No write is lost, and nothing else was created.
        const QJsonArray after = bookings();
        QSet<QString> present;
        for (const QJsonValue& b : after) {
            present.insert(b.toObject().value("id").toString());
        }
        QVERIFY(present.contains(written));
        QCOMPARE(int(after.size()), before + int(written.size()));

        const size_t requests = tally.readMicros.size() + tally.writeMicros.size();
        std::vector<qint64> all = tally.readMicros;
        all.insert(all.end(), tally.writeMicros.begin(), tally.writeMicros.end());
        qInfo("load: %d clients, %.1f s, %zu requests (%zu reads, %zu writes), %.0f requests/s; "
              "%d bookings created",
              clientCount, elapsed, requests, tally.readMicros.size(), tally.writeMicros.size(),
              double(requests) / elapsed, int(written.size()));
        qInfo("latency ms, all: p50 %.1f p95 %.1f p99 %.1f; reads: p50 %.1f p95 %.1f p99 %.1f; "
              "writes: p50 %.1f p95 %.1f p99 %.1f",
              percentile(all, 0.5), percentile(all, 0.95), percentile(all, 0.99),
              percentile(tally.readMicros, 0.5), percentile(tally.readMicros, 0.95),
              percentile(tally.readMicros, 0.99), percentile(tally.writeMicros, 0.5),
              percentile(tally.writeMicros, 0.95), percentile(tally.writeMicros, 0.99));
    }
};

QTEST_GUILESS_MAIN(LoadTest)
#include "load_test.moc"
