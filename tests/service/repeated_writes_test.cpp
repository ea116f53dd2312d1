// A write sent again with the same "Idempotency-Key" (a client's resend after
// a broken connection) is done once: the repeat gets the first answer. The
// key belongs to one session; it never reaches another session's answers.
#include "demo_service.h"
#include "raw_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

QJsonObject newStaff(const QString& login) {
    return {{"name", "Takror Sinov"}, {"login", login}, {"role", "employee"}};
}

QList<QPair<QByteArray, QByteArray>> keyed(const QByteArray& key) {
    return {{"Idempotency-Key", key}};
}

// One request written by hand on a connection of its own; the answer is read
// as it arrives, while the test's event loop keeps running.
struct PendingCall {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray answer;

    PendingCall(quint16 port, const QByteArray& request) {
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(),
                         [this] { answer += socket->readAll(); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        socket->write(request);
    }

    // The status line and the body, once the whole answer is here.
    bool complete() const {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        for (const QByteArray& line : answer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                return answer.size() - end - 4 >= line.mid(15).trimmed().toLongLong();
            }
        }
        return false;
    }
    QByteArray statusLine() const { return answer.left(answer.indexOf("\r\n")); }
    QByteArray body() const { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }
};

} // namespace

class RepeatedWritesTest : public QObject {
    Q_OBJECT

    DemoService service;
    QString owner;

    int staffCount() {
        const auto r = service.call("GET", "venues/v-bahor/staff", {}, owner);
        return int(r.body.value(QStringLiteral("staff")).toArray().size());
    }

    DemoService::Reply create(const QJsonObject& body, const QString& token,
                              const QByteArray& key) {
        return service.call("POST", "venues/v-bahor/staff", body, token, keyed(key));
    }

private Q_SLOTS:
    void initTestCase() {
        // Calendar links on this computer are read (the running write below).
        QVERIFY2(service.start({"--allow-private-ical"}), qPrintable(service.errorText()));
        owner = service.signIn("demo", "demo12345");
        QVERIFY(!owner.isEmpty());
    }

    void aRepeatGetsTheFirstAnswer() {
        const int before = staffCount();
        const auto first =
            create(newStaff("takror.bir"), owner, "5f0c3a9e1b7d4c26a8e0f1d2c3b4a596");
        QCOMPARE(first.status, 201);
        const QString password = first.body.value("temporaryPassword").toString();
        QVERIFY(!password.isEmpty());
        const auto again =
            create(newStaff("takror.bir"), owner, "5f0c3a9e1b7d4c26a8e0f1d2c3b4a596");
        QCOMPARE(again.status, 201);
        QCOMPARE(again.raw, first.raw);
        QCOMPARE(again.body.value("temporaryPassword").toString(), password);
        QCOMPARE(staffCount(), before + 1);

        // Without a key the same request runs again and meets the account it made.
        const auto unkeyed =
            service.call("POST", "venues/v-bahor/staff", newStaff("takror.bir"), owner);
        QCOMPARE(unkeyed.status, 409);
        QCOMPARE(staffCount(), before + 1);
    }

    void anotherSessionDoesNotShareAnswers() {
        const QByteArray key = "another-session-key-1";
        const auto first = create(newStaff("takror.ikki"), owner, key);
        QCOMPARE(first.status, 201);
        // The same owner signed in elsewhere: sessions of their own, where
        // the key is new.
        const QString second = service.signIn("demo", "demo12345");
        const QString third = service.signIn("demo", "demo12345");
        QVERIFY(!second.isEmpty() && second != owner && !third.isEmpty() && third != second);
        const auto other = create(newStaff("takror.uch"), second, key);
        QCOMPARE(other.status, 201);
        QCOMPARE(other.body.value("login").toString(), QStringLiteral("takror.uch"));
        QVERIFY(other.body.value("temporaryPassword") != first.body.value("temporaryPassword"));
        // The very request of the first session runs again and meets its account.
        const auto same = create(newStaff("takror.ikki"), third, key);
        QCOMPARE(same.status, 409);
        QCOMPARE(same.body.value("code").toString(), QStringLiteral("LOGIN_TAKEN"));
    }

    void aKeyServesOneRequestOnly() {
        const int before = staffCount();
        const QByteArray key = "one-request-key-1";
        QCOMPARE(create(newStaff("takror.tort"), owner, key).status, 201);
        const auto other = create(newStaff("takror.besh"), owner, key);
        QCOMPARE(other.status, 422);
        QCOMPARE(other.body.value("code").toString(), QStringLiteral("IDEMPOTENCY_KEY_REUSED"));
        QCOMPARE(staffCount(), before + 1);
    }

    void aMalformedKeyIsRefused_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("129 characters") << QByteArray(129, 'k');
        QTest::newRow("a space inside") << QByteArray("two words");
    }
    void aMalformedKeyIsRefused() {
        QFETCH(QByteArray, key);
        const int before = staffCount();
        const auto r = create(newStaff("takror.olti"), owner, key);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.body.value("code").toString(), QStringLiteral("BAD_IDEMPOTENCY_KEY"));
        QCOMPARE(staffCount(), before);
    }

    // A repeat that arrives while the first is still running (a calendar
    // link is read from another server before the answer) waits for the
    // first answer: the other server is asked once.
    void aRepeatWaitsForTheRunningFirst() {
        auto feed = std::make_unique<RawHttpServer>();
        QVERIFY(feed->listen());
        RawHttpServer::Reply silent;
        silent.ending = RawHttpServer::Ending::Silent;
        feed->setReply(silent);
        const QByteArray body =
            QJsonDocument(QJsonObject{{"action", "connect"},
                                      {"provider", "booking"},
                                      {"name", "Takror"},
                                      {"url", feed->url().toString() + "/cal.ics"}})
                .toJson(QJsonDocument::Compact);
        const QByteArray request =
            "PATCH /api/owner/venues/v-zomin/rooms/r-zomin-201/operations HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
            owner.toLatin1() + "\r\nIdempotency-Key: running-first-1\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body;

        PendingCall first(service.port(), request);
        QTRY_COMPARE_WITH_TIMEOUT(int(feed->requests().size()), 1, 10000);
        PendingCall repeat(service.port(), request);
        // A request sent after the repeat is answered: the service has, in all
        // likelihood, read the repeat by now (read later, it gets the kept
        // answer instead, which this test cannot tell apart).
        QCOMPARE(service.call("GET", QStringLiteral("dashboard"), {}, owner).status, 200);
        QVERIFY(!first.complete());
        QVERIFY(!repeat.complete());
        // The repeat did not ask the other server again.
        QCOMPARE(int(feed->requests().size()), 1);

        // The other server goes away: the first ends, and the repeat with it.
        feed.reset();
        QTRY_VERIFY_WITH_TIMEOUT(first.complete() && repeat.complete(), 30000);
        QVERIFY2(first.statusLine().startsWith("HTTP/1.1 422"), first.statusLine().constData());
        QCOMPARE(repeat.statusLine(), first.statusLine());
        QCOMPARE(repeat.body(), first.body());
        QVERIFY2(first.body().contains("ICAL_FETCH_FAILED"), first.body().constData());
    }

    // Reads are never replayed: a key on a GET is ignored.
    void readsAreNotReplayed() {
        const auto first = service.call("GET", "venues/v-bahor/staff", {}, owner, keyed("read-1"));
        QCOMPARE(first.status, 200);
        QCOMPARE(create(newStaff("takror.yetti"), owner, "read-write-1").status, 201);
        const auto again = service.call("GET", "venues/v-bahor/staff", {}, owner, keyed("read-1"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body.value("staff").toArray().size(),
                 first.body.value("staff").toArray().size() + 1);
    }
};

QTEST_MAIN(RepeatedWritesTest)
#include "repeated_writes_test.moc"
