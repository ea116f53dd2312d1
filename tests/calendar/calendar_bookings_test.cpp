// The calendars' bookings read once per dashboard on the worker: what is
// read, what is taken over from the dashboard before, and that the calendars
// built from it show what they show when they read the bookings themselves.
#include "calendar/all_venues_calendar.h"
#include "calendar/calendar_bookings.h"
#include "calendar/owner_booking.h"
#include "calendar/owner_calendar.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "shell/section_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

const Translate same = [](const QString& s) { return s; };

// The clock of a case is written in Tashkent time, since the calendars draw days and hours there.
// Leaving out the hour gives midnight, which the cases use for day ends: tk(2026, 3, 16) is 16
// March 00:00.
QDateTime tk(int y, int m, int d, int h = 0, int min = 0) {
    return tashkentTime(QDate(y, m, d), QTime(h, min));
}

// 15 March 2026, 09:30 in Tashkent (04:30 UTC).
const QDateTime kNow = tk(2026, 3, 15, 9, 30);
// Has to name the same moment as kNow. Root runs its clock on this one, while the occupancy cases
// and AllVenuesCalendar are given kNow, so moving only one of them would make the two sides judge
// bookings at different times.
const QDateTime kNowUtc(QDate(2026, 3, 15), QTime(4, 30), Qt::UTC);

// Room ids carry the venue id, so venue("v1", 2) holds "v1-r1" and "v1-r2". The bookings below
// refer to rooms by exactly this form.
QJsonObject venue(const QString& id, int rooms) {
    QJsonArray list;
    for (int i = 1; i <= rooms; ++i) {
        list.append(QJsonObject{{"id", QStringLiteral("%1-r%2").arg(id).arg(i)},
                                {"name", QStringLiteral("R%1").arg(i)}});
    }
    return {{"id", id}, {"name", id.toUpper()}, {"managementType", "choyxona"}, {"rooms", list}};
}

// Times go through wireTime, so every start has the same UTC layout and sorting by its text equals
// sorting by time. The status is "confirmed" unless a case says otherwise.
QJsonObject booking(const QString& id, const QString& venueId, const QString& roomId,
                    const QDateTime& start, const QDateTime& end,
                    const QString& status = QStringLiteral("confirmed")) {
    return {{"id", id},         {"venueId", venueId},         {"roomId", roomId},
            {"status", status}, {"start", wireTime(start)}, {"end", wireTime(end)}};
}

// The venues are fixed, v1 with two rooms and v2 with one. Only the bookings differ between cases,
// so a change in what is prepared can come from nothing else.
QJsonObject dashboard(const QList<QJsonObject>& bookings) {
    QJsonArray list;
    for (const QJsonObject& b : bookings) {
        list.append(b);
    }
    return {{"venues", QJsonArray{venue("v1", 2), venue("v2", 1)}}, {"bookings", list}};
}

// The prepared bookings answer by position, not by record: a venue or room lookup gives indexes
// into all(). They are resolved against the same object here, because positions taken from one
// dashboard's bookings mean nothing in the next one's.
QStringList ids(const CalendarBookings& prepared, const std::vector<qsizetype>& positions) {
    QStringList out;
    for (const qsizetype i : positions) {
        out << value(prepared.all()[size_t(i)].record, "id");
    }
    return out;
}

// Joins each cell's text and its number of bookings, row by row, as in "text|2". A cell that has
// the right text but lost a booking therefore still differs.
QStringList cellTexts(const QList<QList<CalendarCell>>& cells) {
    QStringList out;
    for (const auto& row : cells) {
        for (const CalendarCell& c : row) {
            out << c.text + QLatin1Char('|') + QString::number(c.bookings.size());
        }
    }
    return out;
}

QStringList cellTexts(const QList<QList<AllVenuesCell>>& cells) {
    QStringList out;
    for (const auto& row : cells) {
        for (const AllVenuesCell& c : row) {
            out << c.text;
        }
    }
    return out;
}

// An application root with a fixed clock. The platform stands before the root because members are
// built in declaration order and the root is built from it. With `prepared` set, the registered
// preparers are added before a dashboard arrives, so the first applyDashboard already runs them;
// without it the calendars have to read the bookings themselves.
struct Root {
    Platform platform;
    OwnerMobile root{platform};
    explicit Root(bool prepared) {
        root.setClock([] { return kNowUtc; });
        if (prepared) {
            SectionRegistry registry;
            registerCalendarBookings(registry);
            for (const auto& [key, prepare] : registry.preparers()) {
                root.addDashboardPreparer(key, prepare);
            }
        }
    }
};

// The order is chosen to differ from the order of the starts: b1 comes first but begins last, at
// 14:00. b4 is cancelled and overlaps b5 in the same room, so a lookup that forgets the status
// shows up as an extra booking.
const QList<QJsonObject> kBookings = {
    booking("b1", "v1", "v1-r1", tk(2026, 3, 15, 14), tk(2026, 3, 15, 16)),
    booking("b2", "v1", "v1-r1", tk(2026, 3, 15, 10), tk(2026, 3, 15, 12), "pending"),
    booking("b3", "v2", "v2-r1", tk(2026, 3, 15, 10), tk(2026, 3, 15, 11)),
    booking("b4", "v1", "v1-r2", tk(2026, 3, 15, 10), tk(2026, 3, 15, 13), "cancelled"),
    booking("b5", "v1", "v1-r2", tk(2026, 3, 15, 11), tk(2026, 3, 15, 12)),
};

} // namespace

// Checks the bookings prepared for a dashboard from three sides: the lookups and what is carried
// from one dashboard to the next, the occupancy rule against `occupying`, and the cells both
// calendars build with and without them.
class CalendarBookingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new dashboard takes over every booking whose record is the same and
    // reads the others again.
    void preparedPerDashboardAndReusedPerBooking() {
        Root r(true);
        r.root.applyDashboard(dashboard(kBookings));
        const auto first = preparedCalendarBookings(r.root);
        QVERIFY(first);
        // There is no earlier dashboard to take anything over from, so all five are read.
        QCOMPARE(first->reused(), 0);
        QCOMPARE(qsizetype(first->all().size()), kBookings.size());
        // A venue's bookings by the text of their start, equal starts in order.
        QCOMPARE(ids(*first, first->venue("v1")), (QStringList{"b2", "b4", "b5", "b1"}));
        // A room lists what can keep it taken: not the cancelled one.
        QCOMPARE(ids(*first, first->room("v1", "v1-r2")), (QStringList{"b5"}));
        // Unlike the venue's list, this one keeps the dashboard's order: b1 at 14:00 stands before
        // b2 at 10:00.
        QCOMPARE(ids(*first, first->room("v1", "v1-r1")), (QStringList{"b1", "b2"}));

        QList<QJsonObject> next = kBookings;
        // Each of the three edits tests one path: a changed record must be read again, a missing
        // one must vanish from the lookups, a new one must appear. The status is changed before
        // the removal so that index 1 and index 2 still mean b2 and b3.
        next[1].insert("status", "cancelled");                                      // b2 changed
        next.removeAt(2);                                                           // b3 gone
        next.append(booking("b6", "v2", "v2-r1", tk(2026, 3, 16), tk(2026, 3, 16, 1))); // new
        r.root.applyDashboard(dashboard(next));
        const auto second = preparedCalendarBookings(r.root);
        // A new object is expected, not the old one altered in place, so whoever still holds
        // `first` keeps a consistent view.
        QVERIFY(second && second != first);
        QCOMPARE(second->reused(), 3); // b1, b4, b5
        // b2 is now cancelled and leaves the room's list, although it stays in all() at position
        // 1, as checked below.
        QCOMPARE(ids(*second, second->room("v1", "v1-r1")), (QStringList{"b1"}));
        QCOMPARE(ids(*second, second->venue("v2")), (QStringList{"b6"}));
        QCOMPARE(second->all()[1].status, QStringLiteral("cancelled"));
        // An unknown venue or room gives an empty list, so callers need no check of their own
        // before asking.
        QVERIFY(second->venue("none").empty());
        QVERIFY(second->room("v1", "none").empty());
    }

    // The prepared test of occupancy is the rule of `occupying`.
    void occupancyFollowsTheRule_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("expected");
        // The stay runs from 14 March 10:00 to 16 March 00:00, around kNow at 15 March 09:30. The
        // three completion times fall before now (08:00), after now but before the end (11:00),
        // and one hour after the end.
        const QJsonObject base = booking("b", "v1", "v1-r1", tk(2026, 3, 14, 10), tk(2026, 3, 16));
        // Overlays the given keys on a copy of the base, so each row states only what makes it
        // different. Removing "end" needs its own flag because an overlay can only add or replace.
        const auto with = [&base](const QJsonObject& extra, bool noEnd = false) {
            QJsonObject b = base;
            for (auto it = extra.begin(); it != extra.end(); ++it) {
                b.insert(it.key(), it.value());
            }
            if (noEnd) {
                b.remove("end");
            }
            return b;
        };
        const QString early = wireTime(tk(2026, 3, 15, 8));
        const QString late = wireTime(tk(2026, 3, 15, 11));
        const QString afterEnd = wireTime(tk(2026, 3, 16, 1));
        QTest::newRow("pending") << with({{"status", "pending"}}) << true;
        QTest::newRow("confirmed") << with({}) << true;
        QTest::newRow("cancelled") << with({{"status", "cancelled"}}) << false;
        QTest::newRow("completed on its own")
            << with({{"status", "completed"}, {"completionMethod", "automatic"},
                     {"completedAt", early}})
            << false;
        QTest::newRow("completed by hand before its end")
            << with({{"status", "completed"}, {"completionMethod", "manual"},
                     {"completedAt", late}})
            << true;
        QTest::newRow("completed by hand after its end")
            << with({{"status", "completed"}, {"completionMethod", "manual"},
                     {"completedAt", afterEnd}})
            << false;
        // Without an end, the completion time is held against now instead: 08:00 is before 09:30
        // and keeps the room taken, 11:00 in the next row does not.
        QTest::newRow("by hand, no end, before now")
            << with({{"status", "completed"}, {"completionMethod", "manual"},
                     {"completedAt", early}},
                    true)
            << true;
        QTest::newRow("by hand, no end, after now")
            << with({{"status", "completed"}, {"completionMethod", "manual"},
                     {"completedAt", late}},
                    true)
            << false;
        // With no completion time there is nothing to compare, and the room counts as free.
        QTest::newRow("by hand, no time")
            << with({{"status", "completed"}, {"completionMethod", "manual"}}) << false;
    }
    void occupancyFollowsTheRule() {
        QFETCH(QJsonObject, record);
        QFETCH(bool, expected);
        QCOMPARE(occupying(record, kNow), expected);
        // The prepared form works on milliseconds since the epoch, so the same moment is passed
        // converted. Both answers are held to the same expected value, which keeps the two
        // versions of the rule from drifting apart.
        QCOMPARE(CalendarBooking::of(record).occupyingAt(kNow.toMSecsSinceEpoch()), expected);
    }

    // Both calendars show the same from the prepared bookings as from
    // bookings they read themselves.
    void calendarsShowTheSameFromThePreparedBookings() {
        const QJsonObject d = dashboard(kBookings);
        Root prepared(true);
        Root plain(false);
        for (Root* r : {&prepared, &plain}) {
            r->root.applyDashboard(d);
            r->root.selectManagementVenue("v1");
        }
        // Guards the comparison itself. If the plain root had prepared bookings too, the prepared
        // path would only be compared with itself.
        QVERIFY(preparedCalendarBookings(prepared.root));
        QVERIFY(!preparedCalendarBookings(plain.root));

        OwnerCalendar a;
        OwnerCalendar b;
        a.sync(prepared.root);
        b.sync(plain.root);
        a.showDay(tk(2026, 3, 15));
        b.showDay(tk(2026, 3, 15));
        QCOMPARE(a.data().bookings, plain.root.bookings());
        QCOMPARE(a.gridBookings(), b.gridBookings());
        // The venue's list has b1, b2, b4 and b5, while the grid drops the cancelled b4 and keeps
        // three.
        QCOMPARE(a.venueBookings().size(), 4);
        QCOMPARE(a.gridBookings().size(), 3);
        // Equality alone would also hold for two empty grids. Cells whose entry contains "|0" have
        // no booking, so what remains after taking them off the total must be at least three.
        const QStringList shown = cellTexts(a.cells(same));
        QCOMPARE(shown, cellTexts(b.cells(same)));
        // b2, b1 and b5 each take cells of the day.
        QVERIFY(shown.size() - shown.filter(QStringLiteral("|0")).size() >= 3);

        AllVenuesCalendar all(kNow);
        AllVenuesCalendar allPlain(kNow);
        all.sync(prepared.root);
        allPlain.sync(plain.root);
        QCOMPARE(all.occupyingBookings(), allPlain.occupyingBookings());
        // b1, b2, b3 and b5 of both venues; only the cancelled b4 is left out.
        QCOMPARE(all.occupyingBookings().size(), 4);
        const QStringList week = cellTexts(all.cells(same));
        QCOMPARE(week, cellTexts(allPlain.cells(same)));
        // v1-r1 holds b1 and b2 today; v1-r2 only b5; v2-r1 b3.
        QCOMPARE(week.count(QStringLiteral("2 · Band")), 1);
        // The counts are exact because all the bookings lie on 15 March, so the other days add no
        // such text.
        QCOMPARE(week.count(QStringLiteral("1 · Band")), 2);
    }
};

// The test needs no window, so it runs on a core application only. The .moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(CalendarBookingsTest)
#include "calendar_bookings_test.moc"
