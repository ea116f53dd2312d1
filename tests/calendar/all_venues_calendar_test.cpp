/*
 * Checks a seven-day grid that shows, for rooms of several venues, which days are taken. The
 * helpers build venues and bookings as JSON, calendar() loads them at a fixed moment, and the
 * tests read back rows, cells and their texts. Most cases feed the calendar directly; the last one
 * fills an OwnerMobile from a dashboard object and lets sync() pull the data from it. Times are
 * written as Tashkent wall-clock time and turned into UTC only inside the booking JSON.
 */
#include "calendar/all_venues_calendar.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Returns its input untouched, so the expected strings below are the untranslated source texts.
const Translate same = [](const QString& s) { return s; };

// Leaving out the time gives midnight, which is how a whole calendar day's start is written here.
QDateTime tk(int y, int m, int d, int h = 0, int min = 0) {
    return tashkentTime(QDate(y, m, d), QTime(h, min));
}

// Bookings carry UTC text, five hours behind Tashkent: 13 March 12:00 goes out as 07:00 on the
// same date.
QString wire(const QDateTime& tashkent) {
    return utcFromTashkent(tashkent).toString(Qt::ISODateWithMs);
}

// Sunday 15 March 2026, 09:30 in Tashkent.
const QDateTime kNow = tk(2026, 3, 15, 9, 30);

// Room ids derive from the venue id, so venue "tea" with two rooms has "tea-r1" and "tea-r2",
// named "R1" and "R2". Bookings in the tests refer to rooms by these ids.
QJsonObject venue(const QString& id, const QString& type, int rooms,
                  const QJsonObject& extra = {}) {
    QJsonArray list;
    for (int i = 1; i <= rooms; ++i) {
        list.append(QJsonObject{{"id", QStringLiteral("%1-r%2").arg(id).arg(i)},
                                {"name", QStringLiteral("R%1").arg(i)}});
    }
    QJsonObject v{{"id", id}, {"name", id.toUpper()}, {"managementType", type}, {"rooms", list}};
    // Runs last, so a key in extra replaces the default of the same name as well as adding new
    // ones.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        v.insert(it.key(), it.value());
    }
    return v;
}

// Takes start and end in Tashkent time and converts them itself; passing UTC would shift the
// booking. The id is joined from venue, room and start, so two bookings that share all three would
// also share an id.
QJsonObject booking(const QString& venueId, const QString& roomId, const QDateTime& start,
                    const QDateTime& end, const QString& status = QStringLiteral("confirmed"),
                    const QJsonObject& extra = {}) {
    QJsonObject b{{"id", venueId + roomId + start.toString()},
                  {"venueId", venueId},
                  {"roomId", roomId},
                  {"status", status},
                  {"start", wire(start)},
                  {"end", wire(end)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        b.insert(it.key(), it.value());
    }
    return b;
}

// The default day is Friday 13 March, two days before kNow, so column 0 is the 13th unless a test
// passes another day.
AllVenuesCalendar calendar(const QList<QJsonObject>& venues, const QList<QJsonObject>& bookings,
                           const QDate& day = QDate(2026, 3, 13)) {
    AllVenuesCalendar c(kNow);
    AllVenuesData d;
    d.venues = venues;
    d.bookings = bookings;
    // Only an explicit "noRead": true hides a venue; a missing key yields an undefined value,
    // which differs from true.
    d.canRead = [](const QJsonObject& v) { return v.value("noRead") != QJsonValue(true); };
    d.now = kNow;
    c.setData(d);
    c.setDay(day);
    return c;
}

QStringList texts(const QList<AllVenuesCell>& line) {
    QStringList out;
    for (const AllVenuesCell& c : line) {
        out << c.text;
    }
    return out;
}

} // namespace

// Each test builds its own calendar, so none depends on another having run. Qt Test pairs
// occupying_data() with occupying() by name and runs the latter once per data row.
class AllVenuesCalendarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The week is the chosen day plus the six after it, not a Monday-based one: opened on Sunday
    // the 15th it ends on the 21st. One step forward gives the 22nd, and two steps back from there
    // the 8th.
    void week() {
        AllVenuesCalendar c(kNow);
        QCOMPARE(c.day(), QDate(2026, 3, 15));
        QCOMPARE(c.days().size(), 7);
        QCOMPARE(c.days().last(), QDate(2026, 3, 21));
        QCOMPARE(c.periodText(), QStringLiteral("15.03.2026 – 21.03.2026"));
        c.nextWeek();
        QCOMPARE(c.periodText(), QStringLiteral("22.03.2026 – 28.03.2026"));
        c.previousWeek();
        c.previousWeek();
        QCOMPARE(c.day(), QDate(2026, 3, 8));
        // Crosses a month end: February 2026 has 28 days, so the third date is followed by 1
        // March. The header has eight entries because the room column comes first.
        c.setDay(QDate(2026, 2, 26));
        QCOMPARE(c.header(same),
                 (QStringList{"Xona", "26.02.2026", "27.02.2026", "28.02.2026", "01.03.2026",
                              "02.03.2026", "03.03.2026", "04.03.2026"}));
        // Just after midnight in Tashkent the week opens on the new day.
        QCOMPARE(AllVenuesCalendar(tk(2026, 3, 16, 0, 5)).day(), QDate(2026, 3, 16));
    }

    void rowsOfEveryType() {
        // The dacha has three rooms but gives one row, since it is let as a whole, while the other
        // types give a row per room. Archived, draft and unreadable venues give none, and rows
        // keep the order of the venues passed in.
        const AllVenuesCalendar c = calendar(
            {venue("tea", "choyxona", 2), venue("dacha", "dacha", 3), venue("resort", "resort", 2),
             venue("club", "gaming", 1), venue("old", "sport", 2, {{"archived", true}}),
             venue("new", "sport", 2, {{"draft", true}}),
             venue("hidden", "entertainment", 2, {{"noRead", true}}),
             venue("fun", "entertainment", 1)},
            {});
        QStringList labels;
        for (const AllVenuesRow& r : c.rows()) {
            labels << r.label;
        }
        QCOMPARE(labels, (QStringList{"TEA · R1", "TEA · R2", "DACHA · R1", "RESORT · R1",
                                      "RESORT · R2", "CLUB · R1", "FUN · R1"}));
        const auto grid = c.cells(same);
        // This seven counts rows (2 + 1 + 2 + 1 + 1); the seven in the loop below counts days.
        QCOMPARE(grid.size(), 7);
        for (const auto& line : grid) {
            QCOMPARE(texts(line), QStringList(7, "—"));
            QVERIFY(!line[0].highlighted);
            QVERIFY(!line[0].clickable);
        }
    }

    void dachaWeekend() {
        // Friday 12:00 to Sunday 12:00 marks Friday and Saturday, not Sunday.
        const QJsonObject stay =
            booking("dacha", "dacha-r1", tk(2026, 3, 13, 12), tk(2026, 3, 15, 12));
        const AllVenuesCalendar c = calendar({venue("dacha", "dacha", 1)}, {stay});
        const auto line = c.cells(same).first();
        QCOMPARE(texts(line), (QStringList{"1 · Band", "1 · Band", "—", "—", "—", "—", "—"}));
        QVERIFY(line[0].highlighted && line[0].clickable);
        // A dacha's cell runs from noon to noon the next day. The stay ends at Sunday 12:00,
        // exactly where Sunday's cell begins, and merely touching that edge does not occupy it.
        QCOMPARE(line[0].start, tk(2026, 3, 13, 12));
        QCOMPARE(line[0].end, tk(2026, 3, 14, 12));
        QCOMPARE(line[1].bookings.first().value("id"), stay.value("id"));
        QVERIFY(!line[2].highlighted);
        // The same stay in an hourly venue's room also touches Sunday morning.
        const QJsonObject hours =
            booking("tea", "tea-r1", tk(2026, 3, 13, 12), tk(2026, 3, 15, 12));
        const auto tea = calendar({venue("tea", "choyxona", 1)}, {hours}).cells(same).first();
        QCOMPARE(texts(tea), (QStringList{"1 · Band", "1 · Band", "1 · Band", "—", "—", "—", "—"}));
        // An hourly venue's cell starts at midnight instead, so the hours up to Sunday 12:00 fall
        // inside Sunday's cell.
        QCOMPARE(tea[0].start, tk(2026, 3, 13));
    }

    void occupying_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("text");
        const QDateTime s = tk(2026, 3, 13, 10);
        const QDateTime e = tk(2026, 3, 13, 12);
        QTest::newRow("pending") << booking("tea", "tea-r1", s, e, "pending") << "1 · Band";
        QTest::newRow("confirmed") << booking("tea", "tea-r1", s, e) << "1 · Band";
        QTest::newRow("cancelled") << booking("tea", "tea-r1", s, e, "cancelled") << "—";
        QTest::newRow("rejected") << booking("tea", "tea-r1", s, e, "rejected") << "—";
        // This row and the next share the 11:00 completion and differ only in the method:
        // automatic completion frees the day, completion by hand before the 12:00 end keeps it
        // marked.
        QTest::newRow("completed automatically")
            << booking(
                   "tea", "tea-r1", s, e, "completed",
                   {{"completionMethod", "automatic"}, {"completedAt", wire(tk(2026, 3, 13, 11))}})
            << "—";
        QTest::newRow("completed by hand before its end")
            << booking("tea", "tea-r1", s, e, "completed",
                       {{"completionMethod", "manual"}, {"completedAt", wire(tk(2026, 3, 13, 11))}})
            << "1 · Band";
        QTest::newRow("completed by hand after its end")
            << booking("tea", "tea-r1", s, e, "completed",
                       {{"completionMethod", "manual"}, {"completedAt", wire(tk(2026, 3, 13, 13))}})
            << "—";
        // The roomId names a room the venue does not have, so the match can come only from the
        // roomIds list.
        QTest::newRow("through roomIds")
            << booking("tea", "tea-r9", s, e, "confirmed", {{"roomIds", QJsonArray{"tea-r1"}}})
            << "1 · Band";
        QTest::newRow("another venue's room of the same id")
            << booking("other", "tea-r1", s, e) << "—";
        QJsonObject noEnd = booking("tea", "tea-r1", s, e);
        noEnd.remove("end");
        QTest::newRow("without an end") << noEnd << "—";
    }
    void occupying() {
        QFETCH(QJsonObject, booking);
        const AllVenuesCalendar c = calendar({venue("tea", "choyxona", 1)}, {booking});
        QTEST(c.cells(same)[0][0].text, "text");
        // The single-cell lookup must agree with the full grid for the same row and day.
        QCOMPARE(c.cell(c.rows()[0], QDate(2026, 3, 13), same).text, c.cells(same)[0][0].text);
    }

    void unavailableRoom() {
        QJsonObject v = venue("tea", "choyxona", 1);
        // Replaces the room list that venue() built, keeping the same room id so the bookings
        // still match.
        v.insert("rooms",
                 QJsonArray{QJsonObject{{"id", "tea-r1"}, {"name", "R1"}, {"unavailable", true}}});
        const QJsonObject a = booking("tea", "tea-r1", tk(2026, 3, 13, 10), tk(2026, 3, 13, 12));
        const QJsonObject b =
            booking("tea", "tea-r1", tk(2026, 3, 13, 14), tk(2026, 3, 13, 16), "pending");
        const auto line = calendar({v}, {a, b}).cells(same).first();
        // The closed label takes the place of the booking count, but the bookings stay in the
        // cell. Highlighting and clicking follow the bookings, so the next day, with none, shows
        // the label alone.
        QCOMPARE(line[0].text, QStringLiteral("Vaqtincha yopiq"));
        QVERIFY(line[0].highlighted);
        QVERIFY(line[0].clickable);
        QCOMPARE(line[0].bookings.size(), 2);
        QCOMPARE(line[1].text, QStringLiteral("Vaqtincha yopiq"));
        QVERIFY(!line[1].highlighted);
        QVERIFY(!line[1].clickable);
        // Without the unavailable mark the two read as a count.
        const auto open = calendar({venue("tea", "choyxona", 1)}, {a, b}).cells(same).first();
        QCOMPARE(open[0].text, QStringLiteral("2 · Band"));
    }

    void bookingTexts() {
        const QJsonObject a =
            booking("tea", "tea-r1", tk(2026, 3, 13, 10), tk(2026, 3, 13, 12), "pending");
        const AllVenuesBookingText text = allVenuesBookingText(a, same);
        QCOMPARE(text.title, QStringLiteral("Kutilmoqda"));
        QCOMPARE(text.subtitle, QStringLiteral("13.03.2026 · 10:00 – 13.03.2026 · 12:00"));
        QJsonObject broken = a;
        // An end that cannot be read as a time becomes a dash, and the start is still shown.
        broken.insert("end", "soon");
        QCOMPARE(allVenuesBookingText(broken, same).subtitle,
                 QStringLiteral("13.03.2026 · 10:00 – —"));
    }

    void syncReadsEveryVenue() {
        Platform platform;
        OwnerMobile root(platform);
        root.applyDashboard(QJsonObject{
            {"actorType", "staff"},
            {"venues",
             QJsonArray{venue("tea", "choyxona", 1, {{"permissions", QJsonArray{"booking.read"}}}),
                        venue("club", "gaming", 1, {{"permissions", QJsonArray{"payment.read"}}}),
                        venue("dacha", "dacha", 1, {{"permissions", QJsonArray{"booking.read"}}})}},
            {"bookings",
             QJsonArray{booking("dacha", "dacha-r1", tk(2026, 3, 15, 12), tk(2026, 3, 16, 12)),
                        booking("club", "club-r1", tk(2026, 3, 15, 12), tk(2026, 3, 15, 13))}}});
        root.selectManagementVenue("tea");
        // 04:30 UTC is 09:30 in Tashkent, the same moment as kNow, so the first column stays 15
        // March, the day of both bookings.
        root.setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(4, 30), Qt::UTC); });
        AllVenuesCalendar c(kNow);
        c.sync(root);
        QStringList labels;
        for (const AllVenuesRow& r : c.rows()) {
            labels << r.label;
        }
        QCOMPARE(labels, (QStringList{"TEA · R1", "DACHA · R1"}));
        // The dashboard's bookings of every venue, not only the managed one.
        QCOMPARE(c.cells(same)[1][0].text, QStringLiteral("1 · Band"));
        // This list is not narrowed to the rows shown: the club's booking is counted along with
        // the dacha's.
        QCOMPARE(c.occupyingBookings().size(), 2);
    }
};

// Runs on a QCoreApplication, so code reached from these tests must not need a GUI application.
QTEST_GUILESS_MAIN(AllVenuesCalendarTest)
#include "all_venues_calendar_test.moc"
