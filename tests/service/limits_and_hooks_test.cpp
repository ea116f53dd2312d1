// The demo service's limits on what it reads, and the fault hooks the client
// tests lean on: a refused answer, a raw body, a value of the wrong type and
// a dropped connection, each for as many requests as asked.
#include "demo_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

namespace {

// Sends `head` (request line and headers, no body) on a fresh connection and
// returns the status line of the answer, or "" when none came in time.
QByteArray statusLineFor(quint16 port, const QByteArray& head) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write(head);
    socket.flush();
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace

class LimitsAndHooksTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    QString owner;

    bool fault(const QJsonObject& hook) {
        const auto r = service.request("POST", service.url().resolved(QUrl("/test-hooks/fault")),
                                       QJsonDocument(hook).toJson(QJsonDocument::Compact));
        return r.status == 200;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    void cleanup() { QVERIFY(service.resetHooks()); }

    // Bodies are judged by their headers, before a byte of them is read.
    void oversizedAndUnmeasuredBodiesAreRefused_data() {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("over 48 MiB")
            << QByteArray("Content-Length: 50331649\r\n") << QByteArray("413");
        QTest::newRow("no length")
            << QByteArray("Transfer-Encoding: chunked\r\n") << QByteArray("411");
    }
    void oversizedAndUnmeasuredBodiesAreRefused() {
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, status);
        const QByteArray head = "POST /api/owner/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n" +
                                length + "\r\n";
        const QByteArray line = statusLineFor(service.port(), head);
        QVERIFY2(line.startsWith("HTTP/1.1 " + status), line.constData());
        // The service goes on serving.
        QCOMPARE(service.call("GET", QStringLiteral("dashboard"), {}, owner).status, 200);
    }

    // A refusal for the next request only, then the real answer again.
    void aFaultForOneRequest() {
        QVERIFY(fault({{"path", "dashboard"},
                       {"method", "GET"},
                       {"mode", "status"},
                       {"status", 503},
                       {"error", "Xizmat band."},
                       {"code", "BUSY"},
                       {"times", 1}}));
        const auto refused = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.body, (QJsonObject{{"error", "Xizmat band."}, {"code", "BUSY"}}));
        const auto real = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        QCOMPARE(real.status, 200);
        QVERIFY(real.body.value("bookings").isArray());
    }

    // A raw text and a wildcard path, until the hooks are reset.
    void aRawAnswerOnEveryMatchingPath() {
        QVERIFY(
            fault({{"path", "venues/*"}, {"mode", "status"}, {"status", 200}, {"raw", "oops"}}));
        for (int i = 0; i < 2; ++i) {
            const auto r = service.call("GET", QStringLiteral("venues/v-bahor/rooms"), {}, owner);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.raw, QByteArray("oops"));
        }
        QCOMPARE(service.call("GET", QStringLiteral("dashboard"), {}, owner).status, 200);
        QVERIFY(service.resetHooks());
        QVERIFY(service.call("GET", QStringLiteral("venues/v-bahor/rooms"), {}, owner).raw !=
                QByteArray("oops"));
    }

    // Every field of the real answer turned into another JSON type.
    void junkKeepsTheKeysAndChangesTheTypes() {
        const auto real = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        QVERIFY(fault({{"path", "dashboard"}, {"mode", "junk"}, {"times", 1}}));
        const auto junk = service.call("GET", QStringLiteral("dashboard"), {}, owner);
        QCOMPARE(junk.status, 200);
        QCOMPARE(junk.body.keys(), real.body.keys());
        for (const QString& key : real.body.keys()) {
            QVERIFY2(junk.body.value(key).type() != real.body.value(key).type(), qPrintable(key));
        }
    }

    // The connection is dropped without an answer (seen on a bare socket: an
    // HTTP client may quietly send a GET again on a new connection).
    void closeDropsTheConnection() {
        QVERIFY(fault({{"path", "dashboard"}, {"mode", "close"}, {"times", 1}}));
        const QByteArray head = "GET /api/owner/dashboard HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Authorization: Bearer " +
                                owner.toLatin1() + "\r\n\r\n";
        QCOMPARE(statusLineFor(service.port(), head), QByteArray());
        QCOMPARE(statusLineFor(service.port(), head), QByteArray("HTTP/1.1 200 OK"));
    }
};

QTEST_GUILESS_MAIN(LimitsAndHooksTest)
#include "limits_and_hooks_test.moc"
