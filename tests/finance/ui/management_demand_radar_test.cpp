// The demand radar card against a loopback service: nothing is asked until the
// card is opened, the answer stays for later openings, and a failure offers
// only "Qayta yuklash".
#include "finance/ui/management_demand_radar.h"

#include "workspace_fixture.h"
#include "loopback_server.h"
#include "widget_driver.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace workspace_fixture;
using namespace Qt::StringLiterals;

// Runs the card against an HTTP server in the same process and counts the requests that reach it.
// init() builds a fresh answer, server and workspace root for each test, and cleanup() removes
// them. The route reads m_answer and m_status when a request arrives, so a test can change the
// next reply between two loads. The tests open the card by keyboard or by call, wait for its load
// state, and then compare the visible labels with the request count.
class ManagementDemandRadarCardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Root> m_fixture;
    int m_requests = 0;
    int m_status = 200;
    QJsonObject m_answer;

private Q_SLOTS:
    // Qt Test calls this before each test slot, so the count and the status cannot leak from one
    // test into the next.
    void init() {
        m_requests = 0;
        m_status = 200;
        QJsonArray bands;
        for (int i = 0; i < 8; ++i) {
            // Levels run 0, 1, 2, 3, 4, 0, 1, 2 over the eight hourly bands. Bands 0 and 5
            // therefore have too little data, and band 3 is the single one at level 3.
            bands.append(QJsonObject{{"index", i}, {"level", i % 5}});
        }
        m_answer = {{"state", "ready"},
                    {"region", "Toshkent shahri"},
                    {"district", "Chilonzor"},
                    {"basis", "hour"},
                    {"prices", QJsonObject{{"typicalFrom", 130000}}},
                    {"range", QJsonObject{{"from", "19.10.2026"}, {"to", "13.12.2026"}}},
                    {"bands", bands}};
        m_server = std::make_unique<LoopbackServer>();
        m_server->server().route(
            QStringLiteral("/api/owner/venues/v1/demand-radar"), [this](const QHttpServerRequest&) {
                ++m_requests;
                return QHttpServerResponse(m_answer, QHttpServerResponse::StatusCode(m_status));
            });
        // A failure in init() makes Qt Test skip the slot, so no test runs without a listening
        // server.
        QVERIFY(m_server->listen());
        // Set after listen(), and before the root is created, so that the root finds this test's
        // server from the start.
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        m_fixture = std::make_unique<Root>();
        m_fixture->root->setToken(QStringLiteral("tok-1"));
    }

    void cleanup() {
        // The root goes first, while the server it talks to still exists.
        m_fixture.reset();
        m_server.reset();
    }

    void loadsWhenFirstOpened() {
        DemandRadarCards cards(*m_fixture->root);
        cards.resize(600, 800);
        cards.show();
        QCOMPARE(cards.cards().size(), 1);
        ManagementDemandRadar* card = cards.cards().first();
        QCOMPARE(card->objectName(), u"demand-radar-v1"_s);
        QCOMPARE(card->toggle()->accessibleName(), u"Hudud bo‘yicha talab"_s);
        QVERIFY(driver::visibleLabelTexts(card).contains(
            u"O‘xshash joylarning umumlashtirilgan statistikasi"_s));
        // Gives an unwanted request time to arrive; without the wait, a count of 0 would prove
        // nothing.
        QTest::qWait(50);
        QCOMPARE(m_requests, 0);

        // Opened by the keyboard: the request runs once.
        card->toggle()->setFocus();
        // Space presses the focused toggle, so the card is opened without a mouse.
        QTest::keyClick(card->toggle(), Qt::Key_Space);
        QVERIFY(card->expanded());
        QTRY_COMPARE_WITH_TIMEOUT(card->load().state(), DemandRadarLoad::State::Answered, 10000);
        QCOMPARE(m_requests, 1);
        // Polled as well, since the labels may be filled in after the load state has changed.
        QTRY_VERIFY(driver::visibleLabelTexts(card).contains(u"Chilonzor · Toshkent shahri"_s));
        const QStringList texts = driver::visibleLabelTexts(card);
        QVERIFY(texts.contains(u"Katalogdagi odatiy boshlang‘ich narx · 130 000 so‘m / soat"_s));
        QVERIFY(texts.contains(u"So‘nggi 8 to‘liq hafta · 19.10.2026 — 13.12.2026"_s));
        QVERIFY(texts.contains(u"Dam olish kunlari · 18:00–24:00"_s));
        QVERIFY(texts.contains(u"Ma’lumot yetarli emas"_s)); // levels 0 and 5
        QVERIFY(texts.contains(u"Eng yuqori"_s));
        // Starts as false, so the check also fails when no label with that level exists.
        bool highlighted = false;
        for (QLabel* level : card->findChildren<QLabel*>(u"radarLevel"_s)) {
            if (level->text() == u"Yuqori"_s) {
                highlighted = level->property("highlighted").toBool();
            }
        }
        QVERIFY(highlighted);

        // Closing and opening again asks nothing.
        QTest::keyClick(card->toggle(), Qt::Key_Space);
        QVERIFY(!card->expanded());
        QTest::keyClick(card->toggle(), Qt::Key_Space);
        // The load is kept through closing, and the wait would let a second request show up in the
        // count.
        QTest::qWait(50);
        QCOMPARE(m_requests, 1);
        QCOMPARE(card->load().state(), DemandRadarLoad::State::Answered);
    }

    void failureOffersReload() {
        m_status = 500;
        m_answer = {{"error", "Server xatosi"}};
        ManagementDemandRadar card(*m_fixture->root, u"v1"_s);
        card.show();
        // Opening from code starts the load just as the key does.
        card.setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(card.load().state(), DemandRadarLoad::State::Failed, 10000);
        // Only the button: the message is not shown.
        QVERIFY(!driver::visibleLabelTexts(&card).contains(u"Server xatosi"_s));
        // Changed before the click, because the route reads both values when the second request
        // comes in.
        m_status = 200;
        m_answer = {{"state", "location_missing"}};
        QVERIFY(driver::click(&card, u"Qayta yuklash"_s));
        QTRY_COMPARE_WITH_TIMEOUT(card.load().state(), DemandRadarLoad::State::Answered, 10000);
        // The failed request and the one from the button; nothing was retried in between.
        QCOMPARE(m_requests, 2);
        QTRY_VERIFY(driver::visibleLabelTexts(&card).contains(
            u"Radar uchun muassasa manzilida viloyat va tuman aniq ko‘rsatilishi kerak."_s));
        // Without a location there are no levels to explain, so the footnote about them must be
        // gone too.
        QVERIFY(!driver::visibleLabelTexts(&card).contains(
            u"Daraja yakunlangan platforma bronlariga asoslanadi. Bu bandlik foizi emas."_s));
    }
};

QTEST_MAIN(ManagementDemandRadarCardTest)
#include "management_demand_radar_test.moc"
