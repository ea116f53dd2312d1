// The finance page driven as a user does, against a loopback service that
// answers the venue's finance request: the overview cards, the ledger table
// with search, header sorting, the no-show tint and copying cells, the money
// movements filtered by action and amount, and a failed request tried again.
#include "finance/ui/management_finance_page.h"

#include "workspace_fixture.h"
#include "loopback_server.h"
#include "widget_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace workspace_fixture;
using namespace Qt::StringLiterals;

namespace {

// Builds one booking as the service sends it. The last digit of the id becomes the day of March,
// so b1 starts on 2026-03-01 and o4 on 2026-03-04; an id must therefore end in a digit from 1 to
// 9. The fee is a twentieth of the total: 10000 gives 500.
QJsonObject ledgerRow(const QString& id, const QString& room, double total,
                      const QJsonObject& extra = {}) {
    QJsonObject row{{"id", id},
                    {"roomName", room},
                    {"groupName", ""},
                    {"source", "platform"},
                    {"status", "completed"},
                    {"start", "2026-03-0" + id.right(1) + "T10:00:00Z"},
                    {"end", "2026-03-0" + id.right(1) + "T12:00:00Z"},
                    {"total", total},
                    {"deposit", 0},
                    {"depositStatus", ""},
                    {"fee", total / 20},
                    {"feeStatus", "charged"}};
    // insert() replaces the value of a key that is already there, so extra can both override a
    // default, such as status, and add a key the base row lacks, such as noShowAt.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        row.insert(it.key(), it.value());
    }
    return row;
}

// The numbers are tied to the checks in the tests. bookingTotal is b1 plus b2, 10000 + 9000 =
// 19000, and leaves out b3, which is confirmed but not completed; serviceFees is 950, the fees of
// the same two rows. A changed total here also moves the card, footer and sorting checks.
QJsonObject financeAnswer() {
    return {
        {"demo", true},
        {"totals", QJsonObject{{"bookingTotal", 19000},
                               {"serviceFees", 950},
                               {"heldDeposits", 0},
                               {"premiumDeposits", 0},
                               {"depositRefunds", 0},
                               {"advertising", 100000}}},
        {"venue", QJsonObject{{"effectiveFee", 7500}, {"deposit", 50000}}},
        {"bookings",
         QJsonArray{ledgerRow("b1", "Tapchan", 10000), ledgerRow("b2", "ayvon", 9000),
                    ledgerRow("b3", "VIP", 300000,
                              {{"status", "confirmed"}, {"noShowAt", "2026-03-03T11:00:00Z"}})}},
        {"directBookings", QJsonArray{ledgerRow("o4", "Terassa", 350000,
                                                {{"source", "owner"}, {"status", "confirmed"}})}},
        {"history", QJsonArray{QJsonObject{{"at", "2026-03-05T06:00:00Z"},
                                           {"action", "booking_fee"},
                                           {"amount", -500},
                                           {"ref", "Bron b1"}},
                               QJsonObject{{"at", "2026-03-06T06:00:00Z"},
                                           {"action", "fee_refund"},
                                           {"amount", -50000},
                                           {"ref", "Bron b2"}},
                               QJsonObject{{"at", "2026-03-07T06:00:00Z"},
                                           {"action", "venue_advertisement"},
                                           {"amount", -30000},
                                           {"ref", "Reklama"}}}},
    };
}

// Reads one column as display text in the model's current row order. Searching and sorting change
// the rows of this model itself, so the list shows both what a filter left and in which order.
QStringList column(const FinanceJournalModel* model, int col) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, col).data().toString();
    }
    return texts;
}

} // namespace

class ManagementFinancePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // Declared after the server, so it is destroyed first even if cleanup() did not run.
    std::unique_ptr<Root> m_fixture;
    int m_requests = 0;
    // The route handler reads this and m_answer when a request comes in, not when the route is set
    // up, so a test can change the next answer halfway through.
    int m_status = 200;
    QJsonObject m_answer;

    // Switches tabs with a mouse click at the middle of the tab, then checks that the page's
    // finance object followed, so a click without effect shows up here.
    void clickTab(ManagementFinancePage& page, int tab) {
        QTabBar* tabs = page.tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCOMPARE(page.finance().tab(), tab);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function, so the counter, the answer and the server start
    // fresh. The server listens first, then its address goes into the environment, and only then
    // is Root built, so the variable is already set for whatever Root creates.
    void init() {
        m_requests = 0;
        m_status = 200;
        m_answer = financeAnswer();
        m_server = std::make_unique<LoopbackServer>();
        m_server->server().route(
            QStringLiteral("/api/owner/venues/v1/finance"), [this](const QHttpServerRequest&) {
                ++m_requests;
                return QHttpServerResponse(m_answer, QHttpServerResponse::StatusCode(m_status));
            });
        QVERIFY(m_server->listen());
        qputenv("SADORIK_SERVICE_URL", m_server->url().toString().toUtf8());
        m_fixture = std::make_unique<Root>();
        m_fixture->root->setToken(QStringLiteral("tok-1"));
    }

    // The client side goes before the server it talks to.
    void cleanup() {
        m_fixture.reset();
        m_server.reset();
    }

    void overviewAndLedger() {
        ManagementFinancePage page(*m_fixture->root);
        page.resize(1200, 900);
        page.show();
        // The request starts with the page and shows its progress.
        QVERIFY(page.findChild<QProgressBar*>("financeProgress")->isVisible());
        // The wait turns the event loop, which the answer needs in order to arrive. The progress
        // bar has to be checked before this line, while the request is still pending.
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  10000);
        QCOMPARE(m_requests, 1);
        const QStringList shown = driver::visibleLabelTexts(&page);
        QVERIFY(shown.contains(u"Moliya"_s));
        QVERIFY(shown.contains(u"Venue 1"_s));
        QVERIFY(shown.contains(u"Demo hisob-kitoblari"_s));
        const QStringList cards = page.overviewTexts();
        QCOMPARE(cards.size(), 9);
        QCOMPARE(cards.at(0), u"Tasdiqlangan va yakunlangan bronlar\n19 000 so‘m"_s);
        // The totals object has no field for the owner's own bookings; 350 000 is the total of o4,
        // the one row in directBookings.
        QCOMPARE(cards.at(6), u"Eganing bronlari jami\n350 000 so‘m"_s);
        QCOMPARE(cards.at(8), u"Bron uchun zaklad\n50 000 so‘m"_s);

        clickTab(page, financeTab::bookings);
        FinanceJournalModel* model = page.model();
        QVERIFY(page.table()->isVisible());
        // Newest start first; the owner's booking after the platform ones in the data.
        QCOMPARE(column(model, 2), (QStringList{"o4", "b3", "b2", "b1"}));
        // The footer counts and sums the rows shown: 10 000 + 9 000 + 300 000 + 350 000 = 669 000,
        // with the confirmed bookings included.
        QCOMPARE(page.totalsText(), u"Jami · 4 · 669 000 so‘m"_s);
        // The no-show row is tinted, the others are not.
        QVERIFY(model->index(1, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        // The status of b3 is still confirmed; its noShowAt makes the cell read as a no-show. Row
        // 0 is o4, which is confirmed too but has no noShowAt, and it stays untinted.
        QCOMPARE(model->index(1, 6).data().toString(), u"Kelmadi"_s);

        // A click on "Jami summa" sorts by the number, ascending; again reverses.
        QHeaderView* header = page.table()->horizontalHeader();
        const int totalColumn = 7;
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(totalColumn) + 5, header->height() / 2));
        // Compared as text, "10 000" would come before "9 000" and b1 would lead. That b2 with
        // 9000 comes first shows that the numbers are compared.
        QCOMPARE(column(model, 2), (QStringList{"b2", "b1", "b3", "o4"}));
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(totalColumn) + 5, header->height() / 2));
        QCOMPARE(column(model, 2), (QStringList{"o4", "b3", "b1", "b2"}));

        // Typing searches every cell as shown, whatever the letter case.
        QTest::keyClicks(page.searchField(), u"AYV"_s);
        // The capitals AYV find the room name ayvon, which only b2 has.
        QCOMPARE(column(model, 2), (QStringList{"b2"}));
        QCOMPARE(page.totalsText(), u"Jami · 1 · 9 000 so‘m"_s);
        // The letter is added to what is already typed, giving AYVx, which no cell contains. With
        // no rows left, the table gives way to a label.
        QTest::keyClicks(page.searchField(), u"x"_s);
        QVERIFY(!page.table()->isVisible());
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Hozircha yozuv topilmadi."_s));
        page.searchField()->clear();
        QCOMPARE(model->rowCount(), 4);

        // Cells are selectable; Ctrl+C copies them.
        page.table()->setFocus();
        // Clearing the search kept the descending sort, so row 0 is o4 again. Both calls add to
        // the selection, and two cells of one row are copied with a tab between them.
        page.table()->selectionModel()->select(model->index(0, 2), QItemSelectionModel::Select);
        page.table()->selectionModel()->select(model->index(0, 3), QItemSelectionModel::Select);
        QTest::keySequence(page.table(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), u"o4\tTerassa"_s);

        // Another tab starts over: search and sort cleared.
        clickTab(page, financeTab::movements);
        QCOMPARE(page.searchField()->text(), QString());
        // The rows run from 7 March back to 5 March, so the sort chosen on the bookings tab was
        // not carried over. Column 1 shows a label for the action, not the service's own word such
        // as fee_refund.
        QCOMPARE(column(model, 1),
                 (QStringList{"Reklama", "Xizmat haqi qaytarildi", "Xizmat haqi"}));
        // Still the first request: one answer feeds the tabs, and switching between them asks for
        // nothing more.
        QCOMPARE(m_requests, 1);
    }

    void movementFilters() {
        ManagementFinancePage page(*m_fixture->root);
        page.resize(1200, 900);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  10000);
        clickTab(page, financeTab::movements);
        QVERIFY(driver::click(&page, u"Filtrlar"_s));
        QComboBox* actions = nullptr;
        // The box is picked by accessible name and visibility, so that another combo box on the
        // page, or a hidden one, is not taken for it.
        for (QComboBox* combo : page.findChildren<QComboBox*>()) {
            if (combo->accessibleName() == u"Amal"_s && combo->isVisible()) {
                actions = combo;
            }
        }
        QVERIFY(actions != nullptr);
        QStringList items;
        for (int i = 0; i < actions->count(); ++i) {
            items << actions->itemText(i);
        }
        // After the entry for no filter, the labels match the order of the actions in the history
        // data, while the table runs newest first. Index 3 is therefore venue_advertisement, which
        // the action check further down relies on.
        QCOMPARE(items,
                 (QStringList{"Barchasi", "Xizmat haqi", "Xizmat haqi qaytarildi", "Reklama"}));
        // A refund of 50 000 passes a minimum of 40 000 by its absolute amount.
        auto* minimum = page.findChild<QLineEdit*>("financeMinAmount");
        QVERIFY(minimum->isVisible());
        QTest::keyClicks(minimum, u"40a000"_s); // letters are refused
        QCOMPARE(minimum->text(), u"40000"_s);
        // The amounts are -500, -50000 and -30000. Without their signs only 50000 reaches the
        // minimum of 40000, yet the footer still sums the signed value.
        QCOMPARE(column(page.model(), 1), (QStringList{"Xizmat haqi qaytarildi"}));
        QCOMPARE(page.totalsText(), u"Jami · 1 · -50 000 so‘m"_s);
        // The minimum has to go first: the advertisement is 30000 without its sign and would stay
        // hidden behind a limit of 40000.
        minimum->clear();
        actions->setCurrentIndex(3);
        // Qt sends activated() only for a user's own choice, not for setCurrentIndex(), so the
        // test emits it to reach the page as a user would.
        Q_EMIT actions->activated(3);
        QCOMPARE(page.finance().actionFilter(), u"venue_advertisement"_s);
        QCOMPARE(column(page.model(), 3), (QStringList{"Reklama"}));
    }

    void failureThenReload() {
        // Set before the page exists, because the page sends its first request without being
        // asked.
        m_status = 403;
        m_answer = {{"error", "Ruxsat yo‘q."}, {"code", "FORBIDDEN"}};
        ManagementFinancePage page(*m_fixture->root);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Failed,
                                  10000);
        // Only the message, in place of the tab body.
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Ruxsat yo‘q."_s));
        QVERIFY(!page.findChild<QWidget*>("financeOverview")->isVisible());
        // The service has to answer normally before the click, since the reload button sends the
        // next request.
        m_status = 200;
        m_answer = financeAnswer();
        auto* reload = page.findChild<QToolButton*>("financeReload");
        QCOMPARE(reload->accessibleName(), u"Yangilash"_s);
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  10000);
        // One request that failed and one from the button: the page did not try again by itself in
        // between.
        QCOMPARE(m_requests, 2);
        QVERIFY(page.findChild<QWidget*>("financeOverview")->isVisible());
    }

    // A staff account with booking.read but without payment.read gets the empty text and no
    // request at all, rather than a request that fails.
    void noVenueAsksNothing() {
        Account account;
        account.staff = true;
        account.permissions = {"booking.read"};
        m_fixture->show(account);
        ManagementFinancePage page(*m_fixture->root);
        page.show();
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Hozircha joylar yo‘q."_s));
        QCOMPARE(page.finance().request(), ManagementFinance::Request::None);
        // The permission arrives with the next dashboard: the page asks at once.
        account.permissions = {"booking.read", "payment.read"};
        m_fixture->show(account);
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  10000);
        // A count of 1 shows both that nothing was sent while the permission was missing and that
        // the refresh sent a single request.
        QCOMPARE(m_requests, 1);
    }
};

QTEST_MAIN(ManagementFinancePageTest)
#include "management_finance_page_test.moc"
