// The demo wallet's balance and movement rows, read from the dashboard.
#include "workspace/wallet.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks how a dashboard's wallet object becomes a balance, its text and movement rows, and how a
// table model shows those rows. walletView does the conversion without a window, taking the
// translation as a function. This one puts «» around whatever it is given, so the expected strings
// show which parts are translated: the currency and titles are, while numbers, dates, refs and the
// word demo are not.
const Translate kMarked = [](const QString& text) { return u"«"_s + text + u"»"_s; };

QJsonObject withWallet(const QJsonObject& wallet) {
    return {{"wallet", wallet}};
}

} // namespace

class WalletTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingWallet() {
        // No dashboard, one without a wallet, and a wallet that is a string all give the same zero
        // balance and no rows.
        for (const std::optional<QJsonObject>& dashboard :
             {std::optional<QJsonObject>(), std::optional<QJsonObject>(QJsonObject()),
              std::optional<QJsonObject>(QJsonObject{{"wallet", "none"}})}) {
            const WalletView view = walletView(dashboard, kMarked);
            QCOMPARE(view.balance, 0.0);
            QCOMPARE(view.balanceText, u"0 demo «so‘m»"_s);
            QVERIFY(view.rows.isEmpty());
        }
    }

    void rows_data() {
        QTest::addColumn<QJsonObject>("movement");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("trailing");
        // Times are shown five hours ahead of UTC: 04:05Z becomes 09:05.
        QTest::newRow("fee: minus from the number, no plus")
            << QJsonObject{{"action", "booking_fee"},
                           {"at", "2026-03-05T04:05:00Z"},
                           {"ref", "Bron b1"},
                           {"amount", -15000}}
            << "«Bron komissiyasi»"
            << "05.03.2026 · 09:05 · Bron b1"
            << "-15 000 «so‘m»";
        // Five hours past 20:00Z is 01:00 on the next day, so the date moves too. The amount is a
        // string here and is still read as a number.
        QTest::newRow("deposit: plus") << QJsonObject{{"action", "booking_deposit"},
                                                      {"at", "2026-03-05T20:00:00Z"},
                                                      {"ref", "Zaklad"},
                                                      {"amount", "50000"}}
                                       << "«Zaklad tushumi»"
                                       << "06.03.2026 · 01:00 · Zaklad"
                                       << "+50 000 «so‘m»";
        // Without a time a dash takes its place, and the separator stays even when the ref is
        // missing too.
        QTest::newRow("fee returned")
            << QJsonObject{{"action", "fee_refund"}, {"amount", 22500}} << "«Komissiya qaytdi»"
            << "— · "
            << "+22 500 «so‘m»";
        // A time that cannot be parsed gives the same dash as a missing one.
        QTest::newRow("advertising")
            << QJsonObject{{"action", "venue_advertisement"}, {"at", "later"}, {"amount", -1}}
            << "«Reklama»"
            << "— · "
            << "-1 «so‘m»";
        // Zero gets no plus sign; only amounts above it do.
        QTest::newRow("any other action is a deposit")
            << QJsonObject{{"action", "premium_deposit"}, {"amount", 0}} << "«Zaklad tushumi»"
            << "— · "
            << "0 «so‘m»";
        // A missing amount counts as 0.
        QTest::newRow("missing action") << QJsonObject{{"ref", "x"}} << "«Zaklad tushumi»"
                                        << "— · x"
                                        << "0 «so‘m»";
    }
    void rows() {
        QFETCH(QJsonObject, movement);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, trailing);
        const WalletView view = walletView(
            withWallet({{"balance", 1234567}, {"history", QJsonArray{movement}}}), kMarked);
        QCOMPARE(view.balanceText, u"1 234 567 demo «so‘m»"_s);
        QCOMPARE(view.rows.size(), 1);
        QCOMPARE(view.rows.first().title, title);
        QCOMPARE(view.rows.first().subtitle, subtitle);
        QCOMPARE(view.rows.first().trailing, trailing);
    }

    void historyModel() {
        WalletHistoryModel model;
        // Attached before any rows are set, so the tester follows both the filling and the
        // clearing of the model and reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QJsonArray history{QJsonObject{{"action", "booking_fee"}, {"amount", -5}},
                                 QJsonObject{{"action", "fee_refund"}, {"amount", 5}}};
        const Translate same = [](const QString& text) { return text; };
        model.setRows(walletView(withWallet({{"history", history}}), same).rows);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), u"Bron komissiyasi\n— · "_s);
        QCOMPARE(model.index(1, 1).data().toString(), u"+5 so‘m"_s);
        QCOMPARE(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        // Setting rows replaces the earlier ones, so an empty list brings the count from 2 to 0.
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(WalletTest)
#include "wallet_test.moc"
