// The booking pages driven as a user would: the filter panel, the table with
// its one sortable header, the pager, the split view with its detail pane that
// follows live refreshes, and a row opening "Bron tafsilotlari" whose action
// buttons replace it with their own dialog.
#include "workspace/ui/booking_list_page.h"

#include "workspace_fixture.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/ui/owner_form.h"
#include "widget_driver.h"
#include "workspace/ui/booking_details_view.h"
#include "app_sections.h"
#include "core/ui/workspace_blocks.h"
#include "shell/ui/workspace_page.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using workspace_fixture::Account;
using workspace_fixture::Root;

namespace {

// 12:00 on Monday 10 March 2025 in Tashkent.
const QDateTime kNow(QDate(2025, 3, 10), QTime(7, 0), Qt::UTC);

// Builds one booking record relative to the fixed clock. The number sets both the id and the
// start, so a higher number always starts later: booking(9, ...) is "b09", starting nine hours
// after kNow and ending two hours after that. The tests rely on this to predict the row order.
// Numbers below ten get a leading zero.
QJsonObject booking(int number, const QString& room, const QJsonObject& extra = {}) {
    const QDateTime start = kNow.addSecs(qint64(number) * 3600);
    QJsonObject record{
        {"id", QStringLiteral("b%1").arg(number, 2, 10, QLatin1Char('0'))},
        {"venueId", "v1"},
        {"venueName", "Venue 1"},
        {"roomName", room},
        {"status", "confirmed"},
        {"guests", 4},
        {"start", start.toString(Qt::ISODate)},
        {"end", start.addSecs(2 * 3600).toString(Qt::ISODate)},
    };
    // Runs after the defaults are in place. QJsonObject::insert replaces the value of a key that
    // already exists, so extra can override a default such as "status" as well as add a field such
    // as "noShowAt".
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        record.insert(it.key(), it.value());
    }
    return record;
}

// Takes the fixture's dashboard for a default account and replaces its whole "bookings" array, so
// the list under test holds exactly the given records. The order of the array is the caller's and
// is not the order of the table rows.
QJsonObject dashboardWith(const QList<QJsonObject>& bookings) {
    QJsonObject dashboard = workspace_fixture::dashboard(Account{});
    QJsonArray list;
    for (const QJsonObject& record : bookings) {
        list.append(record);
    }
    dashboard.insert("bookings", list);
    return dashboard;
}

// 61 bookings; every sixth is in the "Ayvon" (ten of them).
QList<QJsonObject> sixtyOne() {
    QList<QJsonObject> list;
    for (int i = 1; i <= 61; ++i) {
        list << booking(i, i % 6 == 0 ? QStringLiteral("Ayvon") : QStringLiteral("Tapchan"));
    }
    return list;
}

// The workspace with the booking pages, on "bookings", refreshed once per turn
// of the event loop as the root view does.
struct Screen {
    // Members are constructed in this order and destroyed in reverse. The workspace is built on
    // the fixture's root, and the shell on both, so moving a declaration would hand a constructor
    // an object that does not exist yet.
    Root fixture;
    OwnerWorkspace workspace;
    WorkspacePage shell;

    Screen(const QList<QJsonObject>& bookings, QSize size)
        : workspace(*fixture.root, appSections()), shell(*fixture.root, workspace) {
        // The clock is fixed before any data is applied, so whatever is worked out from the
        // current time agrees with the start times booking() derives from kNow.
        fixture.root->setClock([] { return kNow; });
        fixture.root->applyDashboard(dashboardWith(bookings));
        // Queued, so changed() never refreshes the shell from inside the call that emitted it. A
        // test that changes something must therefore call settle() or use a QTRY macro before it
        // reads the widgets.
        QObject::connect(fixture.root.get(), &OwnerMobile::changed, &shell, &WorkspacePage::refresh,
                         Qt::QueuedConnection);
        shell.resize(size);
        shell.show();
        workspace.selectSection(QStringLiteral("bookings"));
        settle();
    }

    OwnerMobile& root() { return *fixture.root; }
    // The first pass delivers refreshes already queued; the second handles events which those
    // refreshes posted in turn, such as layout requests. Reading widgets after a single pass could
    // see a half-updated page.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Looked up afresh on each call because the shell's current page changes with the section.
    // Null when the current page is of another class.
    BookingListPage* page() const { return qobject_cast<BookingListPage*>(shell.currentPage()); }
    QString pageText() const {
        return page()->findChild<QLabel*>(QStringLiteral("pageText"))->text();
    }
    // Finds a drop-down by its accessible name. isVisibleTo(page()) skips combos hidden inside the
    // page, for instance in a closed filter panel, so a null result is how the tests assert that a
    // control is not offered.
    QComboBox* select(const QString& label) const {
        for (auto* combo : page()->findChildren<QComboBox*>()) {
            if (combo->accessibleName() == label && combo->isVisibleTo(page())) {
                return combo;
            }
        }
        return nullptr;
    }
    // Returns whether the click was made, so callers wrap it in QVERIFY. The event loop is run in
    // either case.
    bool press(const QString& text) {
        const bool pressed = driver::click(page(), text);
        settle();
        return pressed;
    }
    // The row counts within the page of the table on show, not within all bookings. The click is
    // sent to the viewport because visualRect() gives viewport coordinates, and the row has to be
    // scrolled into view for the point to hit it.
    void clickRow(int row) {
        QTableView* table = page()->table();
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
    // The section is a column of the model. Its viewport position already accounts for horizontal
    // scrolling, and aiming at the middle keeps the click clear of the resize handles at the
    // section edges.
    void clickHeader(int section) {
        QHeaderView* header = page()->table()->horizontalHeader();
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        settle();
    }
};

// The visible edit dialogs, newest last.
QList<OwnerForm*> openForms() {
    QList<OwnerForm*> forms;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(window); form != nullptr && form->isVisible()) {
            forms << form;
        }
    }
    return forms;
}

// Returns null while no chooser is visible, which lets callers poll it with QTRY_VERIFY after the
// click that should open it.
QDialog* dayChooser() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("dayChooser") && window->isVisible()) {
            return qobject_cast<QDialog*>(window);
        }
    }
    return nullptr;
}

// Chooses a day in the open day chooser.
void chooseDayInDialog(const QDate& day) {
    QTRY_VERIFY(dayChooser() != nullptr);
    QDialog* dialog = dayChooser();
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(day);
    QVERIFY(driver::click(dialog, QStringLiteral("Tanlash")));
}

} // namespace

// Each slot is a separate test that builds its own Screen, so no selection, filter or page number
// carries over. The widths are chosen for the layout: 520 gives no split view, 1400 gives one.
class BookingListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagerKeepsThePageNumberWhileSearching() {
        Screen screen(sixtyOne(), QSize(520, 900));
        QVERIFY(screen.page() != nullptr);
        QVERIFY(!screen.page()->splitShown());
        // The text reads page / pages · bookings that pass the filters.
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 3 · 61"));
        QVERIFY(!screen.page()->findChild<QToolButton*>("previousPage")->isEnabled());

        QVERIFY(screen.press(QStringLiteral("Keyingi sahifa")));
        QVERIFY(screen.press(QStringLiteral("Keyingi sahifa")));
        QCOMPARE(screen.pageText(), QStringLiteral("3 / 3 · 61"));
        // 61 bookings on three pages with one row on the last means 30 to a page: 30 + 30 + 1.
        QCOMPARE(screen.page()->model()->rowCount(), 1);
        QVERIFY(!screen.page()->findChild<QToolButton*>("nextPage")->isEnabled());

        // Each keystroke filters; the page number is left as it was.
        QLineEdit* search = screen.page()->filterPanel()->searchField();
        QCOMPARE(search->accessibleName(), QStringLiteral("Qidirish"));
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("ayv"));
        screen.settle();
        // The ten "Ayvon" bookings fit on one page, so the pager shows page 1 of 1 while the
        // workspace still stores 3. The shown number is limited to the pages that exist without
        // writing the limit back.
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 1 · 10"));
        QCOMPARE(screen.workspace.pageNumber(), 3);
        QCOMPARE(search->text(), QStringLiteral("ayv"));
        // One Backspace for each letter of "ayv". With the search empty again the stored page 3
        // exists once more, so the user returns to where they were.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(search, Qt::Key_Backspace);
        }
        screen.settle();
        QCOMPARE(screen.pageText(), QStringLiteral("3 / 3 · 61"));

        // A page size starts again on page 1.
        QComboBox* size = screen.page()->findChild<QComboBox*>(QStringLiteral("pageSize"));
        size->setFocus();
        // Down on a focused, closed combo box picks the next entry without opening the list. Here
        // it moves from 30 to 100 a page, and all 61 bookings then fit on one.
        QTest::keyClick(size, Qt::Key_Down);
        screen.settle();
        QCOMPARE(screen.workspace.pageSize(), 100);
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 1 · 61"));

        // Nothing passing: the empty panel and page 1 of 1.
        QTest::keyClicks(search, QStringLiteral("no such room"));
        screen.settle();
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 1 · 0"));
        QVERIFY(screen.page()->findChild<QFrame*>("noBookings")->isVisible());
        QVERIFY(!screen.page()->findChild<QFrame*>("bookingTableCard")->isVisible());
        QVERIFY(driver::visibleLabelTexts(screen.page())
                    .contains(QStringLiteral("Hozircha bronlar yo‘q.")));
    }

    // A search text set through assistive technology filters like typing.
    void searchSetThroughAssistiveTechnologyFilters() {
        Screen screen(sixtyOne(), QSize(520, 900));
        QLineEdit* search = screen.page()->filterPanel()->searchField();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(search);
        QVERIFY(accessible != nullptr);
        // The accessible interface of a line edit sets the text through QLineEdit::setText(),
        // which emits textChanged() but not textEdited(). Filtering must therefore not depend on
        // textEdited() alone, or this input would be shown in the field and ignored by the list.
        accessible->setText(QAccessible::Value, QStringLiteral("ayv"));
        screen.settle();
        QCOMPARE(screen.workspace.searchText(), QStringLiteral("ayv"));
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 1 · 10"));
        accessible->setText(QAccessible::Value, QString());
        screen.settle();
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 3 · 61"));
    }

    void filterPanelSetsTheWorkspaceFields() {
        Screen screen(sixtyOne(), QSize(1000, 900));
        BookingFilterPanel* panel = screen.page()->filterPanel();
        QPushButton* toggle = panel->filtersButton();
        QCOMPARE(toggle->text(), QStringLiteral("Filtrlar"));
        QCOMPARE(toggle->accessibleDescription(), QStringLiteral("Filtrlar yopiq"));
        // While the panel is closed its drop-downs are hidden, so select() finds none.
        QVERIFY(screen.select(QStringLiteral("Davr")) == nullptr);

        QTest::mouseClick(toggle, Qt::LeftButton);
        screen.settle();
        QVERIFY(screen.workspace.filtersOpen());
        QCOMPARE(toggle->accessibleDescription(), QStringLiteral("Filtrlar ochiq"));
        // Reads the state as a screen reader would get it: the description and the checked flag
        // must both follow the panel, not just its look.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(told != nullptr);
        QCOMPARE(told->text(QAccessible::Description), QStringLiteral("Filtrlar ochiq"));
        QVERIFY(told->state().checked);

        // Every drop-down of the panel has the width the content width gives.
        const int width = int(filterControlWidth(screen.shell.currentLayout().contentWidth));
        QComboBox* period = screen.select(QStringLiteral("Davr"));
        QVERIFY(period != nullptr);
        // The computed width applies to the block two levels above the combo box, not to the combo
        // box itself, so a change to that nesting has to be matched here.
        QCOMPARE(period->parentWidget()->parentWidget()->width(), width);

        // "Maxsus davr" offers the two bounds.
        period->setFocus();
        // End picks the last entry, so this step depends on "custom" staying last in the period
        // list.
        QTest::keyClick(period, Qt::Key_End);
        screen.settle();
        QCOMPARE(screen.workspace.period(), QStringLiteral("custom"));
        QPushButton* from = panel->findChild<QPushButton*>(QStringLiteral("periodFrom"));
        QPushButton* to = panel->findChild<QPushButton*>(QStringLiteral("periodTo"));
        QVERIFY(from->isVisible() && to->isVisible());
        QCOMPARE(from->text(), QStringLiteral("Boshlanish"));
        QCOMPARE(to->text(), QStringLiteral("Tugash"));
        QCOMPARE(from->width(), width);

        // The chooser opens at today, bounded, in Uzbek.
        QTest::mouseClick(from, Qt::LeftButton);
        QTRY_VERIFY(dayChooser() != nullptr);
        QCOMPARE(screen.root().openDialogs(), 1);
        auto* calendar = dayChooser()->findChild<QCalendarWidget*>();
        // Today comes from the fixed clock, not from the machine running the test.
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 10));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 12, 31));
        QCOMPARE(calendar->locale().language(), QLocale::Uzbek);
        chooseDayInDialog(QDate(2025, 3, 12));
        // Waits for the choice to reach the workspace; the button text is only read after
        // settle(), once the refresh has run.
        QTRY_COMPARE(screen.workspace.periodFrom(), std::optional<QDate>(QDate(2025, 3, 12)));
        screen.settle();
        QCOMPARE(from->text(), QStringLiteral("12.03.2025"));
        QCOMPARE(screen.root().openDialogs(), 0);

        // A last bound before the first moves the first along.
        QTest::mouseClick(to, Qt::LeftButton);
        // The first bound is 12 March at this point. Choosing 11 March as the last would leave the
        // range reversed, so the first is pulled back to 11 March too and the period becomes that
        // single day.
        chooseDayInDialog(QDate(2025, 3, 11));
        QTRY_COMPARE(screen.workspace.periodTo(), std::optional<QDate>(QDate(2025, 3, 11)));
        QCOMPARE(screen.workspace.periodFrom(), std::optional<QDate>(QDate(2025, 3, 11)));
        screen.settle();
        QCOMPARE(to->text(), QStringLiteral("11.03.2025"));

        // Dismissing the chooser changes nothing.
        QTest::mouseClick(to, Qt::LeftButton);
        QTRY_VERIFY(dayChooser() != nullptr);
        QVERIFY(driver::click(dayChooser(), QStringLiteral("Yopish")));
        // Waiting for the count to drop to 0 shows that the dismissed chooser has been released
        // before the bound is compared.
        QTRY_COMPARE(screen.root().openDialogs(), 0);
        QCOMPARE(screen.workspace.periodTo(), std::optional<QDate>(QDate(2025, 3, 11)));

        // Status: the last entry is the closed time.
        QComboBox* status = screen.select(QStringLiteral("Holat"));
        status->setFocus();
        QTest::keyClick(status, Qt::Key_End);
        screen.settle();
        QCOMPARE(screen.workspace.statusFilter(), QStringLiteral("block"));
        // Every booking in the fixture is "confirmed", so none passes this status filter.
        QCOMPARE(screen.pageText(), QStringLiteral("1 / 1 · 0"));

        // The source chips start the list again with nothing open.
        screen.workspace.setPageNumber(2);
        screen.workspace.setSelectedBookingId(QStringLiteral("b01"));
        // The chip is a toggle that starts on, so pressing it takes the owner's bookings out and
        // leaves the platform's in.
        QVERIFY(screen.press(QStringLiteral("Eganing bronlari")));
        QVERIFY(!screen.workspace.showOwnerBookings());
        QVERIFY(screen.workspace.showPlatformBookings());
        QCOMPARE(screen.workspace.pageNumber(), 1);
        QCOMPARE(screen.workspace.selectedBookingId(), std::nullopt);

        // Sort: "O‘sish bo‘yicha" is ascending.
        QComboBox* sort = screen.select(QStringLiteral("Saralash"));
        QCOMPARE(sort->currentText(), QStringLiteral("Kamayish bo‘yicha"));
        sort->setFocus();
        QTest::keyClick(sort, Qt::Key_Down);
        screen.settle();
        QVERIFY(screen.workspace.ascending());
        QCOMPARE(screen.select(QStringLiteral("Saralash"))->currentText(),
                 QStringLiteral("O‘sish bo‘yicha"));
    }

    void onlyTheStartHeaderSorts() {
        Screen screen(sixtyOne(), QSize(520, 900));
        QHeaderView* header = screen.page()->table()->horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), int(BookingTableModel::Start));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Descending by start puts the highest number first: "b61" starts 61 hours after kNow,
        // "b01" only one.
        QCOMPARE(screen.page()->model()->rows().first().value("id").toString(),
                 QStringLiteral("b61"));
        // Moves off page 1 so that the return to it after the header click can be observed.
        screen.workspace.setPageNumber(2);

        screen.clickHeader(BookingTableModel::Start);
        QVERIFY(screen.workspace.ascending());
        QCOMPARE(screen.workspace.pageNumber(), 1);
        QCOMPARE(header->sortIndicatorSection(), int(BookingTableModel::Start));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(screen.page()->model()->rows().first().value("id").toString(),
                 QStringLiteral("b01"));

        // A clickable QHeaderView with a visible sort indicator moves the indicator to the clicked
        // section by itself. The page has to keep it on the start column, with the order
        // unchanged, or the header would claim a sort that the rows do not have.
        screen.clickHeader(BookingTableModel::Room);
        QVERIFY(screen.workspace.ascending());
        QCOMPARE(header->sortIndicatorSection(), int(BookingTableModel::Start));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The reports page has no source chips.
        screen.workspace.setFiltersOpen(true);
        screen.workspace.selectSection(QStringLiteral("reports"));
        screen.settle();
        QCOMPARE(screen.page()->objectName(), QStringLiteral("page-reports"));
        QVERIFY(driver::visibleButton(screen.page(), QStringLiteral("Eganing bronlari")) ==
                nullptr);
        QVERIFY(screen.select(QStringLiteral("Davr")) != nullptr);
        QVERIFY(
            driver::visibleLabelTexts(screen.page()).contains(QStringLiteral("Bronlar ro‘yxati")));
    }

    void selectionFollowsTheBookingAcrossLiveRefreshes() {
        // The numbers give the rows b03, b02, b01 from top to bottom, the reverse of this list.
        QList<QJsonObject> bookings{booking(1, "Tapchan"), booking(2, "Ayvon"),
                                    booking(3, "Supa", {{"noShowAt", kNow.toString(Qt::ISODate)}})};
        Screen screen(bookings, QSize(1400, 900));
        QVERIFY(screen.page()->splitShown());
        QVERIFY(driver::visibleLabelTexts(screen.page())
                    .contains(QStringLiteral("Tafsilotlarni ko‘rish uchun bronni tanlang.")));

        // Newest first: row 1 is "b02".
        screen.clickRow(1);
        QCOMPARE(screen.workspace.selectedBookingId(), std::optional<QString>("b02"));
        BookingDetailsView* details = screen.page()->detailsView();
        QVERIFY(details != nullptr);
        QCOMPARE(details->bookingId(), QStringLiteral("b02"));
        QVERIFY(driver::visibleLabelTexts(details).contains(QStringLiteral("Ayvon")));
        QCOMPARE(screen.page()->table()->selectionModel()->selectedRows().first().row(), 1);

        // Rows wear their status colours; the no-show row the red over the surface.
        const Theme& theme = workspace_blocks::currentTheme(screen.root());
        const QModelIndex selected = screen.page()->model()->index(1, 0);
        QVERIFY(selected.data(BookingTableModel::SelectedRole).toBool());
        // A selected row whose status has a colour keeps that colour; the selection is carried by
        // SelectedRole and the table's selection model.
        QCOMPARE(selected.data(Qt::BackgroundRole).value<QColor>(),
                 *bookingColor(QStringLiteral("confirmed"), screen.root().appearance()));
        QCOMPARE(screen.page()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 noShowRowColor(theme.colors.surface));

        // A live refresh puts a newer booking first and cancels the selected one.
        bookings[1].insert("status", "cancelled");
        bookings << booking(9, "Bog‘");
        screen.root().applyDashboard(dashboardWith(bookings));
        // The new data reaches the page through changed(), which queues the refresh that settle()
        // then delivers.
        screen.root().notifyChanged();
        screen.settle();
        // The same pointer as before: the pane is updated in place, not rebuilt, when its booking
        // changes.
        QCOMPARE(screen.page()->detailsView(), details);
        QCOMPARE(screen.page()->table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(screen.page()->table()->selectionModel()->selectedRows().first().row(), 2);
        QCOMPARE(screen.page()->model()->index(2, BookingTableModel::Status).data().toString(),
                 QStringLiteral("Bekor qilingan"));
        QVERIFY(driver::visibleLabelTexts(details).contains(
            QStringLiteral("Bekor qilingan · 4 kishi")));

        // Busy: a row press is ignored.
        screen.fixture.root->setBusy(true);
        screen.root().notifyChanged();
        screen.settle();
        // Row 0 is "b09" now. Both the workspace and the table's own selection must stay on "b02",
        // because a table view can move its highlight on a press even when the page ignores it.
        screen.clickRow(0);
        QCOMPARE(screen.workspace.selectedBookingId(), std::optional<QString>("b02"));
        QCOMPARE(screen.page()->table()->selectionModel()->selectedRows().first().row(), 2);
    }

    // The selected booking keeps its highlight when the window narrows and
    // the detail pane goes away, and when it widens again.
    void selectedRowHighlightedInEveryLayout() {
        // The status "x" has no colour, so the selected row falls back to the theme's
        // secondaryContainer, which makes the highlight visible in the background colour.
        QList<QJsonObject> bookings{booking(1, "Tapchan"), booking(2, "Ayvon", {{"status", "x"}})};
        Screen screen(bookings, QSize(1400, 900));
        QVERIFY(screen.page()->splitShown());
        // Newest first: row 0 is "b02", a status without a colour of its own.
        screen.clickRow(0);
        QCOMPARE(screen.workspace.selectedBookingId(), std::optional<QString>("b02"));
        const Theme& theme = workspace_blocks::currentTheme(screen.root());
        // Looks the index up on every call, so it reads the model as it stands after each resize.
        // Both the role and the colour must agree.
        const auto highlighted = [&](int row) {
            const QModelIndex index = screen.page()->model()->index(row, 0);
            return index.data(BookingTableModel::SelectedRole).toBool() &&
                   index.data(Qt::BackgroundRole).value<QColor>() ==
                       theme.colors.secondaryContainer;
        };
        QVERIFY(highlighted(0));
        QVERIFY(!highlighted(1));

        // Narrow first, then wide, so the highlight is checked after the detail pane goes away and
        // again after it returns. The 1000 below only tells these two sizes apart.
        for (const QSize size : {QSize(520, 900), QSize(1400, 900)}) {
            screen.shell.resize(size);
            screen.root().notifyChanged();
            QTRY_COMPARE(screen.page()->splitShown(), size.width() > 1000);
            screen.settle();
            QVERIFY(highlighted(0));
            QVERIFY(!highlighted(1));
        }
    }

    void narrowRowOpensDetailsAndAnActionReplacesThem() {
        QList<QJsonObject> bookings{
            booking(1, "Tapchan",
                    {{"frontDeskActions", QJsonArray{"check-in"}}, {"operationsNote", "Stul"}})};
        Screen screen(bookings, QSize(520, 900));
        // Without the split view there is no pane to fill, so the row opens the details as a
        // dialog.
        screen.clickRow(0);
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* details = openForms().first();
        QCOMPARE(details->windowTitle(), QStringLiteral("Bron tafsilotlari"));
        QCOMPARE(screen.root().openDialogs(), 1);
        // The details are for reading, so the form offers no save button.
        QVERIFY(driver::visibleButton(details, QStringLiteral("Saqlash")) == nullptr);
        QVERIFY(driver::visibleLabelTexts(details).contains(QStringLiteral("Ichki izoh: Stul")));

        QVERIFY(driver::click(details, QStringLiteral("Kelishni belgilash")));
        // Closing one dialog and opening the other may take several turns of the event loop.
        // Waiting for exactly one form with the new title rules out the moments when both or
        // neither is visible. The details pointer is not used after this.
        QTRY_VERIFY(openForms().size() == 1 &&
                    openForms().first()->windowTitle() == QStringLiteral("Kelishni belgilash"));
        OwnerForm* arrival = openForms().first();
        // Still 1, not 2: the dialog that was replaced has given up its place in the count.
        QTRY_COMPARE(screen.root().openDialogs(), 1);
        QVERIFY(driver::visibleLabelTexts(arrival).contains(
            QStringLiteral("Mehmon kelganini tasdiqlang.")));
        QVERIFY(driver::click(arrival, QStringLiteral("Yopish")));
        QTRY_COMPARE(screen.root().openDialogs(), 0);
        QCOMPARE(openForms().size(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots in order. The
// .moc include after it is required because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(BookingListPageTest)
#include "booking_list_page_test.moc"
