// Building every cell of a grid at once takes a faster path than asking for
// one cell at a time. On random dense grids both must give the same cells:
// the same times, rooms, bookings in the same order, texts, tooltips and
// colours.
#include "calendar/all_venues_calendar.h"
#include "calendar/owner_calendar.h"
#include "core/formatting.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>

namespace {

const Translate same = [](const QString& s) { return s; };

// Tuesday 10 March 2026, 10:00 in Tashkent.
const QDateTime kNow = tashkentTime(QDate(2026, 3, 10), QTime(10, 0));
// First day shown, two days before kNow, so the grid holds days before, on and after the current
// one.
const QDate kFirst(2026, 3, 8);

// The generator is passed by reference and moves on with each draw. For one seed the data is
// repeatable, but adding or removing a draw here changes everything generated after it, bookings
// included.
QJsonArray rooms(const QString& venue, int count, QRandomGenerator& random) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject r{{"id", QStringLiteral("%1-r%2").arg(venue).arg(i)},
                      {"name", QStringLiteral("R%1").arg(i)}};
        // About one room in eight is unavailable, so the two paths are also compared on such
        // rooms.
        if (random.bounded(8) == 0) {
            r.insert("unavailable", true);
        }
        out.append(r);
    }
    return out;
}

// The wire form of a Tashkent time: mostly "+05:00", sometimes UTC with "Z",
// so the text order of "start" is not always the time order.
QString wire(const QDateTime& tashkent, QRandomGenerator& random) {
    // For example 10:00 may be written "2026-03-10T05:00:00Z" and 09:00
    // "2026-03-10T09:00:00+05:00". The first sorts earlier as text although it is an hour later,
    // so a path that orders by text and one that orders by time would disagree here.
    if (random.bounded(3) == 0) {
        return utcFromTashkent(tashkent).toString(Qt::ISODate);
    }
    return tashkent.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+05:00");
}

// Bookings of random rooms (by "roomId" or "roomIds"), times, lengths,
// statuses and sources around the first day shown.
QList<QJsonObject> bookings(const QStringList& venueIds, int roomCount, int count,
                            QRandomGenerator& random) {
    // The last status is one no other case uses, so both paths must also agree on a value they may
    // not know.
    static const char* statuses[] = {"confirmed", "pending",  "completed",
                                     "cancelled", "rejected", "strange"};
    static const char* sources[] = {"customer", "owner", "external"};
    QList<QJsonObject> out;
    for (int n = 0; n < count; ++n) {
        // Repeating an id in venueIds raises its share: {"v1", "v1", "v1", "v2"} sends about three
        // in four bookings to v1.
        const QString venue = venueIds[random.bounded(int(venueIds.size()))];
        const QString room = QStringLiteral("%1-r%2").arg(venue).arg(random.bounded(roomCount));
        // The upper bound is exclusive, so days run from three before kFirst to 33 after it, 5
        // March to 10 April. Some bookings begin before the first day shown. Minutes fall on
        // quarters, which puts many starts inside an hour and not on its edge.
        const QDateTime start = tashkentTime(kFirst.addDays(random.bounded(-3, 34)),
                                             QTime(random.bounded(24), 15 * random.bounded(4)));
        // In seconds: half the bookings last 15 to 299 minutes, the others one, two or three whole
        // days, so they cross midnight and fill several cells.
        const qint64 length =
            random.bounded(2) ? 60 * random.bounded(15, 300) : 3600 * 24 * random.bounded(1, 4);
        QJsonObject b{{"id", QStringLiteral("b%1").arg(n)},
                      {"venueId", venue},
                      {"status", QString::fromLatin1(statuses[random.bounded(6)])},
                      {"source", QString::fromLatin1(sources[random.bounded(3)])},
                      {"start", wire(start, random)}};
        // About one in twenty has no end.
        if (random.bounded(20) != 0) {
            b.insert("end", wire(start.addSecs(length), random));
        }
        // A quarter name two rooms by "roomIds". The second is drawn separately and may equal the
        // first, so a booking that lists a room twice must still come out the same from both
        // paths.
        if (random.bounded(4) == 0) {
            b.insert("roomIds", QJsonArray{room, QStringLiteral("%1-r%2").arg(venue).arg(
                                                     random.bounded(roomCount))});
        } else {
            b.insert("roomId", room);
        }
        if (random.bounded(6) == 0) {
            b.insert("calendarBlock", true);
        }
        out.append(b);
    }
    return out;
}

} // namespace

// Takes the single-cell call as the reference and compares the whole-grid call with it field by
// field, for the calendar of one venue and for the one of all venues. The expected values are
// never written down, so a change made to both paths alike passes here.
class CalendarCellsReferenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownerCellsMatchOneByOne_data();
    void ownerCellsMatchOneByOne();
    void allVenuesCellsMatchOneByOne();
};

// Five kinds of grid, each with three seeds, make fifteen rows. The seed is part of the row's
// name, so a failing row can be run again alone with the same data.
void CalendarCellsReferenceTest::ownerCellsMatchOneByOne_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("roomCount");
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 3; ++seed) {
        const QByteArray s = QByteArray::number(seed);
        QTest::newRow(("dacha " + s).constData()) << "dacha" << 3 << false << seed;
        QTest::newRow(("resort " + s).constData()) << "resort" << 12 << false << seed;
        QTest::newRow(("teahouse rooms " + s).constData()) << "choyxona" << 6 << false << seed;
        QTest::newRow(("teahouse week " + s).constData()) << "choyxona" << 4 << true << seed;
        QTest::newRow(("one room " + s).constData()) << "gaming" << 1 << false << seed;
    }
}

void CalendarCellsReferenceTest::ownerCellsMatchOneByOne() {
    QFETCH(QString, scope);
    QFETCH(int, roomCount);
    QFETCH(bool, weekly);
    QFETCH(quint32, seed);
    // The order of draws matters: rooms of v1, rooms of v2, then bookings, all from this one
    // generator.
    QRandomGenerator random(seed);

    CalendarData d;
    d.scope = scope;
    d.canBook = true;
    d.now = kNow;
    // Odd seeds use the standard appearance and seed 2 the dark one, so the colours are compared
    // in both.
    d.appearance = seed % 2 ? QStringLiteral("standard") : QStringLiteral("dark");
    d.venues = {
        QJsonObject{{"id", "v1"}, {"name", "V1"}, {"rooms", rooms("v1", roomCount, random)}},
        QJsonObject{{"id", "v2"}, {"name", "V2"}, {"rooms", rooms("v2", 2, random)}}};
    // v2 has only two rooms, yet its bookings draw from roomCount, so some name a room the venue
    // does not have. Neither path may place them differently.
    d.bookings = bookings({"v1", "v1", "v1", "v2"}, roomCount, 400, random);

    OwnerCalendar calendar;
    calendar.setData(d);
    calendar.setWeekly(weekly);
    calendar.showDay(tashkentTime(kFirst, QTime(0, 0)));
    calendar.selectRoom(QStringLiteral("v1-r0"));
    // Picks 11 March 09:00 as the start and 13 March 14:00 as the end, so that the grid is built
    // with a chosen range and `selected` is compared under it.
    calendar.pickBoundary(true, kFirst.addDays(3), QTime(9, 0));
    calendar.pickBoundary(false, kFirst.addDays(5), QTime(14, 0));

    const QList<CalendarRow> rows = calendar.rows(same);
    const QList<CalendarColumn> columns = calendar.columns();
    // Outer index is the row and inner index the column, matching rows() and columns(). The sizes
    // are checked before indexing, since a short list would otherwise be read past its end.
    const QList<QList<CalendarCell>> cells = calendar.cells(same);
    QCOMPARE(cells.size(), rows.size());
    int withBookings = 0;
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(cells[r].size(), columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const CalendarCell fast = cells[r][c];
            const CalendarCell one = calendar.cell(rows[r], columns[c], same);
            QCOMPARE(fast.start, one.start);
            QCOMPARE(fast.end, one.end);
            QCOMPARE(fast.room, one.room);
            // Compares lists, so the order of the bookings in a cell counts as well as which ones
            // they are.
            QCOMPARE(fast.bookings, one.bookings);
            QCOMPARE(fast.selected, one.selected);
            QCOMPARE(fast.text, one.text);
            QCOMPARE(fast.tooltip, one.tooltip);
            QCOMPARE(fast.tone, one.tone);
            QCOMPARE(fast.statusColor, one.statusColor);
            // Counts filled cells for the check after the loops. Two empty grids would agree on
            // everything, so more than a tenth must be filled: of 30 cells, three are too few (30
            // is not above 30) and four are enough.
            withBookings += fast.bookings.isEmpty() ? 0 : 1;
        }
    }
    // The grid is dense: many cells hold a booking.
    QVERIFY(withBookings * 10 > rows.size() * columns.size());
}

// The same comparison for the grid of all venues, where a column is a day. The seeds run in a
// plain loop, so the first difference ends the test and later seeds are not tried.
void CalendarCellsReferenceTest::allVenuesCellsMatchOneByOne() {
    for (quint32 seed = 1; seed <= 3; ++seed) {
        QRandomGenerator random(seed);
        AllVenuesData d;
        d.now = kNow;
        QStringList ids;
        static const char* types[] = {"dacha", "resort", "choyxona", "gaming"};
        // Eight venues over four types give each type twice, for example v0 and v4 are both
        // "dacha".
        for (int v = 0; v < 8; ++v) {
            const QString id = QStringLiteral("v%1").arg(v);
            ids.append(id);
            d.venues.append(QJsonObject{{"id", id},
                                        {"name", id.toUpper()},
                                        {"managementType", QString::fromLatin1(types[v % 4])},
                                        {"rooms", rooms(id, 5, random)}});
        }
        // 600 bookings over 40 rooms, about 15 for each room within some five weeks.
        d.bookings = bookings(ids, 5, 600, random);
        AllVenuesCalendar calendar(kNow);
        calendar.setData(d);
        // Set after the data and before rows, days and cells are read, so that all three describe
        // the same period.
        calendar.setDay(kFirst);

        const QList<AllVenuesRow> rows = calendar.rows();
        const QList<QDate> days = calendar.days();
        const QList<QList<AllVenuesCell>> cells = calendar.cells(same);
        QCOMPARE(cells.size(), rows.size());
        int withBookings = 0;
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(cells[r].size(), days.size());
            for (int c = 0; c < days.size(); ++c) {
                const AllVenuesCell& fast = cells[r][c];
                const AllVenuesCell one = calendar.cell(rows[r], days[c], same);
                QCOMPARE(fast.start, one.start);
                QCOMPARE(fast.end, one.end);
                QCOMPARE(fast.bookings, one.bookings);
                QCOMPARE(fast.text, one.text);
                QCOMPARE(fast.highlighted, one.highlighted);
                QCOMPARE(fast.clickable, one.clickable);
                withBookings += fast.bookings.isEmpty() ? 0 : 1;
            }
        }
        // Checked for each seed, so one dense grid cannot hide a nearly empty one.
        QVERIFY(withBookings * 10 > rows.size() * days.size());
    }
}

QTEST_GUILESS_MAIN(CalendarCellsReferenceTest)
#include "calendar_cells_reference_test.moc"
