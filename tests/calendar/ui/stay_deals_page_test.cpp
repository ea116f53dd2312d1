// The panel "Bugun bo‘sh" against a loopback service: its texts stay as
// written in every language, the checks before publishing, the controls that
// do nothing while a change runs, and the panel of a venue without deals.
#include "calendar/stay_deals.h"
#include "calendar/ui/stay_deals_page.h"

#include "loopback_server.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QComboBox>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace workspace_fixture;

// Each test calls panel(), which starts a new server, root and panel. The server's handlers write
// what was asked into m_sent and m_deals, and the test compares those with what the widgets show.
// Client and server share this thread, so replies arrive only while the event loop runs, hence the
// QTRY_ macros.
class StayDealsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // The panel is built on *m_fixture->root, so this has to outlive it; the panel is a local of
    // the test and is gone before cleanup() runs.
    std::unique_ptr<Root> m_fixture;
    // One entry per change: "POST" with its body, or "DELETE " plus the id with an empty body.
    // Reading the list adds nothing, so the sizes count changes only.
    QList<QPair<QString, QJsonObject>> m_sent;
    bool m_enabled = true;
    QJsonArray m_deals;

    // Returns null when the server cannot listen, so callers check the pointer before using it.
    std::unique_ptr<StayDealsPanel> panel(const QString& type, bool rooms) {
        m_server = std::make_unique<LoopbackServer>();
        m_server->server().route(
            "/api/owner/venues/v1/stay-deals", [this](const QHttpServerRequest& r) {
                if (r.method() == QHttpServerRequest::Method::Post) {
                    m_sent.append({"POST", QJsonDocument::fromJson(r.body()).object()});
                    // The stored deal is fixed and does not copy the posted body. That is why the
                    // list later says "Kottej" although the test publishes for r2, "Lyuks".
                    m_deals.append(QJsonObject{{"id", "d1"},
                                               {"percent", 30},
                                               {"roomName", "Kottej"},
                                               {"start", "2026-03-02T07:00:00Z"},
                                               {"nights", 2},
                                               {"available", true}});
                    return QHttpServerResponse(QJsonObject{{"id", "d1"}});
                }
                return QHttpServerResponse(QJsonObject{{"enabled", m_enabled}, {"deals", m_deals}});
            });
        m_server->server().route("/api/owner/venues/v1/stay-deals/<arg>",
                                 [this](const QString& id, const QHttpServerRequest&) {
                                     m_sent.append({"DELETE " + id, {}});
                                     m_deals = {};
                                     return QHttpServerResponse(QJsonObject{{"ok", true}});
                                 });
        if (!m_server->listen()) {
            return nullptr;
        }
        // The address is known only once listen() has succeeded, and it has to be in the
        // environment before the root and the panel are made.
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        Account account;
        account.managementType = type;
        m_fixture = std::make_unique<Root>(account);
        m_fixture->root->setToken("tok");
        m_fixture->root->setLanguageCode("ru");
        // The id has to be "v1", because the routes above are registered for that venue.
        QJsonObject venue{{"id", "v1"}, {"type", type}};
        if (rooms) {
            venue.insert("rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Kottej"}},
                                             QJsonObject{{"id", "r2"}, {"name", "Lyuks"}}});
        }
        auto shown = std::make_unique<StayDealsPanel>(*m_fixture->root, venue);
        shown->resize(700, 700);
        shown->show();
        return shown;
    }

private Q_SLOTS:
    // Qt Test runs every test on one object, so the members would carry over without this. It also
    // runs after a failed test.
    void cleanup() {
        m_fixture.reset();
        m_server.reset();
        m_sent.clear();
        m_deals = {};
        m_enabled = true;
    }

    void publishAndWithdraw() {
        auto shown = panel("resort", true);
        QVERIFY(shown);
        QTRY_VERIFY(!shown->deals().loading());
        // Shown as written, also in a Russian interface.
        const QStringList texts = driver::visibleLabelTexts(shown.get());
        QVERIFY(texts.contains("Bugun bo‘sh"));
        QVERIFY(texts.contains("Kechalar"));
        QVERIFY(driver::visibleButton(shown.get(), "Chegirmani e’lon qilish"));

        auto* rooms = shown->findChild<QComboBox*>("stayDealRoom");
        QCOMPARE(rooms->currentText(), "Kottej");
        rooms->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so
        // the test emits it itself.
        emit rooms->activated(1);
        // 15 is one above the highest number of nights, 14.
        QVERIFY(driver::type(shown.get(), "Kechalar", "15"));
        QVERIFY(driver::click(shown.get(), "Chegirmani e’lon qilish"));
        QCOMPARE(shown->deals().message(), "1–14 kecha va 10–50% chegirmani kiriting.");
        QVERIFY(driver::visibleLabelTexts(shown.get())
                    .contains("1–14 kecha va 10–50% chegirmani kiriting."));
        QVERIFY(m_sent.isEmpty());

        QVERIFY(driver::type(shown.get(), "Kechalar", "2"));
        QVERIFY(driver::type(shown.get(), "Chegirma (%)", "30"));
        QVERIFY(driver::click(shown.get(), "Chegirmani e’lon qilish"));
        // While it runs, the controls do nothing.
        QVERIFY(shown->deals().busy());
        QVERIFY(!shown->findChild<QPushButton*>("publishStayDeal")->isEnabled());
        QVERIFY(!shown->findChild<QPushButton*>("stayDealDate")->isEnabled());
        QVERIFY(!rooms->isEnabled());
        // A second publish during the first one; the single entry in m_sent below shows that it
        // sent nothing. The variable keeps the returned task alive until the end of the test.
        [[maybe_unused]] auto again = shown->deals().publish();
        QTRY_COMPARE(shown->deals().message(), "Chegirma e’lon qilindi.");
        QTRY_VERIFY(!shown->deals().busy());
        QCOMPARE(m_sent.size(), 1);
        // The expected day comes from the panel's own date, so the test holds on whatever day it
        // runs.
        const QString day = shown->deals().day(shown->deals().date());
        QCOMPARE(m_sent[0].second,
                 (QJsonObject{{"from", day}, {"nights", 2}, {"percent", 30}, {"roomId", "r2"}}));
        QTRY_VERIFY(driver::visibleLabelTexts(shown.get()).contains("−30% · Kottej"));
        // 07:00 UTC falls on 2 March in every zone from UTC−7 to UTC+14, so the date does not
        // depend on the machine's zone there.
        QVERIFY(driver::visibleLabelTexts(shown.get()).contains("2026-03-02 · 2 kecha · Bo‘sh"));

        auto* withdraw = shown->findChild<QToolButton*>("withdrawStayDeal");
        QVERIFY(withdraw && withdraw->isEnabled());
        QCOMPARE(withdraw->toolTip(), "Chegirmani olib tashlash");
        withdraw->click();
        QTRY_COMPARE(shown->deals().message(), "Chegirma olib tashlandi.");
        QCOMPARE(m_sent.last().first, "DELETE d1");
        // The button may be removed or just hidden; both count as withdrawn.
        QTRY_VERIFY(shown->findChild<QToolButton*>("withdrawStayDeal") == nullptr ||
                    !shown->findChild<QToolButton*>("withdrawStayDeal")->isVisible());
    }

    // The venue has rooms, yet the choice is hidden and the body has no "roomId". Nothing is typed
    // here, so 20 percent and 1 night are the form's starting values.
    void dachaSendsNoRoom() {
        auto shown = panel("dacha", true);
        QVERIFY(shown);
        QTRY_VERIFY(!shown->deals().loading());
        QVERIFY(!shown->findChild<QComboBox*>("stayDealRoom")->isVisible());
        QVERIFY(driver::click(shown.get(), "Chegirmani e’lon qilish"));
        QTRY_COMPARE(m_sent.size(), 1);
        QVERIFY(!m_sent[0].second.contains("roomId"));
        QCOMPARE(m_sent[0].second.value("percent").toInt(), 20);
        QCOMPARE(m_sent[0].second.value("nights").toInt(), 1);
        // Lets the running change finish before the panel is destroyed.
        QTRY_VERIFY(!shown->deals().busy());
    }

    void notEnabled() {
        // Set before panel(), so that the first load already gets this value.
        m_enabled = false;
        auto shown = panel("resort", false);
        QVERIFY(shown);
        QTRY_VERIFY(!shown->deals().loading());
        QVERIFY(driver::visibleLabelTexts(shown.get())
                    .contains("Bu yo‘nalishda chegirmalar hali yoqilmagan."));
        QVERIFY(!driver::visibleButton(shown.get(), "Chegirmani e’lon qilish"));
    }
};

QTEST_MAIN(StayDealsPageTest)
#include "stay_deals_page_test.moc"
