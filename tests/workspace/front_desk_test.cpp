/*
 * Checks how bookings become the lists and cards of the front desk. A moment gives the Tashkent
 * day, bookings are sorted into lists against that day, and the lists become cards with headers
 * and rows. Two tests follow the longer path, where a registered preparer reads the bookings per
 * venue as a dashboard is applied and takes over what it already read of unchanged ones. Times are
 * written as Tashkent wall clock and turned into UTC for the records, and the present moment is a
 * fixed constant, so results do not depend on the clock of the machine.
 */
#include "workspace/front_desk.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "shell/section_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Returns the text unchanged, so labels can be compared exactly as they are written in the code.
const Translate same = [](const QString& s) { return s; };

// Hour and minute default to midnight, so a bare date means the first moment of that Tashkent day.
QDateTime tk(int y, int m, int d, int h = 0, int min = 0) {
    return tashkentTime(QDate(y, m, d), QTime(h, min));
}

// Records carry UTC. Midnight of 15 March in Tashkent is written as 19:00 on 14 March, so a list
// that cut days by the UTC date would fail at the edges.
QString wire(const QDateTime& tashkent) {
    return utcFromTashkent(tashkent).toString(Qt::ISODateWithMs);
}

// The present moment of every test: 15 March 2026, 09:30 in Tashkent.
const QDateTime kNow = tk(2026, 3, 15, 9, 30);

QJsonObject booking(const QString& id, const QDateTime& start, const QDateTime& end,
                    const QString& status = QStringLiteral("confirmed"),
                    const QJsonObject& extra = {}) {
    QJsonObject b{{"id", id},         {"venueId", "v1"},      {"roomName", "Room " + id},
                  {"status", status}, {"start", wire(start)}, {"end", wire(end)}};
    // Extra fields go in last and replace a default with the same key.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        b.insert(it.key(), it.value());
    }
    return b;
}

// Reduces a list to its ids, so one comparison covers both which bookings are in it and their
// order.
QStringList ids(const QList<QJsonObject>& list) {
    QStringList out;
    for (const QJsonObject& b : list) {
        out << b.value("id").toString();
    }
    return out;
}

} // namespace

class FrontDeskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dayWindow() {
        const DeskDay day = deskDay(kNow);
        QCOMPARE(day.start, tk(2026, 3, 15));
        QCOMPARE(day.end, tk(2026, 3, 16));
        // The day includes its start and excludes its end: 00:00 on the 15th belongs to it, 00:00
        // on the 16th to the next.
        QVERIFY(today(tk(2026, 3, 15), day));
        QVERIFY(today(tk(2026, 3, 15, 23, 59), day));
        QVERIFY(!today(tk(2026, 3, 16), day));
        QVERIFY(!today(tk(2026, 3, 14, 23, 59), day));
        // Just after midnight in Tashkent it is already the next day (19:00 UTC).
        const DeskDay late = deskDay(tk(2026, 3, 16, 0, 1));
        QCOMPARE(late.start, tk(2026, 3, 16));
        QCOMPARE(frontDeskDayLine(kNow, same), QStringLiteral("Bugun · 15.03.2026"));
    }

    void lists_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<bool>("desk");
        QTest::addColumn<bool>("arrival");
        QTest::addColumn<bool>("inHouse");
        QTest::addColumn<bool>("departure");
        QTest::addColumn<bool>("fresh");

        const QJsonObject in{{"checkedInAt", wire(tk(2026, 3, 12, 14))}};
        // The last minute of the day still makes an arrival; the row for tomorrow, one minute
        // later, does not.
        QTest::newRow("confirmed today at 23:59")
            << booking("a", tk(2026, 3, 15, 23, 59), tk(2026, 3, 16, 2)) << true << true << false
            << false << false;
        QTest::newRow("confirmed today at 00:00")
            << booking("a", tk(2026, 3, 15), tk(2026, 3, 15, 2)) << true << true << false << false
            << false;
        QTest::newRow("confirmed tomorrow") << booking("a", tk(2026, 3, 16), tk(2026, 3, 16, 2))
                                            << true << false << false << false << false;
        // An offered check-in makes the booking an arrival whatever its day, so a guest who comes
        // early can be found.
        QTest::newRow("confirmed tomorrow, check-in offered")
            << booking("a", tk(2026, 3, 16, 10), tk(2026, 3, 16, 12), "confirmed",
                       {{"frontDeskActions", QJsonArray{"check-in"}}})
            << true << true << false << false << false;
        // A confirmed booking from yesterday that was never checked in leaves the arrivals but
        // stays on the desk.
        QTest::newRow("confirmed yesterday at 23:59")
            << booking("a", tk(2026, 3, 14, 23, 59), tk(2026, 3, 15, 1)) << true << false << false
            << false << false;
        QTest::newRow("a no-show is not an arrival")
            << booking("a", tk(2026, 3, 15, 8), tk(2026, 3, 15, 10), "confirmed",
                       {{"noShowAt", wire(tk(2026, 3, 15, 9))}})
            << true << false << false << false << false;
        // Arrivals need a confirmed booking. A pending one goes to the new bookings instead, even
        // when it starts today.
        QTest::newRow("pending today is new, not an arrival")
            << booking("a", tk(2026, 3, 15, 12), tk(2026, 3, 15, 14), "pending") << true << false
            << false << false << true;
        // Check-in moves the booking from arrivals to in-house. It ends after today, so it is not
        // yet a departure.
        QTest::newRow("arrived today, leaves tomorrow")
            << booking("a", tk(2026, 3, 15, 8), tk(2026, 3, 16, 12), "confirmed",
                       {{"checkedInAt", wire(tk(2026, 3, 15, 8))}})
            << true << false << true << false << false;
        // The end equals the end of the desk day, which is excluded, so the guest leaves tomorrow.
        QTest::newRow("leaves at midnight: still tomorrow")
            << booking("a", tk(2026, 3, 14, 8), tk(2026, 3, 16), "confirmed", in) << true << false
            << true << false << false;
        QTest::newRow("leaves today at 23:59")
            << booking("a", tk(2026, 3, 14, 8), tk(2026, 3, 15, 23, 59), "confirmed", in) << true
            << false << true << true << false;
        // Departures have no lower limit: an end before today still counts while the guest is
        // checked in, so an overdue stay stays in view.
        QTest::newRow("overdue since yesterday")
            << booking("a", tk(2026, 3, 12, 12), tk(2026, 3, 14, 12), "confirmed", in) << true
            << false << true << true << false;
        // Status completed does not mean the guest has gone; without a check-out the booking
        // remains in-house.
        QTest::newRow("completed but still checked in")
            << booking("a", tk(2026, 3, 12, 12), tk(2026, 3, 15, 12), "completed", in) << true
            << false << true << true << false;
        QTest::newRow("checked out")
            << booking("a", tk(2026, 3, 12, 12), tk(2026, 3, 15, 12), "completed",
                       {{"checkedInAt", wire(tk(2026, 3, 12, 14))},
                        {"checkedOutAt", wire(tk(2026, 3, 15, 9))}})
            << true << false << false << false << false;
        // A null check-in counts as absent. Testing only for the key would put this guest
        // in-house.
        QTest::newRow("a null check-in is not set")
            << booking("a", tk(2026, 3, 12, 12), tk(2026, 3, 15, 12), "confirmed",
                       {{"checkedInAt", QJsonValue::Null}, {"checkedOutAt", QJsonValue::Null}})
            << true << false << false << false << false;
        // Cancelling outweighs the check-in, so the booking leaves in-house and departures but is
        // kept on the desk.
        QTest::newRow("cancelled after check-in")
            << booking("a", tk(2026, 3, 12, 12), tk(2026, 3, 15, 12), "cancelled", in) << true
            << false << false << false << false;
        // Closed times are left out of the desk itself, so neither today's date nor the offered
        // check-in brings them back.
        QTest::newRow("closed times never appear")
            << booking("a", tk(2026, 3, 15, 12), tk(2026, 3, 15, 14), "confirmed",
                       {{"calendarBlock", true}, {"frontDeskActions", QJsonArray{"check-in"}}})
            << false << false << false << false << false;
    }
    void lists() {
        QFETCH(QJsonObject, booking);
        // Just one booking goes in, so a list that is not empty must hold that booking.
        const FrontDeskLists l = frontDeskLists({booking}, kNow);
        // QTEST looks up the expected value in the named column itself, so these columns need no
        // QFETCH.
        QTEST(!l.desk.isEmpty(), "desk");
        QTEST(!l.arrivals.isEmpty(), "arrival");
        QTEST(!l.inHouse.isEmpty(), "inHouse");
        QTEST(!l.departures.isEmpty(), "departure");
        QTEST(!l.fresh.isEmpty(), "fresh");
        // The latest list holds the same bookings as the desk; only the order differs.
        QCOMPARE(l.latest.size(), l.desk.size());
        QFETCH(bool, inHouse);
        // The fetched variable hides the function of the same name, hence the "::".
        QCOMPARE(::inHouse(booking), inHouse);
    }

    void orders() {
        const QJsonObject in{{"checkedInAt", wire(tk(2026, 3, 10, 14))}};
        const QJsonObject b1 = booking("b1", tk(2026, 3, 11), tk(2026, 3, 15, 12), "confirmed", in);
        const QJsonObject b2 = booking("b2", tk(2026, 3, 10), tk(2026, 3, 15, 20), "confirmed", in);
        const QJsonObject b3 = booking("b3", tk(2026, 3, 12), tk(2026, 3, 14, 12), "confirmed", in);
        QJsonObject b4 = booking("b4", tk(2026, 3, 15, 18), tk(2026, 3, 15, 20), "pending");
        b4.insert("channelConflict", true);
        const FrontDeskLists l = frontDeskLists({b1, b2, b3, b4}, kNow);
        // The desk runs by start, from 10 March for b2 to 15 March for b4, and the latest list is
        // its reverse.
        QCOMPARE(ids(l.desk), (QStringList{"b2", "b1", "b3", "b4"}));
        QCOMPARE(ids(l.latest), (QStringList{"b4", "b3", "b1", "b2"}));
        // Departures run by end, not by start: b3 ended on the 14th, b1 ends today at 12:00 and b2
        // at 20:00. The pending b4 also ends today but is not checked in.
        QCOMPARE(ids(l.departures), (QStringList{"b3", "b1", "b2"}));
        QCOMPARE(ids(l.inHouse), (QStringList{"b2", "b1", "b3"}));
        // Only b4 carries the channelConflict flag, so it alone is listed as an overlap.
        QCOMPARE(ids(l.overlaps), (QStringList{"b4"}));
    }

    // Read with the dashboard, every venue's desk is kept apart and gives the
    // lists the bookings give when read on the spot.
    void preparedPerVenueWithTheDashboard() {
        const QJsonObject in{{"checkedInAt", wire(tk(2026, 3, 10, 14))}};
        QJsonObject other = booking("o1", tk(2026, 3, 15, 11), tk(2026, 3, 15, 12), "pending");
        other.insert("venueId", "v2");
        QJsonObject closed = booking("c1", tk(2026, 3, 15, 8), tk(2026, 3, 15, 9));
        closed.insert("calendarBlock", true);
        const QList<QJsonObject> mine = {
            booking("b1", tk(2026, 3, 11), tk(2026, 3, 15, 12), "confirmed", in),
            booking("b2", tk(2026, 3, 15, 10), tk(2026, 3, 15, 20)),
            booking("b3", tk(2026, 3, 15, 10), tk(2026, 3, 15, 11), "pending",
                    {{"channelConflict", true}}),
            booking("b4", tk(2026, 3, 17), tk(2026, 3, 18), "confirmed",
                    {{"frontDeskActions", QJsonArray{"check-in"}}}),
            closed};
        // The other venue's booking comes first, so mixing up the venues would show in the lists
        // of v1.
        QJsonArray all{other};
        for (const QJsonObject& b : mine) {
            all.append(b);
        }
        Platform platform;
        OwnerMobile root(platform);
        SectionRegistry registry;
        registerFrontDesk(registry);
        // The preparers have to be in place before applyDashboard, because that call is what sets
        // them to work.
        for (const auto& [key, prepare] : registry.preparers()) {
            root.addDashboardPreparer(key, prepare);
        }
        root.applyDashboard(QJsonObject{{"bookings", all}});
        const auto prepared = preparedFrontDesk(root);
        // QVERIFY leaves the test when it fails, so the lines below never use a missing result.
        QVERIFY(prepared);
        // An unknown venue gives an empty desk, not an error.
        QVERIFY(prepared->venue("none").empty());
        QCOMPARE(prepared->venue("v2").size(), std::size_t(1));
        // The moment is given only here, so what was prepared is not bound to one time and can be
        // listed again as the day moves on.
        const FrontDeskLists read = frontDeskListsOf(prepared->venue("v1"), kNow);
        const FrontDeskLists spot = frontDeskLists(mine, kNow);
        // b2 and b3 both start at 10:00 and come out in the order they went in. The closed time c1
        // is missing.
        QCOMPARE(ids(read.desk), (QStringList{"b1", "b2", "b3", "b4"}));
        QCOMPARE(ids(read.fresh), (QStringList{"b3"}));
        QCOMPARE(ids(read.overlaps), (QStringList{"b3"}));
        // b4 starts on 17 March and is here only because its check-in is offered.
        QCOMPARE(ids(read.arrivals), (QStringList{"b2", "b4"}));
        QCOMPARE(ids(read.departures), (QStringList{"b1"}));
        for (const auto& [a, b] : {std::pair{read.desk, spot.desk},
                                   {read.fresh, spot.fresh},
                                   {read.arrivals, spot.arrivals},
                                   {read.inHouse, spot.inHouse},
                                   {read.departures, spot.departures},
                                   {read.latest, spot.latest},
                                   {read.overlaps, spot.overlaps}}) {
            QCOMPARE(ids(a), ids(b));
        }
    }

    // A new dashboard takes over what was read of every booking whose record
    // is the same (by id); a changed booking is read again, a new one read, a
    // gone one dropped, and the lists follow the new records.
    void unchangedBookingsAreTakenOver() {
        const QJsonObject in{{"checkedInAt", wire(tk(2026, 3, 14, 14))}};
        const QJsonObject b1 = booking("b1", tk(2026, 3, 14), tk(2026, 3, 15, 12), "confirmed", in);
        const QJsonObject b2 = booking("b2", tk(2026, 3, 15, 10), tk(2026, 3, 15, 11), "pending");
        const QJsonObject b3 = booking("b3", tk(2026, 3, 15, 12), tk(2026, 3, 15, 13));
        const QJsonObject b4 = booking("b4", tk(2026, 3, 16, 12), tk(2026, 3, 16, 13));
        const auto first = FrontDeskBookings::of(QList<QJsonObject>{b1, b2, b3, b4});
        // There was no earlier reading to draw on, so nothing can have been taken over.
        QCOMPARE(first->reused(), 0);
        // The copy keeps the id b2 but differs in status, so it is found by id and still has to be
        // read again.
        QJsonObject confirmed = b2;
        confirmed.insert("status", "confirmed");
        const QJsonObject b5 = booking("b5", tk(2026, 3, 15, 9), tk(2026, 3, 15, 10), "pending");
        // The earlier reading is lent through a plain pointer, so it has to live until this call
        // has returned.
        const auto second =
            FrontDeskBookings::of(QList<QJsonObject>{b1, confirmed, b3, b5}, first.get());
        QCOMPARE(second->reused(), 2); // b1, b3
        const FrontDeskLists l = frontDeskListsOf(second->venue("v1"), kNow);
        QCOMPARE(ids(l.desk), (QStringList{"b1", "b5", "b2", "b3"}));
        // b2 is confirmed now and has moved to the arrivals, so b5 is the only new booking left.
        QCOMPARE(ids(l.fresh), (QStringList{"b5"}));
        QCOMPARE(ids(l.arrivals), (QStringList{"b2", "b3"}));
        QCOMPARE(ids(l.inHouse), (QStringList{"b1"}));
        QCOMPARE(ids(l.departures), (QStringList{"b1"}));
        // Position 2 is b2. The list must hand out the new record, not the pending one kept from
        // the first reading.
        QCOMPARE(l.desk.at(2).value("status").toString(), QStringLiteral("confirmed"));
        // The same as reading the new bookings afresh.
        const FrontDeskLists spot = frontDeskLists({b1, confirmed, b3, b5}, kNow);
        for (const auto& [a, b] : {std::pair{l.desk, spot.desk},
                                   {l.fresh, spot.fresh},
                                   {l.arrivals, spot.arrivals},
                                   {l.inHouse, spot.inHouse},
                                   {l.departures, spot.departures},
                                   {l.latest, spot.latest},
                                   {l.overlaps, spot.overlaps}}) {
            QCOMPARE(ids(a), ids(b));
        }
        // Through the root: a second dashboard is prepared with the first's work.
        Platform platform;
        OwnerMobile root(platform);
        SectionRegistry registry;
        registerFrontDesk(registry);
        for (const auto& [key, prepare] : registry.preparers()) {
            root.addDashboardPreparer(key, prepare);
        }
        root.applyDashboard(QJsonObject{{"bookings", QJsonArray{b1, b2, b3, b4}}});
        root.applyDashboard(QJsonObject{{"bookings", QJsonArray{b1, confirmed, b3, b5}}});
        // Both dashboards went through the same root. Two taken over, b1 and b3, shows that the
        // root passes the earlier result on to the preparer.
        QCOMPARE(preparedFrontDesk(root)->reused(), 2);
    }

    void blocks() {
        QList<QJsonObject> pending;
        // Fourteen bookings exceed the ten rows of the new bookings card. They start a minute
        // apart, p00 at 10:00 and p13 at 10:13, all tomorrow, so none is an arrival.
        for (int i = 0; i < 14; ++i) {
            pending << booking(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                               tk(2026, 3, 16, 10).addSecs(i * 60), tk(2026, 3, 16, 12), "pending");
        }
        const FrontDeskLists l = frontDeskLists(pending, kNow);
        const QList<DeskBlock> cards = frontDeskBlocks(l, QStringLiteral("choyxona"), same);
        QStringList labels;
        for (const DeskBlock& c : cards) {
            labels << c.label;
        }
        // No booking has a conflict, so the card for overlaps is absent, while empty cards for
        // arrivals, departures and in-house remain.
        QCOMPARE(labels, (QStringList{"Yangi bronlar", "Bugun keladiganlar", "Bugun chiqadiganlar",
                                      "Hozir joylashganlar", "So‘nggi bronlar"}));
        const DeskBlock& fresh = cards[0];
        QCOMPARE(fresh.header, QStringLiteral("Yangi bronlar · 14"));
        // The header counts all 14 bookings although only ten rows are shown.
        QCOMPARE(fresh.rows.size(), 10);
        QVERIFY(pendingColours(fresh));
        QCOMPARE(fresh.icon, QStringLiteral("notifications"));
        // The key includes the card's label because one booking can stand in several cards: p00 is
        // also among the latest.
        QCOMPARE(fresh.rows[0].key, QStringLiteral("desk-Yangi bronlar-p00"));
        QCOMPARE(fresh.rows[0].title, QStringLiteral("Room p00"));
        QCOMPARE(fresh.rows[0].subtitle, QStringLiteral("16.03.2026 · 10:00 · Kutilmoqda"));
        QCOMPARE(cards[4].rows.size(), 14);
        // The latest card starts with the latest start, 10:13 of p13, while the new bookings card
        // starts with p00.
        QCOMPARE(cards[4].rows[0].booking.value("id").toString(), QStringLiteral("p13"));
        QVERIFY(!pendingColours(cards[1]));

        // Translated header, dacha room text, a booking without a start.
        const Translate upper = [](const QString& s) { return s.toUpper(); };
        QJsonObject noStart = booking("x", tk(2026, 3, 15, 10), tk(2026, 3, 15, 12));
        // The helper always writes a start, so it has to be taken out afterwards.
        noStart.remove("start");
        const DeskBlock arrivals =
            deskBlock(QStringLiteral("Bugun keladiganlar"), QStringLiteral("login"), {noStart}, 20,
                      false, QStringLiteral("dacha"), upper);
        QCOMPARE(arrivals.header, QStringLiteral("BUGUN KELADIGANLAR · 1"));
        // The key keeps the untranslated label while the header is translated, so changing the
        // language does not change the keys.
        QCOMPARE(arrivals.rows[0].key, QStringLiteral("desk-Bugun keladiganlar-x"));
        QCOMPARE(arrivals.rows[0].title, QStringLiteral("BUTUN DACHA"));
        // Without a start, one dash takes the place of both date and time.
        QCOMPARE(arrivals.rows[0].subtitle, QStringLiteral("— · TASDIQLANGAN"));
    }

    void emptyDesk() {
        const QList<DeskBlock> cards = frontDeskBlocks(frontDeskLists({}, kNow), "choyxona", same);
        // The four standard cards remain when empty; the cards for latest bookings and for
        // overlaps need at least one booking.
        QCOMPARE(cards.size(), 4);
        for (const DeskBlock& c : cards) {
            QCOMPARE(c.count, 0);
            QVERIFY(c.rows.isEmpty());
            QVERIFY(c.label != QStringLiteral("Bandliklar ustma-ust tushdi"));
            // The new bookings card is included here: without a booking in it, the pending colours
            // are not used.
            QVERIFY(!pendingColours(c));
        }
        // Only closed times: still no latest list.
        const QJsonObject block =
            booking("k", tk(2026, 3, 15, 10), tk(2026, 3, 15, 12), "confirmed",
                    {{"calendarBlock", true}, {"channelConflict", true}});
        // The closed time carries a conflict flag as well, yet it adds neither a latest nor an
        // overlaps card.
        QCOMPARE(frontDeskBlocks(frontDeskLists({block}, kNow), "choyxona", same).size(), 4);
    }

    void layoutAndColours() {
        QVERIFY(!frontDeskSideBySide(669));
        // The limit belongs to the wide layout: at exactly 670 the cards already stand side by
        // side.
        QVERIFY(frontDeskSideBySide(670));
        QCOMPARE(pendingIconColor("dark"), QColor("#FFD181"));
        QCOMPARE(pendingIconColor("standard"), QColor("#805000"));
        // Gray uses the same icon colour as standard, and only dark has its own.
        QCOMPARE(pendingIconColor("gray"), QColor("#805000"));
    }
};

QTEST_GUILESS_MAIN(FrontDeskTest)
#include "front_desk_test.moc"
