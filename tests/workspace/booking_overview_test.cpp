// The overview's figures, month and dish counts, chart scale and layout rules.
#include "shell/owner_workspace.h"
#include "workspace/booking_overview.h"

#include "workspace_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The id is the start text, so two bookings made with the same start share an id. Each one belongs
// to venue v1, the venue reportBookingsLeaveOutBlocks selects.
QJsonObject booking(const QString& status, const QString& start, double guests, double total,
                    const QJsonArray& items = {}) {
    return {{"id", start},      {"venueId", "v1"}, {"status", status}, {"start", start},
            {"guests", guests}, {"total", total},  {"items", items}};
}

// Quantity is a JSON value rather than a number, so a row can also carry it as text, such as "4".
QJsonObject dish(const QJsonValue& name, const QJsonValue& quantity) {
    QJsonObject item{{"quantity", quantity}};
    if (!name.isUndefined()) {
        item.insert("name", name);
    }
    return item;
}

// Drops the labels but keeps the order, so a whole set of figures is compared in one step.
QList<double> values(const QList<OverviewFigure>& figures) {
    QList<double> out;
    for (const OverviewFigure& figure : figures) {
        out << figure.value;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except layout_data, which supplies the rows for
// layout. Every test builds its own bookings, so none depends on another having run.
class BookingOverviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyList() {
        QCOMPARE(values(overviewFigures({}, false)), (QList<double>{0, 0, 0, 0, 0, 0}));
        QVERIFY(monthEntries({}).isEmpty());
        QVERIFY(dishEntries({}).isEmpty());
        // With no entries the scale is 1 rather than 0, which keeps it usable as the divisor in
        // chartShare.
        QCOMPARE(chartScale({}), 1.0);
    }

    void cancelledCountsOnlyInTotalAndMonth() {
        const QList<QJsonObject> bookings{
            booking("confirmed", "2026-03-05T10:00:00Z", 4, 100000,
                    {dish("Osh", 2), QJsonValue("not an item")}),
            booking("cancelled", "2026-04-05T10:00:00Z", 6, 900000, {dish("Osh", 5)}),
            booking("pending", "2026-03-31T20:00:00Z", 2, 50000), // 1 April in Tashkent
        };
        const QList<OverviewFigure> figures = overviewFigures(bookings, false);
        QCOMPARE(figures.last().label, u"Bron summasi (so‘m)"_s);
        // All three bookings count in the first figure. Guests are 4 + 2 = 6 and the sum is 100000
        // + 50000 = 150000; the cancelled booking's 6 guests and 900000 stay out.
        QCOMPARE(values(figures), (QList<double>{3, 1, 1, 0, 6, 150000}));
        // Tashkent is five hours ahead of UTC, so 20:00Z on 31 March is 01:00 on 1 April. With the
        // cancelled booking that makes two in April.
        QCOMPARE(monthEntries(bookings), (QList<ChartEntry>{{"2026-03", 1}, {"2026-04", 2}}));
        // The cancelled booking's five portions are left out, and the array entry that is no
        // object is passed over.
        QCOMPARE(dishEntries(bookings), (QList<ChartEntry>{{"Osh", 2}}));
    }

    void finalTotalIsTheSum() {
        QJsonObject b = booking("completed", "2026-03-05T10:00:00Z", 1, 180000);
        b.insert("finalTotal", 150000);
        // finalTotal replaces total when present: 150000 is counted, not 180000.
        QCOMPARE(overviewFigures({b}, false).last().value, 150000.0);
    }

    void nineMonthsShowTheLatestSix() {
        QList<QJsonObject> bookings;
        for (int month = 1; month <= 9; ++month) {
            bookings << booking(
                "completed", QStringLiteral("2026-%1-10T10:00:00Z").arg(month, 2, 10, QChar('0')),
                1, 1);
        }
        // A second September booking gives the newest month a count of 2, so the last entry can't
        // be mistaken for another month.
        bookings << booking("completed", "2026-09-11T10:00:00Z", 1, 1);
        const QList<ChartEntry> months = monthEntries(bookings);
        QCOMPARE(months.size(), 6);
        QCOMPARE(months.first(), (ChartEntry{"2026-04", 1}));
        QCOMPARE(months.last(), (ChartEntry{"2026-09", 2}));
    }

    void staffTotalRule() {
        // Written by hand because booking() always adds a total, and here the key has to be
        // absent.
        QJsonObject noTotal{{"status", "confirmed"}, {"guests", 2}};
        QCOMPARE(overviewFigures({noTotal}, true).size(), 5);
        QCOMPARE(overviewFigures({noTotal}, false).size(), 6);
        QCOMPARE(overviewFigures({}, true).size(), 5);
        // With the flag set, the sixth figure appears once a booking has a total, even one of 0.
        // The unreadable start doesn't matter here.
        QCOMPARE(overviewFigures({booking("confirmed", "x", 1, 0)}, true).size(), 6);
    }

    void dishesSummedAndOrdered() {
        QList<QJsonObject> bookings{
            booking("confirmed", "2026-03-05T10:00:00Z", 1, 1,
                    {dish("Osh", 2), dish("Somsa", 10), dish(QJsonValue(), 1)}),
            booking("completed", "2026-03-06T10:00:00Z", 1, 1, {dish("Osh", 3), dish("Choy", "4")}),
        };
        QJsonArray more = bookings.first().value("items").toArray();
        for (int i = 0; i < 5; ++i) {
            more.append(dish(QStringLiteral("Taom %1").arg(i), 0.5));
        }
        // toArray() returned a copy, so the longer list has to be put back into the booking.
        bookings.first().insert("items", more);
        const QList<ChartEntry> dishes = dishEntries(bookings);
        // Nine different names go in and six come out: Osh is 2 + 3 = 5, Choy's text quantity
        // reads as 4, and only two of the five 0.5 entries fit.
        QCOMPARE(dishes.size(), 6);
        QCOMPARE(dishes.at(0), (ChartEntry{"Somsa", 10}));
        QCOMPARE(dishes.at(1), (ChartEntry{"Osh", 5}));
        QCOMPARE(dishes.at(2), (ChartEntry{"Choy", 4}));
        QCOMPARE(dishes.at(3), (ChartEntry{"", 1})); // an item without a name
    }

    void scaleAndShare() {
        // The scale is the largest value but at least 1, so 0.4 fills 0.4 of the chart and not all
        // of it.
        QCOMPARE(chartScale({{"a", 0.4}}), 1.0);
        QCOMPARE(chartShare(0.4, 1.0), 0.4);
        QCOMPARE(chartScale({{"a", 3}, {"b", 12}}), 12.0);
        QCOMPARE(chartShare(3, 12), 0.25);
        // A negative value is held at a share of 0.
        QCOMPARE(chartShare(-2, 12), 0.0);
    }

    void layout_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("figure");
        QTest::addColumn<bool>("sideBySide");
        // Gaps are 8 wide: six columns have five gaps, 40 in all, three have 16 and two have 8.
        // The rest of the width is divided evenly.
        QTest::newRow("wide") << 830.0 << 6 << (830.0 - 40) / 6 << true;
        QTest::newRow("just below six") << 829.0 << 3 << (829.0 - 16) / 3 << true;
        QTest::newRow("three") << 510.0 << 3 << (510.0 - 16) / 3 << false;
        QTest::newRow("two") << 509.0 << 2 << (509.0 - 8) / 2 << false;
        QTest::newRow("charts side by side from 640") << 640.0 << 3 << (640.0 - 16) / 3 << true;
    }
    void layout() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, figure);
        QFETCH(bool, sideBySide);
        QCOMPARE(figureColumns(width), columns);
        QCOMPARE(figureWidth(width), figure);
        QCOMPARE(chartsSideBySide(width), sideBySide);
    }

    void reportBookingsLeaveOutBlocks() {
        using namespace workspace_fixture;
        Root fixture;
        // The qualified name is needed because the new variable hides the function of the same
        // name within its own initialiser.
        QJsonObject dashboard = workspace_fixture::dashboard(Account{});
        QJsonObject block = booking("confirmed", "2026-03-05T10:00:00Z", 0, 0);
        block.insert("calendarBlock", true);
        block.insert("id", "block");
        dashboard.insert("bookings",
                         QJsonArray{booking("confirmed", "2026-03-06T10:00:00Z", 2, 1), block,
                                    booking("pending", "2026-03-07T10:00:00Z", 2, 1)});
        fixture.root->applyDashboard(dashboard);
        fixture.root->selectManagementVenue("v1");
        const SectionRegistry sections;
        const OwnerWorkspace workspace(*fixture.root, sections);
        const QList<QJsonObject> kept = reportBookings(*fixture.root, workspace);
        QCOMPARE(kept.size(), 2);
        // The bookings went in oldest first, so the pending one of 7 March leading the list shows
        // that the order was turned round.
        QCOMPARE(kept.first().value("status").toString(), u"pending"_s); // newest first
    }
};

QTEST_GUILESS_MAIN(BookingOverviewTest)
#include "booking_overview_test.moc"
