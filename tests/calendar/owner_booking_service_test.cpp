// The booking calendar's two saves against the demo service: a two-night
// owner booking on a dacha with a deposit, and a closed hour on a teahouse
// room that is reopened again.

#include "calendar/owner_booking.h"
#include "calendar/owner_calendar.h"
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/request_index.h"
#include "workspace/front_desk.h"

#include "demo_service.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QTest>

namespace {

const Translate same = [](const QString& s) { return s; };

// Used to show that a repeated save left one booking. The start is compared as text, so the caller
// passes it in the form wireTime gives.
int countWithStart(const QList<QJsonObject>& bookings, const QString& start) {
    int n = 0;
    for (const QJsonObject& b : bookings) {
        n += value(b, "start") == start ? 1 : 0;
    }
    return n;
}

} // namespace

// Runs the path a person takes in the calendar, from choosing cells through the draft and the save
// to the cells drawn afterwards, with a real request to the demo service. One service and one
// signed-in root are shared by both tests, which work on different venues.
class OwnerBookingServiceTest : public QObject {
    Q_OBJECT

private:
    DemoService service;
    Platform platform;
    // A pointer, because the root is built in initTestCase once the service has an address. It is
    // declared after the platform it refers to and so is also destroyed before it.
    std::unique_ptr<OwnerMobile> root;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        // The address has to be in the environment before the root is created, and it is known
        // only once the service has started.
        qputenv("SADORIK_SERVICE_URL", service.url().toString().toUtf8());
        root = std::make_unique<OwnerMobile>(platform);
        const QJsonObject answer = awaitResult(root->call(
            servicePath::login(),
            QJsonObject{{"login", "demo"}, {"password", "demo12345"}, {"chooseMethod", true}},
            QStringLiteral("POST")));
        QVERIFY(!value(answer, "token").isEmpty());
        // The token comes before the reload, which fetches the dashboard for the signed-in owner.
        // The check of dashboard() stops the run early if that failed.
        root->setToken(value(answer, "token"));
        awaitResult(root->reload());
        QVERIFY(root->dashboard());
    }

    void twoNightsOnADachaWithADeposit() {
        root->selectManagementVenue("v-chorvoq");
        OwnerCalendar calendar;
        calendar.sync(*root);
        QVERIFY(calendar.overnight());
        QVERIFY(calendar.canBook());
        // Counted from the calendar's own today, so the test does not depend on the date it runs
        // on.
        calendar.showDay(calendar.today().addDays(40));
        const QDateTime checkIn = calendar.windowStart();
        const QString roomId = value(*calendar.selectedRoom(), "id");
        // On an overnight venue the first choice sets the start and the second the end. Two days
        // apart gives two nights.
        QCOMPARE(calendar.chooseCell(checkIn, roomId, {}).kind, CellAction::SelectionStarted);
        QCOMPARE(calendar.chooseCell(checkIn.addDays(2), roomId, {}).kind,
                 CellAction::SelectionEnded);
        QVERIFY(calendar.bookable());
        QVERIFY(calendar.canStartAction());

        OwnerBookingDraft draft(*calendar.venue(), roomId, *calendar.rangeStart(),
                                *calendar.rangeEnd(), root->scope());
        // The total for the two nights before anything is typed. The remaining sum checked after
        // the save follows from it: 3 000 000 − 500 000 = 2 500 000.
        QCOMPARE(draft.draft().value("total").toInteger(), 3000000);
        draft.setText("firstName", " Jasur ");
        draft.setText("phone", "901112299");
        draft.setText("receivedDeposit", "500000");
        // The draft is reused on purpose: it keeps its request id, by which the second save can be
        // recognised as the same booking. countWithStart below shows there is still only one.
        QVERIFY(awaitResult(saveOwnerBooking(*root, draft)));
        // A second attempt of the same dialog creates nothing new.
        QVERIFY(awaitResult(saveOwnerBooking(*root, draft)));

        // This finishes the save and clears the chosen range. The calendar keeps showing its
        // earlier bookings until it is synced with the root again.
        awaitResult(afterCalendarSave(*root, calendar));
        QVERIFY(!calendar.rangeStart());
        QVERIFY(!calendar.awaitingEnd());
        QCOMPARE(root->message(), QString());
        calendar.sync(*root);

        const QString start = wireTime(checkIn);
        QCOMPARE(countWithStart(root->bookings(), start), 1);
        const auto cells = calendar.cells(same);
        // One row for the chosen room, with a column per day. The first two cells hold the booking
        // and the third is free, because the day of departure is not a night of the stay.
        QCOMPARE(cells.size(), 1);
        const CalendarCell first = cells[0][0];
        QCOMPARE(first.bookings.size(), 1);
        QCOMPARE(first.text, QStringLiteral("Eganing broni · Tasdiqlangan"));
        QCOMPARE(first.tone, CellTone::TertiaryContainer);
        QCOMPARE(cells[0][1].bookings.size(), 1);
        QVERIFY(cells[0][2].bookings.isEmpty());
        const QJsonObject saved = first.bookings.first();
        const QJsonObject manual = record(saved.value("manual"));
        QCOMPARE(number(manual, "receivedDeposit"), 500000.0);
        QCOMPARE(number(manual, "remaining"), 2500000.0);
        QCOMPARE(value(manual, "firstName"), QStringLiteral("Jasur"));

        // The roster lists it among the latest bookings.
        const FrontDeskLists desk = frontDeskLists(root->bookings(), calendar.now());
        bool listed = false;
        for (const QJsonObject& b : desk.latest) {
            listed = listed || value(b, "id") == value(saved, "id");
        }
        QVERIFY(listed);

        // The same nights are now taken, for the calendar and for the service.
        calendar.chooseCell(checkIn.addDays(1), roomId, {});
        // The middle of the stay is chosen, not its start, so overlap is tested and not merely
        // equal times.
        QVERIFY(calendar.collision());
        QVERIFY(!calendar.bookable());
        // Built straight from the times, past the calendar's own check, so that the refusal has to
        // come from the service. As a new draft it has its own request id and cannot pass as a
        // repeat of the first save.
        OwnerBookingDraft again(*calendar.venue(), roomId, checkIn, checkIn.addDays(2),
                                root->scope());
        again.setText("firstName", "Boshqa");
        const TaskOutcome<bool> refused = waitForOutcome(saveOwnerBooking(*root, again));
        QVERIFY(refused.failure);
        // The failure is held as an exception pointer and can be read only by throwing it again.
        // It was checked to be set just before, since rethrowing an empty one is undefined. An
        // exception of another type leaves the test and fails it.
        try {
            std::rethrow_exception(refused.failure);
        } catch (const ApiError& e) {
            QCOMPARE(e.status, 409);
            QCOMPARE(e.code, QStringLiteral("BOOKING_COLLISION"));
        }
    }

    void aClosedHourOnATeahouseRoomReopened() {
        root->selectManagementVenue("v-bahor");
        OwnerCalendar calendar;
        calendar.sync(*root);
        QVERIFY(!calendar.overnight());
        calendar.showDay(calendar.today().addDays(41));
        const QString roomId = value(calendar.rooms().first(), "id");
        // Ten hours after the start of the day shown. The hours are rows, so the closed hour is
        // later looked for in row 10, and row 11 must stay free.
        const QDateTime ten = calendar.windowStart().addSecs(10 * 3600);
        // One choice is enough on an hourly venue: it gives a whole bookable range without a
        // second cell.
        calendar.chooseCell(ten, roomId, {});
        QVERIFY(calendar.bookable());

        ClosedTimeDraft draft(*calendar.venue(), roomId, *calendar.rangeStart(),
                              *calendar.rangeEnd());
        // A reason of spaces counts as none. The same draft is then corrected and saved, so a
        // refusal must leave it usable.
        draft.setReason("   ");
        const TaskOutcome<bool> empty = waitForOutcome(saveClosedTime(*root, draft));
        QCOMPARE(failureMessage(empty.failure, {}), QStringLiteral("Yopish sababini yozing."));
        draft.setReason("  Ta‘mir  ");
        QVERIFY(awaitResult(saveClosedTime(*root, draft)));
        awaitResult(afterCalendarSave(*root, calendar));
        calendar.sync(*root);

        const auto cells = calendar.cells(same);
        int column = -1;
        const QList<CalendarColumn> columns = calendar.columns();
        // Finds the room's column by id instead of assuming a position. It stays -1 when the room
        // is not among the columns, which is checked before it is used as an index.
        for (int i = 0; i < columns.size(); ++i) {
            column = columns[i].room == roomId ? i : column;
        }
        QVERIFY(column >= 0);
        const CalendarCell closed = cells[10][column];
        QCOMPARE(closed.text, QStringLiteral("Kalendar yopiq"));
        QCOMPARE(closed.tone, CellTone::SurfaceHighest);
        const QJsonObject block = closed.bookings.first();
        QCOMPARE(value(block, "note"), QStringLiteral("Ta‘mir"));
        QVERIFY(cells[11][column].bookings.isEmpty());
        // Choosing a taken cell opens what is there and does not start a new range. The cell's
        // bookings are passed in, as they decide this.
        QCOMPARE(calendar.chooseCell(ten, roomId, closed.bookings).kind, CellAction::OpenBooking);

        // Reopened from its details: the hour is free again and the list keeps it.
        awaitResult(root->call(servicePath::bookingStatus(value(block, "id")),
                               QJsonObject{{"status", "cancelled"}}, QStringLiteral("PATCH")));
        awaitResult(root->reload());
        calendar.sync(*root);
        QVERIFY(calendar.cells(same)[10][column].bookings.isEmpty());
        bool listed = false;
        // The venue's list keeps cancelled entries while the grid leaves them out, so the block
        // must be found here under its cancelled title even though its cell is empty.
        for (const QJsonObject& b : calendar.venueBookings()) {
            if (value(b, "id") == value(block, "id")) {
                listed = true;
                QCOMPARE(bookingTitle(b, same), QStringLiteral("Bekor qilingan"));
            }
        }
        QVERIFY(listed);
        calendar.chooseCell(ten, roomId, {});
        QVERIFY(calendar.bookable());
    }

    // The root goes first, while the service it talks to is still running.
    void cleanupTestCase() {
        root.reset();
        service.stop();
    }
};

QTEST_GUILESS_MAIN(OwnerBookingServiceTest)
#include "owner_booking_service_test.moc"
