// The wallet page follows the dashboard: an empty wallet, then movements after
// the next dashboard, in the interface language.
#include "workspace/ui/wallet_page.h"

#include "widget_driver.h"
#include "workspace/wallet.h"
#include "workspace/workspace_russian_texts.h"
#include "workspace_fixture.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace workspace_fixture;
using namespace Qt::StringLiterals;

class WalletPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheDashboard() {
        Root fixture;
        WalletPage page(*fixture.root);
        page.resize(700, 600);
        page.show();
        QCOMPARE(page.balanceLabel()->text(), u"0 demo so‘m"_s);
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Hozircha yozuv topilmadi."_s));
        QVERIFY(!page.history()->isVisible());

        QJsonObject dashboard = workspace_fixture::dashboard(Account{});
        dashboard.insert(
            "wallet", QJsonObject{{"balance", 277500},
                                  {"history", QJsonArray{QJsonObject{{"action", "booking_fee"},
                                                                     {"at", "2026-03-05T04:05:00Z"},
                                                                     {"ref", "Bron b1"},
                                                                     {"amount", -22500}}}}});
        fixture.root->applyDashboard(dashboard);
        // The wallet's texts beyond the dictionary, as the program adds them.
        fixture.root->addRussianTexts(workspaceRussianTexts());
        fixture.root->setLanguageCode(u"ru"_s);
        page.refresh();
        QCOMPARE(page.balanceLabel()->text(), u"277 500 demo сум"_s);
        QVERIFY(page.history()->isVisible());
        QVERIFY(!driver::visibleLabelTexts(&page).contains(u"Записей пока нет."_s));
        QCOMPARE(page.model()->index(0, 0).data().toString(),
                 u"Комиссия за бронь\n05.03.2026 · 09:05 · Bron b1"_s);
        QCOMPARE(page.model()->index(0, 1).data().toString(), u"-22 500 сум"_s);
        QVERIFY(driver::visibleLabelTexts(&page).contains(u"Демо-баланс"_s));
    }

    void rowsFitTheShownWidth() {
        // Built with movements before it has a width, as the workspace builds it.
        Root fixture;
        QJsonObject dashboard = workspace_fixture::dashboard(Account{});
        QJsonArray history;
        for (int i = 0; i < 3; ++i) {
            history.append(QJsonObject{{"action", "booking_fee"},
                                       {"at", "2026-03-05T04:05:00Z"},
                                       {"ref", "Bron · Bahor choyxonasi"},
                                       {"amount", -22500}});
        }
        dashboard.insert("wallet", QJsonObject{{"balance", 277500}, {"history", history}});
        fixture.root->applyDashboard(dashboard);
        WalletPage page(*fixture.root);
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Two lines and the cell's padding, not the many lines of the narrow
        // width the list had before it was laid out; the list as tall as its rows.
        const QTableView* list = page.history();
        const int twoLines = list->fontMetrics().lineSpacing() * 2;
        QTRY_VERIFY_WITH_TIMEOUT(list->rowHeight(0) <= twoLines + 24, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(
            list->height(), list->verticalHeader()->length() + 2 * list->frameWidth() + 2, 5000);
    }
};

QTEST_MAIN(WalletPageTest)
#include "wallet_page_test.moc"
