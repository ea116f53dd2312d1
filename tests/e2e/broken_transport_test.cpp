// A broken or hostile answer to a save, from a server scripted per case on
// loopback: the dialog shows the message of the error model, stays open with
// what the user typed, and the session and the dashboard stay as they were.
// Only "OWNER_SESSION" ends the session, through the root (the live refresh
// here), never a dialog's own save.
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/ui/owner_form.h"
#include "staff/ui/staff_dialogs.h"

#include "raw_http_server.h"
#include "task_wait.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

using Reply = RawHttpServer::Reply;
using Ending = RawHttpServer::Ending;

QString decoderText(const QByteArray& body) {
    try {
        (void)api::decodeBody(body);
    } catch (const ValidationError& e) {
        return e.message;
    }
    return QStringLiteral("(the body decodes)");
}

Reply reply(int status, QByteArray body, Ending ending = Ending::Complete,
            QList<RawHttpServer::Header> headers = {}) {
    Reply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Status";
    r.body = std::move(body);
    r.ending = ending;
    r.headers = std::move(headers);
    return r;
}

const QStringList kFields{QStringLiteral("name"), QStringLiteral("login"), QStringLiteral("phone")};
const QStringList kTyped{QStringLiteral("Olim Qodirov"), QStringLiteral("olim.q"),
                         QStringLiteral("901234567")};

} // namespace

Q_DECLARE_METATYPE(RawHttpServer::Reply)

class BrokenTransportTest : public QObject {
    Q_OBJECT

    RawHttpServer m_server;
    // "Another host" of the redirects: it must never be reached.
    RawHttpServer m_elsewhere;
    // The idempotency keys seen so far: each save has its own.
    QSet<QByteArray> m_keys;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_server.listen());
        QVERIFY(m_elsewhere.listen());
        qputenv("SADORIK_SERVICE_URL", m_server.url().toString().toUtf8());
    }

    void cleanup() {
        qunsetenv("SADORIK_CALL_TIMEOUT_MS");
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form != nullptr && form->isVisible()) {
                form->dismiss();
            }
        }
        QCoreApplication::processEvents();
    }

    void aSaveMeetsABrokenAnswer_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("message");

        const QString generic = api::genericActionFailure();
        const QByteArray html = "<!doctype html><html><body><h1>Welcome</h1></body></html>";
        const QByteArray elsewhere =
            "http://localhost:" + QByteArray::number(m_elsewhere.port()) + "/api/owner/staff";

        QTest::newRow("body cut mid-way") << reply(200, "{\"login\":\"olim.q\",\"temporaryPas",
                                                   Ending::Complete, {{"Content-Length", "400"}})
                                          << generic;
        QTest::newRow("body that never ends")
            << reply(200, "{\"login\":\"olim.q\",\"pad\":\"", Ending::Drip) << generic;
        QTest::newRow("headers and then silence")
            << reply(200, "{", Ending::Hold, {{"Content-Length", "2"}}) << generic;
        {
            QByteArray huge = "{\"error\":\"Xodim saqlanmadi\",\"pad\":\"";
            huge += QByteArray(100 * 1024 * 1024, 'x');
            huge += "\"}";
            QTest::newRow("100 MB of JSON")
                << reply(422, huge) << QStringLiteral("Xodim saqlanmadi");
        }
        QTest::newRow("HTML with 200")
            << reply(200, html, Ending::Complete, {{"Content-Type", "text/html"}})
            << decoderText(html);
        for (int status : {301, 302, 307}) {
            QTest::addRow("%d to another host", status)
                << reply(status, html, Ending::Complete, {{"Location", elsewhere}})
                << decoderText(html);
        }
        const QByteArray badBytes = "{\"login\":\"olim\xff\xfe\",\"temporaryPassword\":\"x\"}";
        QTest::newRow("invalid UTF-8") << reply(200, badBytes) << decoderText(badBytes);
        QTest::newRow("JSON list at the top")
            << reply(422, "[{\"error\":\"no\"}]") << api::serverDidNotComplete();
        QTest::newRow("JSON number at the top") << reply(500, "42") << api::serverDidNotComplete();
        QTest::newRow("status without a body") << reply(422, {}) << decoderText({});
        QTest::newRow("204 without a body") << reply(204, {}) << decoderText({});
        QTest::newRow("connection reset") << reply(200, {}, Ending::Reset) << generic;
        QTest::newRow("error that is not text")
            << reply(422, "{\"error\":{\"b\":1},\"code\":7}") << generic;
        QTest::newRow("OWNER_SESSION in the middle of the save")
            << reply(401, "{\"error\":\"Sessiya tugadi\",\"code\":\"OWNER_SESSION\"}")
            << QStringLiteral("Sessiya tugadi");
    }

    void aSaveMeetsABrokenAnswer() {
        QFETCH(Reply, answer);
        QFETCH(QString, message);
        if (answer.ending == Ending::Drip || answer.ending == Ending::Hold) {
            // A reply that never ends fails after this instead of the client's 35 seconds.
            qputenv("SADORIK_CALL_TIMEOUT_MS", "1500");
        }

        workspace_fixture::Root fixture;
        OwnerMobile& root = *fixture.root;
        root.setToken(QStringLiteral("token-of-this-session"));
        const std::optional<QJsonObject> dashboardBefore = root.dashboard();
        const QJsonObject venue = root.venues().value(0);
        QVERIFY(!venue.isEmpty());

        QCoro::Task<bool> dialog = staff_dialogs::createStaff(root, venue);
        OwnerForm* form = driver::waitForForm(QStringLiteral("Xodim yaratish"));
        QVERIFY(form != nullptr);
        for (qsizetype i = 0; i < kFields.size(); ++i) {
            QVERIFY(driver::type(form, kFields[i], kTyped[i]));
        }
        const int requestsBefore = int(m_server.requests().size());
        const int elsewhereBefore = m_elsewhere.connections();
        m_server.setReply(answer);

        QVERIFY(driver::click(form, root.t(QStringLiteral("Saqlash"))));
        QTRY_VERIFY_WITH_TIMEOUT(!form->saving() && !form->error().isEmpty(), 30000);

        QCOMPARE(form->error(), message);
        QVERIFY2(driver::visibleLabelTexts(form).contains(root.t(message)),
                 qPrintable(driver::visibleLabelTexts(form).join(QLatin1Char('|'))));
        QVERIFY(form->isVisible());
        for (qsizetype i = 0; i < kFields.size(); ++i) {
            QLineEdit* edit = driver::lineEdit(form, kFields[i]);
            QVERIFY(edit != nullptr);
            // The phone shows its digits grouped.
            QVERIFY2(edit->text().remove(QLatin1Char(' ')) ==
                         QString(kTyped[i]).remove(QLatin1Char(' ')),
                     qPrintable(edit->text()));
        }
        QCOMPARE(root.token(), QStringLiteral("token-of-this-session"));
        QVERIFY(root.dashboard() == dashboardBefore);
        QCOMPARE(root.managementVenue(), QStringLiteral("v1"));
        // One request, never sent on to the other host. A write carries a
        // fresh key of its own.
        const QList<RawHttpServer::Request> arrived = m_server.requests().mid(requestsBefore);
        QVERIFY(!arrived.isEmpty());
        const QByteArray key = arrived.first().header("Idempotency-Key");
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                     .match(QString::fromLatin1(key))
                     .hasMatch(),
                 key.constData());
        QVERIFY(!m_keys.contains(key));
        m_keys.insert(key);
        if (answer.ending == Ending::Reset) {
            // Qt's HTTP/1.1 channel sends a request again, whatever its
            // method, when the connection is reset before the first byte of
            // the answer (Qt has no switch for it). The repeat is the same
            // request with the same key, so the service does the write once.
            QVERIFY2(arrived.size() >= 2, "the reset request was not sent again");
            for (const RawHttpServer::Request& again : arrived) {
                QCOMPARE(again.header("Idempotency-Key"), key);
                QCOMPARE(again.method, arrived.first().method);
                QCOMPARE(again.body, arrived.first().body);
            }
        } else {
            QCOMPARE(int(arrived.size()), 1);
        }
        QCOMPARE(m_elsewhere.connections(), elsewhereBefore);

        // The user gives up: the dialog closes without a result.
        form->reject();
        waitFor(std::move(dialog));

        if (message == QLatin1String("Sessiya tugadi")) {
            // The session is over for the service: the next poll of the root
            // hears so and signs out with the service's message.
            m_server.setReply(answer);
            waitFor(root.refreshLive());
            QCOMPARE(root.token(), QString());
            QVERIFY(!root.dashboard().has_value());
            QCOMPARE(root.managementVenue(), QString());
            QCOMPARE(root.message(), message);
        }
    }

private:
    template <typename T> void waitFor(QCoro::Task<T> task) {
        const TaskOutcome<T> outcome = waitForOutcome(std::move(task));
        QVERIFY(!outcome.failure);
    }
};

QTEST_MAIN(BrokenTransportTest)
#include "broken_transport_test.moc"
