/*
 * Checks the rules behind the booking and closed-time dialogs: opening price, tax option, live
 * sums, menu, validation and the exact body sent. A draft is built from a venue, a room, two times
 * and, for a booking, a scope; edits go in through setters and saveMenu, and body() either returns
 * the request or throws a ValidationError with the text to show. Times are given in Tashkent time
 * and sent in UTC. Most cases need no network; one starts a loopback server and reads the raw
 * bytes of both saves.
 */
#include "calendar/owner_booking.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include "loopback_server.h"
#include "task_wait.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Leaves texts untranslated, so the expected strings are the source texts themselves.
const Translate same = [](const QString& s) { return s; };
const AmountText amount = [](double sum) { return formattedNumber(sum) + QStringLiteral(" so‘m"); };

QDateTime tk(int y, int m, int d, int h = 0, int min = 0) {
    return tashkentTime(QDate(y, m, d), QTime(h, min));
}

// The two date rates meet on 18 March and both include that day, which shows that the first match
// wins. The second price is text, as prices can come in either form. Days outside 17 March to 2
// April cost the base 1 500 000.
QJsonObject dachaRoom() {
    return {{"id", "r1"},
            {"name", "Butun dacha"},
            {"price", 1500000},
            {"dateRates",
             QJsonArray{
                 QJsonObject{{"from", "2026-03-17"}, {"to", "2026-03-18"}, {"price", 2000000}},
                 QJsonObject{{"from", "2026-03-18"}, {"to", "2026-04-02"}, {"price", "1800000"}}}}};
}

// Choy costs "8000.7", text with a fraction, because the label and the sum treat it differently:
// the menu shows 8 001, while an order counts 8 000.
QJsonObject teahouse() {
    return {{"id", "v1"},
            {"name", "Bahor"},
            {"rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Tapchan"}, {"price", 50000}}}},
            {"menu", QJsonArray{QJsonObject{{"id", "m1"}, {"name", "Lag‘mon"}, {"price", 15000}},
                                QJsonObject{{"id", "m2"}, {"name", "Choy"}, {"price", "8000.7"}}}}};
}

// The starting point of many cases: 10:00 to 12:00 on 16 March, with a total of 50 000 from the
// room. Each call makes a new draft with a request id of its own.
OwnerBookingDraft teahouseDraft() {
    return OwnerBookingDraft(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12),
                             "choyxona");
}

// The order of keys can be checked only on the field list, since a QJsonObject keeps its keys
// sorted and forgets the order they were added in.
QStringList keys(const QList<std::pair<QString, QJsonValue>>& fields) {
    QStringList out;
    for (const auto& f : fields) {
        out << f.first;
    }
    return out;
}

// Gives the message of a refusal, or an empty text when the action went through. Only
// ValidationError is caught; anything else reaches the test framework as an error.
QString failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ValidationError& e) {
        return e.message;
    }
    return {};
}

} // namespace

// Each slot builds its own drafts, so no slot depends on another having run.
class OwnerBookingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialTotal_data() {
        QTest::addColumn<QJsonObject>("room");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("total");

        // The nights are 16 March at the base 1 500 000 and 17 March at 2 000 000. The 18th is the
        // day of departure and is not charged.
        QTest::newRow("two dacha nights, the second at a date rate")
            << dachaRoom() << "dacha" << tk(2026, 3, 16, 12) << tk(2026, 3, 18, 12)
            << qint64(3500000);
        // 18 March is covered by both rates and takes 2 000 000 from the first; 19 March falls
        // only under the second, with its text price read as 1 800 000.
        QTest::newRow("the first matching rate wins, prices as text")
            << dachaRoom() << "resort" << tk(2026, 3, 18, 12) << tk(2026, 3, 20, 12)
            << qint64(2000000 + 1800000);
        // The nights of 31 March, 1 April and 2 April are at 1 800 000, since the last day of a
        // rate is included, and 3 April is back at the base price.
        QTest::newRow("across the month's end")
            << dachaRoom() << "dacha" << tk(2026, 3, 31, 12) << tk(2026, 4, 4, 12)
            << qint64(1800000 * 3 + 1500000);
        // 32 hours hold one whole night; the remaining eight add nothing.
        QTest::newRow("a part of a night is dropped")
            << dachaRoom() << "resort" << tk(2026, 3, 14, 12) << tk(2026, 3, 15, 20)
            << qint64(1500000);
        // Hourly scopes charge by the exact length: 15 001 × 1.5 = 22 501.5, rounded to 22 502.
        QTest::newRow("a gaming room for an hour and a half")
            << QJsonObject{{"price", 15001}} << "gaming" << tk(2026, 3, 16, 10)
            << tk(2026, 3, 16, 11, 30) << qint64(22502);
        // 60 000 × 50 / 60 = 50 000, so a started hour is not charged in full.
        QTest::newRow("entertainment for 50 minutes")
            << QJsonObject{{"price", "60000"}} << "entertainment" << tk(2026, 3, 16, 10)
            << tk(2026, 3, 16, 10, 50) << qint64(50000);
        // Four hours cost the same as one here, because the price is for the visit.
        QTest::newRow("a teahouse takes the price once")
            << QJsonObject{{"price", 50000}} << "choyxona" << tk(2026, 3, 16, 10)
            << tk(2026, 3, 16, 14) << qint64(50000);
        // Three hours do not multiply the price, and 80 000.5 is rounded up to 80 001.
        QTest::newRow("a sport venue likewise")
            << QJsonObject{{"price", 80000.5}} << "sport" << tk(2026, 3, 16, 10)
            << tk(2026, 3, 16, 13) << qint64(80001);
        QTest::newRow("a room without a price")
            << QJsonObject{} << "gaming" << tk(2026, 3, 16, 10) << tk(2026, 3, 16, 12) << qint64(0);
    }
    void initialTotal() {
        QFETCH(QJsonObject, room);
        QFETCH(QString, scope);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        // The leading :: is needed, since inside the class the plain name means this test slot and
        // hides the function under test.
        QTEST(::initialTotal(room, scope, start, end), "total");
        // Some rows give a room without an id, and the draft looks its room up by id within the
        // venue. The second half then checks that a new draft starts from the same total, with no
        // deposit.
        QJsonObject withId = room;
        withId.insert("id", "r1");
        const QJsonObject venue{{"id", "v1"}, {"rooms", QJsonArray{withId}}};
        OwnerBookingDraft draft(venue, "r1", start, end, scope);
        QFETCH(qint64, total);
        QCOMPARE(draft.draft().value("total").toInteger(), total);
        QCOMPARE(draft.draft().value("receivedDeposit").toInteger(), 0);
    }

    // Guards the edges where a day could slip, between Tashkent and UTC and at both ends of a date
    // rate.
    void dayTexts() {
        QCOMPARE(operationsDay(tk(2026, 3, 1, 23, 59)), QStringLiteral("2026-03-01"));
        QCOMPARE(wireTime(tk(2026, 3, 1, 12)), QStringLiteral("2026-03-01T07:00:00.000Z"));
        // 02:00 on 1 March is still 28 February in UTC. The day of a booking must therefore come
        // from the Tashkent time, not be cut from the wire text.
        QCOMPARE(wireTime(tk(2026, 3, 1, 2)), QStringLiteral("2026-02-28T21:00:00.000Z"));
        // Walks over the edges of the rates: 16 March lies before the first, 17 March is its first
        // day, 2 April is the last day of the second and 3 April lies after it.
        QCOMPARE(nightPrice(dachaRoom(), "2026-03-16"), 1500000.0);
        QCOMPARE(nightPrice(dachaRoom(), "2026-03-17"), 2000000.0);
        QCOMPARE(nightPrice(dachaRoom(), "2026-04-02"), 1800000.0);
        QCOMPARE(nightPrice(dachaRoom(), "2026-04-03"), 1500000.0);
    }

    // The option needs a dacha and a stay whose start and end both lie in 2026. A stay that leaves
    // at noon on 1 January 2027 is out although its only night begins in 2026, while leaving on 31
    // December is still in.
    void taxOption_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("offered");
        QTest::newRow("dacha in 2026")
            << "dacha" << tk(2026, 3, 1, 12) << tk(2026, 3, 3, 12) << true;
        QTest::newRow("starts on 31 December 2025")
            << "dacha" << tk(2025, 12, 31, 12) << tk(2026, 1, 2, 12) << false;
        QTest::newRow("ends in 2027")
            << "dacha" << tk(2026, 12, 31, 12) << tk(2027, 1, 1, 12) << false;
        QTest::newRow("last night of 2026")
            << "dacha" << tk(2026, 12, 30, 12) << tk(2026, 12, 31, 12) << true;
        QTest::newRow("a resort") << "resort" << tk(2026, 3, 1, 12) << tk(2026, 3, 3, 12) << false;
        QTest::newRow("a teahouse")
            << "choyxona" << tk(2026, 3, 1, 10) << tk(2026, 3, 1, 12) << false;
    }
    void taxOption() {
        QFETCH(QString, scope);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, offered);
        QCOMPARE(taxOffered(scope, start, end), offered);
        OwnerBookingDraft draft(QJsonObject{{"id", "v1"}, {"rooms", QJsonArray{dachaRoom()}}}, "r1",
                                start, end, scope);
        QCOMPARE(draft.taxOffered(), offered);
        // Chosen even where it is not offered. The body must then carry no tax mode, so a choice
        // left over from elsewhere cannot reach the service.
        draft.setTaxChosen(true);
        draft.setText("firstName", "Ali");
        const QJsonObject body = draft.body();
        QCOMPARE(body.value("taxMode").toString(),
                 offered ? QStringLiteral("resident_rental_2026") : QString());
        QCOMPARE(draft.taxText(same, amount).isEmpty(), !offered);
        // Taking the choice back clears both the sent mode and the text.
        draft.setTaxChosen(false);
        QCOMPARE(draft.body().value("taxMode").toString(), QString());
        QVERIFY(draft.taxText(same, amount).isEmpty());
    }

    // The sums shown while typing must follow half-finished input without failing, unlike body(),
    // which refuses it.
    void liveSums() {
        OwnerBookingDraft draft(QJsonObject{{"id", "v1"}, {"rooms", QJsonArray{dachaRoom()}}}, "r1",
                                tk(2026, 3, 16, 12), tk(2026, 3, 18, 12), "dacha");
        QCOMPARE(draft.remaining(), 3500000.0);
        QCOMPARE(draft.remainingText(same, amount),
                 QStringLiteral("Qolgan summa · 3 500 000 so‘m"));
        draft.setText("receivedDeposit", "500000");
        QCOMPARE(draft.remaining(), 3000000.0);
        // The deposit of 500 000 now exceeds the total of 400 000, and the difference of −100 000
        // is shown as 0.
        draft.setText("total", "400000");
        QCOMPARE(draft.remaining(), 0.0); // never below 0
        draft.setText("total", "1234567");
        draft.setTaxChosen(true);
        // 12% of 1 234 567 is 148 148.04, which rounds down; the 120 000.6 below rounds up, so the
        // estimate is rounded and not cut.
        QCOMPARE(draft.taxEstimate(), qint64(148148)); // 148 148.04
        QCOMPARE(draft.taxText(same, amount),
                 QStringLiteral("Daromad solig‘i taxmini (12%) · 148 148 so‘m"));
        QCOMPARE(taxEstimate(1000005), qint64(120001)); // 120 000.6
        QCOMPARE(taxEstimate(0), qint64(0));
        // An unreadable total counts as 0 in both sums, with the tax option still chosen.
        draft.setText("total", "abc");
        QCOMPARE(draft.remaining(), 0.0);
        QCOMPARE(draft.taxEstimate(), qint64(0));
    }

    // An empty deposit means 0, but an empty total is refused. A total may be 0 and may reach 1
    // 000 000 000 inclusive, and a deposit may equal the total but not pass it. For refused rows
    // sentDeposit is only a filler and is not read.
    void amounts_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("sentDeposit");
        QTest::newRow("empty deposit is 0") << "500000"
                                            << "" << true << qint64(0);
        QTest::newRow("deposit below the total") << "500000"
                                                 << "200000" << true << qint64(200000);
        QTest::newRow("deposit equal to the total") << "500000"
                                                    << "500000" << true << qint64(500000);
        QTest::newRow("deposit above the total") << "500000"
                                                 << "500001" << false << qint64(0);
        QTest::newRow("deposit not a number") << "500000"
                                              << "12a" << false << qint64(0);
        QTest::newRow("total not a number") << "5x"
                                            << "0" << false << qint64(0);
        QTest::newRow("total empty") << ""
                                     << "" << false << qint64(0);
        QTest::newRow("the highest total") << "1000000000"
                                           << "0" << true << qint64(0);
        QTest::newRow("above the highest total") << "1000000001"
                                                 << "0" << false << qint64(0);
        QTest::newRow("ten nines") << "9999999999"
                                   << "0" << false << qint64(0);
        QTest::newRow("zero") << "0"
                              << "" << true << qint64(0);
    }
    void amounts() {
        QFETCH(QString, total);
        QFETCH(QString, deposit);
        QFETCH(bool, accepted);
        OwnerBookingDraft draft = teahouseDraft();
        draft.setText("total", total);
        draft.setText("receivedDeposit", deposit);
        QJsonObject body;
        // body() does the checking as well as the building, so a refused draft yields no body at
        // all. The test returns in that case before the empty object is read.
        const QString message = failure([&] { body = draft.body(); });
        if (!accepted) {
            QCOMPARE(message, QStringLiteral(
                                  "Summa va zakladni tekshiring. Zaklad jami summadan oshmasin."));
            return;
        }
        QCOMPARE(message, QString());
        QCOMPARE(body.value("total").toInteger(), total.toLongLong());
        QTEST(body.value("receivedDeposit").toInteger(), "sentDeposit");
    }

    // Fixes the whole request: names and order of the fields, trimmed texts, UTC times and the
    // dishes.
    void body() {
        OwnerBookingDraft draft = teahouseDraft();
        draft.setText("firstName", "  Ali ");
        draft.setText("phone", " 90 123 45 67 ");
        draft.setText("note", "\tDeraza yonida\n");
        // Choy is ordered first and Lag‘mon is added in a second visit to the menu, the reverse of
        // their order in the venue's menu. The items can then tell which of the two orders is
        // sent.
        draft.saveMenu(draft.beginMenu(), {{"m2", "1"}});
        draft.saveMenu(draft.beginMenu(), {{"m1", "2"}, {"m2", "1"}});
        const auto fields = draft.bodyFields();
        QCOMPARE(keys(fields), (QStringList{"requestId", "venueId", "roomId", "start", "end",
                                            "firstName", "lastName", "phone", "total",
                                            "receivedDeposit", "taxMode", "items", "note"}));
        const QJsonObject body = draft.body();
        QCOMPARE(body.value("requestId").toString(), draft.requestId());
        QCOMPARE(body.value("venueId").toString(), QStringLiteral("v1"));
        QCOMPARE(body.value("roomId").toString(), QStringLiteral("r1"));
        QCOMPARE(body.value("start").toString(), QStringLiteral("2026-03-16T05:00:00.000Z"));
        QCOMPARE(body.value("end").toString(), QStringLiteral("2026-03-16T07:00:00.000Z"));
        QCOMPARE(body.value("firstName").toString(), QStringLiteral("Ali"));
        // The last name was never typed but must still be present as an empty text. toString()
        // alone gives the same for a missing key, so the type is checked first.
        QVERIFY(body.value("lastName").isString());
        QCOMPARE(body.value("lastName").toString(), QString());
        QCOMPARE(body.value("phone").toString(), QStringLiteral("90 123 45 67"));
        // The room's 50 000, two Lag‘mon at 15 000 and one Choy at 8 000, its fraction dropped
        // before the sum.
        QCOMPARE(body.value("total").toInteger(), 50000 + 30000 + 8000);
        QCOMPARE(body.value("receivedDeposit").toInteger(), 0);
        QCOMPARE(body.value("taxMode").toString(), QString());
        // Dishes in the order they were first ordered.
        QCOMPARE(body.value("items").toArray(),
                 (QJsonArray{QJsonObject{{"id", "m2"}, {"quantity", 1}},
                             QJsonObject{{"id", "m1"}, {"quantity", 2}}}));
        QCOMPARE(body.value("note").toString(), QStringLiteral("Deraza yonida"));
        // With the exact count, a field added to the body by accident is noticed as well.
        QCOMPARE(body.size(), 13);
    }

    // Prices come from the service: one no whole number holds counts as 0, and
    // no price or quantity makes the sum overflow.
    void menuSubtotalOfHugeValues_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<qint64>("subtotal");
        // Converting a double that does not fit into an integer is undefined in C++, so such a
        // price has to be caught before the conversion.
        QTest::newRow("price beyond 64 bits") << 1e300 << 1 << qint64(0);
        QTest::newRow("negative beyond 64 bits") << -1e300 << 1 << qint64(0);
        // The plain product would be 1.8 × 10^25, far beyond the 9.2 × 10^18 a 64-bit integer can
        // hold. The expected result is 9 × 10^15.
        QTest::newRow("largest price, many") << 9e15 << 2000000000 << qint64(9000000000000000);
        // The price is cut before it is multiplied: 15 000 × 3 = 45 000, where cutting afterwards
        // would give 45 002.
        QTest::newRow("ordinary") << 15000.7 << 3 << qint64(45000);
    }
    void menuSubtotalOfHugeValues() {
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(qint64, subtotal);
        DishQuantities quantities;
        // Set directly and not through saveMenu, which would refuse more than 100 of a dish.
        quantities.set(QStringLiteral("m1"), quantity);
        const QList<QJsonObject> menu{{{"id", "m1"}, {"price", price}}};
        QCOMPARE(menuSubtotal(menu, quantities), subtotal);
    }

    // Follows one draft through five menu saves. Each save moves the total by the change in the
    // dishes' sum and does not compute it anew, so a total typed by hand is kept as the base.
    // totalRevision rises with each of these saves, but not when the total is typed.
    void menu() {
        OwnerBookingDraft draft = teahouseDraft();
        QCOMPARE(draft.menu().size(), 2);
        QCOMPARE(draft.menuButtonText(same, amount), QStringLiteral("Menyu"));
        const QList<DishField> fields = draft.menuFields(QStringLiteral("so‘m"));
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].label, QStringLiteral("Lag‘mon · 15 000 so‘m"));
        // Labels round where the sum cuts: 8000.7 is shown as 8 001, yet three of them add only 24
        // 000 further down.
        QCOMPARE(fields[1].label, QStringLiteral("Choy · 8 001 so‘m"));
        QCOMPARE(fields[0].preset, QStringLiteral("0"));

        // Two of a dish priced 15 000 adds 30 000.
        draft.saveMenu(draft.beginMenu(), {{"m1", "2"}, {"m2", "0"}});
        // 50 000 for the room and 30 000 for the dishes.
        QCOMPARE(draft.draft().value("total").toInteger(), 80000);
        QCOMPARE(draft.totalRevision(), 1);
        QCOMPARE(draft.subtotal(), qint64(30000));
        QCOMPARE(draft.menuButtonText(same, amount), QStringLiteral("Menyu · 30 000 so‘m"));
        // Opening the menu again starts from the quantities already ordered.
        QCOMPARE(draft.menuFields("so‘m")[0].preset, QStringLiteral("2"));
        // Lowering it to 0 takes it off again.
        draft.saveMenu(draft.beginMenu(), {{"m1", "0"}});
        QCOMPARE(draft.draft().value("total").toInteger(), 50000);
        QVERIFY(draft.body().value("items").toArray().isEmpty());

        // Prices are cut to whole so‘m; unreadable fields count as 0.
        draft.saveMenu(draft.beginMenu(), {{"m1", "x"}, {"m2", "3"}});
        // "x" is read as 0 for Lag‘mon, so only three Choy at 8 000 are counted.
        QCOMPARE(draft.subtotal(), qint64(24000));
        QCOMPARE(draft.draft().value("total").toInteger(), 74000);

        // The total never drops below 0 …
        draft.setText("total", "10000");
        // Removing the 24 000 of Choy from a typed total of 10 000 would give −14 000. The stored
        // number and the field's text must both show 0.
        draft.saveMenu(draft.beginMenu(), {{"m2", "0"}});
        QCOMPARE(draft.draft().value("total").toInteger(), 0);
        QCOMPARE(draft.text("total"), QStringLiteral("0"));
        // … nor rises above 1 000 000 000.
        draft.setText("total", "999990000");
        // 999 990 000 + 30 000 would pass the limit by 20 000, so the total stops at the highest
        // sum body() accepts.
        draft.saveMenu(draft.beginMenu(), {{"m1", "2"}});
        QCOMPARE(draft.draft().value("total").toInteger(), 1000000000);
        // Five saves, the two that ran into a limit included; the totals typed in between are not
        // counted.
        QCOMPARE(draft.totalRevision(), 5);
    }

    // A save is taken whole or not at all. The valid 5 for m1 must not stay behind when m2 is
    // refused, or the total and the dishes would no longer match.
    void menuQuantityLimit() {
        OwnerBookingDraft draft = teahouseDraft();
        draft.saveMenu(draft.beginMenu(), {{"m1", "1"}});
        const DishQuantities before = draft.quantities();
        const QString message = failure([&] {
            draft.saveMenu(draft.beginMenu(), {{"m1", "5"}, {"m2", "101"}});
        });
        QCOMPARE(message, QStringLiteral("Taom yoki miqdor noto‘g‘ri"));
        QVERIFY(draft.quantities() == before); // nothing taken
        QCOMPARE(draft.draft().value("total").toInteger(), 65000);
        QCOMPARE(draft.totalRevision(), 1);
        // 100 is the highest quantity allowed. m1 is not named in this save and keeps its one
        // portion, which is why the total below still contains its 15 000.
        QCOMPARE(failure([&] { draft.saveMenu(draft.beginMenu(), {{"m2", "100"}}); }), QString());
        QCOMPARE(draft.quantities().quantity("m2"), 100);
        QCOMPARE(draft.draft().value("total").toInteger(), 65000 + 800000);
    }

    // The same venue record, menu included, is used with other scopes, so it is the scope that
    // decides and not whether the venue has dishes.
    void menuOnlyForTeahouses() {
        for (const QString scope : {"sport", "gaming", "entertainment"}) {
            OwnerBookingDraft draft(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12),
                                    scope);
            QVERIFY(draft.menu().isEmpty());
            QVERIFY(draft.menuFields("so‘m").isEmpty());
        }
    }

    // The two kinds of id differ in form but not in length: the first has 32 hex digits and four
    // hyphens, the second 36 hex digits without a break.
    void requestIds() {
        const QRegularExpression owner(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QRegularExpression closed(QStringLiteral("^[0-9a-f]{36}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString a = newOwnerBookingRequestId();
            const QString b = newClosedTimeRequestId();
            QVERIFY2(owner.match(a).hasMatch(), qPrintable(a));
            QVERIFY2(closed.match(b).hasMatch(), qPrintable(b));
            seen << a << b;
        }
        // Fifty rounds add two ids each, so 100 entries in the set mean that none was repeated.
        QCOMPARE(seen.size(), 100);

        // One id per dialog, the same for every attempt.
        OwnerBookingDraft first = teahouseDraft();
        OwnerBookingDraft second = teahouseDraft();
        QVERIFY(owner.match(first.requestId()).hasMatch());
        QVERIFY(first.requestId() != second.requestId());
        // Far above the total of 50 000, so the first attempt is refused. The id must survive that
        // and both later calls, since a retry is recognised by it.
        first.setText("receivedDeposit", "999999999");
        QVERIFY(!failure([&] { first.body(); }).isEmpty());
        first.setText("receivedDeposit", "0");
        first.setText("firstName", "Ali");
        QCOMPARE(first.body().value("requestId").toString(), first.requestId());
        QCOMPARE(first.body().value("requestId").toString(), first.requestId());

        ClosedTimeDraft block(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12));
        ClosedTimeDraft other(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12));
        QVERIFY(closed.match(block.requestId()).hasMatch());
        QVERIFY(block.requestId() != other.requestId());
    }

    // Goes from no reason through a blank one to a real one on the same draft. Both refusals give
    // the same message, and the reason is kept trimmed.
    void closedTime() {
        ClosedTimeDraft draft(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12));
        QCOMPARE(draft.venueName(), QStringLiteral("Bahor"));
        QCOMPARE(draft.interval(), QStringLiteral("16.03.2026 · 10:00 – 16.03.2026 · 12:00"));
        QCOMPARE(failure([&] { draft.body(); }), QStringLiteral("Yopish sababini yozing."));
        draft.setReason("   \t ");
        QCOMPARE(draft.reason(), QString());
        QCOMPARE(failure([&] { draft.body(); }), QStringLiteral("Yopish sababini yozing."));
        draft.setReason("  Ta‘mir ishlari  ");
        QCOMPARE(draft.reason(), QStringLiteral("Ta‘mir ishlari"));
        const auto fields = draft.bodyFields();
        QCOMPARE(keys(fields), (QStringList{"requestId", "venueId", "roomId", "start", "end",
                                            "calendarBlock", "note"}));
        const QJsonObject body = draft.body();
        QCOMPARE(body.value("requestId").toString(), draft.requestId());
        QCOMPARE(body.value("venueId").toString(), QStringLiteral("v1"));
        QCOMPARE(body.value("start").toString(), QStringLiteral("2026-03-16T05:00:00.000Z"));
        QCOMPARE(body.value("end").toString(), QStringLiteral("2026-03-16T07:00:00.000Z"));
        // Compared as a JSON value, so the text "true" would not pass for the boolean.
        QCOMPARE(body.value("calendarBlock"), QJsonValue(true));
        QCOMPARE(body.value("note").toString(), QStringLiteral("Ta‘mir ishlari"));
    }

    // Both saves reach the service with their keys in the stated order.
    void savesSendTheKeysInOrder() {
        LoopbackServer server;
        // Collects the raw bytes of each request. Once parsed, the order of the keys would be
        // gone.
        QList<QByteArray> seen;
        server.server().route(QStringLiteral("/api/owner/bookings"),
                              [&seen](const QHttpServerRequest& request) {
                                  seen.append(request.body());
                                  return QHttpServerResponse(QJsonObject{{"ok", true}});
                              });
        QVERIFY(server.listen());
        // The variable belongs to the whole process, so the former value is put back after the
        // saves for the sake of later tests. The new one is set before the root is created.
        const QByteArray previous = qgetenv("SADORIK_SERVICE_URL");
        qputenv("SADORIK_SERVICE_URL", server.url().toString().toUtf8());
        Platform platform;
        OwnerMobile root(platform);

        OwnerBookingDraft booking = teahouseDraft();
        booking.setText("firstName", "Ali");
        booking.setText("phone", "901234567");
        ClosedTimeDraft closed(teahouse(), "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12));
        closed.setReason("Ta‘mir");
        // Each save is awaited before the next begins, so seen[0] is the booking and seen[1] the
        // closed time.
        QVERIFY(awaitResult(saveOwnerBooking(root, booking)));
        QVERIFY(awaitResult(saveClosedTime(root, closed)));
        qputenv("SADORIK_SERVICE_URL", previous);

        QCOMPARE(seen.size(), 2);
        const QList<QStringList> expected{keys(booking.bodyFields()), keys(closed.bodyFields())};
        for (int i = 0; i < 2; ++i) {
            QStringList order;
            for (const QString& key : expected[i]) {
                // Searches for the key with its quotes and colon, so a value that happens to
                // contain the same word does not match.
                order << QStringLiteral("\"%1\":").arg(key);
            }
            qsizetype at = 0;
            for (const QString& key : order) {
                // The search starts where the previous key was found. A key that is missing or
                // stands earlier gives −1, which is below `at` and fails with the key's name and
                // the body.
                const qsizetype found = seen[i].indexOf(key.toUtf8(), at);
                QVERIFY2(found >= at, qPrintable(key + QStringLiteral(" in ") + seen[i]));
                at = found;
            }
            // Finding the keys says nothing about their values, so the parsed request is compared
            // with the draft's body as well.
            QCOMPARE(QJsonDocument::fromJson(seen[i]).object(),
                     i == 0 ? booking.body() : closed.body());
        }
    }

    // A number is cut to its whole part, but a text must be a whole number apart from spaces
    // around it: 12.9 gives 12 while "1.5" gives nothing. Empty text, null and booleans give no
    // value instead of 0, so callers can tell an unreadable amount from a real zero.
    void wholeNumbers() {
        QCOMPARE(wholeNumber(QJsonValue(12)), std::optional<qint64>(12));
        QCOMPARE(wholeNumber(QJsonValue(12.9)), std::optional<qint64>(12));
        QCOMPARE(wholeNumber(QJsonValue(" 15 ")), std::optional<qint64>(15));
        QVERIFY(!wholeNumber(QJsonValue("1.5")));
        QVERIFY(!wholeNumber(QJsonValue("")));
        QVERIFY(!wholeNumber(QJsonValue()));
        QVERIFY(!wholeNumber(QJsonValue(true)));
    }
};

QTEST_GUILESS_MAIN(OwnerBookingTest)
#include "owner_booking_test.moc"
