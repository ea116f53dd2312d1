/*
 * Checks the booking list of the owner workspace: which bookings a filter lets through and in what
 * order, how periods become day ranges, how the result is cut into pages, and what the table model
 * shows for each row. Most checks are table driven, with a slot whose name ends in _data filling
 * rows that the slot of the same name fetches column by column. The filter cases share one fixed
 * set of bookings and compare ids only, so both membership and order count. Days are Tashkent
 * days, five hours ahead of the UTC times in the data, and many cases sit right beside that
 * midnight.
 */
#include "workspace/booking_list.h"
#include "workspace/booking_table_model.h"

#include "core/owner_mobile.h"
#include "shell/owner_workspace.h"

#include "test_config.h"
#include "test_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QTest>

using Bounds = PeriodBounds;
// Test tables carry their values in QVariant, so a struct used with addColumn and QFETCH has to be
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(PeriodBounds)
Q_DECLARE_METATYPE(BookingFilter)

namespace {

// Malformed text doesn't fail here: fromJson then gives a null document and object() an empty
// object, so a typo in a literal shows up only as a failed comparison later.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Stands in for the translation function. A cell or header in brackets went through translation,
// and one without brackets was shown as it came, so the expected strings tell the two apart.
QString bracket(const QString& text) {
    return u'[' + text + u']';
}

QDate day(int year, int month, int d) {
    return QDate(year, month, d);
}

// Keeps the order of the list, so comparing its result checks sorting as well as filtering. A
// booking without an id gives an empty string rather than being skipped.
QStringList ids(const QList<QJsonObject>& bookings) {
    QStringList result;
    for (const QJsonObject& booking : bookings) {
        result.append(booking.value(QStringLiteral("id")).toString());
    }
    return result;
}

// The bookings every filter case runs over. Starts are UTC; the Tashkent day
// is five hours later.
QList<QJsonObject> fixture() {
    // c1 and c2 lie on either side of midnight in Tashkent: 20:00 UTC on 9 March is 01:00 on the
    // 10th, while 18:59 UTC is 23:59 on the 9th. x1 is both cancelled and a no-show, b1 and b2 are
    // an open and a cancelled closed time, and n1 has no start. Changing one of these values
    // shifts the expected lists of several rows.
    const char* list = R"([
      {"id":"p1","status":"pending","source":"app","venueName":"Bahor choyxonasi",
       "roomName":"Tapchan 1","start":"2025-03-10T05:00:00Z","groupName":"Sinfdoshlar"},
      {"id":"c1","status":"confirmed","start":"2025-03-09T20:00:00Z","roomName":"Tapchan 2",
       "items":[{"name":"Manti","quantity":2}]},
      {"id":"c2","status":"confirmed","start":"2025-03-09T18:59:00Z","noShowAt":"2025-03-09T21:00:00Z"},
      {"id":"x1","status":"cancelled","start":"2025-03-12T09:00:00Z","noShowAt":"2025-03-12T12:00:00Z"},
      {"id":"x2","status":"cancelled","start":"2025-03-11T09:00:00Z"},
      {"id":"r1","status":"rejected","rejectionReason":"confirmation_timeout","start":"2025-03-08T09:00:00Z"},
      {"id":"d1","status":"completed","start":"2025-03-01T09:00:00Z"},
      {"id":"o1","status":"confirmed","source":"owner","start":"2025-03-15T09:00:00Z",
       "manual":{"firstName":"Aziz","lastName":"Karimov","phone":"+998 90 111 22 33"}},
      {"id":"b1","status":"confirmed","source":"owner","calendarBlock":true,"start":"2025-03-13T09:00:00Z"},
      {"id":"b2","status":"cancelled","source":"owner","calendarBlock":true,"start":"2025-03-14T09:00:00Z"},
      {"id":"e1","status":"confirmed","source":"external","externalChannel":"Airbnb","start":"2025-03-16T09:00:00Z"},
      {"id":"n1","status":"pending"}
    ])";
    QList<QJsonObject> result;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(list)).array()) {
        result.append(v.toObject());
    }
    return result;
}

// Every fixture booking in the default order (newest start first, no start last).
const QStringList kAllDescending = {"e1", "o1", "b2", "b1", "x1", "x2",
                                    "p1", "c1", "c2", "r1", "d1", "n1"};

// Sets the section alone. The other fields keep their defaults, which the first row below relies
// on to let every booking through: no status, no period, no search, both chips on.
BookingFilter filterFor(const QString& section) {
    BookingFilter filter;
    filter.section = section;
    return filter;
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data ones, which it calls first to
// fill the table. Several slots share a name with the free function they test, and inside the
// class the slot hides that function, so those calls need the leading :: to reach it.
class BookingListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filteredBookings_data() {
        QTest::addColumn<BookingFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        BookingFilter f = filterFor(QStringLiteral("bookings"));
        QTest::newRow("no filter, newest first") << f << kAllDescending;

        BookingFilter asc = f;
        asc.ascending = true;
        // The exact reverse of the default order. A missing start counts as the earliest, so n1
        // moves from the end to the front.
        QTest::newRow("ascending, no start first")
            << asc
            << QStringList{"n1", "d1", "r1", "c2", "c1", "p1", "x2", "x1", "b1", "b2", "o1", "e1"};

        // Copies the base filter for each row, so a status set for one row can't leak into the
        // next.
        auto status = [&](const char* value) {
            BookingFilter s = f;
            s.statusFilter = QString::fromLatin1(value);
            return s;
        };
        QTest::newRow("pending") << status("pending") << QStringList{"p1", "n1"};
        // b1 has the status confirmed too, but its calendarBlock flag keeps it out. c2 stays in
        // although it has noShowAt, so a no-show is still listed under its plain status.
        QTest::newRow("confirmed leaves blocks out")
            << status("confirmed") << QStringList{"e1", "o1", "c1", "c2"};
        // b2 is the one left out here: a closed time that was cancelled is not a cancelled
        // booking.
        QTest::newRow("cancelled leaves the reopened closed time out")
            << status("cancelled") << QStringList{"x1", "x2"};
        QTest::newRow("rejected") << status("rejected") << QStringList{"r1"};
        QTest::newRow("completed") << status("completed") << QStringList{"d1"};
        // The presence of noShowAt decides, not the status: c2 is confirmed and x1 is cancelled,
        // and both are listed.
        QTest::newRow("no-show keeps a cancelled no-show")
            << status("no-show") << QStringList{"x1", "c2"};
        // Needs the calendarBlock flag and a status that isn't cancelled, so b1 passes and b2
        // doesn't.
        QTest::newRow("block shows only open closed times") << status("block") << QStringList{"b1"};
        // A status that no booking has gives an empty list; it is not treated as no filter.
        QTest::newRow("unknown status") << status("archived") << QStringList{};

        BookingFilter noChips = f;
        noChips.showOwnerBookings = false;
        noChips.showPlatformBookings = false;
        // e1 has the source external, which belongs to neither chip, so no chip setting can hide
        // it.
        QTest::newRow("both chips off leave external") << noChips << QStringList{"e1"};
        BookingFilter ownerOnly = f;
        ownerOnly.showPlatformBookings = false;
        // Without a status filter the cancelled closed time b2 is listed as well, since the chip
        // looks at the source and not at the status.
        QTest::newRow("owner chip only") << ownerOnly << QStringList{"e1", "o1", "b2", "b1"};
        BookingFilter platformOnly = f;
        platformOnly.showOwnerBookings = false;
        // Bookings without a source, such as c1 and x1, count as platform bookings just like p1
        // with its source app.
        QTest::newRow("platform chip only")
            << platformOnly << QStringList{"e1", "x1", "x2", "p1", "c1", "c2", "r1", "d1", "n1"};
        BookingFilter reports = noChips;
        reports.section = QStringLiteral("reports");
        // Both chips are still off in this filter, yet nothing is hidden, because they take effect
        // in the bookings section alone.
        QTest::newRow("chips only on bookings") << reports << kAllDescending;
        BookingFilter blocksOwnerOff = status("block");
        blocksOwnerOff.showOwnerBookings = false;
        // b1 passes the block status but has the source owner, so switching the owner chip off
        // removes it. The two conditions are combined, and neither overrides the other.
        QTest::newRow("closed times are owner bookings") << blocksOwnerOff << QStringList{};

        BookingFilter from = f;
        from.periodFrom = day(2025, 3, 12);
        // x1 starts on the bound itself and stays. n1 has no day to compare, so a lower bound
        // removes it.
        QTest::newRow("from, inclusive, no start dropped")
            << from << QStringList{"e1", "o1", "b2", "b1", "x1"};
        BookingFilter to = f;
        to.periodTo = day(2025, 3, 9);
        // c2 is the edge case: 23:59 on 9 March in Tashkent still belongs to the last day, while
        // c1, about an hour later, falls on the 10th and is out.
        QTest::newRow("to, inclusive, no start dropped") << to << QStringList{"c2", "r1", "d1"};
        BookingFilter oneDay = f;
        oneDay.periodFrom = day(2025, 3, 10);
        oneDay.periodTo = day(2025, 3, 10);
        // Comparing the UTC date would lose c1, whose start is written as 9 March but is 01:00 on
        // the 10th in Tashkent.
        QTest::newRow("Tashkent day of the start") << oneDay << QStringList{"p1", "c1"};
        BookingFilter crossed = f;
        crossed.periodFrom = day(2025, 3, 12);
        crossed.periodTo = day(2025, 3, 11);
        // A first day after the last day matches nothing. The bounds are not swapped, which would
        // have let x1 and x2 through.
        QTest::newRow("empty range") << crossed << QStringList{};
        BookingFilter pendingFrom = status("pending");
        pendingFrom.periodFrom = day(2025, 1, 1);
        pendingFrom.search = QStringLiteral("n1");
        // n1 is pending and its id matches the search, so the missing start is the sole reason for
        // it to drop out, even with a bound far in the past.
        QTest::newRow("missing start drops out under a bound whatever else matches")
            << pendingFrom << QStringList{};

        auto search = [&](const char* text) {
            BookingFilter s = f;
            s.search = QString::fromUtf8(text);
            return s;
        };
        // The number is searched as the text it is stored as, blanks included: "111 22" is a piece
        // of "+998 90 111 22 33".
        QTest::newRow("phone fragment") << search("111 22") << QStringList{"o1"};
        // Blanks around the search are trimmed and case is ignored before it is compared with the
        // name nested under manual.
        QTest::newRow("customer name, any case") << search("  KARIMOV ") << QStringList{"o1"};
        QTest::newRow("dish name") << search("MANTI") << QStringList{"c1"};
        // The venue name ends in "choyxonasi" and the room is "Tapchan 1". The search matches only
        // because the values are joined with one blank and the room follows the venue, so the
        // order of the searched values matters.
        QTest::newRow("venue across values") << search("choyxonasi tapchan 1") << QStringList{"p1"};
        QTest::newRow("group") << search("sinfdosh") << QStringList{"p1"};
        QTest::newRow("id") << search("r1") << QStringList{"r1"};
        // Trimming leaves nothing to look for, and an empty search lets everything through.
        QTest::newRow("blank search") << search("   ") << kAllDescending;
        QTest::newRow("nothing found") << search("lagmon") << QStringList{};

        BookingFilter combined = status("confirmed");
        combined.periodFrom = day(2025, 3, 10);
        combined.showOwnerBookings = false;
        combined.search = QStringLiteral("tapchan");
        // Each condition removes something: p1 is pending, c2 starts on 9 March, o1 is an owner
        // booking, and e1 passes those three but has no "tapchan" in it. c1 alone meets them all.
        QTest::newRow("status, period, chip and search together") << combined << QStringList{"c1"};
    }
    void filteredBookings() {
        QFETCH(BookingFilter, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(::filteredBookings(fixture(), filter)), expected);
        // The index built once per dashboard gives the same.
        const BookingIndex index(fixture());
        QCOMPARE(ids(index.filteredBookings(filter)), expected);
    }

    // The index prepared with each dashboard gives every venue what an index
    // of its own bookings gives, and takes over the entries of the bookings
    // that did not change.
    void dashboardIndex() {
        QJsonArray all;
        // Taken by value because each booking gets a venueId before it is added; the fixture has
        // none, and the index groups by it.
        for (QJsonObject b : fixture()) {
            b.insert(QStringLiteral("venueId"), QStringLiteral("v1"));
            all.append(b);
        }
        all.append(json(R"({"id": "z1", "venueId": "v2", "status": "pending",
                            "start": "2025-03-01T10:00:00Z", "roomName": "Zal"})"));
        // With no earlier index to take entries from, the count of reused entries has to be 0.
        const auto first = DashboardBookingIndex::of({{QStringLiteral("bookings"), all}}, nullptr);
        QCOMPARE(first->reused(), 0);
        const BookingFilter f = filterFor(QStringLiteral("bookings"));
        QCOMPARE(ids(first->venue(QStringLiteral("v1")).filteredBookings(f)), kAllDescending);
        QCOMPARE(ids(first->venue(QStringLiteral("v2")).filteredBookings(f)),
                 QStringList{QStringLiteral("z1")});
        // Asking for a venue without bookings gives an empty index, so callers need no check of
        // their own first.
        QCOMPARE(first->venue(QStringLiteral("v3")).size(), 0);

        // Works on a copy, so the array behind the first index keeps its old booking and just one
        // of the 13 differs.
        QJsonArray next = all;
        QJsonObject changed = next.at(0).toObject();
        changed.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
        next.replace(0, changed);
        // The first index is still alive while the second is built from it. Of 13 bookings only p1
        // changed, so 12 entries are taken over.
        const auto second =
            DashboardBookingIndex::of({{QStringLiteral("bookings"), next}}, first.get());
        QCOMPARE(second->reused(), all.size() - 1);
        // Gathers the new v1 bookings by hand, so that an index built from scratch can serve as
        // the reference for the reused one.
        QList<QJsonObject> v1;
        for (const QJsonValue& b : next) {
            if (b.toObject().value(QStringLiteral("venueId")) == QLatin1String("v1")) {
                v1.append(b.toObject());
            }
        }
        // p1 went from pending to cancelled, so a stale entry would show in both of those lists.
        // The empty status covers the whole order, and block covers a kind of booking the change
        // must not touch.
        for (const char* status : {"", "cancelled", "pending", "block"}) {
            BookingFilter s = f;
            s.statusFilter = QString::fromLatin1(status);
            QCOMPARE(ids(second->venue(QStringLiteral("v1")).filteredBookings(s)),
                     ids(BookingIndex(v1).filteredBookings(s)));
        }
    }

    void matchesSearch_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty") << QStringList{"a"} << "" << true;
        // The values become "Bahor Tapchan", so "r t" matches across the join, with case ignored.
        QTest::newRow("joined by one blank") << QStringList{"Bahor", "Tapchan"} << "r t" << true;
        // Blanks inside the search are not collapsed: with two of them it no longer occurs in the
        // joined text.
        QTest::newRow("not across two blanks")
            << QStringList{"Bahor", "Tapchan"} << "r  t" << false;
        // Case has to be ignored for Cyrillic too, so a comparison that folds only ASCII letters
        // would fail here.
        QTest::newRow("Cyrillic case")
            << QStringList{QString::fromUtf8("Ошхона")} << QString::fromUtf8("ОШХ") << true;
    }
    void matchesSearch() {
        QFETCH(QStringList, values);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(::matchesSearch(values, search), matches);
    }

    void periodBounds_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("today") << "today" << day(2025, 3, 12) << day(2025, 3, 12)
                               << day(2025, 3, 12);
        // Weeks run from Monday to Sunday. A Sunday closes the week that began six days earlier,
        // here 10 March, and doesn't open a new one.
        QTest::newRow("week on a Sunday")
            << "week" << day(2025, 3, 16) << day(2025, 3, 10) << day(2025, 3, 16);
        QTest::newRow("week on a Monday")
            << "week" << day(2025, 3, 10) << day(2025, 3, 10) << day(2025, 3, 16);
        QTest::newRow("week on a Wednesday")
            << "week" << day(2025, 3, 12) << day(2025, 3, 10) << day(2025, 3, 16);
        // 1 January 2025 is a Wednesday, so the week reaches back into the old year instead of
        // stopping at its first day.
        QTest::newRow("week across the year end")
            << "week" << day(2025, 1, 1) << day(2024, 12, 30) << day(2025, 1, 5);
        QTest::newRow("week across a month end")
            << "week" << day(2025, 4, 30) << day(2025, 4, 28) << day(2025, 5, 4);
        QTest::newRow("month in a leap February")
            << "month" << day(2024, 2, 10) << day(2024, 2, 1) << day(2024, 2, 29);
        QTest::newRow("month in a common February")
            << "month" << day(2025, 2, 28) << day(2025, 2, 1) << day(2025, 2, 28);
        QTest::newRow("month of December")
            << "month" << day(2025, 12, 31) << day(2025, 12, 1) << day(2025, 12, 31);
        QTest::newRow("month of April")
            << "month" << day(2025, 4, 1) << day(2025, 4, 1) << day(2025, 4, 30);
        // A null QDate in the table means that the bound is expected to be unset.
        QTest::newRow("all clears both") << "" << day(2025, 3, 12) << QDate() << QDate();
        // The expected days are those that the test passes in as the current bounds, so the two
        // places have to change together.
        QTest::newRow("custom keeps them")
            << "custom" << day(2025, 3, 12) << day(2020, 1, 1) << day(2020, 1, 5);
    }
    void periodBounds() {
        QFETCH(QString, period);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // These days lie far from the other expected ranges, so a period that wrongly kept an old
        // bound would be noticed.
        const Bounds current{day(2020, 1, 1), day(2020, 1, 5)};
        const Bounds bounds = ::periodBounds(period, today, current);
        QCOMPARE(bounds.from.value_or(QDate()), from);
        QCOMPARE(bounds.to.value_or(QDate()), to);
        // The comparisons above can't tell an unset bound from one that holds a null date, since
        // value_or turns both into the same value. These two checks do.
        QCOMPARE(bounds.from.has_value(), from.isValid());
        QCOMPARE(bounds.to.has_value(), to.isValid());
    }

    void weekStartsInTashkent() {
        // Sunday 16 March 2025 at 19:30 UTC is already Monday 17 March in Tashkent.
        const QDate today = tashkentDay(QDateTime(day(2025, 3, 16), QTime(19, 30), Qt::UTC));
        QCOMPARE(today, day(2025, 3, 17));
        // Taking the UTC date, Sunday the 16th, would give the week before, 10 to 16 March. The
        // current bounds are empty because a week is worked out from the day alone.
        QCOMPARE(::periodBounds(QStringLiteral("week"), today, {}),
                 (Bounds{day(2025, 3, 17), day(2025, 3, 23)}));
        // 18:59 UTC is still Sunday there.
        QCOMPARE(tashkentDay(QDateTime(day(2025, 3, 16), QTime(18, 59), Qt::UTC)),
                 day(2025, 3, 16));
        // New Year's Eve at 19:00 UTC is New Year's Day in Tashkent.
        const QDate newYear = tashkentDay(QDateTime(day(2024, 12, 31), QTime(19, 0), Qt::UTC));
        // 19:00 UTC is exactly midnight in Tashkent and already counts as the new day; the UTC
        // date would give December 2024.
        QCOMPARE(::periodBounds(QStringLiteral("month"), newYear, {}),
                 (Bounds{day(2025, 1, 1), day(2025, 1, 31)}));
    }

    void bounds_data() {
        QTest::addColumn<Bounds>("before");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<Bounds>("after");
        const QDate d10 = day(2025, 3, 10), d15 = day(2025, 3, 15), d20 = day(2025, 3, 20);
        QTest::newRow("first inside") << Bounds{d10, d20} << true << d15 << Bounds{d15, d20};
        // The range is never left crossed: the bound just chosen wins and the other is pulled to
        // the same day, giving a range of one day.
        QTest::newRow("first after last moves last")
            << Bounds{d10, d15} << true << d20 << Bounds{d20, d20};
        QTest::newRow("first equal to last") << Bounds{d10, d15} << true << d15 << Bounds{d15, d15};
        // A missing bound stays missing. Choosing one end doesn't close a range that was open at
        // the other.
        QTest::newRow("first without last")
            << Bounds{std::nullopt, std::nullopt} << true << d20 << Bounds{d20, std::nullopt};
        QTest::newRow("last inside") << Bounds{d10, d20} << false << d15 << Bounds{d10, d15};
        QTest::newRow("last before first moves first")
            << Bounds{d15, d20} << false << d10 << Bounds{d10, d10};
        // 10 March lies before the old last day, but with no first bound there is nothing to pull
        // along.
        QTest::newRow("last without first")
            << Bounds{std::nullopt, d20} << false << d10 << Bounds{std::nullopt, d10};
    }
    void bounds() {
        QFETCH(Bounds, before);
        QFETCH(bool, first);
        QFETCH(QDate, chosen);
        QFETCH(Bounds, after);
        const Bounds result =
            first ? withFirstBound(before, chosen) : withLastBound(before, chosen);
        QCOMPARE(result, after);
    }

    void dayChooser_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("locale");
        // Has to equal the day that the test passes in as today, because the first row expects the
        // chooser to open there.
        const QDate today = day(2025, 3, 12);
        QTest::newRow("none opens today")
            << QDate() << "uz" << today << day(2020, 1, 1) << day(2100, 12, 31) << "uz";
        // The range normally runs from 2020 to 2100. An initial day outside it moves the nearer
        // end to that year's first or last day, so the day shown always lies inside the range.
        QTest::newRow("early year widens the start")
            << day(2018, 6, 1) << "ru" << day(2018, 6, 1) << day(2018, 1, 1) << day(2100, 12, 31)
            << "ru";
        // Besides the wider end, this row checks that both Uzbek scripts use the locale uz.
        QTest::newRow("late year widens the end") << day(2150, 2, 3) << "uz-Cyrl" << day(2150, 2, 3)
                                                  << day(2020, 1, 1) << day(2150, 12, 31) << "uz";
    }
    void dayChooser() {
        QFETCH(QDate, initial);
        QFETCH(QString, language);
        QFETCH(QDate, shown);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, locale);
        const std::optional<QDate> given =
            initial.isValid() ? std::optional<QDate>(initial) : std::nullopt;
        const DayChooser chooser = ::dayChooser(given, day(2025, 3, 12), language);
        QCOMPARE(chooser.initial, shown);
        QCOMPARE(chooser.first, first);
        QCOMPARE(chooser.last, last);
        QCOMPARE(chooser.locale, locale);
    }

    void paging_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pageNumber");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // An empty list still has one page, so the text never reads "1 / 0" and both directions
        // are off.
        QTest::newRow("nothing") << 0 << 1 << 30 << 1 << 1 << 0 << "1 / 1 · 0" << false << false;
        // 61 bookings fill two pages of 30 and leave one row for the third.
        QTest::newRow("61 on page 3")
            << 61 << 3 << 30 << 3 << 3 << 1 << "3 / 3 · 61" << true << false;
        QTest::newRow("61 on page 2")
            << 61 << 2 << 30 << 2 << 3 << 30 << "2 / 3 · 61" << true << true;
        // The requested page no longer exists, so it is clamped to the last one. The request
        // itself isn't changed, which lets the caller keep asking for page 3.
        QTest::newRow("narrowed to 10, page 3 held")
            << 10 << 3 << 30 << 1 << 1 << 10 << "1 / 1 · 10" << false << false;
        QTest::newRow("page 0 clamps up")
            << 61 << 0 << 30 << 1 << 3 << 30 << "1 / 3 · 61" << false << true;
        // 60 divides evenly by 30, so there are two pages and no empty third one; the request for
        // page 9 lands on page 2.
        QTest::newRow("exact pages")
            << 60 << 9 << 30 << 2 << 2 << 30 << "2 / 2 · 60" << true << false;
        QTest::newRow("page size 100")
            << 250 << 3 << 100 << 3 << 3 << 50 << "3 / 3 · 250" << true << false;
        // A size of 0 gives the same result as 30, as in the row for page 3 above.
        QTest::newRow("no page size counts as 30")
            << 61 << 3 << 0 << 3 << 3 << 1 << "3 / 3 · 61" << true << false;
    }
    void paging() {
        QFETCH(int, count);
        QFETCH(int, pageNumber);
        QFETCH(int, pageSize);
        QFETCH(int, current);
        QFETCH(int, pages);
        QFETCH(int, rows);
        QFETCH(QString, text);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        const BookingPage page = bookingPage(count, pageNumber, pageSize);
        QCOMPARE(page.current, current);
        QCOMPARE(page.pages, pages);
        QCOMPARE(page.rows, rows);
        QCOMPARE(page.count, count);
        QCOMPARE(page.text(), text);
        QCOMPARE(page.hasPrevious(), previous);
        QCOMPARE(page.hasNext(), next);
    }

    void pageRowsFollowTheFilter() {
        // 61 bookings a day apart; page 3 of 30 holds only the oldest.
        QList<QJsonObject> bookings;
        for (int i = 0; i < 61; ++i) {
            // b0 starts on 1 January and b60 on 2 March, so a higher number means a newer booking.
            // The ten pending ones, b0 to b9, are the oldest.
            const QDateTime start(day(2025, 1, 1).addDays(i), QTime(9, 0), Qt::UTC);
            bookings.append(
                QJsonObject{{QStringLiteral("id"), QStringLiteral("b%1").arg(i)},
                            {QStringLiteral("status"),
                             i < 10 ? QStringLiteral("pending") : QStringLiteral("confirmed")},
                            {QStringLiteral("start"), start.toString(Qt::ISODate)}});
        }
        const BookingIndex index(bookings);
        BookingFilter filter;
        // Stays 3 throughout, like a page number that a user chose and the workspace keeps while
        // the filter changes.
        const int pageNumber = 3;

        // Newest first, page 3 skips 60 rows and is left with b0. The page is computed from the
        // size of the very list it is then applied to; after each filter change both have to be
        // made anew.
        QList<QJsonObject> all = index.filteredBookings(filter);
        BookingPage page = bookingPage(int(all.size()), pageNumber, 30);
        QCOMPARE(page.text(), QStringLiteral("3 / 3 · 61"));
        QCOMPARE(ids(pageRows(all, page)), QStringList{"b0"});

        filter.statusFilter = QStringLiteral("pending");
        const QList<QJsonObject> narrowed = index.filteredBookings(filter);
        page = bookingPage(int(narrowed.size()), pageNumber, 30);
        QCOMPARE(page.text(), QStringLiteral("1 / 1 · 10"));
        QCOMPARE(pageRows(narrowed, page).size(), 10);
        // Page 3 became page 1 of the ten pending bookings, which begins with the newest of them.
        QCOMPARE(ids(pageRows(narrowed, page)).first(), QStringLiteral("b9"));

        // Clearing the filter brings page 3 back, because clamping changed only the computed page
        // and not the number asked for.
        filter.statusFilter.clear();
        all = index.filteredBookings(filter);
        page = bookingPage(int(all.size()), pageNumber, 30);
        QCOMPARE(page.current, 3);
        QCOMPARE(ids(pageRows(all, page)), QStringList{"b0"});

        // Turning the order around swaps the ends: b0 now opens page 1 and b60 is alone on page 3.
        filter.ascending = true;
        all = index.filteredBookings(filter);
        QCOMPARE(ids(pageRows(all, bookingPage(61, 1, 30))).first(), QStringLiteral("b0"));
        QCOMPARE(ids(pageRows(all, bookingPage(61, 3, 30))), QStringList{"b60"});
    }

    void workspaceFields_data() {
        QTest::addColumn<QDateTime>("utcNow");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Sunday 16 March 2025, 19:30 UTC is Monday 17 March in Tashkent.
        QTest::newRow("week after midnight in Tashkent")
            << QDateTime(day(2025, 3, 16), QTime(19, 30), Qt::UTC) << "week" << day(2025, 3, 17)
            << day(2025, 3, 23);
        QTest::newRow("week late on Sunday in Tashkent")
            << QDateTime(day(2025, 3, 16), QTime(18, 59), Qt::UTC) << "week" << day(2025, 3, 10)
            << day(2025, 3, 16);
        QTest::newRow("month on New Year's Eve UTC")
            << QDateTime(day(2023, 12, 31), QTime(20, 0), Qt::UTC) << "month" << day(2024, 1, 1)
            << day(2024, 1, 31);
        QTest::newRow("today") << QDateTime(day(2024, 2, 29), QTime(3, 0), Qt::UTC) << "today"
                               << day(2024, 2, 29) << day(2024, 2, 29);
        // These are the bounds that the test sets before it chooses the period.
        QTest::newRow("custom keeps the bounds")
            << QDateTime(day(2024, 2, 29), QTime(3, 0), Qt::UTC) << "custom" << day(2024, 1, 1)
            << day(2024, 1, 2);
        QTest::newRow("all") << QDateTime(day(2024, 2, 29), QTime(3, 0), Qt::UTC) << "" << QDate()
                             << QDate();
    }
    void workspaceFields() {
        QFETCH(QDateTime, utcNow);
        QFETCH(QString, period);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        TestConfig config;
        // The platform, the root and the workspace are each built on the one before. Locals are
        // destroyed in reverse order, so each goes away before what it was given.
        const auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        // A fixed clock makes today depend on the row and not on the day the test runs.
        root.setClock([utcNow] { return utcNow; });
        const SectionRegistry sections;
        OwnerWorkspace workspace(root, sections);
        // Set before the spy is attached, so that these calls can't add to the number of signals
        // counted below.
        workspace.setPageNumber(3);
        workspace.setPeriodFrom(day(2024, 1, 1));
        workspace.setPeriodTo(day(2024, 1, 2));
        QSignalSpy changed(&root, &OwnerMobile::changed);

        ::setPeriod(workspace, period);
        // Choosing a period can set the period and both bounds, yet listeners hear of it once. It
        // is announced even when the bounds stay as they were, as with custom.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(workspace.period(), period);
        QCOMPARE(workspace.periodFrom().value_or(QDate()), from);
        QCOMPARE(workspace.periodTo().value_or(QDate()), to);
        // A new period doesn't go back to page 1. A number that has become too high is clamped by
        // bookingPage when the page is computed.
        QCOMPARE(workspace.pageNumber(), 3);

        workspace.setStatusFilter(QStringLiteral("no-show"));
        workspace.setAscending(true);
        workspace.setShowOwnerBookings(false);
        workspace.setSearchText(QStringLiteral(" Osh "));
        // The search goes into the filter with its blanks, since trimming is left to the matching.
        // The section comes from the root and not from the workspace.
        const BookingFilter filter = bookingFilter(workspace);
        QCOMPARE(filter.section, root.section());
        QCOMPARE(filter.statusFilter, QStringLiteral("no-show"));
        QCOMPARE(filter.periodFrom, workspace.periodFrom());
        QCOMPARE(filter.periodTo, workspace.periodTo());
        QVERIFY(filter.ascending);
        QVERIFY(!filter.showOwnerBookings);
        QVERIFY(filter.showPlatformBookings);
        QCOMPARE(filter.search, QStringLiteral(" Osh "));

        // A first bound after the last moves the last; a last before the first moves the first.
        ::setFilterBound(workspace, true, day(2030, 5, 5));
        QCOMPARE(workspace.periodFrom(), std::optional<QDate>(day(2030, 5, 5)));
        // Rows with a last bound have it pulled up to 2030, as it lies earlier. In the row for all
        // there is none, and it has to stay unset.
        QCOMPARE(workspace.periodTo().value_or(QDate()), to.isValid() ? day(2030, 5, 5) : QDate());
        ::setFilterBound(workspace, false, day(2020, 1, 1));
        // The first bound is now in 2030, so a last bound in 2020 pulls it back, and both end on
        // the same day in every row.
        QCOMPARE(workspace.periodFrom(), std::optional<QDate>(day(2020, 1, 1)));
        QCOMPARE(workspace.periodTo(), std::optional<QDate>(day(2020, 1, 1)));
        // One signal for the period and one for each of the two bounds. The plain setters called
        // in between must not send any, or the count would be higher.
        QCOMPARE(changed.size(), 3);
    }

    void selectedBookingOnThePage() {
        const QList<QJsonObject> rows = {json(R"({"id":"a"})"), json(R"({"id":"b","n":1})")};
        // The whole booking comes back, with its other fields, and not just a match on the id.
        QCOMPARE(selectedBooking(rows, QStringLiteral("b")),
                 std::optional<QJsonObject>(rows.at(1)));
        // A selected id that isn't among the given rows, for instance after the filter narrowed,
        // gives no booking, just like having no selection.
        QVERIFY(!selectedBooking(rows, QStringLiteral("c")));
        QVERIFY(!selectedBooking(rows, std::nullopt));
        QVERIFY(!selectedBooking({}, QStringLiteral("a")));
    }

    void layout_data() {
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<double>("controlWidth");
        // The width goes in steps: 184 from 940 upwards and 166 from 620 to 939. Below 620 it is
        // computed from the content width and kept between 120 and 230, so 619 gives a wider
        // control than 620.
        QTest::newRow("wide") << 1200.0 << 184.0;
        QTest::newRow("940") << 940.0 << 184.0;
        QTest::newRow("939") << 939.0 << 166.0;
        QTest::newRow("620") << 620.0 << 166.0;
        QTest::newRow("619 clamps to 230") << 619.0 << 230.0;
        QTest::newRow("400 halves") << 400.0 << 164.0;
        QTest::newRow("300 clamps to 120") << 300.0 << 120.0;
    }
    void layout() {
        QFETCH(double, contentWidth);
        QFETCH(double, controlWidth);
        QCOMPARE(filterControlWidth(contentWidth), controlWidth);
    }

    void splitView() {
        // All three conditions have to hold: the bookings section, the flag, and a width of at
        // least 670. The calls after it break one condition each.
        QVERIFY(::splitView(QStringLiteral("bookings"), true, 670));
        QVERIFY(!::splitView(QStringLiteral("bookings"), true, 669));
        QVERIFY(!::splitView(QStringLiteral("bookings"), false, 1200));
        QVERIFY(!::splitView(QStringLiteral("reports"), true, 1200));
        QCOMPARE(splitViewHeight(600), 360.0);
        QCOMPARE(splitViewHeight(900), 610.0);
    }

    void options() {
        QCOMPARE(periodOptions().size(), 5);
        // The first of each pair is the value that the filter and period functions take, such as
        // week or no-show; the second is the label. Positions are checked because the lists are
        // ordered.
        QCOMPARE(periodOptions().at(2), (std::pair<QString, QString>{"week", "Bu hafta"}));
        QCOMPARE(statusFilterOptions().size(), 8);
        QCOMPARE(statusFilterOptions().at(6), (std::pair<QString, QString>{"no-show", "Kelmadi"}));
        QCOMPARE(statusFilterOptions().at(7),
                 (std::pair<QString, QString>{"block", "Kalendar yopiq"}));
        QCOMPARE(sortOptions().at(1).first, QStringLiteral("asc"));
        QCOMPARE(sortOptions().at(1).second, QString::fromUtf8("O\u2018sish bo\u2018yicha"));
        QCOMPARE(pageSizeOptions(), (QList<int>{30, 100, 200}));
    }

    void cells_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("cells");
        // Times are shown in Tashkent time, so 04:05 UTC becomes 09:05, and the end is read
        // although it is written with milliseconds. The room name is shown without translation.
        QTest::newRow("platform booking")
            << json(R"({"status":"confirmed","start":"2025-03-05T04:05:00Z",
                       "end":"2025-03-05T06:00:00.000Z","roomName":"Tapchan 1","guests":6})")
            << "choyxona" << QStringList{QString::fromUtf8("05.03.2025 · 09:05"),
                                         "Tapchan 1",
                                         "[Tasdiqlangan]",
                                         "6",
                                         "Yolvora",
                                         QString::fromUtf8("05.03.2025 · 11:00")};
        // A start that can't be read and a missing end both give a dash, while a missing guest
        // count gives an empty cell. The room falls back to the whole dacha because of the scope;
        // the resort rows below leave it empty.
        QTest::newRow("owner booking on a dacha, nothing else known")
            << json(R"({"status":"pending","source":"owner","start":"not a time"})") << "dacha"
            << QStringList{QString::fromUtf8("—"), "[Butun dacha]",       "[Kutilmoqda]", "",
                           "[Eganing broni]",      QString::fromUtf8("—")};
        // The calendarBlock flag replaces both the status and the source text, although the
        // booking is confirmed and comes from the owner.
        QTest::newRow("closed time")
            << json(R"({"status":"confirmed","source":"owner","calendarBlock":true})") << "resort"
            << QStringList{QString::fromUtf8("—"), "", "[Kalendar yopiq]", "", "[Kalendar yopiq]",
                           QString::fromUtf8("—")};
        // The external source wins over calendarBlock, so this isn't shown as a closed time. The
        // channel name is not translated, and a guest count written as text is accepted.
        QTest::newRow("external booking")
            << json(R"({"status":"confirmed","source":"external","externalChannel":"Airbnb",
                       "calendarBlock":true,"guests":"2"})")
            << "resort"
            << QStringList{QString::fromUtf8("—"), "", "[Tashqi bandlik] · Airbnb", "2", "Airbnb",
                           QString::fromUtf8("—")};
    }
    void cells() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, scope);
        QFETCH(QStringList, cells);
        BookingTableModel model;
        // Watches the model and fails the test when its signals, indexes or row counts contradict
        // each other, so setRows is checked beyond the cells compared below. Declared after the
        // model, it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({booking}, {bracket, scope, QStringLiteral("standard"), Qt::white, Qt::blue});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 6);
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(model.data(model.index(0, column)).toString(), cells.at(column));
        }
    }

    void tableModel() {
        const QJsonObject confirmed = json(R"({"id":"a","status":"confirmed"})");
        const QJsonObject plain = json(R"({"id":"b","status":"archived"})");
        const QJsonObject noShow = json(R"({"id":"c","status":"confirmed","noShowAt":"x"})");
        BookingTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QColor selected(0x11, 0x22, 0x33);
        BookingTableModel::Look look{bracket, QStringLiteral("choyxona"), QStringLiteral("dark"),
                                     Qt::black, selected};
        // The spies are attached before the first rows arrive, so the first fill counts as reset
        // number one.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setRows({confirmed, plain, noShow}, look);
        QCOMPARE(resets.size(), 1);

        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("[Boshlanish]"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("[Kishi]"));
        // The guest count is a number and is aligned right in both header and cells, so the two
        // stay in line; the text column checked after it is aligned left.
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));

        // Asks the model anew on each call, so the same helper shows the colour before and after a
        // selection change.
        const auto background = [&](int row) {
            return model.data(model.index(row, 2), Qt::BackgroundRole);
        };
        QCOMPARE(background(0).value<QColor>().name(), QStringLiteral("#2f4429"));
        // The status archived has no colour, and the model then returns an invalid QVariant, which
        // leaves the background to the view.
        QVERIFY(!background(1).isValid());
        // This row is confirmed as well, but the no-show colour takes precedence over the green of
        // row 0.
        QCOMPARE(background(2).value<QColor>(), noShowRowColor(Qt::black));

        // A selected row without a colour of its own takes the selection colour.
        model.setSelectedBookingId(QStringLiteral("b"));
        QCOMPARE(background(1).value<QColor>(), selected);
        QVERIFY(model.data(model.index(1, 0), BookingTableModel::SelectedRole).toBool());
        QCOMPARE(model.data(model.index(1, 0), BookingTableModel::BookingIdRole).toString(),
                 QStringLiteral("b"));
        model.setSelectedBookingId(QStringLiteral("a"));
        // A row with a status colour keeps it when selected. Row b loses the selection colour in
        // the same step, so the old row has to be updated as well as the new one.
        QCOMPARE(background(0).value<QColor>().name(), QStringLiteral("#2f4429"));
        QVERIFY(!background(1).isValid());
        QCOMPARE(model.rowOf(QStringLiteral("c")), 2);
        QCOMPARE(model.rowOf(QStringLiteral("z")), -1);

        // A live refresh with the same rows updates them in place.
        changes.clear();
        QJsonObject cancelled = confirmed;
        cancelled.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
        // The ids and their order are the same, so the model reports one dataChanged and no reset.
        // A reset would make an attached view drop its selection on each refresh.
        model.setRows({cancelled, plain, noShow}, look);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("[Bekor qilingan]"));
        // The role hands out the complete new booking, which shows that the stored row was
        // replaced and not just its text.
        QCOMPARE(model.data(model.index(0, 0), BookingTableModel::BookingRole).toJsonObject(),
                 cancelled);

        // Other rows reset the model.
        model.setRows({plain}, look);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.rowCount(), 1);
    }
};

// Runs with a QCoreApplication and needs no display, which is enough for the model and for QColor.
// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(BookingListTest)
#include "booking_list_test.moc"
