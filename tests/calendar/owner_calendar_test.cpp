/*
 * Checks the owner's booking calendar without a user interface: small JSON fixtures describe a
 * venue, its rooms and its bookings, and go into an OwnerCalendar together with a fixed present
 * moment. The tests then move the shown period, click cells or pick boundaries, and compare the
 * resulting grid, selection, texts and booking verdicts. Table-driven tests come in pairs, where
 * the slot ending in _data supplies rows to the slot of the same name. Data has to be set before
 * the calendar is driven, and the tests build their own calendars, so no selection carries over
 * between them. The last test fills the calendar through OwnerMobile instead of the fixtures.
 */
#include "calendar/owner_booking.h"
#include "calendar/owner_calendar.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Returns its input unchanged, so the expected strings in the tests are the source texts passed to
// the translator, not the wording of some language.
const Translate same = [](const QString& s) { return s; };

// Leaving out the hour gives midnight, which is how the tests write a plain calendar day: tk(2026,
// 3, 15) is a day, tk(2026, 3, 15, 12) a moment in it. Building each value through tashkentTime
// keeps expectations in one time zone.
QDateTime tk(int y, int m, int d, int h = 0, int min = 0) {
    return tashkentTime(QDate(y, m, d), QTime(h, min));
}

// The present moment of every test: 15 March 2026, 09:30 in Tashkent.
const QDateTime kNow = tk(2026, 3, 15, 9, 30);

// The "unavailable" key is added only when true, so ordinary rooms also cover the case where the
// key is absent.
QJsonObject room(const QString& id, bool unavailable = false) {
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), QStringLiteral("Room ") + id},
                  {QStringLiteral("price"), 100000}};
    if (unavailable) {
        r.insert(QStringLiteral("unavailable"), true);
    }
    return r;
}

// Builds venue "v1" with rooms numbered from r1; a count of 2 gives r1 and r2, and a count of 0
// gives an empty "rooms" array. Tests refer to these ids literally, so the numbering must not
// change.
QJsonObject venueWith(int roomCount, const QJsonObject& extra = {}) {
    QJsonArray rooms;
    for (int i = 1; i <= roomCount; ++i) {
        rooms.append(room(QStringLiteral("r%1").arg(i)));
    }
    QJsonObject v{{QStringLiteral("id"), QStringLiteral("v1")},
                  {QStringLiteral("name"), QStringLiteral("Venue")},
                  {QStringLiteral("rooms"), rooms}};
    // Extras are merged last and insert replaces an existing key, so a caller can override the
    // defaults above as well as add keys.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        v.insert(it.key(), it.value());
    }
    return v;
}

// Describes a booking of venue "v1" as it arrives in JSON, with both times turned into text by
// wireTime. The default status "confirmed" is one that occupies time in the grid and in the
// collision check.
QJsonObject booking(const QString& id, const QString& roomId, const QDateTime& start,
                    const QDateTime& end, const QString& status = QStringLiteral("confirmed"),
                    const QJsonObject& extra = {}) {
    QJsonObject b{{QStringLiteral("id"), id},
                  {QStringLiteral("venueId"), QStringLiteral("v1")},
                  {QStringLiteral("roomId"), roomId},
                  {QStringLiteral("roomName"), QStringLiteral("Room ") + roomId},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("start"), wireTime(start)},
                  {QStringLiteral("end"), wireTime(end)}};
    // Merging after the defaults lets a row replace them; passing {"venueId", "v2"}, for instance,
    // moves the booking to another venue.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        b.insert(it.key(), it.value());
    }
    return b;
}

// Gives a calendar holding one venue and the clock frozen at kNow. The bookings are handed over
// unfiltered, so choosing those that belong to the venue, period or room is left to the calendar
// under test.
OwnerCalendar calendar(const QString& scope, int roomCount, const QList<QJsonObject>& bookings = {},
                       bool canBook = true, const QJsonObject& venueExtra = {}) {
    OwnerCalendar c;
    CalendarData d;
    d.venues = {venueWith(roomCount, venueExtra)};
    d.bookings = bookings;
    d.scope = scope;
    d.canBook = canBook;
    d.now = kNow;
    c.setData(d);
    return c;
}

} // namespace

// Holds no fields; each private slot without the _data suffix is run by Qt Test as a separate test
// function.
class OwnerCalendarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row states the geometry expected for one kind of venue. Hourly grids have 24 rows and
    // begin at midnight; nightly ones have 30 day columns and begin at 12:00. The window end is
    // exclusive, so one day from 15 March ends at 16 March 00:00.
    void layout_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("roomCount");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<bool>("dayColumns");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDateTime>("windowStart");
        QTest::addColumn<QDateTime>("windowEnd");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("columnRooms");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstRow");

        QTest::newRow("teahouse, rooms as columns")
            << "choyxona" << 3 << false << 1 << false << 1 << tk(2026, 3, 15) << tk(2026, 3, 16)
            << QStringList{"Room r1", "Room r2", "Room r3"} << QStringList{"r1", "r2", "r3"} << 24
            << "00:00";
        // With a single room the columns are free to show days, so two appear, yet the step stays
        // 1: moving on by one period shifts the view by one day and keeps one of the two in sight.
        QTest::newRow("one room: today and tomorrow")
            << "sport" << 1 << false << 2 << true << 1 << tk(2026, 3, 15) << tk(2026, 3, 17)
            << QStringList{"15.03", "16.03"} << QStringList{"r1", "r1"} << 24 << "00:00";
        // Weekly view swaps room columns for days, so all seven columns carry the same room, r1,
        // which is the first one because none was selected.
        QTest::newRow("weekly: seven days of the selected room")
            << "gaming" << 3 << true << 7 << true << 7 << tk(2026, 3, 15) << tk(2026, 3, 22)
            << QStringList{"15.03", "16.03", "17.03", "18.03", "19.03", "20.03", "21.03"}
            << QStringList(7, "r1") << 24 << "00:00";
        // Thirty nights from 15 March 12:00 end on 14 April 12:00. Two rooms still give a single
        // row, as a dacha is let as a whole. The empty label list means the column labels are not
        // compared.
        QTest::newRow("dacha by the night from 12:00, one row")
            << "dacha" << 2 << false << 30 << true << 30 << tk(2026, 3, 15, 12)
            << tk(2026, 4, 14, 12) << QStringList() << QStringList(30, "r1") << 1 << "Butun dacha";
        // Here the rows stand for rooms, so the room stored in the columns is only the selected
        // one, r1, for all 30. Setting weekly leaves the 30-day step and the column count as they
        // are.
        QTest::newRow("resort: one row per room, weekly ignored")
            << "resort" << 3 << true << 30 << true << 30 << tk(2026, 3, 15, 12)
            << tk(2026, 4, 14, 12) << QStringList() << QStringList(30, "r1") << 3 << "Room r1";
    }
    // QTEST compares a value with the column of that name in the current row; QFETCH is needed
    // only where the value takes part in the code.
    void layout() {
        QFETCH(QString, scope);
        QFETCH(int, roomCount);
        QFETCH(bool, weekly);
        OwnerCalendar c = calendar(scope, roomCount);
        c.setWeekly(weekly);
        QTEST(c.columnCount(), "columnCount");
        QTEST(c.dayColumns(), "dayColumns");
        QTEST(c.periodStep(), "step");
        QTEST(c.windowStart(), "windowStart");
        QTEST(c.windowEnd(), "windowEnd");
        const QList<CalendarColumn> cols = c.columns();
        QStringList gotLabels;
        QStringList rooms;
        for (const CalendarColumn& col : cols) {
            gotLabels << col.label;
            rooms << col.room;
        }
        QFETCH(QStringList, labels);
        if (!labels.isEmpty()) {
            QCOMPARE(gotLabels, labels);
        }
        // A column's date is the day at midnight even in nightly grids, whose window begins at
        // 12:00 on that day.
        QCOMPARE(cols.first().date, tk(2026, 3, 15));
        QTEST(rooms, "columnRooms");
        const QList<CalendarRow> rows = c.rows(same);
        QTEST(int(rows.size()), "rows");
        QTEST(rows.first().label, "firstRow");
        // Nightly rows are labelled by room or by the whole house, so a closing 23:00 row exists
        // only in hourly grids.
        if (!c.overnight()) {
            QCOMPARE(rows.last().label, QStringLiteral("23:00"));
        }
    }

    // Follows the anchor, the first day shown, through showDay, the period steps and showToday,
    // with dates chosen so that the arithmetic crosses month and year ends.
    void periodMovesAndCrossesMonths() {
        OwnerCalendar c = calendar(QStringLiteral("dacha"), 1);
        c.showDay(tk(2026, 1, 30, 17, 45));
        // The time of day is dropped: 30 January 17:45 becomes an anchor at midnight.
        QCOMPARE(*c.anchor(), tk(2026, 1, 30));
        // Two days of January and 28 of February make the 30 columns. The last night begins on 28
        // February and ends at 12:00 on 1 March, which is why the window ends a day later than the
        // last column and the period text.
        QCOMPARE(c.columns().last().date, tk(2026, 2, 28));
        QCOMPARE(c.windowEnd(), tk(2026, 3, 1, 12));
        QCOMPARE(c.periodText(), QStringLiteral("30.01.2026 – 28.02.2026"));
        // One step is 30 days, not a month: 30 January goes to 1 March. Two steps back from there
        // pass 30 January and reach 31 December 2025.
        c.nextPeriod();
        QCOMPARE(*c.anchor(), tk(2026, 3, 1));
        c.previousPeriod();
        c.previousPeriod();
        QCOMPARE(*c.anchor(), tk(2025, 12, 31));

        // A one-room calendar shows two days but steps by one, so the next period is 16 to 17
        // March and shares 16 March with the previous one.
        OwnerCalendar one = calendar(QStringLiteral("choyxona"), 1);
        one.nextPeriod();
        QCOMPARE(*one.anchor(), tk(2026, 3, 16));
        QCOMPARE(one.periodText(), QStringLiteral("16.03.2026 – 17.03.2026"));
        // Several rooms leave space for one day only, and the period text is then a single date
        // instead of a range.
        OwnerCalendar rooms = calendar(QStringLiteral("choyxona"), 3);
        QCOMPARE(rooms.periodText(), QStringLiteral("15.03.2026"));
        rooms.showDay(tk(2026, 3, 31, 23));
        rooms.showToday();
        QCOMPARE(*rooms.anchor(), tk(2026, 3, 15));
    }

    // Two intervals overlap only if they share some time; meeting at an end point does not count.
    // This is what lets one booking start at the moment another ends.
    void overlapsRule_data() {
        QTest::addColumn<bool>("aSet");
        QTest::addColumn<int>("aHour");
        QTest::addColumn<int>("bHour");
        QTest::addColumn<bool>("expected");
        // Against the interval 10:00–12:00.
        QTest::newRow("inside") << true << 10 << 11 << true;
        QTest::newRow("covers") << true << 8 << 14 << true;
        // 08:00–10:00 ends exactly where 10:00–12:00 begins. An inclusive comparison would turn
        // this row and the next one true and make back-to-back bookings collide.
        QTest::newRow("touches the start") << true << 8 << 10 << false;
        QTest::newRow("touches the end") << true << 12 << 13 << false;
        QTest::newRow("one hour into the end") << true << 11 << 13 << true;
        QTest::newRow("unset start") << false << 10 << 11 << false;
    }
    void overlapsRule() {
        QFETCH(bool, aSet);
        QFETCH(int, aHour);
        QFETCH(int, bHour);
        // The flag decides whether the start is given at all, because the rule takes optional
        // bounds and a half-set selection must overlap nothing.
        const std::optional<QDateTime> a =
            aSet ? std::optional<QDateTime>(tk(2026, 3, 16, aHour)) : std::nullopt;
        QTEST(overlaps(a, tk(2026, 3, 16, bHour), tk(2026, 3, 16, 10), tk(2026, 3, 16, 12)),
              "expected");
        // The same holds for a missing end, even though the start, 10:00, lies within 09:00–12:00.
        QVERIFY(
            !overlaps(tk(2026, 3, 16, 10), std::nullopt, tk(2026, 3, 16, 9), tk(2026, 3, 16, 12)));
    }

    // A dacha has one row for the whole house, so a booking counts there whatever its room id
    // says. A resort has a row per room and needs the id to match.
    void dachaDrawsEveryBookingInItsRow() {
        const QJsonObject other =
            booking("b1", "somewhere-else", tk(2026, 3, 16, 12), tk(2026, 3, 18, 12));
        OwnerCalendar dacha = calendar(QStringLiteral("dacha"), 1, {other});
        const auto cells = dacha.cells(same);
        // The grid is indexed by row, then by column. Columns start on 15 March, so column 1 is
        // the night from 16 March 12:00 to 17 March 12:00, and the two-night booking fills columns
        // 1 and 2.
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0][0].bookings.size(), 0); // 15 March
        QCOMPARE(cells[0][1].bookings.size(), 1); // the night of 16 March
        QCOMPARE(cells[0][2].bookings.size(), 1);
        QCOMPARE(cells[0][3].bookings.size(), 0); // check-out day at 12:00
        QCOMPARE(cells[0][1].text, QStringLiteral("Tasdiqlangan"));

        // The same booking names a room this venue does not have, so neither of the two resort
        // rows may show it.
        OwnerCalendar resort = calendar(QStringLiteral("resort"), 2, {other});
        for (const auto& row : resort.cells(same)) {
            for (const CalendarCell& c : row) {
                QVERIFY(c.bookings.isEmpty());
            }
        }
        // A booking spanning two rooms through "roomIds" is drawn on both.
        QJsonObject both = booking("b2", "r1", tk(2026, 3, 16, 12), tk(2026, 3, 17, 12));
        both.insert(QStringLiteral("roomIds"), QJsonArray{"r1", "r2"});
        OwnerCalendar two = calendar(QStringLiteral("resort"), 2, {both});
        const auto grid = two.cells(same);
        QCOMPARE(grid[0][1].bookings.size(), 1);
        QCOMPARE(grid[1][1].bookings.size(), 1);
    }

    // Each row gives the bookings, the hour looked at on 16 March, and the text, tone and tooltip
    // expected in that cell.
    void cellTexts_data() {
        QTest::addColumn<QList<QJsonObject>>("bookings");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("tooltip");

        const QJsonObject pending =
            booking("p", "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12), "pending");
        const QJsonObject owner = booking("o", "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12),
                                          "confirmed", {{"source", "owner"}});
        const QJsonObject block =
            booking("k", "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12), "confirmed",
                    {{"source", "owner"}, {"calendarBlock", true}});
        // Starts at 10:30, inside the 10:00 cell and not at its edge, so it is found there only if
        // cells are matched by overlap and not by equal start times.
        const QJsonObject later =
            booking("l", "r1", tk(2026, 3, 16, 10, 30), tk(2026, 3, 16, 11), "completed");
        QTest::newRow("empty future")
            << QList<QJsonObject>{} << 10 << "" << int(CellTone::Surface) << "16.03.2026 · 10:00";
        QTest::newRow("status colour and times")
            << QList<QJsonObject>{pending} << 10 << "10:00 – 12:00" << int(CellTone::Status)
            << "16.03.2026 · 10:00 · 10:00 – 12:00";
        // Looks at 11:00, the second hour of a 10:00–12:00 booking: the text still shows the whole
        // interval, while the tooltip begins with the cell's own hour.
        QTest::newRow("own booking")
            << QList<QJsonObject>{owner} << 11 << "10:00 – 12:00"
            << int(CellTone::TertiaryContainer) << "16.03.2026 · 11:00 · 10:00 – 12:00";
        // The block also has the source "owner", so this row fixes the order of the checks: closed
        // time takes precedence over the look of an own booking.
        QTest::newRow("closed time shows its title")
            << QList<QJsonObject>{block} << 10 << "Kalendar yopiq" << int(CellTone::SurfaceHighest)
            << "16.03.2026 · 10:00 · Kalendar yopiq";
        // More than one booking in a cell is shown as a count, here 2, and the colour comes from
        // the first of them, the pending one.
        QTest::newRow("two bookings")
            << QList<QJsonObject>{pending, later} << 10 << "2 · Bronlar" << int(CellTone::Status)
            << "16.03.2026 · 10:00 · 2 · Bronlar";
        // The booking ends at 12:00 and the cell starts at 12:00, so the cell stays empty.
        QTest::newRow("ends at the cell start") << QList<QJsonObject>{pending} << 12 << ""
                                                << int(CellTone::Surface) << "16.03.2026 · 12:00";
        // An external booking names its channel, so the desk sees where it comes from.
        const QJsonObject airbnb =
            booking("x", "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12), "confirmed",
                    {{"source", "external"}, {"externalChannel", "Airbnb"}});
        QTest::newRow("external booking's channel")
            << QList<QJsonObject>{airbnb} << 10 << "10:00 – 12:00" << int(CellTone::Status)
            << "16.03.2026 · 10:00 · 10:00 – 12:00\nTashqi bandlik · Airbnb";
        // The count hides which bookings are inside, so the tooltip still adds a line for the
        // external one, although it is second in the list.
        QTest::newRow("channel among several")
            << QList<QJsonObject>{pending, airbnb} << 10 << "2 · Bronlar" << int(CellTone::Status)
            << "16.03.2026 · 10:00 · 2 · Bronlar\nTashqi bandlik · Airbnb";
    }
    void cellTexts() {
        QFETCH(QList<QJsonObject>, bookings);
        QFETCH(int, hour);
        OwnerCalendar c = calendar(QStringLiteral("choyxona"), 1, bookings);
        // Moves the anchor so that column 0 is 16 March, the day of all the bookings in the table.
        c.showDay(tk(2026, 3, 16));
        // Row 0 is 00:00 and each row is one hour, which lets the hour serve as the row index.
        const CalendarCell cell = c.cell(c.rows(same)[hour], c.columns()[0], same);
        QTEST(cell.text, "text");
        QTEST(int(cell.tone), "tone");
        QTEST(cell.tooltip, "tooltip");
        // The colour is present exactly when the tone is Status; other tones must leave it empty,
        // so code that paints a cell has to test the tone or the optional before reading it.
        QCOMPARE(cell.statusColor.has_value(), cell.tone == CellTone::Status);
        if (cell.tone == CellTone::Status) {
            QCOMPARE(*cell.statusColor,
                     *bookingColor(bookings.first().value("status").toString(), "standard"));
        }
        // The painted grid holds the same cells.
        const CalendarCell painted = c.cells(same)[hour][0];
        QCOMPARE(painted.text, cell.text);
        QCOMPARE(painted.tone, cell.tone);
    }

    // An empty cell is dimmed once its start has passed, even while its hour is still running, and
    // a selected cell gets its own mark and tone.
    void cellTonesFollowTimeAndSelection() {
        OwnerCalendar c = calendar(QStringLiteral("choyxona"), 1);
        const auto cells = c.cells(same);
        QCOMPARE(cells[9][0].tone, CellTone::SurfaceHighest); // 09:00 began before 09:30
        QCOMPARE(cells[10][0].tone, CellTone::Surface);       // 10:00 is still ahead
        c.chooseCell(tk(2026, 3, 15, 10), "r1", {});
        const auto selected = c.cells(same);
        QCOMPARE(selected[10][0].text, QStringLiteral("✓"));
        QCOMPARE(selected[10][0].tone, CellTone::PrimaryContainer);
        QVERIFY(selected[10][0].selected);
        // One click selects 10:00–11:00. The 11:00 cell only touches that interval, and the 10:00
        // cell of the next column differs by date, so neither is marked.
        QVERIFY(!selected[11][0].selected);
        QCOMPARE(selected[10][1].tone, CellTone::Surface); // tomorrow, same hour
    }

    // venueBookings lists the venue's bookings in the shown period whatever their status, while
    // gridBookings keeps only those drawn in cells. The fixtures each miss one condition: another
    // day, another venue, or a cancelled or rejected status.
    void venueAndGridBookings() {
        const QJsonObject late = booking("late", "r1", tk(2026, 3, 15, 20), tk(2026, 3, 15, 21));
        const QJsonObject early =
            booking("early", "r2", tk(2026, 3, 15, 8), tk(2026, 3, 15, 9), "cancelled");
        const QJsonObject tomorrow = booking("t", "r1", tk(2026, 3, 16, 8), tk(2026, 3, 16, 9));
        QJsonObject elsewhere = booking("x", "r1", tk(2026, 3, 15, 8), tk(2026, 3, 15, 9));
        elsewhere.insert("venueId", "v2");
        const QJsonObject rejected =
            booking("rj", "r1", tk(2026, 3, 15, 12), tk(2026, 3, 15, 13), "rejected");
        OwnerCalendar c =
            calendar(QStringLiteral("choyxona"), 2, {late, early, tomorrow, elsewhere, rejected});
        QStringList ids;
        for (const QJsonObject& b : c.venueBookings()) {
            ids << b.value("id").toString();
        }
        // Ordered by start, 08:00, 12:00, 20:00, although the input began with the latest. The
        // cancelled and rejected ones are still listed.
        QCOMPARE(ids, (QStringList{"early", "rj", "late"}));
        ids.clear();
        for (const QJsonObject& b : c.gridBookings()) {
            ids << b.value("id").toString();
        }
        // Cancelled and rejected bookings free their time, so only "late" is left to draw.
        QCOMPARE(ids, (QStringList{"late"}));
        c.setWeekly(true);
        // Seven days bring in the booking of 16 March, 3 + 1 = 4. The one on r2 still counts
        // although the weekly columns show r1, and the one of venue v2 stays out.
        QCOMPARE(c.venueBookings().size(), 4);
    }

    // An archived venue is not taken as the current one, so rooms are empty and booking is refused
    // even though the right to book was granted. A draft is left out of the active venues too.
    void archivedAndDraftVenues() {
        OwnerCalendar archived =
            calendar(QStringLiteral("choyxona"), 2, {}, true, QJsonObject{{"archived", true}});
        QVERIFY(!archived.venue());
        QVERIFY(archived.rooms().isEmpty());
        QVERIFY(!archived.canBook());
        OwnerCalendar draft =
            calendar(QStringLiteral("choyxona"), 2, {}, true, QJsonObject{{"draft", true}});
        QVERIFY(draft.activeVenues().isEmpty());
        OwnerCalendar open = calendar(QStringLiteral("choyxona"), 2);
        QCOMPARE(open.activeVenues().size(), 1);
    }

    // Clicks and rooms are parallel lists: click i lands on room i. The remaining columns describe
    // the last action and the selection after all the clicks.
    void chooseCell_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("canBook");
        QTest::addColumn<QList<QDateTime>>("clicks");
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<int>("lastKind");
        QTest::addColumn<QDateTime>("rangeStart");
        QTest::addColumn<QDateTime>("rangeEnd");
        QTest::addColumn<bool>("awaitingEnd");

        // An invalid date stands for a bound that is not set.
        const QDateTime none;
        QTest::newRow("one click selects an hour")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 10)} << QStringList{"r1"}
            << int(CellAction::SelectionStarted) << tk(2026, 3, 15, 10) << tk(2026, 3, 15, 11)
            << true;
        // The second click gives the end moment, not the last cell included: 10:00 and then 12:00
        // covers the cells 10:00 and 11:00.
        QTest::newRow("10:00 then 12:00 selects 10:00-12:00")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 10), tk(2026, 3, 15, 12)}
            << QStringList{"r1", "r1"} << int(CellAction::SelectionEnded) << tk(2026, 3, 15, 10)
            << tk(2026, 3, 15, 12) << false;
        // The click at 11:00 cannot end a selection begun at 14:00, so it becomes a new start with
        // the default length of one hour, 11:00–12:00.
        QTest::newRow("a click before the start starts anew")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 14), tk(2026, 3, 15, 11)}
            << QStringList{"r1", "r1"} << int(CellAction::SelectionStarted) << tk(2026, 3, 15, 11)
            << tk(2026, 3, 15, 12) << true;
        // A selection belongs to one room, so a click on r2 drops the one begun on r1 and starts
        // again there.
        QTest::newRow("another room starts anew")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 10), tk(2026, 3, 15, 12)}
            << QStringList{"r1", "r2"} << int(CellAction::SelectionStarted) << tk(2026, 3, 15, 12)
            << tk(2026, 3, 15, 13) << true;
        QTest::newRow("a third click starts anew")
            << "choyxona" << true
            << QList<QDateTime>{tk(2026, 3, 15, 10), tk(2026, 3, 15, 12), tk(2026, 3, 15, 16)}
            << QStringList{"r1", "r1", "r1"} << int(CellAction::SelectionStarted)
            << tk(2026, 3, 15, 16) << tk(2026, 3, 15, 17) << true;
        // The 09:00 cell began half an hour before the present, 09:30, so it cannot be a start
        // even though part of the hour remains.
        QTest::newRow("a cell that has begun is ignored")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 9)} << QStringList{"r1"}
            << int(CellAction::Nothing) << none << none << false;
        QTest::newRow("without the right nothing happens")
            << "choyxona" << false << QList<QDateTime>{tk(2026, 3, 15, 10)} << QStringList{"r1"}
            << int(CellAction::Nothing) << none << none << false;
        QTest::newRow("an unavailable room is not chosen")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 10)} << QStringList{"r9"}
            << int(CellAction::Nothing) << none << none << false;
        QTest::newRow("a room of another venue is not chosen")
            << "choyxona" << true << QList<QDateTime>{tk(2026, 3, 15, 10)} << QStringList{"zz"}
            << int(CellAction::Nothing) << none << none << false;
        // The second click is the check-out day: 16 and 18 March, both at 12:00, make two nights,
        // and the night of 18 March is not included.
        QTest::newRow("nights: check-in then check-out day")
            << "dacha" << true << QList<QDateTime>{tk(2026, 3, 16, 12), tk(2026, 3, 18, 12)}
            << QStringList{"r1", "r1"} << int(CellAction::SelectionEnded) << tk(2026, 3, 16, 12)
            << tk(2026, 3, 18, 12) << false;
        // A single click in a nightly grid takes one night, 12:00 to 12:00, where an hourly grid
        // would take one hour.
        QTest::newRow("one night on one click")
            << "resort" << true << QList<QDateTime>{tk(2026, 3, 16, 12)} << QStringList{"r2"}
            << int(CellAction::SelectionStarted) << tk(2026, 3, 16, 12) << tk(2026, 3, 17, 12)
            << true;
    }
    void chooseCell() {
        QFETCH(QString, scope);
        QFETCH(bool, canBook);
        QFETCH(QList<QDateTime>, clicks);
        QFETCH(QStringList, rooms);
        OwnerCalendar c = calendar(scope, 2, {}, canBook);
        // Adds the unavailable room r9 beside r1 and r2. JSON values are copies, so the changed
        // array has to go back into the venue, the venue into the data, and the data into the
        // calendar through setData.
        CalendarData d = c.data();
        QJsonObject v = d.venues.first();
        QJsonArray list = v.value("rooms").toArray();
        list.append(room("r9", true));
        v.insert("rooms", list);
        d.venues = {v};
        c.setData(d);
        CellAction last;
        for (int i = 0; i < clicks.size(); ++i) {
            // The empty list says that the clicked cell holds no bookings; otherwise a first click
            // would open them instead of starting a selection.
            last = c.chooseCell(clicks[i], rooms[i], {});
        }
        QTEST(int(last.kind), "lastKind");
        QFETCH(QDateTime, rangeStart);
        QFETCH(QDateTime, rangeEnd);
        // An unset bound becomes an invalid date here, which equals the "none" of the table.
        QCOMPARE(c.rangeStart().value_or(QDateTime()), rangeStart);
        QCOMPARE(c.rangeEnd().value_or(QDateTime()), rangeEnd);
        QTEST(c.awaitingEnd(), "awaitingEnd");
        // When a click was refused there is no range, and then nothing is expected of the selected
        // room.
        if (rangeStart.isValid()) {
            QCOMPARE(c.selectedRoomId(), rooms.last());
        }
    }

    // With no selection waiting for its end, a click on an occupied cell opens what is there: one
    // booking directly, several as a list for that day.
    void chooseCellOpensBookings() {
        const QJsonObject a = booking("a", "r1", tk(2026, 3, 16, 10), tk(2026, 3, 16, 11));
        const QJsonObject b = booking("b", "r1", tk(2026, 3, 16, 10, 30), tk(2026, 3, 16, 12));
        OwnerCalendar c = calendar(QStringLiteral("choyxona"), 2, {a, b});
        CellAction two = c.chooseCell(tk(2026, 3, 16, 10), "r1", {a, b});
        QCOMPARE(two.kind, CellAction::OpenDay);
        QCOMPARE(two.day, tk(2026, 3, 16));
        QCOMPARE(two.bookings.size(), 2);
        // The list is narrowed to the clicked room, and the day is given at midnight even though
        // the click was at 10:00.
        QCOMPARE(two.resource, std::optional<QString>("r1"));
        CellAction one = c.chooseCell(tk(2026, 3, 16, 11), "r1", {b});
        QCOMPARE(one.kind, CellAction::OpenBooking);
        QCOMPARE(one.booking.value("id").toString(), QStringLiteral("b"));
        // Opening a booking must leave the selection untouched.
        QVERIFY(!c.rangeStart());

        // A dacha is one unit, so its day list carries no room to filter by.
        OwnerCalendar dacha = calendar(QStringLiteral("dacha"), 1, {a, b});
        CellAction all = dacha.chooseCell(tk(2026, 3, 16, 12), "r1", {a, b});
        QCOMPARE(all.kind, CellAction::OpenDay);
        QVERIFY(!all.resource);

        // The second click of a selection wins over the bookings of its cell.
        c.chooseCell(tk(2026, 3, 16, 8), "r1", {});
        // A selection from 08:00 may end at 10:00, the moment the booking "a" begins, as the two
        // only touch. If the occupied cell opened its bookings here, a free gap right before a
        // booking could not be selected by clicks.
        CellAction end = c.chooseCell(tk(2026, 3, 16, 10), "r1", {a, b});
        QCOMPARE(end.kind, CellAction::SelectionEnded);
        QCOMPARE(*c.rangeEnd(), tk(2026, 3, 16, 10));
    }

    // Opening a column header or the first day yields a day, a list of bookings and perhaps a
    // room, which dayBookings then narrows down. The booking "a" runs past midnight, from 22:00 to
    // 01:00.
    void columnHeadersAndDayDetails() {
        const QJsonObject a = booking("a", "r2", tk(2026, 3, 15, 22), tk(2026, 3, 16, 1));
        const QJsonObject b =
            booking("b", "r1", tk(2026, 3, 15, 10), tk(2026, 3, 15, 11), "cancelled");
        OwnerCalendar rooms = calendar(QStringLiteral("choyxona"), 2, {a, b});
        const QList<CalendarColumn> cols = rooms.columns();
        CellAction header = rooms.openColumn(cols[1]);
        QCOMPARE(header.resource, std::optional<QString>("r2"));
        // Column 1 is room r2, so only "a" remains; "b" is on r1.
        QCOMPARE(dayBookings(header.day, header.bookings, header.resource, false).size(), 1);
        CellAction first = rooms.openFirstDay();
        QVERIFY(!first.resource);
        // Without a room both are listed, sorted by start: "b" at 10:00 comes before "a" at 22:00
        // although it was given second.
        const QList<QJsonObject> all = dayBookings(first.day, first.bookings, std::nullopt, false);
        QCOMPARE(all.size(), 2); // cancelled bookings are listed
        QCOMPARE(all.first().value("id").toString(), QStringLiteral("b"));

        OwnerCalendar week = calendar(QStringLiteral("choyxona"), 2, {a, b});
        week.setWeekly(true);
        // In the weekly view a column is a day and not a room, so its header must not filter by
        // room.
        QVERIFY(!week.openColumn(week.columns()[0]).resource);

        // By the night a day runs from 12:00 to 12:00.
        const QJsonObject night = booking("n", "r1", tk(2026, 3, 16, 12), tk(2026, 3, 17, 12));
        // The last argument chooses where a day begins. The stay ends on 17 March at 12:00,
        // exactly where the nightly 17 March starts, so it is absent there; counted from midnight,
        // 17 March still contains its last twelve hours.
        QCOMPARE(dayBookings(tk(2026, 3, 16), {night}, std::nullopt, true).size(), 1);
        QCOMPARE(dayBookings(tk(2026, 3, 17), {night}, std::nullopt, true).size(), 0);
        QCOMPARE(dayBookings(tk(2026, 3, 17), {night}, std::nullopt, false).size(), 1);
    }

    // Setting a bound by date and time, unlike clicking, accepts minutes and keeps the other bound
    // when the two are still in order.
    void pickBoundary() {
        OwnerCalendar hourly = calendar(QStringLiteral("choyxona"), 2);
        // With nothing selected the picker offers 15 March at 12:00; once a bound is set it offers
        // that bound, as the 15:30 check below shows.
        QCOMPARE(hourly.boundaryPickerDay(true), tk(2026, 3, 15));
        QCOMPARE(hourly.boundaryPickerTime(true), QTime(12, 0));
        hourly.chooseCell(tk(2026, 3, 15, 10), "r1", {});
        QVERIFY(hourly.awaitingEnd());
        // The click left 10:00–11:00 on 15 March. The new start lies after that end, so the end
        // moves to one hour past the start, 15:30. The shown period follows to 20 March, and the
        // calendar no longer waits for a second click.
        hourly.pickBoundary(true, QDate(2026, 3, 20), QTime(14, 30));
        QCOMPARE(*hourly.rangeStart(), tk(2026, 3, 20, 14, 30));
        QCOMPARE(*hourly.rangeEnd(), tk(2026, 3, 20, 15, 30)); // the old end was not after it
        QCOMPARE(*hourly.anchor(), tk(2026, 3, 20));
        QVERIFY(!hourly.awaitingEnd());
        QCOMPARE(hourly.boundaryPickerTime(false), QTime(15, 30));
        hourly.pickBoundary(false, QDate(2026, 3, 20), QTime(18, 0));
        QCOMPARE(*hourly.rangeStart(), tk(2026, 3, 20, 14, 30));
        QCOMPARE(*hourly.rangeEnd(), tk(2026, 3, 20, 18, 0));
        // A new start before the end keeps the end.
        hourly.pickBoundary(true, QDate(2026, 3, 20), QTime(16, 0));
        QCOMPARE(*hourly.rangeEnd(), tk(2026, 3, 20, 18, 0));
        QCOMPARE(hourly.startButtonText(same), QStringLiteral("Boshlanish · 20.03.2026 · 16:00"));
        QCOMPARE(hourly.endButtonText(same), QStringLiteral("Tugash · 20.03.2026 · 18:00"));

        OwnerCalendar nights = calendar(QStringLiteral("dacha"), 1);
        QCOMPARE(nights.startButtonText(same), QStringLiteral("Kirish sanasi"));
        // Only the check-out is picked, with no start yet, so the start is set one night earlier:
        // 2 April 12:00 gives 1 April 12:00. The period moves to the start, not to the picked day.
        nights.pickBoundary(false, QDate(2026, 4, 2), QTime(9, 15)); // the time is ignored
        QCOMPARE(*nights.rangeEnd(), tk(2026, 4, 2, 12));
        QCOMPARE(*nights.rangeStart(), tk(2026, 4, 1, 12));
        QCOMPARE(*nights.anchor(), tk(2026, 4, 1));
        // Nightly buttons show the date alone, since the hour is fixed at 12:00; hourly ones add
        // the time.
        QCOMPARE(nights.endButtonText(same), QStringLiteral("Chiqish sanasi · 02.04.2026"));
        QCOMPARE(nights.windowStart(), tk(2026, 4, 1, 12));
    }

    // Each row offers one existing booking and says whether it blocks the selection; it has to
    // overlap in time, be in the same venue and room, and still hold its time.
    void collision_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QJsonObject>("other");
        QTest::addColumn<bool>("collides");

        // The selection is 16 March 10:00–12:00 on room r1.
        const auto b = [](const QString& roomId, int from, int to, const QString& status,
                          const QJsonObject& extra = {}) {
            return booking("x", roomId, tk(2026, 3, 16, from), tk(2026, 3, 16, to), status, extra);
        };
        QTest::newRow("pending overlaps") << "choyxona" << b("r1", 11, 13, "pending") << true;
        QTest::newRow("confirmed closed time")
            << "choyxona" << b("r1", 9, 10 + 1, "confirmed", {{"calendarBlock", true}}) << true;
        QTest::newRow("touching before") << "choyxona" << b("r1", 8, 10, "confirmed") << false;
        QTest::newRow("touching after") << "choyxona" << b("r1", 12, 14, "confirmed") << false;
        QTest::newRow("another room") << "choyxona" << b("r2", 10, 12, "confirmed") << false;
        // The main room id is r2, so only the "roomIds" list ties this booking to r1. Checking
        // "roomId" alone would miss it.
        QTest::newRow("listed in roomIds")
            << "choyxona" << b("r2", 10, 12, "confirmed", {{"roomIds", QJsonArray{"r1"}}}) << true;
        QTest::newRow("any room of a dacha") << "dacha" << b("r2", 10, 12, "confirmed") << true;
        QTest::newRow("cancelled") << "choyxona" << b("r1", 10, 12, "cancelled") << false;
        // Completed by the system at 11:00, the booking gives up its time although its planned end
        // is 12:00.
        QTest::newRow("completed automatically")
            << "choyxona"
            << b("r1", 10, 12, "completed",
                 {{"completionMethod", "automatic"},
                  {"completedAt", wireTime(tk(2026, 3, 16, 11))}})
            << false;
        // Differs from the row above only in the method: completed by hand at 11:00, it keeps its
        // time up to the planned end of 12:00.
        QTest::newRow("completed by hand before its end")
            << "choyxona"
            << b("r1", 10, 12, "completed",
                 {{"completionMethod", "manual"}, {"completedAt", wireTime(tk(2026, 3, 16, 11))}})
            << true;
        // The boundary case: a manual completion exactly at the planned end, 12:00, already counts
        // as finished.
        QTest::newRow("completed by hand at its end")
            << "choyxona"
            << b("r1", 10, 12, "completed",
                 {{"completionMethod", "manual"}, {"completedAt", wireTime(tk(2026, 3, 16, 12))}})
            << false;
        QTest::newRow("another venue")
            << "choyxona" << b("r1", 10, 12, "confirmed", {{"venueId", "v2"}}) << false;
    }
    // No room is selected here, so the calendar falls back to the first, r1, which is the room the
    // table is written for.
    void collision() {
        QFETCH(QString, scope);
        QFETCH(QJsonObject, other);
        OwnerCalendar c = calendar(scope, 2, {other});
        if (c.overnight()) {
            // The nights of 15 and 16 March hold 16 March 10:00–12:00.
            c.pickBoundary(true, QDate(2026, 3, 15));
            // The picks leave out the time, which nightly calendars set to 12:00; the selection
            // becomes 15 March 12:00 to 17 March 12:00.
            c.pickBoundary(false, QDate(2026, 3, 17));
        } else {
            c.pickBoundary(true, QDate(2026, 3, 16), QTime(10, 0));
            c.pickBoundary(false, QDate(2026, 3, 16), QTime(12, 0));
        }
        QFETCH(bool, collides);
        QCOMPARE(c.collision().has_value(), collides);
        // The selection is otherwise valid, with a future start, an available room and the right
        // to book, so the collision alone decides whether it can be booked.
        QCOMPARE(c.bookable(), !collides);
    }

    // Breaks one condition for booking at a time: a selection that exists, a start still ahead, an
    // end after the start, and a room that is available.
    void bookable() {
        OwnerCalendar c = calendar(QStringLiteral("choyxona"), 2);
        QVERIFY(!c.bookable()); // nothing selected
        QVERIFY(!c.canStartAction());
        c.chooseCell(tk(2026, 3, 15, 10), "r1", {});
        // One click is enough to book, because it already sets an end one hour later, even while a
        // second click is awaited.
        QVERIFY(c.bookable());
        QVERIFY(c.canStartAction());
        // A start that has passed.
        c.pickBoundary(true, QDate(2026, 3, 15), QTime(9, 30));
        // The start has to be strictly later than the present: 09:30 equals kNow and is refused,
        // 09:31 passes. The end stays at 11:00 in both cases.
        QVERIFY(!c.bookable());
        c.pickBoundary(true, QDate(2026, 3, 15), QTime(9, 31));
        QVERIFY(c.bookable());
        // An end that is not after the start.
        c.pickBoundary(false, QDate(2026, 3, 15), QTime(9, 31));
        QVERIFY(!c.bookable());

        // An unavailable selected room.
        OwnerCalendar closed = calendar(QStringLiteral("choyxona"), 0);
        CalendarData d = closed.data();
        // The calendar was made with no rooms so that the unavailable r1 is the only one, which
        // the fallback to the first room then selects.
        d.venues.first().insert("rooms", QJsonArray{room("r1", true)});
        closed.setData(d);
        closed.pickBoundary(true, QDate(2026, 3, 16), QTime(10, 0));
        QVERIFY(!closed.bookable());
        // The unavailable room stays in the list of options, with a note after its name, although
        // it cannot be booked.
        QCOMPARE(closed.roomOptions(same).first().second,
                 QStringLiteral("Room r1 · Vaqtincha yopiq"));

        // Without the right the actions stay shut even with bounds.
        OwnerCalendar reader = calendar(QStringLiteral("choyxona"), 2, {}, false);
        reader.pickBoundary(true, QDate(2026, 3, 16), QTime(10, 0));
        QVERIFY(!reader.canStartAction());
    }

    // The selected room is stored as an id and looked up when asked for, so an id the venue does
    // not have must lead to the first room instead of to none.
    void selectedRoomFallsBackToTheFirst() {
        OwnerCalendar c = calendar(QStringLiteral("sport"), 3);
        QCOMPARE(c.selectedRoom()->value("id").toString(), QStringLiteral("r1"));
        c.chooseCell(tk(2026, 3, 15, 10), "r2", {});
        // Changing the room after a first click keeps the chosen interval but stops waiting for
        // its end, so the next click in the grid will not close a range begun on r2.
        c.selectRoom("r3");
        QVERIFY(!c.awaitingEnd());
        QVERIFY(c.rangeStart()); // the interval stays
        QCOMPARE(c.selectedRoom()->value("id").toString(), QStringLiteral("r3"));
        c.selectRoom("gone");
        QCOMPARE(c.selectedRoom()->value("id").toString(), QStringLiteral("r1"));
        QVERIFY(c.roomPickerShown());
        QCOMPARE(c.roomPickerLabel(same), QStringLiteral("Xona"));
        QCOMPARE(calendar(QStringLiteral("gaming"), 2).roomPickerLabel(same),
                 QStringLiteral("O‘rin"));
        // The picker is pointless where the whole house is let, and has nothing to offer when
        // there are no rooms.
        QVERIFY(!calendar(QStringLiteral("dacha"), 2).roomPickerShown());
        QVERIFY(!calendar(QStringLiteral("sport"), 0).roomPickerShown());
    }

    // Nightly calendars speak of check-in and check-out dates, hourly ones of start and end times.
    // The corner label names what the rows are, rooms or hours.
    void labelsAndHints() {
        OwnerCalendar nights = calendar(QStringLiteral("resort"), 2);
        QCOMPARE(nights.firstLabel(same), QStringLiteral("Kirish sanasi"));
        QCOMPARE(nights.lastLabel(same), QStringLiteral("Chiqish sanasi"));
        QCOMPARE(nights.hint(same),
                 QStringLiteral("Jadvalda avval kirish, keyin chiqish sanasini bosing."));
        QCOMPARE(nights.cornerLabel(same), QStringLiteral("Xona"));
        OwnerCalendar hours = calendar(QStringLiteral("entertainment"), 2);
        QCOMPARE(hours.firstLabel(same), QStringLiteral("Boshlanish"));
        QCOMPARE(hours.lastLabel(same), QStringLiteral("Tugash"));
        QCOMPARE(hours.hint(same),
                 QStringLiteral("Jadvalda boshlanish va tugash vaqtlarini bosing."));
        QCOMPARE(hours.cornerLabel(same), QStringLiteral("Soat"));
    }

    void titlesAndTiles_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("title");
        const QDateTime s = tk(2026, 3, 16, 10);
        const QDateTime e = tk(2026, 3, 16, 12);
        // An own booking adds its status to the title, while closed time, also from the owner,
        // shows only its fixed title.
        QTest::newRow("own booking") << booking("a", "r1", s, e, "pending", {{"source", "owner"}})
                                     << "Eganing broni · Kutilmoqda";
        QTest::newRow("closed time")
            << booking("a", "r1", s, e, "confirmed", {{"source", "owner"}, {"calendarBlock", true}})
            << "Kalendar yopiq";
        QTest::newRow("customer's") << booking("a", "r1", s, e, "confirmed") << "Tasdiqlangan";
        QTest::newRow("external") << booking(
                                         "a", "r1", s, e, "confirmed",
                                         {{"source", "external"}, {"externalChannel", "Airbnb"}})
                                  << "Tashqi bandlik · Airbnb";
    }
    void titlesAndTiles() {
        // The fetched variable takes the name of the booking() helper and hides it for the rest of
        // this function.
        QFETCH(QJsonObject, booking);
        QTEST(bookingTitle(booking, same), "title");
        QFETCH(QString, title);
        const BookingTileText tile = bookingTile(booking, same);
        QCOMPARE(tile.title, QStringLiteral("Room r1 · ") + title);
        // Both ends carry their date even when they fall on the same day, so a stay over several
        // days reads the same way.
        QCOMPARE(tile.subtitle, QStringLiteral("16.03.2026 · 10:00 – 16.03.2026 · 12:00"));
        const Translate upper = [](const QString& s) { return s.toUpper(); };
        // An upper-casing translator shows that the title passes through translation. The external
        // title also holds a channel name, which comes from the booking data, so that row is
        // excused from the comparison.
        QVERIFY(bookingTitle(booking, upper) == title.toUpper() ||
                booking.value("source").toString() == "external");
    }

    // Runs the path from a dashboard document through OwnerMobile and sync() into the calendar,
    // checking that the clock, scope, bookings and rights arrive there.
    void syncReadsTheRoot() {
        Platform platform;
        OwnerMobile root(platform);
        QJsonObject v = venueWith(
            2, {{"managementType", "gaming"}, {"permissions", QJsonArray{"booking.read"}}});
        root.applyDashboard(QJsonObject{
            {"venues", QJsonArray{v}},
            {"bookings", QJsonArray{booking("a", "r1", tk(2026, 3, 15, 10), tk(2026, 3, 15, 11))}},
            {"actorType", "staff"}});
        root.selectManagementVenue("v1");
        // Tashkent is five hours ahead of UTC, so 04:30 UTC is 09:30 there, the same moment as
        // kNow.
        root.setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(4, 30), Qt::UTC); });
        OwnerCalendar c;
        c.sync(root);
        QCOMPARE(c.now(), kNow);
        QCOMPARE(c.data().scope, QStringLiteral("gaming"));
        QCOMPARE(c.gridBookings().size(), 1);
        QVERIFY(!c.canBook()); // a staff member who may only read
        QCOMPARE(c.chooseCell(tk(2026, 3, 15, 12), "r1", {}).kind, CellAction::Nothing);
        // Adding "booking.manage" is the change that matters for the right to book. It reaches the
        // calendar only by applying the dashboard and calling sync() again; then the same click at
        // 12:00 that did nothing before starts a selection.
        v.insert("permissions", QJsonArray{"booking.read", "booking.manage"});
        root.applyDashboard(QJsonObject{{"venues", QJsonArray{v}}, {"actorType", "staff"}});
        c.sync(root);
        QVERIFY(c.canBook());
        QCOMPARE(c.chooseCell(tk(2026, 3, 15, 12), "r1", {}).kind, CellAction::SelectionStarted);
    }
};

// Starts a QCoreApplication without a display, so nothing in these tests may need a window. The
// class with Q_OBJECT lives in this source file, which is why its generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(OwnerCalendarTest)
#include "owner_calendar_test.moc"
