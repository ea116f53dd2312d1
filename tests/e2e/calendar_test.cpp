// The booking calendar against the demo service: sign in, open "Bron
// jadvali" of the teahouse, pick a free interval with two clicks on the grid,
// book it with "Bronlash" and find it on the grid after the reload.
// Runs under a Secret Service (scripts/test).
#include "calendar/ui/calendar_grid.h"
#include "calendar/ui/calendar_pages.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/sign_in_page.h"
#include "workspace/owner_workspace.h"
#include "workspace/ui/workspace_page.h"

#include "demo_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

// Walks one booking through the owner's real widgets and checks it in the view's selection, on the
// grid and in the root's data. The root object is the shared state: the sign-in page fills it, the
// workspace and its pages are built on it, and its changed signal refreshes whichever page is
// showing. init prepares the service, its address, the platform and the root in that order; the
// test itself adds the workspace and page after signing in. cleanup undoes this from the page
// downwards, so nothing is left working on an object already gone.
class CalendarEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    std::unique_ptr<DemoService> m_demo;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<OwnerMobile> m_root;
    std::unique_ptr<OwnerWorkspace> m_workspace;
    std::unique_ptr<WorkspacePage> m_page;

    // Forms are separate top-level windows, so they are searched for in the application and not
    // under the page. Counting visible ones lets the test wait for a dialog both to appear and to
    // go.
    QList<OwnerForm*> openForms() {
        QList<OwnerForm*> forms;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
                forms.append(form);
            }
        }
        return forms;
    }

    // The key is the object name of the line edit. Selecting all first makes the typed text
    // replace a prefilled value. A failed check returns from this helper alone: the test is marked
    // failed, but its next line still runs.
    static void type(QWidget* form, const QString& key, const QString& text) {
        auto* edit = form->findChild<QLineEdit*>(key);
        QVERIFY2(edit != nullptr, qPrintable(key));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init() {
        m_config = std::make_unique<TestConfig>();
        m_demo = std::make_unique<DemoService>();
        QVERIFY2(m_demo->start(), qPrintable(m_demo->errorText()));
        // The address is read after the service has started, and set before the platform and root
        // are made, so both find it in place from their construction on.
        qputenv("SADORIK_SERVICE_URL", m_demo->url().toString().toUtf8());
        m_platform = makeTestPlatform();
        m_root = std::make_unique<OwnerMobile>(*m_platform);
    }

    void cleanup() {
        // A check that fails midway returns with its dialog still open. Such dialogs are
        // dismissed, and the events this queues are run, while the page and workspace still exist.
        for (OwnerForm* form : openForms()) {
            form->dismiss();
        }
        QCoreApplication::processEvents();
        m_page.reset();
        m_workspace.reset();
        // init returns early when the service does not start, which leaves the root null.
        // Otherwise the session is cleared here, while the platform and service are still there to
        // answer.
        if (m_root) {
            awaitResult(m_root->clearSession());
        }
        m_root.reset();
        m_platform.reset();
        m_demo.reset();
        m_config.reset();
    }

    void bookAFreeIntervalFromTheGrid() {
        // Sign in as the user does.
        awaitResult(m_root->initialLoad());
        {
            // The inner block destroys the sign-in page, and with it the signal connection, before
            // the workspace page is built on the same root.
            SignInPage signIn(*m_root);
            connect(m_root.get(), &OwnerMobile::changed, &signIn, &SignInPage::refresh);
            signIn.resize(600, 900);
            signIn.show();
            QVERIFY(QTest::qWaitForWindowExposed(&signIn));
            for (const auto& [label, text] :
                 {std::pair{QStringLiteral("Login"), QStringLiteral("demo")},
                  std::pair{QStringLiteral("Parol"), QStringLiteral("demo12345")}}) {
                for (QLineEdit* edit : signIn.findChildren<QLineEdit*>()) {
                    // Fields are matched by accessible name; an edit hidden within the page is
                    // passed over, so the keys reach the one a user could see.
                    if (edit->accessibleName() == label && edit->isVisibleTo(&signIn)) {
                        edit->setFocus();
                        QTest::keyClicks(edit, text);
                    }
                }
            }
            QVERIFY(driver::click(&signIn, QStringLiteral("Kirish")));
            // Being idle is not enough, as that can also hold without a successful sign-in; the
            // dashboard's presence is the proof.
            processEventsUntil([this] { return !m_root->busy() && m_root->dashboard(); });
        }
        QVERIFY(m_root->dashboard().has_value());

        // The teahouse's calendar, from the workspace's navigation.
        m_root->selectManagementVenue(QStringLiteral("v-bahor"));
        m_workspace = std::make_unique<OwnerWorkspace>(*m_root);
        m_page = std::make_unique<WorkspacePage>(*m_root, *m_workspace);
        // The calendar pages must be registered before the section is selected, or the current
        // page would not be the calendar view cast below.
        registerCalendarPages(*m_page, *m_root, *m_workspace);
        connect(m_root.get(), &OwnerMobile::changed, m_page.get(), &WorkspacePage::refresh);
        m_page->resize(1300, 1000);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_workspace->selectSection(QStringLiteral("calendar"));
        auto* view = qobject_cast<OwnerCalendarView*>(m_page->currentPage());
        QVERIFY(view != nullptr);
        CalendarGrid* grid = view->grid();

        // Three days on, two free hours of the first room.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(driver::click(view, QStringLiteral("Keyingi davr")));
        }
        const QString room = value(view->calendar().rooms().first(), QStringLiteral("id"));
        const QDateTime day = *view->calendar().anchor();
        int first = -1;
        // Tries starts from 9 to 20 and stops at the first with two free cells in a row. If 9:00
        // is taken but 10:00 and 11:00 are free, first becomes 10, start is 10:00 and end 12:00.
        for (int hour = 9; hour < 21 && first < 0; ++hour) {
            const auto a = view->cellAt(day.addSecs(hour * 3600), room);
            const auto b = view->cellAt(day.addSecs((hour + 1) * 3600), room);
            const auto& cells = grid->content().cells;
            // The bounds are tested before the cell is read, since a time may have no cell on the
            // grid. A cell without text counts as free.
            auto free = [&cells](std::pair<int, int> at) {
                return at.first >= 0 && at.first < int(cells.size()) && at.second >= 0 &&
                       at.second < int(cells[at.first].size()) &&
                       cells[at.first][at.second].text.isEmpty();
            };
            if (free(a) && free(b)) {
                first = hour;
            }
        }
        QVERIFY(first >= 0);
        const QDateTime start = day.addSecs(first * 3600);
        const QDateTime end = start.addSecs(2 * 3600);
        // The first click sets the range's start and the second its end, so the second lands on
        // the cell that begins at the end time.
        for (const QDateTime& at : {start, end}) {
            const auto [row, column] = view->cellAt(at, room);
            const QRect box = grid->cellRect(row, column);
            // Pixels of the cell beyond the viewport's right edge: with the edge at 1340 and a
            // width of 1300 the bar moves by 40. A cell that already fits gives a negative number,
            // which becomes 0.
            const int hidden = std::max(0, box.right() - grid->viewport()->width());
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value() + hidden);
            // The rectangle is asked for again because scrolling has moved the cell; the centre of
            // the earlier box could hit a neighbour.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->cellRect(row, column).center());
        }
        QCOMPARE(view->calendar().rangeStart(), std::optional(start));
        QCOMPARE(view->calendar().rangeEnd(), std::optional(end));

        // "Bronlash" with a walk-in customer and a deposit.
        QVERIFY(driver::click(view, QStringLiteral("Bronlash")));
        QTRY_COMPARE(openForms().size(), 1);
        OwnerForm* form = openForms().first();
        QCOMPARE(form->windowTitle(), QStringLiteral("Bronlash"));
        type(form, QStringLiteral("firstName"), QStringLiteral("Sardor"));
        type(form, QStringLiteral("phone"), QStringLiteral("+998901234567"));
        type(form, QStringLiteral("receivedDeposit"), QStringLiteral("1000"));
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(openForms().isEmpty(), 10000);
        // The selection goes once the dialog has answered; then the reload runs.
        QTRY_VERIFY_WITH_TIMEOUT(!view->calendar().rangeStart().has_value(), 10000);
        processEventsUntil([this] { return !m_root->busy(); });
        // Checked once the root is idle, so a message left by the reload is caught as well as one
        // from the booking.
        QCOMPARE(m_root->message(), QString());

        // The booking is on the grid.
        const auto [row, column] = view->cellAt(start, room);
        QCOMPARE(grid->content().cells[row][column].text,
                 timeText(start) + QStringLiteral(" – ") + timeText(end));
        QCOMPARE(grid->content().cells[row][column].color,
                 managementTheme(m_root->appearance()).colors.tertiaryContainer);
        // The grid shows only time and colour, so the stored record is checked too. Source, start
        // and deposit must all match in one and the same booking.
        bool listed = false;
        for (const QJsonObject& b : m_root->bookings()) {
            listed = listed || (value(b, QStringLiteral("source")) == QStringLiteral("owner") &&
                                bookingDate(b, QStringLiteral("start")) == start &&
                                number(record(b.value(QStringLiteral("manual"))),
                                       QStringLiteral("receivedDeposit")) == 1000);
        }
        QVERIFY(listed);
    }
};

// Runs the private slots as tests, with init and cleanup around each. The moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(CalendarEndToEndTest)
#include "calendar_test.moc"
