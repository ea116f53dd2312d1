// The front desk as the desk clerk sees it: the roster cards with their
// counts and rows, the pending colours, the calendar beside the roster from
// 670 wide and the switch below that, and rows opening the booking.
#include "calendar/ui/calendar_dialogs.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/ui/owner_form.h"
#include "workspace/booking_vocabulary.h"
#include "shell/owner_workspace.h"
#include "calendar/ui/front_desk_page.h"
#include "workspace/ui/booking_details_view.h"

#include "app_sections.h"
#include "workspace_fixture.h"
#include "widget_driver.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace workspace_fixture;

namespace {

// Every booking made here sits in venue v1 and room r1, the ids that open() sets up, and the tests
// add special flags to the returned object. Times are passed with their +05:00 offset, so a
// booking's day is read off the string as a Tashkent day.
QJsonObject booking(const QString& id, const QString& start, const QString& end,
                    const QString& status) {
    return {{"id", id},       {"venueId", "v1"}, {"roomId", "r1"},   {"roomName", "Ayvon"},
            {"start", start}, {"end", end},      {"status", status}, {"source", "customer"}};
}

} // namespace

class FrontDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Root> m_fixture;
    // The workspace refers to the root, and the page to both. Declared in this order, the members
    // are destroyed page first and root last, the same order cleanup() uses.
    std::unique_ptr<OwnerWorkspace> m_workspace;
    std::unique_ptr<FrontDeskPage> m_page;

    // Valid only between open() and cleanup(), since it dereferences the fixture without a check.
    TestRoot& root() { return *m_fixture->root; }

    // Builds a fresh root, workspace and page around the given bookings; each test calls it before
    // touching root() or m_page. A failed QVERIFY in here returns from this helper alone, and the
    // calling test goes on.
    void open(const QJsonArray& bookings, int width) {
        Account account;
        account.venueExtra = {
            {"rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Ayvon"}, {"price", 1000}}}}};
        m_fixture = std::make_unique<Root>(account);
        // 10:00 on 10 March 2026 in Tashkent.
        root().setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC); });
        // The clock, the bookings and the selected venue are all in the root before the page is
        // built, so the page starts from finished data. The connection to refresh is made after
        // that and serves later changes.
        QJsonObject dash = dashboard(account);
        dash.insert(QStringLiteral("bookings"), bookings);
        root().applyDashboard(dash);
        root().selectManagementVenue(QStringLiteral("v1"));
        m_workspace = std::make_unique<OwnerWorkspace>(root(), appSections());
        m_page = std::make_unique<FrontDeskPage>(root(), *m_workspace, [] { return true; });
        // With the page as the context object, the connection ends when the page is destroyed, so
        // a later signal from the root can't call into a deleted page.
        connect(&root(), &OwnerMobile::changed, m_page.get(), &FrontDeskPage::refresh);
        m_page->resize(width, 800);
        m_page->show();
        // Visibility checks, row rectangles and mouse clicks need a window that is really on
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Dialogs are found as top-level widgets because they aren't looked up through the page.
    // Hidden forms are skipped, since a dismissed form can stay in Qt's list until it is deleted.
    QList<OwnerForm*> openForms() {
        QList<OwnerForm*> forms;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
                forms.append(form);
            }
        }
        return forms;
    }

private Q_SLOTS:
    // Runs after each test and each data row, also after a failure. Forms are dismissed first and
    // get one round of events to finish while the root still exists; then the page, the workspace
    // and the root go, users before what they use.
    void cleanup() {
        for (OwnerForm* form : openForms()) {
            form->dismiss();
        }
        QCoreApplication::processEvents();
        m_page.reset();
        m_workspace.reset();
        m_fixture.reset();
    }

    void rosterCards() {
        QJsonArray bookings;
        // Requests p0 to p13 fall on 12 to 25 March. Starting at 12 keeps the day two digits
        // without padding, and none of them touches the clock's 10 March, so they stay out of
        // today's cards.
        for (int i = 0; i < 14; ++i) {
            bookings.append(booking(QStringLiteral("p%1").arg(i),
                                    QStringLiteral("2026-03-%1T15:00:00+05:00").arg(12 + i),
                                    QStringLiteral("2026-03-%1T16:00:00+05:00").arg(12 + i),
                                    QStringLiteral("pending")));
        }
        // Starts in the last minute of the Tashkent day and ends on the next one, so it must count
        // as arriving today but not as leaving today.
        bookings.append(booking("arrival", "2026-03-10T23:59:00+05:00", "2026-03-11T01:00:00+05:00",
                                "confirmed"));
        // This stay should have ended yesterday, yet it has a check-in and no check-out. The guest
        // is still there, so it is expected both among today's departures and among those staying
        // now.
        QJsonObject overdue = booking("overdue", "2026-03-07T12:00:00+05:00",
                                      "2026-03-09T12:00:00+05:00", "confirmed");
        overdue.insert(QStringLiteral("checkedInAt"), QStringLiteral("2026-03-07T12:05:00+05:00"));
        bookings.append(overdue);
        // Without the calendarBlock flag this one would qualify for arrivals and departures alike,
        // as it starts and ends today. The exact lists below prove that it is kept out.
        QJsonObject block =
            booking("block", "2026-03-10T12:00:00+05:00", "2026-03-10T14:00:00+05:00", "confirmed");
        block.insert(QStringLiteral("calendarBlock"), true);
        bookings.append(block);
        open(bookings, 1200);

        QCOMPARE(m_page->findChild<QLabel*>(QStringLiteral("frontDeskDay"))->text(),
                 QStringLiteral("Bugun · 10.03.2026"));
        // With no overlaps the card is missing altogether, and card() gives null; it isn't shown
        // with a zero count.
        QVERIFY(m_page->card(QStringLiteral("Bandliklar ustma-ust tushdi")) == nullptr);

        DeskCard* fresh = m_page->card(QStringLiteral("Yangi bronlar"));
        QVERIFY(fresh != nullptr);
        // The header counts all 14 requests, while the list under it stops at 10 rows.
        QCOMPARE(fresh->header()->text(), QStringLiteral("Yangi bronlar · 14"));
        QCOMPARE(fresh->rows()->tiles().size(), 10);
        // A tile's key is "desk-", the card's label, then "-" and the booking id. The first row is
        // p0, the request with the earliest start.
        QCOMPARE(fresh->rows()->tiles().first().key, QStringLiteral("desk-Yangi bronlar-p0"));
        const QColor pending = *bookingColor(QStringLiteral("pending"), root().appearance());
        // The expected colour is looked up for the root's present appearance instead of being
        // written out, so the check holds in whichever appearance the test runs.
        QCOMPARE(fresh->findChildren<QLabel*>().first()->property("squareColor").value<QColor>(),
                 pending);

        // Takes the part after the last "-" of each tile key, so "desk-Yangi bronlar-p0" gives
        // "p0". Booking ids in these tests must therefore contain no dash. The card has to exist,
        // as it isn't checked for null.
        const auto keys = [this](const QString& label) {
            QStringList out;
            for (const BookingTileList::Tile& tile : m_page->card(label)->rows()->tiles()) {
                out << tile.key.section(QLatin1Char('-'), -1);
            }
            return out;
        };
        QCOMPARE(keys(QStringLiteral("Bugun keladiganlar")), QStringList{"arrival"});
        QCOMPARE(keys(QStringLiteral("Bugun chiqadiganlar")), QStringList{"overdue"});
        QCOMPARE(keys(QStringLiteral("Hozir joylashganlar")), QStringList{"overdue"});
        // Closed times are never listed; the latest start comes first.
        const QStringList latest = keys(QStringLiteral("So‘nggi bronlar"));
        // The 17 bookings less the closed time leave 16, so the limit of 10 on new requests
        // doesn't apply to this card.
        QCOMPARE(latest.size(), 16);
        QVERIFY(!latest.contains(QStringLiteral("block")));
        // p13 starts on 25 March, later than any other booking here.
        QCOMPARE(latest.first(), QStringLiteral("p13"));

        // A row opens the booking's details; while the root is busy the rows
        // are disabled.
        BookingTileList* rows = m_page->card(QStringLiteral("Bugun keladiganlar"))->rows();
        // The list pointer taken above is used again after two refreshes, so a refresh must update
        // the existing list widget and not replace it. The state is checked without waiting, so
        // the update has to happen within notifyChanged().
        root().setBusy(true);
        root().notifyChanged();
        QVERIFY(!rows->isEnabled());
        root().setBusy(false);
        root().notifyChanged();
        QVERIFY(rows->isEnabled());
        // An item view takes its mouse events on the viewport, and visualRect() is in viewport
        // coordinates, so the click must be sent there and not to the view itself.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(0, 0)).center());
        QTRY_COMPARE(openForms().size(), 1);
        QCOMPARE(openForms().first()->windowTitle(), QStringLiteral("Bron tafsilotlari"));
    }

    // A quiet desk left open overnight moves to the new day by itself.
    void aQuietDeskFollowsTheClock() {
        open({booking("arrival", "2026-03-10T23:00:00+05:00", "2026-03-11T01:00:00+05:00",
                      "confirmed")},
             1200);
        QDateTime now(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC);
        // The clock captures now by reference, so assigning a new value to it below moves the
        // root's time without another setClock().
        root().setClock([&now] { return now; });
        auto* day = m_page->findChild<QLabel*>(QStringLiteral("frontDeskDay"));
        QVERIFY(m_page->card(QStringLiteral("Bugun keladiganlar")) != nullptr);
        QCOMPARE(m_page->card(QStringLiteral("Bugun keladiganlar"))->rows()->tiles().size(), 1);

        m_page->followClock(); // the same hour: nothing to do
        QCOMPARE(day->text(), QStringLiteral("Bugun · 10.03.2026"));

        now = QDateTime(QDate(2026, 3, 11), QTime(4, 0), Qt::UTC); // 09:00 on the 11th
        // No change is announced by the root here; the page has to notice the new day from the
        // clock alone.
        m_page->followClock();
        QCOMPARE(day->text(), QStringLiteral("Bugun · 11.03.2026"));
        // The booking started on the 10th, so it is no arrival of the 11th. An absent card and an
        // empty one are both accepted.
        DeskCard* arrivals = m_page->card(QStringLiteral("Bugun keladiganlar"));
        QVERIFY(arrivals == nullptr || arrivals->rows()->tiles().isEmpty());
    }

    void emptyRoster() {
        open({}, 1200);
        // These four cards stay on the roster with nothing to list, showing a zero and the empty
        // label. The overlaps and the latest bookings have no card at all when there are none.
        for (const QString& label :
             {QStringLiteral("Yangi bronlar"), QStringLiteral("Bugun keladiganlar"),
              QStringLiteral("Bugun chiqadiganlar"), QStringLiteral("Hozir joylashganlar")}) {
            DeskCard* card = m_page->card(label);
            QVERIFY2(card != nullptr, qPrintable(label));
            QCOMPARE(card->header()->text(), label + QStringLiteral(" · 0"));
            QVERIFY(card->findChild<QLabel*>(QStringLiteral("deskCardEmpty"))->isVisible());
        }
        QVERIFY(m_page->card(QStringLiteral("Bandliklar ustma-ust tushdi")) == nullptr);
        QVERIFY(m_page->card(QStringLiteral("So‘nggi bronlar")) == nullptr);
    }

    void panesByWidth() {
        // At 800 the panes get 768, above the limit, so the first resize crosses 670 downwards and
        // the second one upwards.
        open({}, 800);
        FrontDeskPanes* panes = m_page->panes();
        // The page's margin is 16 on each side in the wide layout.
        m_page->resize(669 + 32, 800);
        // The new width reaches the panes through the layout, which may need a turn of the event
        // loop; the checks after this rely on it having arrived.
        QTRY_COMPARE(panes->width(), 669);
        QVERIFY(!panes->sideBySide());
        QVERIFY(m_page->calendar()->isVisible());
        QVERIFY(!m_page->roster()->isVisible());
        QVERIFY(panes->findChild<QPushButton*>(QStringLiteral("calendarSegment"))->isVisible());

        // The roster pane: the calendar keeps its state while hidden.
        QVERIFY(driver::click(panes, QStringLiteral("Bronlar ro‘yxati")));
        // Index 1 is the roster; the calendar is the pane shown until the switch is used.
        QCOMPARE(panes->paneIndex(), 1);
        QVERIFY(!m_page->calendar()->isVisible());
        QVERIFY(m_page->roster()->isVisible());

        // One pixel more than before is enough. Both panes must appear even though the roster
        // alone was chosen in the narrow layout, and the switch goes away.
        m_page->resize(670 + 32, 800);
        QTRY_COMPARE(panes->width(), 670);
        QVERIFY(panes->sideBySide());
        QVERIFY(m_page->calendar()->isVisible());
        QVERIFY(m_page->roster()->isVisible());
        QVERIFY(!panes->findChild<QPushButton*>(QStringLiteral("calendarSegment"))->isVisible());
        // The desk calendar has no margin and no list of its own.
        QVERIFY(m_page->calendar()->desk());
        // The panel still exists inside the calendar and is merely hidden; findChild() would give
        // null if it were left out, and this line doesn't check for that.
        QVERIFY(
            !m_page->calendar()->findChild<QWidget*>(QStringLiteral("bookingsPanel"))->isVisible());
    }

    // Overlaps come first, before the new requests, and list at most 20.
    void overlapsFirstWithTheirLimit() {
        QJsonArray bookings;
        // Ids run from c00 to c24, padded to two digits. The hour is i % 24, so c24 starts at
        // 00:00 like c00, and even c23, from 23:00 to midnight, has a length above zero.
        for (int i = 0; i < 25; ++i) {
            QJsonObject clash = booking(
                QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("2026-03-11T%1:00:00+05:00").arg(i % 24, 2, 10, QLatin1Char('0')),
                QStringLiteral("2026-03-12T00:00:00+05:00"), QStringLiteral("confirmed"));
            clash.insert(QStringLiteral("channelConflict"), true);
            bookings.append(clash);
        }
        bookings.append(
            booking("p1", "2026-03-12T15:00:00+05:00", "2026-03-12T16:00:00+05:00", "pending"));
        open(bookings, 1200);

        DeskCard* overlaps = m_page->card(QStringLiteral("Bandliklar ustma-ust tushdi"));
        QVERIFY(overlaps != nullptr);
        QCOMPARE(overlaps->header()->text(), QStringLiteral("Bandliklar ustma-ust tushdi · 25"));
        // As with new requests, the header gives the full count, 25, and the list is cut, here at
        // 20.
        QCOMPARE(overlaps->rows()->tiles().size(), 20);
        // The first card under the heading, in the order the roster shows them.
        QList<DeskCard*> cards = m_page->roster()->findChildren<DeskCard*>();
        // findChildren() follows the object tree, which needn't match the screen. Mapping both
        // cards to the page gives heights in one coordinate system, whatever their parents are.
        std::sort(cards.begin(), cards.end(), [this](DeskCard* a, DeskCard* b) {
            return a->mapTo(m_page.get(), QPoint()).y() < b->mapTo(m_page.get(), QPoint()).y();
        });
        QStringList order;
        for (DeskCard* card : cards) {
            // isVisibleTo() asks whether a card was hidden, not whether it is scrolled into view,
            // so cards below the fold still count.
            if (card->isVisibleTo(m_page.get())) {
                order << card->header()->text().section(QStringLiteral(" · "), 0, 0);
            }
        }
        // No booking here starts or ends on 10 March or has a check-in, so the three middle cards
        // are empty and still hold their places.
        QCOMPARE(order,
                 (QStringList{"Bandliklar ustma-ust tushdi", "Yangi bronlar", "Bugun keladiganlar",
                              "Bugun chiqadiganlar", "Hozir joylashganlar", "So‘nggi bronlar"}));
    }

    // A tapped row opens the details of its own booking.
    void aTappedRowOpensItsBooking_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        // Rows count from zero. New requests and arrivals run from the earliest start, so row 2 is
        // p2 and row 1 is a1. The latest bookings run backwards, p3, p2, p1, p0, a1, a0, which
        // puts a0 in row 5.
        QTest::newRow("new, third row") << "Yangi bronlar" << 2 << "p2";
        QTest::newRow("arrivals, second row") << "Bugun keladiganlar" << 1 << "a1";
        QTest::newRow("latest, first row") << "So‘nggi bronlar" << 0 << "p3";
        QTest::newRow("latest, last row") << "So‘nggi bronlar" << 5 << "a0";
    }
    void aTappedRowOpensItsBooking() {
        QFETCH(QString, card);
        QFETCH(int, row);
        QFETCH(QString, id);
        QJsonArray bookings;
        // a0 and a1 start today at 12:00 and 13:00 and last half an hour, so they don't overlap.
        // The requests p0 to p3 below follow on 12 to 15 March.
        for (int i = 0; i < 2; ++i) {
            bookings.append(booking(QStringLiteral("a%1").arg(i),
                                    QStringLiteral("2026-03-10T1%1:00:00+05:00").arg(2 + i),
                                    QStringLiteral("2026-03-10T1%1:30:00+05:00").arg(2 + i),
                                    QStringLiteral("confirmed")));
        }
        for (int i = 0; i < 4; ++i) {
            bookings.append(booking(QStringLiteral("p%1").arg(i),
                                    QStringLiteral("2026-03-1%1T15:00:00+05:00").arg(2 + i),
                                    QStringLiteral("2026-03-1%1T16:00:00+05:00").arg(2 + i),
                                    QStringLiteral("pending")));
        }
        open(bookings, 1200);
        BookingTileList* rows = m_page->card(card)->rows();
        // A row past the end would give an invalid index and an empty rectangle, and the click
        // would land somewhere meaningless.
        QVERIFY(row < rows->model()->rowCount());
        // The row may lie outside the visible part. Scrolling comes before visualRect() is read,
        // because the rectangle moves with the scroll position.
        rows->scrollTo(rows->model()->index(row, 0));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, 0)).center());
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* details = openForms().first();
        QCOMPARE(details->windowTitle(), QStringLiteral("Bron tafsilotlari"));
        auto* view = details->findChild<BookingDetailsView*>();
        QVERIFY(view != nullptr);
        // The window title is the same for any booking, so this id is what proves that the right
        // one was opened.
        QCOMPARE(view->bookingId(), id);
    }
};

// The page and its dialogs are widgets, so the test needs the QApplication this macro creates. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FrontDeskPageTest)
#include "front_desk_page_test.moc"
