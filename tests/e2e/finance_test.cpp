// The finance section against the demo service: the owner reads Bahor's
// totals and ledger, filters the no-show and the own bookings, sees a fee
// appear after "Yangilash" once a request is confirmed, and reads the page in
// Russian; an employee without the payment permission is asked nothing.
// Runs under a Secret Service (scripts/test).
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "finance/ui/management_demand_radar.h"
#include "finance/ui/management_finance_page.h"
#include "workspace/ui/wallet_page.h"
#include "workspace/wallet.h"

#include "app_harness.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// Compares what the finance, reports and wallet pages show with the demo service's own answers,
// fetched by the test under a separate token, and with fixed seeded amounts. Each slot starts a
// harness and service of its own, then signs in, so bookings confirmed in one do not reach the
// next. Confirmations are sent straight to the service, past the program, which therefore has to
// reload before it can show the fee.
class FinanceEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Points into m_app, which owns the service; set in init().
    DemoService* m_demo = nullptr;
    // Null until signIn() has started the program, and cleared before the harness that owns it
    // goes.
    OwnerMobile* m_root = nullptr;

    // Signs in through the sign-in screen and manages `venue` in the workspace.
    void signIn(const QString& login, const QString& password, bool staff, const QString& venue) {
        // A failed check in this helper returns from the helper alone, which is why each slot asks
        // currentTestFailed() right after calling it.
        m_app->startProgram(QSize(1300, 900));
        m_root = &m_app->root();
        QVERIFY(m_app->signIn(login, password, staff));
        QVERIFY(m_app->openVenue(venue));
    }

    // Finds a filter by its accessible name. Hidden ones do not count, so the result is null when
    // no shown combo box has that name.
    static QComboBox* select(QWidget* page, const QString& label) {
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == label && combo->isVisible()) {
                return combo;
            }
        }
        return nullptr;
    }

    static void choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so it is emitted here for whatever listens to it.
        Q_EMIT combo->activated(index);
        QCoreApplication::processEvents();
    }

    // The shown texts from top to bottom. Comparing the whole list with an expected one checks the
    // number of rows at the same time.
    static QStringList column(const FinanceJournalModel* model, int col) {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, col).data().toString();
        }
        return texts;
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
        m_demo = &m_app->demo();
    }

    void cleanup() {
        m_root = nullptr;
        m_app->signOutAndStop();
        m_app.reset();
    }

    void ownerReadsTheLedger() {
        signIn(u"demo"_s, u"demo12345"_s, false, u"v-bahor"_s);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString token = m_demo->signIn(u"demo"_s, u"demo12345"_s);
        // The same figures the page should show, read directly from the service, so the first two
        // cards are not tied to fixed amounts.
        const QJsonObject answer = m_demo->call("GET", u"venues/v-bahor/finance"_s, {}, token).body;
        const QJsonObject totals = answer.value("totals").toObject();

        QVERIFY(m_app->openSection(u"finance"_s));
        QVERIFY(m_app->page<ManagementFinancePage>() != nullptr);
        ManagementFinancePage& page = *m_app->page<ManagementFinancePage>();
        // The cards are read after the answer is in; before that they could not hold the totals.
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  15000);
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Bahor choyxonasi"_s));
        const QStringList cards = page.overviewTexts();
        QCOMPARE(cards.at(0), u"Tasdiqlangan va yakunlangan bronlar\n"_s +
                                  m_root->amount(totals.value("bookingTotal").toDouble()));
        QCOMPARE(cards.at(1),
                 u"Sof xizmat haqi\n"_s + m_root->amount(totals.value("serviceFees").toDouble()));
        QCOMPARE(cards.at(2), u"Ushlangan zaklad\n50 000 so‘m"_s);
        QCOMPARE(cards.at(8), u"Bron uchun zaklad\n50 000 so‘m"_s);

        // The ledger: platform bookings, then the owner's own.
        QTabBar* tabs = page.tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(financeTab::bookings).center());
        FinanceJournalModel* model = page.model();
        // Both kinds of booking share one ledger: five from the platform and two of the owner's
        // would make seven rows.
        const int rows = int(answer.value("bookings").toArray().size() +
                             answer.value("directBookings").toArray().size());
        QCOMPARE(model->rowCount(), rows);
        QVERIFY(driver::click(&page, u"Filtrlar"_s));
        QComboBox* status = select(&page, u"Holat"_s);
        QVERIFY(status != nullptr);
        choose(status, u"Kelmadi"_s);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 6).data().toString(), u"Kelmadi"_s);
        // A no-show row is also marked by a background colour of its own.
        QVERIFY(model->index(0, 0).data(Qt::BackgroundRole).isValid());
        // The status goes back to all first, because the filters work together and the own
        // bookings would otherwise be narrowed to no-shows.
        choose(select(&page, u"Holat"_s), u"Barchasi"_s);
        choose(select(&page, u"Manba"_s), u"Eganing broni"_s);
        QCOMPARE(model->rowCount(), int(answer.value("directBookings").toArray().size()));
        // removeDuplicates() returns how many entries it removed. If all rows carry the same
        // source, one is left: of three equal texts two go, which is the row count less one.
        QCOMPARE(column(model, 5).removeDuplicates(), model->rowCount() - 1);
        QCOMPARE(model->index(0, 5).data().toString(), u"Eganing broni"_s);

        // A request confirmed meanwhile: "Yangilash" asks again and shows its fee.
        QString pending;
        // Without a break, the last pending booking is the one used.
        for (const QJsonValue& v : answer.value("bookings").toArray()) {
            if (v.toObject().value("status").toString() == u"pending") {
                pending = v.toObject().value("id").toString();
            }
        }
        QVERIFY(!pending.isEmpty());
        QCOMPARE(
            m_demo
                ->call("PATCH", "bookings/" + pending + "/status", {{"status", "confirmed"}}, token)
                .status,
            200);
        choose(select(&page, u"Manba"_s), u"Yolvora"_s);
        QTest::keyClicks(page.searchField(), pending);
        // The service has confirmed the booking by now, but the page still works from its earlier
        // answer. This shows that the change below comes from the reload.
        QCOMPARE(column(model, 6), (QStringList{"Kutilmoqda"}));
        auto* reload = page.findChild<QToolButton*>("financeReload");
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.finance().request(), ManagementFinance::Request::Answered,
                                  15000);
        // The search, filters and tab stay; the row now reads confirmed and charged.
        QCOMPARE(column(model, 6), (QStringList{"Tasdiqlangan"}));
        QCOMPARE(model->index(0, 11).data().toString(), u"Yechilgan"_s);

        // The movements show the fee with its booking.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(financeTab::movements).center());
        QTest::keyClicks(page.searchField(), pending);
        QCOMPARE(column(model, 1), (QStringList{"Xizmat haqi"}));

        // In Russian.
        m_root->saveLanguage(u"ru"_s);
        page.refresh();
        QCOMPARE(tabs->tabText(financeTab::overview), u"Общее"_s);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Сумма"_s);
        QCOMPARE(column(model, 1), (QStringList{"Сервисный сбор"}));
    }

    void radarAndWallet() {
        signIn(u"demo"_s, u"demo12345"_s, false, u"v-bahor"_s);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Bahor's district has teahouses of enough owners: one row per band.
        // On the reports page, between the filters and the list.
        QVERIFY(m_app->openSection(u"reports"_s));
        auto* cards = m_app->currentPage()->findChild<DemandRadarCards*>();
        QVERIFY(cards != nullptr);
        QCOMPARE(cards->cards().size(), 1);
        ManagementDemandRadar* card = cards->cards().first();
        // The radar is asked for by opening the card, so the answer is awaited after this click.
        QTest::mouseClick(card->toggle(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(card->load().state(), DemandRadarLoad::State::Answered, 15000);
        // Polled, as the rows may be built a little after the answer has arrived.
        QTRY_COMPARE(card->findChildren<QWidget*>(u"radarBand"_s).size(), 8);
        QVERIFY(driver::visibleLabelTexts(card).contains(u"Chilonzor · Toshkent shahri"_s));

        // The wallet: the seeded movements, then a fee after a confirmation.
        QVERIFY(m_app->openSection(u"wallet"_s));
        WalletPage& wallet = *m_app->page<WalletPage>();
        QCOMPARE(wallet.balanceLabel()->text(), u"200 000 demo so‘m"_s);
        // Counted before the confirmation, so the check does not depend on how many movements are
        // seeded.
        const int before = wallet.model()->rowCount();
        QString pending;
        for (const QJsonObject& booking : m_root->bookings()) {
            if (booking.value("status").toString() == u"pending") {
                pending = booking.value("id").toString();
            }
        }
        QVERIFY(!pending.isEmpty());
        const QString token = m_demo->signIn(u"demo"_s, u"demo12345"_s);
        QCOMPARE(
            m_demo
                ->call("PATCH", "bookings/" + pending + "/status", {{"status", "confirmed"}}, token)
                .status,
            200);
        // The confirmation went past the program, so it has to fetch its data again before the
        // wallet can show the fee.
        awaitResult(m_root->reload());
        m_app->settle();
        QCOMPARE(wallet.model()->rowCount(), before + 1);
        // The new movement is expected at the top, with its kind first, the booking's id at the
        // end, and a minus sign in the amount column.
        QVERIFY(wallet.model()->index(0, 0).data().toString().startsWith(u"Bron komissiyasi\n"_s));
        QVERIFY(wallet.model()->index(0, 0).data().toString().endsWith("Bron " + pending));
        QVERIFY(wallet.model()->index(0, 1).data().toString().startsWith(u"-"_s));
    }

    void employeeIsAskedNothing() {
        signIn(u"xodim"_s, u"xodim12345"_s, true, u"v-bahor"_s);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The section is not offered; the page itself, opened anyway, asks nothing.
        QVERIFY(!m_app->workspace().isVisible(u"finance"_s));
        // Built directly on the program's state, past the navigation that hides the section, to
        // show that the page itself holds back too.
        ManagementFinancePage page(*m_root);
        page.show();
        // Checked straight after showing: the page has to decide against asking at once, not after
        // a refused request.
        QCOMPARE(page.finance().request(), ManagementFinance::Request::None);
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Hozircha joylar yo‘q."_s));
        QVERIFY(!page.findChild<QToolButton*>("financeReload")->isEnabled());
    }
};

QTEST_MAIN(FinanceEndToEndTest)
#include "finance_test.moc"
