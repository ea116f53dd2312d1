// The calendars and the front desk against the demo service, through the
// real widgets: every kind of venue opens its desk and calendars, wide and
// narrow; two teahouse hours and two dacha nights are booked from the grid
// with a deposit and show on the grid and in the roster; an hour closed on a
// teahouse room is reopened from its details; a booking chosen on the
// all-venues week opens in its own venue; a guest due today is checked in
// from the desk's arrivals, given an internal note and checked out from the
// in-house list. Runs under a Secret Service (scripts/test).
#include "calendar/ui/all_venues_calendar_page.h"
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/calendar_grid.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "workspace/booking_vocabulary.h"
#include "shell/owner_workspace.h"
#include "calendar/ui/front_desk_page.h"
#include "core/ui/workspace_blocks.h"
#include "shell/ui/workspace_page.h"

#include "app_harness.h"
#include "widget_driver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Scans the application's top-level widgets, so a dialog is found only while it is a visible
// window of its own. The list is built anew on each call, which lets the waiting macros poll it,
// and an empty list is how the tests tell that every dialog has closed. Forms that are hidden but
// not yet deleted are left out.
QList<OwnerForm*> openForms() {
    QList<OwnerForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
            forms.append(form);
        }
    }
    return forms;
}

// Looks among the visible dialogs for an exact window title and gives null when there is none, so
// it can serve as the condition of a wait. If two open dialogs shared a title, the first one found
// would win.
OwnerForm* form(const QString& title) {
    for (OwnerForm* f : openForms()) {
        if (f->windowTitle() == title) {
            return f;
        }
    }
    return nullptr;
}

// Finds the line edit by its object name and selects what it holds first, so the typed text
// replaces a prefilled value instead of joining it. QVERIFY2 here returns only from this helper;
// the test goes on until it looks at currentTestFailed itself.
void type(QWidget* in, const QString& key, const QString& text) {
    auto* edit = in->findChild<QLineEdit*>(key);
    QVERIFY2(edit != nullptr, qPrintable(key));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// Each test gets a harness and service of its own from init, so a booking made in one does not
// reach the next. The order inside a test is fixed: signIn fills the pointers, showWorkspace opens
// a venue, and only then can calendarView or frontDesk give a page. The helpers report failures
// through QVERIFY, which leaves just the helper, so the tests check currentTestFailed before they
// build on its result.
class FrontDeskEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The program's parts, once signed in.
    OwnerMobile* m_root = nullptr;
    // Borrowed from the harness like the pointers beside it: null until signIn has succeeded, and
    // cleared in cleanup before the harness is destroyed.
    OwnerWorkspace* m_workspace = nullptr;
    WorkspacePage* m_page = nullptr;

    // The demo owner signed in through the sign-in screen.
    void signIn() {
        // Needs the service that init has started. If signing in fails, the function returns
        // before the pointers below are set, which is why every test checks for failure straight
        // after calling it.
        m_app->startProgram(QSize(1400, 1000));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        m_root = &m_app->root();
        m_workspace = &m_app->workspace();
    }

    // The workspace of `venue`, wide.
    void showWorkspace(const QString& venue) {
        // Widens the window again before the venue opens, because the walk over all venue types
        // leaves it 600 wide at the end of each venue.
        m_app->view().resize(1400, 1000);
        QVERIFY(m_app->openVenue(venue));
        m_page = m_app->workspacePage();
    }

    // Switches the workspace to the calendar section and hands back its page, or null when the
    // section does not open. The page belongs to the program; the tests keep the pointer across a
    // save and read the reloaded grid through it.
    OwnerCalendarView* calendarView() {
        return m_app->openSection(QStringLiteral("calendar")) ? m_app->page<OwnerCalendarView>()
                                                              : nullptr;
    }

    // Opens the section whose key is "dashboard"; the front desk is the page behind it. Null when
    // the section does not open, so callers verify it before touching the roster.
    FrontDeskPage* frontDesk() {
        return m_app->openSection(QStringLiteral("dashboard")) ? m_app->page<FrontDeskPage>()
                                                               : nullptr;
    }

    // Brings the cell into view and clicks it.
    static void clickCell(OwnerCalendarView* view, const QDateTime& at, const QString& room) {
        CalendarGrid* grid = view->grid();
        // The view translates a time and a room into a grid position; a negative row or column
        // means the cell is not on the grid, and the click is given up there.
        const auto [row, column] = view->cellAt(at, room);
        QVERIFY(row >= 0 && column >= 0);
        QRect box = grid->cellRect(row, column);
        QScrollBar* across = grid->horizontalScrollBar();
        // Cell rectangles are in viewport coordinates, so the overshoot is exactly how far the bar
        // must move. With a viewport 800 wide and a cell whose right edge is at 950, the bar
        // advances by 950 - 800 + 1 = 151. A cell that starts left of the viewport has a negative
        // left edge, and adding that moves the bar back.
        if (box.right() > grid->viewport()->width()) {
            across->setValue(across->value() + box.right() - grid->viewport()->width() + 1);
        } else if (box.left() < 0) {
            across->setValue(across->value() + box.left());
        }
        QScrollBar* down = grid->verticalScrollBar();
        // The rectangle is read again because the scrolling above has shifted the cell within the
        // viewport; the same sums then run for the vertical direction.
        box = grid->cellRect(row, column);
        if (box.bottom() > grid->viewport()->height()) {
            down->setValue(down->value() + box.bottom() - grid->viewport()->height() + 1);
        } else if (box.top() < 0) {
            down->setValue(down->value() + box.top());
        }
        // The click goes to the viewport, which is the widget that receives the mouse in a scroll
        // area, and its point is computed once more after both bars have moved.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(row, column).center());
    }

    // A time that is not on the grid counts as not empty. The searches for free time therefore
    // pass over it, rather than choose a cell that clickCell could not hit.
    static bool cellEmpty(OwnerCalendarView* view, const QDateTime& at, const QString& room) {
        const auto [row, column] = view->cellAt(at, room);
        return row >= 0 && column >= 0 && view->grid()->content().cells[row][column].text.isEmpty();
    }

    // The booking with that id in the dashboard, or an empty record.
    QJsonObject bookingById(const QString& id) const {
        // Reads the bookings the program holds at this moment, so calling it inside a waiting
        // macro picks up a reload as soon as it has been applied.
        for (const QJsonObject& b : m_root->bookings()) {
            if (value(b, QStringLiteral("id")) == id) {
                return b;
            }
        }
        return {};
    }

    // The ids listed on a roster card.
    static QStringList rosterIds(FrontDeskPage* desk, const QString& label) {
        QStringList ids;
        // A missing card gives an empty list, the same as a card without rows, so a test that
        // needs the card itself has to check for it separately.
        DeskCard* card = desk->card(label);
        if (card == nullptr) {
            return ids;
        }
        // A tile's key is "desk-", the card's label, a dash and the booking id. For the label
        // "Bugun keladiganlar" and the id b1, the key is "desk-Bugun keladiganlar-b1", and cutting
        // the prefix by its length leaves b1. The ids keep the order of the rows on the card.
        const QString prefix = QStringLiteral("desk-") + label + QLatin1Char('-');
        for (const BookingTileList::Tile& tile : card->rows()->tiles()) {
            ids << tile.key.mid(prefix.size());
        }
        return ids;
    }

    // Opens "Bron tafsilotlari" from the row of `id` on a roster card; null
    // when the row is not there or nothing opened.
    static OwnerForm* openFromRoster(FrontDeskPage* desk, const QString& label, const QString& id) {
        // The position in the id list doubles as the row in the list's model, since both follow
        // the order of the tiles. A booking that is not on the card gives -1.
        const int row = rosterIds(desk, label).indexOf(id);
        if (row < 0) {
            return nullptr;
        }
        BookingTileList* rows = desk->card(label)->rows();
        // The list sits inside the roster's scroll area and may lie below the fold; it is scrolled
        // into view so that the click lands on something shown.
        desk->roster()->ensureWidgetVisible(rows);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, 0)).center());
        // The outcome of the wait is dropped on purpose: after a timeout the lookup below returns
        // null, and the caller's own check reports it.
        [[maybe_unused]] const bool opened =
            QTest::qWaitFor([] { return form(QStringLiteral("Bron tafsilotlari")) != nullptr; });
        return form(QStringLiteral("Bron tafsilotlari"));
    }

    // Saves the dialog; it closes, and the reload after it leaves no message.
    void save(OwnerForm* dialog) {
        QVERIFY(dialog != nullptr);
        // The spy is in place before the button is pressed; set up afterwards, it could miss a
        // dashboard that is applied quickly, and the wait below would run out.
        QSignalSpy applied(m_root, &OwnerMobile::dashboardApplied);
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        // Waits until no form at all is visible, not just this one, so a second dialog left open
        // behind it also fails the save.
        QTRY_VERIFY_WITH_TIMEOUT(openForms().isEmpty(), 10000);
        // The reload starts once the dialog has closed; every save here
        // changes the dashboard, so the new one is applied before the screens
        // are read.
        QTRY_VERIFY_WITH_TIMEOUT(applied.count() > 0, 20000);
        m_app->settle();
        QCOMPARE(m_root->message(), QString());
    }

    // Types into the dialog's multi-line field.
    static void typeText(OwnerForm* dialog, const QString& text) {
        // Searches by type alone, so it takes the first multi-line field it meets and suits
        // dialogs that have a single one. Unlike type, it selects nothing: text already in the
        // field stays.
        auto* edit = dialog->findChild<QPlainTextEdit*>();
        QVERIFY(edit != nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Presses `action` in the booking's details and saves the dialog that
    // takes their place.
    void runAction(OwnerForm* details, const QString& action) {
        // Catches the null that openFromRoster returns when the row was missing or its details did
        // not open, so callers can pass that result straight in.
        QVERIFY(details != nullptr);
        QVERIFY(driver::click(details, action));
        // The dialog that follows carries the label of the pressed button as its window title, so
        // one string both presses the button and finds what it opened.
        QTRY_VERIFY(form(action) != nullptr);
        save(form(action));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function. When the service cannot start, its own error
    // text goes into the failure message.
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    // This also runs after a test that stopped halfway, when dialogs may still be open. They are
    // dismissed first and the events processed, so that they can finish while the program they
    // work on still exists; then the borrowed pointers are cleared and the harness goes last.
    void cleanup() {
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        QCoreApplication::processEvents();
        m_page = nullptr;
        m_workspace = nullptr;
        m_root = nullptr;
        m_app->signOutAndStop();
        m_app.reset();
    }

    // Two free hours of a teahouse room picked with two clicks and booked
    // for a walk-in customer with a deposit.
    void teahouseHoursBookedFromTheGrid() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        showWorkspace(QStringLiteral("v-bahor"));
        OwnerCalendarView* view = calendarView();
        QVERIFY(view != nullptr);
        // Steps three periods ahead of the one the calendar opens on; the free hours are then
        // looked for in the period shown there.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(driver::click(view, QStringLiteral("Keyingi davr")));
        }
        const QString room = value(view->calendar().rooms().first(), QStringLiteral("id"));
        // The anchor is an optional and is read without a check, so the calendar must have one by
        // now. Hours are counted in seconds from it: hour 9 lies 32,400 seconds after the anchor.
        const QDateTime day = *view->calendar().anchor();
        QDateTime start;
        // Takes the first hour that is free together with the one after it. If 9 is taken while 10
        // and 11 are free, start becomes 10 and the loop ends. The last pair tried is 20 and 21;
        // when no pair fits, start stays invalid and the check below fails.
        for (int hour = 9; hour < 21 && !start.isValid(); ++hour) {
            const QDateTime at = day.addSecs(hour * 3600);
            if (cellEmpty(view, at, room) && cellEmpty(view, at.addSecs(3600), room)) {
                start = at;
            }
        }
        QVERIFY(start.isValid());
        // The end is the moment the booking stops, not its last hour. A start at 10 gives an end
        // at 12, so the second click goes to the 12 o'clock cell while the hours held are 10 and
        // 11.
        const QDateTime end = start.addSecs(2 * 3600);
        clickCell(view, start, room);
        clickCell(view, end, room);
        // Comparing optionals makes a range that was never set an ordinary failure, with no need
        // to read a missing value.
        QCOMPARE(view->calendar().rangeStart(), std::optional(start));
        QCOMPARE(view->calendar().rangeEnd(), std::optional(end));

        QVERIFY(driver::click(view, QStringLiteral("Bronlash")));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        type(dialog, QStringLiteral("firstName"), QStringLiteral("Sardor"));
        type(dialog, QStringLiteral("phone"), QStringLiteral("+998901234567"));
        type(dialog, QStringLiteral("receivedDeposit"), QStringLiteral("1000"));
        save(dialog);
        // Covers the typing as well as the save, since a failed check in either helper leaves only
        // that helper.
        QVERIFY(!QTest::currentTestFailed());
        // A completed booking must also clear the selection, or the next click on the grid would
        // continue the old range.
        QVERIFY(!view->calendar().rangeStart().has_value());

        // On the grid in the owner's colour, and held with the deposit.
        const auto [row, column] = view->cellAt(start, room);
        // Refers into the grid's own content, so it is taken only after the save has waited for
        // the reload and the grid shows the new booking.
        const CalendarGrid::Cell& cell = view->grid()->content().cells[row][column];
        QCOMPARE(cell.text, timeText(start) + QStringLiteral(" – ") + timeText(end));
        QCOMPARE(cell.color, managementTheme(m_root->appearance()).colors.tertiaryContainer);
        // One record has to match on all three points at once: entered by the owner, starting at
        // the chosen hour, and holding a deposit of 1000. The deposit is nested in the booking's
        // "manual" record.
        bool listed = false;
        for (const QJsonObject& b : m_root->bookings()) {
            listed = listed || (value(b, QStringLiteral("source")) == QStringLiteral("owner") &&
                                bookingDate(b, QStringLiteral("start")) == start &&
                                number(record(b.value(QStringLiteral("manual"))),
                                       QStringLiteral("receivedDeposit")) == 1000);
        }
        QVERIFY(listed);
    }

    // The same path as the teahouse test, but a cell is now a day and the range runs from check-in
    // to check-out. The booking is followed further too: from the grid to the dashboard's record
    // and on to the front desk's roster.
    void twoDachaNightsWithADepositReachTheGridAndTheRoster() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        showWorkspace(QStringLiteral("v-chorvoq"));
        OwnerCalendarView* view = calendarView();
        QVERIFY(view != nullptr);
        const QString room = QStringLiteral("r-chorvoq");

        // The next period, past every seeded stay: three free days in a row.
        QVERIFY(driver::click(view, QStringLiteral("Keyingi davr")));
        const QDateTime first = view->calendar().windowStart();
        QDateTime checkIn;
        // Day offsets run from 0 to 27, so the third day tried is at most offset 29. If offsets 0
        // to 3 are taken and 4, 5 and 6 are free, check-in is offset 4 and check-out offset 6.
        for (int day = 0; day + 2 < 30 && !checkIn.isValid(); ++day) {
            const QDateTime at = first.addDays(day);
            // Two nights touch three days. The third must be free as well, because it receives the
            // second click and is expected to be still empty after the booking.
            if (cellEmpty(view, at, room) && cellEmpty(view, at.addDays(1), room) &&
                cellEmpty(view, at.addDays(2), room)) {
                checkIn = at;
            }
        }
        QVERIFY(checkIn.isValid());
        const QDateTime checkOut = checkIn.addDays(2);
        clickCell(view, checkIn, room);
        clickCell(view, checkOut, room);
        QCOMPARE(view->calendar().rangeStart(), std::optional(checkIn));
        QCOMPARE(view->calendar().rangeEnd(), std::optional(checkOut));

        QVERIFY(driver::click(view, QStringLiteral("Bronlash")));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        type(dialog, QStringLiteral("firstName"), QStringLiteral("Kamola"));
        type(dialog, QStringLiteral("phone"), QStringLiteral("+998901112299"));
        type(dialog, QStringLiteral("receivedDeposit"), QStringLiteral("500000"));
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());

        // The service holds it with the deposit.
        QString id;
        // The new booking is recognised by its source and both of its ends, and its id is kept for
        // the roster checks further down.
        for (const QJsonObject& b : m_root->bookings()) {
            if (value(b, QStringLiteral("source")) == QStringLiteral("owner") &&
                bookingDate(b, QStringLiteral("start")) == checkIn &&
                bookingDate(b, QStringLiteral("end")) == checkOut) {
                // QCOMPARE wants both sides to have the same type, hence the floating-point
                // literal.
                QCOMPARE(number(record(b.value(QStringLiteral("manual"))),
                                QStringLiteral("receivedDeposit")),
                         500000.0);
                id = value(b, QStringLiteral("id"));
            }
        }
        QVERIFY(!id.isEmpty());

        // Both nights are drawn in the owner's colour.
        QVERIFY(!view->calendar().rangeStart().has_value());
        const QColor owner = managementTheme(m_root->appearance()).colors.tertiaryContainer;
        // Each night belongs to the day it begins on: a stay from the 4th to the 6th colours the
        // 4th and the 5th.
        for (const QDateTime& night : {checkIn, checkIn.addDays(1)}) {
            const auto [row, column] = view->cellAt(night, room);
            QVERIFY(!view->grid()->content().cells[row][column].text.isEmpty());
            QCOMPARE(view->grid()->content().cells[row][column].color, owner);
        }
        // The day of departure stays open, so another guest could arrive on it.
        QVERIFY(cellEmpty(view, checkOut, room));

        // The farthest stay heads the front desk's latest bookings.
        FrontDeskPage* desk = frontDesk();
        QVERIFY(desk != nullptr);
        // The card may fill a little after the page opens, so its rows are awaited before the
        // first one is read.
        QTRY_VERIFY(!rosterIds(desk, QStringLiteral("So‘nggi bronlar")).isEmpty());
        QCOMPARE(rosterIds(desk, QStringLiteral("So‘nggi bronlar")).first(), id);
        // The stay lies in the next period, so it must not turn up among today's arrivals.
        QVERIFY(!rosterIds(desk, QStringLiteral("Bugun keladiganlar")).contains(id));
    }

    // Takes one hour through both directions: closed with a note from the grid, found as a record
    // among the bookings, then reopened from that record's details until the cell is free again.
    void closedHourReopenedFromItsDetails() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        showWorkspace(QStringLiteral("v-bahor"));
        OwnerCalendarView* view = calendarView();
        QVERIFY(view != nullptr);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(driver::click(view, QStringLiteral("Keyingi davr")));
        }
        const QString room = QStringLiteral("r-bahor-vip");
        const QDateTime day = *view->calendar().anchor();
        QDateTime start;
        // Only the first hour is to be closed; the one after it must be free because it takes the
        // second click. With a start at 10, the hour from 10 to 11 is closed and the 11 o'clock
        // cell marks its end.
        for (int hour = 10; hour < 21 && !start.isValid(); ++hour) {
            const QDateTime at = day.addSecs(hour * 3600);
            if (cellEmpty(view, at, room) && cellEmpty(view, at.addSecs(3600), room)) {
                start = at;
            }
        }
        QVERIFY(start.isValid());
        const QDateTime end = start.addSecs(3600);
        clickCell(view, start, room);
        clickCell(view, end, room);
        QCOMPARE(view->calendar().rangeStart(), std::optional(start));
        QCOMPARE(view->calendar().rangeEnd(), std::optional(end));

        QVERIFY(driver::click(view, QStringLiteral("Vaqtni yopish")));
        // This dialog is not looked up by title; exactly one visible form is expected, and that
        // one is used.
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* dialog = openForms().first();
        typeText(dialog, QStringLiteral("Tamir"));
        save(dialog);
        QVERIFY(!QTest::currentTestFailed());

        QString id;
        // A closed time is kept among the bookings with the calendarBlock flag set. The flag, the
        // start and the room together single out the one just made, and its note must be the text
        // typed above.
        for (const QJsonObject& b : m_root->bookings()) {
            if (flag(b, QStringLiteral("calendarBlock")) &&
                bookingDate(b, QStringLiteral("start")) == start &&
                value(b, QStringLiteral("roomId")) == room) {
                id = value(b, QStringLiteral("id"));
                QCOMPARE(value(b, QStringLiteral("note")), QStringLiteral("Tamir"));
            }
        }
        QVERIFY(!id.isEmpty());
        QVERIFY(!cellEmpty(view, start, room));

        // The closed cell opens its details; reopening asks first.
        clickCell(view, start, room);
        QTRY_VERIFY(form(QStringLiteral("Bron tafsilotlari")) != nullptr);
        OwnerForm* details = form(QStringLiteral("Bron tafsilotlari"));
        QVERIFY(driver::click(details, QStringLiteral("Kalendarni qayta ochish")));
        // The question has the same title as the button, so waiting for that title also tells it
        // apart from the details it came from.
        QTRY_VERIFY(form(QStringLiteral("Kalendarni qayta ochish")) != nullptr);
        OwnerForm* confirm = form(QStringLiteral("Kalendarni qayta ochish"));
        QVERIFY(driver::visibleLabelTexts(confirm).contains(
            QStringLiteral("Tanlangan vaqtni bron uchun ochasizmi?")));
        // The question is confirmed by the same button label as any other dialog and changes the
        // dashboard as well, so the common save helper fits.
        save(confirm);
        QVERIFY(!QTest::currentTestFailed());

        // Reopening does not remove the record: it stays in the dashboard with the status
        // "cancelled", which is why it can still be found by its id.
        QTRY_COMPARE_WITH_TIMEOUT(value(bookingById(id), QStringLiteral("status")),
                                  QStringLiteral("cancelled"), 10000);
        // The grid must leave a cancelled closure undrawn; until it does, the cell would still
        // count as taken.
        QTRY_VERIFY(cellEmpty(view, start, room));
    }

    // Every kind of venue of the demo account opens the front desk, its
    // booking calendar and the all-venues week, wide and narrow.
    void everyVenueTypeOpensItsDeskAndCalendars() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        // Six venues at two widths make twelve passes, each opening the desk, the venue's calendar
        // and the all-venues week in turn.
        for (const QString& venue :
             {QStringLiteral("v-bahor"), QStringLiteral("v-chorvoq"), QStringLiteral("v-zomin"),
              QStringLiteral("v-arena"), QStringLiteral("v-olimp"), QStringLiteral("v-paintbol")}) {
            showWorkspace(venue);
            for (const int width : {1400, 600}) {
                // Names the venue and the width in the failure messages, since the same checks run
                // in every pass.
                const QString where = venue + QLatin1Char(' ') + QString::number(width);
                m_app->view().resize(width, 900);
                // Lets the resize reach the layouts before any page is read; otherwise the narrow
                // pass could still see the wide arrangement.
                QCoreApplication::processEvents();

                FrontDeskPage* desk = frontDesk();
                QVERIFY2(desk != nullptr, qPrintable(where));
                QTRY_VERIFY2(desk->card(QStringLiteral("Bugun keladiganlar")) != nullptr,
                             qPrintable(where));
                // The desk's panes stand side by side at 1400 and must not at 600.
                QCOMPARE(desk->panes()->sideBySide(), width > 1000);
                const CalendarGrid::Content& onDesk = desk->calendar()->grid()->content();
                QVERIFY2(!onDesk.rowLabels.isEmpty() && !onDesk.columns.isEmpty(),
                         qPrintable(where));

                OwnerCalendarView* view = calendarView();
                QVERIFY2(view != nullptr, qPrintable(where));
                const CalendarGrid::Content& grid = view->grid()->content();
                // Row labels and rows of cells have to match one to one, because a label's
                // position is used as the row index into the cells.
                QCOMPARE(grid.cells.size(), grid.rowLabels.size());
                QVERIFY2(!grid.rowLabels.isEmpty() && !grid.columns.isEmpty(), qPrintable(where));

                QVERIFY(m_app->openSection(QStringLiteral("portfolio")));
                auto* portfolio = m_app->page<PortfolioCalendar>();
                QVERIFY2(portfolio != nullptr, qPrintable(where));
                // One column for each day of the week.
                QCOMPARE(portfolio->grid()->content().columns.size(), 7);
                QVERIFY2(!portfolio->grid()->content().rowLabels.isEmpty(), qPrintable(where));
                QCOMPARE(m_root->message(), QString());
            }
        }
    }

    // A booking chosen on the all-venues week opens in its own venue.
    void allVenuesWeekOpensABookingInItsVenue() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        showWorkspace(QStringLiteral("v-bahor"));
        QVERIFY(m_app->openSection(QStringLiteral("portfolio")));
        auto* portfolio = m_app->page<PortfolioCalendar>();
        QVERIFY(portfolio != nullptr);

        // Today's cell of the resort's Lyuks 201, where a guest arrives.
        CalendarGrid* grid = portfolio->grid();
        // Rows on this grid are labelled with the venue and the room joined by a middle dot, and
        // the position of the label is the row to click. Column 0 is today.
        const int row =
            grid->content().rowLabels.indexOf(QStringLiteral("Zomin resort · Lyuks 201"));
        QVERIFY(row >= 0);
        // A free cell here shows a dash, unlike the venue's own calendar, where a free cell has no
        // text.
        QVERIFY(grid->content().cells[row][0].text != QStringLiteral("—"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, 0).center());
        QTRY_VERIFY(form(QStringLiteral("Kun tafsilotlari")) != nullptr);
        auto* list = form(QStringLiteral("Kun tafsilotlari"))
                         ->findChild<BookingTileList*>(QStringLiteral("dayBookings"));
        QVERIFY(list != nullptr);
        QCOMPARE(list->tiles().size(), 1);
        // The key in this list is the bare booking id, without the prefix the desk's cards use. It
        // is read before the click, while the day's dialog is certain to be there.
        const QString id = list->tiles().first().key;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());

        QTRY_VERIFY(form(QStringLiteral("Bron tafsilotlari")) != nullptr);
        // The workspace started on v-bahor, so the click must have switched the venue and the
        // section as well as opened the details.
        QCOMPARE(m_root->managementVenue(), QStringLiteral("v-zomin"));
        QCOMPARE(m_root->section(), QStringLiteral("bookings"));
        QCOMPARE(value(bookingById(id), QStringLiteral("roomId")), QStringLiteral("r-zomin-201"));
        // The labels are joined into one text so that the room's name is also found inside a
        // longer label; a search in the list itself would match whole labels only.
        QVERIFY(driver::visibleLabelTexts(form(QStringLiteral("Bron tafsilotlari")))
                    .join(u'\n')
                    .contains(QStringLiteral("Lyuks 201")));
    }

    // Follows one booking across the roster: from the arrivals to the in-house card, and off that
    // card after check-out. Every step reopens the details from the card the guest should be on by
    // then.
    void guestCheckedInNotedAndCheckedOutFromTheDesk() {
        signIn();
        QVERIFY(!QTest::currentTestFailed());
        showWorkspace(QStringLiteral("v-zomin"));
        FrontDeskPage* desk = frontDesk();
        QVERIFY(desk != nullptr);
        const QString arrivals = QStringLiteral("Bugun keladiganlar");
        const QString inHouse = QStringLiteral("Hozir joylashganlar");

        // The guest due in room 201 today.
        QString id;
        // The roster gives ids only, so the room of each candidate is looked up in the dashboard.
        for (const QString& candidate : rosterIds(desk, arrivals)) {
            if (value(bookingById(candidate), QStringLiteral("roomId")) ==
                QStringLiteral("r-zomin-201")) {
                id = candidate;
            }
        }
        QVERIFY2(!id.isEmpty(), qPrintable(rosterIds(desk, arrivals).join(u',')));
        // Establishes the starting point; without it, finding the guest in-house later would not
        // prove that the check-in moved them.
        QVERIFY(!rosterIds(desk, inHouse).contains(id));

        runAction(openFromRoster(desk, arrivals, id), QStringLiteral("Kelishni belgilash"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(!value(bookingById(id), QStringLiteral("checkedInAt")).isEmpty());
        QTRY_VERIFY(rosterIds(desk, inHouse).contains(id));
        QVERIFY(!rosterIds(desk, arrivals).contains(id));

        // An internal note, written from the in-house row.
        OwnerForm* details = openFromRoster(desk, inHouse, id);
        QVERIFY(details != nullptr);
        // The steps of runAction are written out here because the note has to be typed between
        // opening the dialog and saving it.
        QVERIFY(driver::click(details, QStringLiteral("Ichki izoh")));
        QTRY_VERIFY(form(QStringLiteral("Ichki izoh")) != nullptr);
        OwnerForm* note = form(QStringLiteral("Ichki izoh"));
        typeText(note, QStringLiteral("Kalit berildi"));
        save(note);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE(value(bookingById(id), QStringLiteral("operationsNote")),
                     QStringLiteral("Kalit berildi"));

        // The row is looked up afresh, as the save before it reloaded the dashboard and its old
        // position may no longer hold.
        runAction(openFromRoster(desk, inHouse, id), QStringLiteral("Chiqishni belgilash"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(!value(bookingById(id), QStringLiteral("checkedOutAt")).isEmpty());
        QTRY_VERIFY(!rosterIds(desk, inHouse).contains(id));
    }
};

QTEST_MAIN(FrontDeskEndToEndTest)
#include "front_desk_test.moc"
