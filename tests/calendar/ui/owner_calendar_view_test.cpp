// The booking calendar driven as a user drives it: clicking cells and
// headers, the keyboard on the grid, the colour of the selection fading in,
// hover texts and the busy root.
#include "calendar/owner_calendar.h"
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/calendar_grid.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/ui/owner_form.h"
#include "core/ui/owner_theme.h"
#include "shell/owner_workspace.h"

#include "app_sections.h"
#include "workspace_fixture.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace workspace_fixture;

namespace {

// 10:00 on 10 March 2026 in Tashkent.
QDateTime fixedNow() {
    // 05:00 UTC is 10:00 in Tashkent, five hours ahead. The grid therefore has hours before and
    // after the present: 08:00 is past, while 11:00 and later can still be clicked.
    return QDateTime(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC);
}

// Month and year stay at March 2026, so a test names a moment by day and hour alone. Hour 0 gives
// the midnight that begins the day, which is the form the view's anchor is compared with.
QDateTime tashkent(int day, int hour) {
    return tashkentTime(QDate(2026, 3, day), QTime(hour, 0));
}

// The room argument fills both roomId and roomName, so a booking made here carries "r1" as its
// room's name. The column titles checked below, such as "Ayvon", come from the venue's rooms
// instead. Start and end are ISO strings with their own +05:00 offset.
QJsonObject booking(const QString& id, const QString& room, const QString& start,
                    const QString& end, const QString& status) {
    return {{"id", id},       {"venueId", "v1"}, {"roomId", room},   {"roomName", room},
            {"start", start}, {"end", end},      {"status", status}, {"source", "customer"}};
}

} // namespace

// Each test calls open() first, which builds a fresh root, workspace and view; cleanup() takes
// them down again. The helpers dereference these pointers, so none of them may run before open().
class OwnerCalendarViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Root> m_fixture;
    std::unique_ptr<OwnerWorkspace> m_workspace;
    // Declared last, so it is also destroyed first if the members go down by themselves: the view
    // is built from references to the root and the workspace, and both must outlive it.
    std::unique_ptr<OwnerCalendarView> m_view;

    TestRoot& root() { return *m_fixture->root; }
    CalendarGrid* grid() { return m_view->grid(); }

    // Builds the whole chain in order: account, root with a fixed clock, dashboard with the given
    // bookings, chosen venue, workspace, view. The two rooms become two columns in the daily view,
    // r1 at index 0 and r2 at index 1.
    void open(const QJsonArray& bookings) {
        Account account;
        account.managementType = QStringLiteral("choyxona");
        account.venueExtra = {
            {"rooms",
             QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Ayvon"}, {"price", 50000}},
                        QJsonObject{{"id", "r2"}, {"name", "Tapchan"}, {"price", 40000}}}}};
        m_fixture = std::make_unique<Root>(account);
        // The clock is set before the dashboard is applied and before the view exists, so the view
        // opens on 10 March 2026 whatever the date of the machine.
        root().setClock(fixedNow);
        QJsonObject dash = dashboard(account);
        // insert() replaces a value already stored under the key, so the grid shows the bookings
        // the test passed in and no others.
        dash.insert(QStringLiteral("bookings"), bookings);
        root().applyDashboard(dash);
        root().selectManagementVenue(QStringLiteral("v1"));
        m_workspace = std::make_unique<OwnerWorkspace>(root(), appSections());
        m_view = std::make_unique<OwnerCalendarView>(root(), *m_workspace, false);
        // The view is the receiver, so Qt drops this connection when the view is destroyed. Sender
        // and receiver live in one thread, which makes refresh() run inside the emit; a test can
        // look at the grid straight after a change.
        connect(&root(), &OwnerMobile::changed, m_view.get(), &OwnerCalendarView::refresh);
        m_view->resize(900, 900);
        m_view->show();
        // Clicks below are aimed at cell rectangles, which need a window that has been shown and
        // laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Finds the cell by its meaning, start time and room, and then clicks it by its position. A
    // test thus goes through the same mouse path as a user and doesn't depend on row numbers.
    void clickCell(const QDateTime& start, const QString& room) {
        // A negative row means that the period on show has no cell for this time and room. The
        // failure text then names both.
        const auto [row, column] = m_view->cellAt(start, room);
        QVERIFY2(row >= 0, qPrintable(start.toString(Qt::ISODate) + room));
        const QRect box = grid()->cellRect(row, column);
        // cellRect() is used in viewport coordinates. A cell scrolled out of sight has its centre
        // outside the viewport, and a click there would miss it, so the helper stops before
        // clicking.
        QVERIFY(grid()->viewport()->rect().contains(box.center()));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, box.center());
    }

    // findChild() gives null when the view has no button with that object name. Callers pass names
    // that the view sets itself, so renaming a button there means changing the tests too.
    QPushButton* button(const QString& name) { return m_view->findChild<QPushButton*>(name); }

    QList<OwnerForm*> openForms() {
        QList<OwnerForm*> forms;
        // Dialogs are windows of their own and not found among the view's children. The list also
        // holds hidden windows, hence the visibility test: a dismissed form that still exists must
        // not be counted.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
                forms.append(form);
            }
        }
        return forms;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed one. Open forms go first,
    // because some tests end with a dialog still showing and it would be counted by the next test.
    void cleanup() {
        for (OwnerForm* form : openForms()) {
            form->dismiss();
        }
        // Lets events queued by the dismissals run while the view and the root still exist.
        QCoreApplication::processEvents();
        // Reverse order of creation: the view uses the workspace and the root, and the workspace
        // uses the root.
        m_view.reset();
        m_workspace.reset();
        m_fixture.reset();
    }

    void twoClicksSelectAnInterval() {
        open({});
        // Two rooms, the daily view: one column per room, one row per hour.
        QCOMPARE(grid()->content().columns.size(), 2);
        QCOMPARE(grid()->content().columns[0].text, QStringLiteral("Ayvon"));
        QCOMPARE(grid()->content().rowLabels.size(), 24);
        QVERIFY(!button(QStringLiteral("bookRange"))->isEnabled());

        // The first click already makes a one-hour range, 14:00 to 15:00, and leaves the calendar
        // waiting for the end.
        clickCell(tashkent(10, 14), QStringLiteral("r2"));
        QCOMPARE(m_view->calendar().rangeStart(), std::optional(tashkent(10, 14)));
        QCOMPARE(m_view->calendar().rangeEnd(), std::optional(tashkent(10, 15)));
        QVERIFY(m_view->calendar().awaitingEnd());

        // The start of the second cell becomes the end of the range: clicking 17:00 gives 14:00 to
        // 17:00, three hours, and not 18:00. The start stays where the first click put it.
        clickCell(tashkent(10, 17), QStringLiteral("r2"));
        QCOMPARE(m_view->calendar().rangeStart(), std::optional(tashkent(10, 14)));
        QCOMPARE(m_view->calendar().rangeEnd(), std::optional(tashkent(10, 17)));
        QVERIFY(!m_view->calendar().awaitingEnd());
        QVERIFY(button(QStringLiteral("bookRange"))->isEnabled());
        QVERIFY(button(QStringLiteral("closeRange"))->isEnabled());
        QCOMPARE(button(QStringLiteral("rangeStart"))->text(),
                 QStringLiteral("Boshlanish · 10.03.2026 · 14:00"));
        QCOMPARE(button(QStringLiteral("rangeEnd"))->text(),
                 QStringLiteral("Tugash · 10.03.2026 · 17:00"));

        // The selected cells fade to the primary container colour over 200 ms.
        const auto [row, column] = m_view->cellAt(tashkent(10, 16), QStringLiteral("r2"));
        const QColor selected = managementTheme(root().appearance()).colors.primaryContainer;
        // 16:00 is the last hour inside the range from 14:00 to 17:00, so its cell must carry the
        // mark and the selection colour.
        QCOMPARE(grid()->content().cells[row][column].text, QStringLiteral("✓"));
        QCOMPARE(grid()->content().cells[row][column].color, selected);
        // The content holds the final colour at once, while shownColor() gives the one on screen
        // during the fade. This check has to come right after the click; waiting first would let
        // the animation end. The limit of 1000 ms leaves a slow machine ample room.
        QVERIFY(grid()->animating());
        QTRY_VERIFY_WITH_TIMEOUT(!grid()->animating(), 1000);
        QCOMPARE(grid()->shownColor(row, column), selected);

        // A past cell ignores the click.
        clickCell(tashkent(10, 8), QStringLiteral("r1"));
        QCOMPARE(m_view->calendar().rangeStart(), std::optional(tashkent(10, 14)));
    }

    // The clock moves on while no new data comes: an hour that has begun
    // since ignores the click, the grid greys it at its next look at the
    // clock, and "Bugun" goes to the new day.
    void theClockMovesOnWithoutNewData() {
        open({});
        QDateTime now = fixedNow(); // 10:00
        // The lambda holds a reference to now, so assigning to that variable moves the root's
        // clock without telling the view. This replaces the fixed clock that open() set.
        root().setClock([&now] { return now; });
        const QColor past = managementTheme(root().appearance()).colors.surfaceContainerHighest;
        const auto [row, column] = m_view->cellAt(tashkent(10, 11), QStringLiteral("r1"));
        QVERIFY(grid()->content().cells[row][column].color != past);

        // The 11:00 hour has now begun. The click comes before followClock(), while the cell still
        // has its old colour, so the refusal must come from reading the clock at the click and not
        // from what the grid shows.
        now = now.addSecs(2 * 3600); // 12:00
        clickCell(tashkent(10, 11), QStringLiteral("r1"));
        QVERIFY(!m_view->calendar().rangeStart().has_value());
        m_view->followClock();
        QCOMPARE(grid()->content().cells[row][column].color, past);

        // 20:00 UTC plus five hours falls on the next day in Tashkent. Taking the date from UTC
        // would give the 11th; the expected anchor is midnight of the 12th.
        now = QDateTime(QDate(2026, 3, 11), QTime(20, 0), Qt::UTC); // 01:00 on the 12th
        QVERIFY(driver::click(m_view.get(), QStringLiteral("Bugun")));
        QCOMPARE(m_view->calendar().anchor(), std::optional(tashkent(12, 0)));
    }

    // On a narrow page the controls wrap onto more lines instead of running
    // off the right edge.
    void narrowPageWrapsItsControls() {
        open({});
        applyTheme(m_view.get(), managementTheme(QStringLiteral("dark")));
        m_view->resize(420, 900);
        // Gives the layout time to settle after the resize, since the positions measured below
        // change when the controls wrap.
        QTest::qWait(50);
        QWidget* viewport = m_view->scrollArea()->viewport();
        for (QPushButton* button : m_view->findChildren<QPushButton*>()) {
            // Buttons hidden in the current mode have no meaningful place on the page and are
            // skipped.
            if (!button->isVisibleTo(m_view.get())) {
                continue;
            }
            // Moves each button's rectangle from its own parent's coordinates into those of the
            // viewport, so that buttons nested at different depths can be held against one edge.
            const QRect box(button->mapTo(viewport, QPoint()), button->size());
            // QRect::right() is left plus width minus one, the last column the button covers. In a
            // viewport 400 wide that column may be 399 at most, hence the strict comparison.
            QVERIFY2(box.right() < viewport->width(),
                     qPrintable(button->text() + QStringLiteral(" ends at ") +
                                QString::number(box.right())));
        }
    }

    void keyboardMovesTheFocusAndEnterClicks() {
        open({});
        grid()->setFocus();
        const auto [row, column] = m_view->cellAt(tashkent(10, 18), QStringLiteral("r1"));
        // Puts the keyboard focus on 18:00 directly. Return there acts as the first click and
        // starts the range.
        grid()->setFocusCell(row, column);
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(m_view->calendar().rangeStart(), std::optional(tashkent(10, 18)));
        QCOMPARE(m_view->calendar().selectedRoomId(), QStringLiteral("r1"));
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::keyClick(grid(), Qt::Key_Down);
        QCOMPARE(grid()->focusRow(), row + 2);
        // Two steps down from 18:00 reach 20:00, which becomes the end. Key_Enter is the keypad
        // key and Key_Return the main one; using one for each end covers both.
        QTest::keyClick(grid(), Qt::Key_Enter);
        QCOMPARE(m_view->calendar().rangeEnd(), std::optional(tashkent(10, 20)));
        // Right moves to the second room's column, and not past the last.
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Right);
        QCOMPARE(grid()->focusColumn(), 1);
    }

    void bookingsOnTheGridAndTheirTooltips() {
        // b1 spans two hours, b2 and b3 share one hour in the same room, and b4 is cancelled in
        // the other room. Together they give a cell with one booking, one with two, and one that
        // stays empty.
        open({booking("b1", "r1", "2026-03-10T11:00:00+05:00", "2026-03-10T13:00:00+05:00",
                      "confirmed"),
              booking("b2", "r1", "2026-03-10T20:00:00+05:00", "2026-03-10T21:00:00+05:00",
                      "pending"),
              booking("b3", "r1", "2026-03-10T20:00:00+05:00", "2026-03-10T21:00:00+05:00",
                      "confirmed"),
              booking("b4", "r2", "2026-03-10T15:00:00+05:00", "2026-03-10T16:00:00+05:00",
                      "cancelled")});
        const auto [row, column] = m_view->cellAt(tashkent(10, 12), QStringLiteral("r1"));
        // 12:00 is the second hour of b1, yet the cell shows the booking's full span and not its
        // own hour.
        QCOMPARE(grid()->content().cells[row][column].text, QStringLiteral("11:00 – 13:00"));
        const auto [busyRow, busyColumn] = m_view->cellAt(tashkent(10, 20), QStringLiteral("r1"));
        QCOMPARE(grid()->content().cells[busyRow][busyColumn].text, QStringLiteral("2 · Bronlar"));
        // A cancelled booking is not drawn but is listed.
        const auto [freeRow, freeColumn] = m_view->cellAt(tashkent(10, 15), QStringLiteral("r2"));
        QCOMPARE(grid()->content().cells[freeRow][freeColumn].text, QString());
        // The list counts all four bookings, b4 included, although the grid leaves b4 out.
        QCOMPARE(m_view->bookingList()->tiles().size(), 4);

        // Hovering a cell tells its time and text.
        const QRect box = grid()->cellRect(row, column);
        // A tooltip event carries the position twice, within the viewport and on the screen.
        // Sending it directly avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, box.center(),
                        grid()->viewport()->mapToGlobal(box.center()));
        QCoreApplication::sendEvent(grid()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("10.03.2026 · 12:00 · 11:00 – 13:00"));

        // Two bookings in a cell: the day's bookings of that room.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->cellRect(busyRow, busyColumn).center());
        QTRY_COMPARE(openForms().size(), 1);
        auto* list =
            openForms().first()->findChild<BookingTileList*>(QStringLiteral("dayBookings"));
        QVERIFY(list != nullptr);
        // Room r1 has three bookings that day, but the dialog opened from the cell lists the two
        // that fall in the 20:00 hour. The header click below gives three.
        QCOMPARE(list->tiles().size(), 2);
        openForms().first()->dismiss();
        // The first dialog must be gone before the next click, or openForms().first() could return
        // the old one.
        QTRY_COMPARE(openForms().size(), 0);

        // The header of a room column: that room's bookings of the day.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->headerRect(0).center());
        QTRY_COMPARE(openForms().size(), 1);
        list = openForms().first()->findChild<BookingTileList*>(QStringLiteral("dayBookings"));
        QVERIFY(list != nullptr);
        // b1, b2 and b3 belong to column 0; b4 is in r2 and stays out.
        QCOMPARE(list->tiles().size(), 3);
    }

    // The day dialog is titled with the day itself, from the button and from a
    // busy cell alike.
    void dayDetailsTitledWithTheDay() {
        // Both bookings lie on the 11th while the view opens on the 10th, so the first dialog
        // shows an empty day and the second a busy one.
        open({booking("b2", "r1", "2026-03-11T20:00:00+05:00", "2026-03-11T21:00:00+05:00",
                      "pending"),
              booking("b3", "r1", "2026-03-11T20:00:00+05:00", "2026-03-11T21:00:00+05:00",
                      "confirmed")});
        QVERIFY(driver::click(m_view.get(), QStringLiteral("Kun tafsilotlari")));
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* form = openForms().first();
        QCOMPARE(form->windowTitle(), QStringLiteral("10.03.2026"));
        QStringList texts = driver::visibleLabelTexts(form);
        // value(0) gives an empty string for an empty list, so a dialog without labels fails the
        // comparison instead of stopping the program.
        QCOMPARE(texts.value(0), QStringLiteral("10.03.2026"));
        QVERIFY(texts.contains(QStringLiteral("Bu kunda bron yo‘q.")));
        QVERIFY(!texts.contains(QStringLiteral("Kun tafsilotlari")));
        form->dismiss();
        QTRY_COMPARE(openForms().size(), 0);

        QVERIFY(driver::click(m_view.get(), QStringLiteral("Keyingi davr")));
        // The 11th has no cell until the grid has moved on by one day, so a row of zero or more
        // tells that the new period is in place.
        QTRY_VERIFY(m_view->cellAt(tashkent(11, 20), QStringLiteral("r1")).first >= 0);
        const auto [row, column] = m_view->cellAt(tashkent(11, 20), QStringLiteral("r1"));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->cellRect(row, column).center());
        QTRY_COMPARE(openForms().size(), 1);
        form = openForms().first();
        QCOMPARE(form->windowTitle(), QStringLiteral("11.03.2026"));
        texts = driver::visibleLabelTexts(form);
        QCOMPARE(texts.value(0), QStringLiteral("11.03.2026"));
        // The date stands once among the labels, so the heading is not repeated further down.
        QCOMPARE(texts.count(QStringLiteral("11.03.2026")), 1);
    }

    // The start and end pickers cannot be opened while the root is busy.
    void boundaryPickersWaitWhileBusy() {
        open({});
        QPushButton* start = button(QStringLiteral("rangeStart"));
        QPushButton* end = button(QStringLiteral("rangeEnd"));
        QVERIFY(start != nullptr && end != nullptr);
        QVERIFY(start->isEnabled() && end->isEnabled());
        root().setBusy(true);
        // setBusy() is followed by notifyChanged() so that the view refreshes its buttons; the
        // same pair is needed on the way back.
        root().notifyChanged();
        QVERIFY(!start->isEnabled());
        QVERIFY(!end->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(end, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Qt doesn't deliver mouse clicks to a disabled button, and the events were processed
        // first, so a dialog opened with a delay would be counted here too.
        QCOMPARE(root().openDialogs(), 0);
        root().setBusy(false);
        root().notifyChanged();
        QVERIFY(start->isEnabled() && end->isEnabled());
        // Enabled again, the start picker opens.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE(root().openDialogs(), 1);
        // The day chooser is found by its object name among the top-level windows. It has to be
        // closed here, as cleanup() dismisses only OwnerForm windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("dayChooser") && w->isVisible()) {
                w->close();
            }
        }
        QTRY_COMPARE(root().openDialogs(), 0);
    }

    void nothingWhileBusy() {
        open({});
        root().setBusy(true);
        root().notifyChanged();
        clickCell(tashkent(10, 14), QStringLiteral("r1"));
        QVERIFY(!m_view->calendar().rangeStart().has_value());
        root().setBusy(false);
        root().notifyChanged();
        clickCell(tashkent(10, 14), QStringLiteral("r1"));
        // 15:00 as the second click closes the range at 15:00, a full selection of one hour. The
        // buttons are then enabled, so their going grey below is due to the busy root alone.
        clickCell(tashkent(10, 15), QStringLiteral("r1"));
        QVERIFY(button(QStringLiteral("bookRange"))->isEnabled());
        root().setBusy(true);
        root().notifyChanged();
        QVERIFY(!button(QStringLiteral("bookRange"))->isEnabled());
        QVERIFY(!button(QStringLiteral("closeRange"))->isEnabled());
    }

    void weeklyViewAndPeriods() {
        open({});
        QVERIFY(driver::click(m_view.get(), QStringLiteral("Haftalik")));
        // The week starts at the anchor day and not on a Monday: 10 March 2026 is a Tuesday, and
        // the seven columns run to the 16th inclusive.
        QCOMPARE(grid()->content().columns.size(), 7);
        QCOMPARE(grid()->content().columns[0].text, QStringLiteral("10.03"));
        QCOMPARE(button(QStringLiteral("periodDay"))->text(),
                 QStringLiteral("10.03.2026 – 16.03.2026"));
        // Scrolled to the far right first, so that the value 0 after the change of period shows
        // the grid returning to its first column. Seven days on from the 10th is the 17th.
        grid()->horizontalScrollBar()->setValue(grid()->horizontalScrollBar()->maximum());
        QVERIFY(driver::click(m_view.get(), QStringLiteral("Keyingi davr")));
        QCOMPARE(grid()->content().columns[0].text, QStringLiteral("17.03"));
        QCOMPARE(grid()->horizontalScrollBar()->value(), 0);
        QVERIFY(driver::click(m_view.get(), QStringLiteral("Bugun")));
        QCOMPARE(grid()->content().columns[0].text, QStringLiteral("10.03"));
    }
};

// Creates the QApplication and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(OwnerCalendarViewTest)
#include "owner_calendar_view_test.moc"
