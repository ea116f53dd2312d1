/*
 * Drives a real WorkspacePage, on top of a test root and an OwnerWorkspace, and checks what a user
 * would see: which navigation fits the window, what it lists, and how clicks, keys and data
 * changes show up. A test builds a Screen, acts on its widgets or its root, and reads the widgets
 * back, often by object name. Changes of the root reach the page through a queued refresh, so
 * settle() has to run before their effect is read. Where a check directly follows a click, key
 * press or resize, as with the closing drawer, the effect has to be immediate.
 */
#include "shell/ui/workspace_page.h"

#include "app_sections.h"
#include "workspace_fixture.h"
#include "core/ui/language_menu.h"
#include "widget_driver.h"
#include "shell/ui/workspace_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

using workspace_fixture::Account;
using workspace_fixture::Root;
using workspace_fixture::TestRoot;

namespace {

// The workspace as the root view shows it: refreshed once per turn of the
// event loop after every change of the root.
struct Screen {
    // Declaration order matters: the workspace is built from the root and the page from both, so
    // the fixture comes first. Destruction runs in reverse, so the page goes while the root and
    // workspace it was given still exist.
    Root fixture;
    OwnerWorkspace workspace;
    WorkspacePage page;

    // The preference is set before the signal is connected, so setting it queues no refresh. The
    // direct refresh() then fills the page before it is shown, and tests can read the first
    // section's widgets without calling settle().
    explicit Screen(const Account& account = {}, QSize size = QSize(1280, 800),
                    const QString& layout = QStringLiteral("auto"))
        : fixture(account), workspace(*fixture.root, shellOnlySections()), page(*fixture.root, workspace) {
        fixture.root->setLayoutPreference(layout);
        // A queued call runs when control returns to the event loop, not inside the code that
        // emitted changed. A button whose click changes the root thus finishes handling that click
        // before refresh() can touch it.
        QObject::connect(fixture.root.get(), &OwnerMobile::changed, &page, &WorkspacePage::refresh,
                         Qt::QueuedConnection);
        page.resize(size);
        page.refresh();
        page.show();
    }

    TestRoot& root() { return *fixture.root; }

    // Lets the queued refresh run.
    void settle() { QCoreApplication::processEvents(); }

    // Searches at any depth below the page and gives null for an unknown name. Callers use the
    // result unchecked, so the names must match the object names the page sets.
    QToolButton* tool(const char* name) const {
        return page.findChild<QToolButton*>(QString::fromLatin1(name));
    }

    // Looks only inside the current section page, so a title left in another page cannot be picked
    // up by mistake. Null if no page is open or the page has no such label.
    QLabel* pageTitle() const {
        return page.currentPage()
                   ? page.currentPage()->findChild<QLabel*>(QStringLiteral("pageTitle"))
                   : nullptr;
    }

    // Reads the accessible name because the visible text varies with the mode: compact entries
    // have none, and the extended rail cuts long names short. The result keeps the order of
    // keys().
    QStringList entryTexts(const WorkspaceNavigation* navigation) const {
        QStringList names;
        for (const QString& key : navigation->keys()) {
            names << navigation->entry(key)->accessibleName();
        }
        return names;
    }
};

// A section page that reports each refresh.
class LayoutProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Empty until a test sets it, so a refresh that arrives earlier is passed over.
    std::function<void()> heard;
public Q_SLOTS:
    // Nothing in these tests connects or calls this slot. The page under test has to call it on
    // the section page it shows, which is what the probe is there to prove.
    void refresh() {
        if (heard) {
            heard();
        }
    }
};

} // namespace

// Private slots are run by Qt Test as test functions; one with a _data twin runs once per row of
// that table. Screens are local to each test, so no root or window state carries over from one to
// the next.
class WorkspacePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Under "auto" the height counts as well as the width: 700x500 gets the drawer, but 700x900
    // the compact rail. "phone" stays with the drawer even at 1600 wide, and "tablet" has a rail
    // already at 600. The rail width of 0 in the drawer rows is a filler, since the test compares
    // widths only when a rail is shown.
    void layoutFollowsPreferenceAndWidth_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("navigation");
        QTest::addColumn<int>("railWidth");
        // Each value must have exactly the type of its column. Plain literals work for the QString
        // columns because Qt Test converts them.
        QTest::newRow("auto, wide window") << "auto" << QSize(1280, 800) << "extended" << 216;
        QTest::newRow("auto, 900 wide") << "auto" << QSize(900, 500) << "compact" << 66;
        QTest::newRow("auto, narrow and short") << "auto" << QSize(700, 500) << "drawer" << 0;
        QTest::newRow("auto, narrow but tall") << "auto" << QSize(700, 900) << "compact" << 66;
        QTest::newRow("phone, however wide") << "phone" << QSize(1600, 1000) << "drawer" << 0;
        QTest::newRow("tablet 600") << "tablet" << QSize(600, 400) << "compact" << 66;
        QTest::newRow("tablet 920") << "tablet" << QSize(920, 500) << "extended" << 216;
    }

    void layoutFollowsPreferenceAndWidth() {
        QFETCH(QString, preference);
        QFETCH(QSize, size);
        QFETCH(QString, navigation);
        QFETCH(int, railWidth);
        Screen screen({}, size, preference);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));

        // "Wide" covers both rail modes. The menu button is the exact opposite of the rail, so one
        // way to the navigation is always on screen, while the language button sits in the app bar
        // only beside a rail.
        const bool wide = navigation != u"drawer";
        QCOMPARE(screen.page.rail()->isVisible(), wide);
        QCOMPARE(screen.tool("workspaceMenu")->isVisible(), !wide);
        auto* language = screen.page.appBar()->findChild<LanguageMenuButton*>();
        QVERIFY(language != nullptr);
        QCOMPARE(language->isVisible(), wide);
        if (wide) {
            QCOMPARE(screen.page.rail()->width(), railWidth);
            const bool extended = navigation == u"extended";
            QCOMPARE(screen.page.rail()->mode(), extended ? WorkspaceNavigation::Mode::Extended
                                                          : WorkspaceNavigation::Mode::Compact);
            // Only the extended rail starts with the header.
            const QStringList labels = driver::visibleLabelTexts(screen.page.rail());
            QCOMPARE(labels.contains(QStringLiteral("Yolvora")), extended);
            QCOMPARE(labels.contains(QStringLiteral("Management")), extended);
        }
    }

    // No settle() follows the resizes: on a visible window resize() delivers its event directly,
    // and the page has to switch its navigation within it. Going from extended to drawer to
    // compact also shows that the rail comes back in the mode of the new width, not in the one it
    // was hidden with.
    void resizingSwitchesTheNavigation() {
        Screen screen({}, QSize(1280, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));
        QCOMPARE(screen.page.rail()->mode(), WorkspaceNavigation::Mode::Extended);

        screen.page.resize(700, 500);
        QVERIFY(!screen.page.rail()->isVisible());
        QVERIFY(screen.tool("workspaceMenu")->isVisible());

        screen.page.resize(900, 500);
        QVERIFY(screen.page.rail()->isVisible());
        QCOMPARE(screen.page.rail()->mode(), WorkspaceNavigation::Mode::Compact);
        QCOMPARE(screen.page.rail()->width(), 66);
        // The content gets what the rail leaves, less one more pixel: 900 - 66 - 1 = 833.
        QCOMPARE(screen.page.currentLayout().contentWidth, 900 - 67);
    }

    // A staff account is offered 8 of the owner's 12 sections. The second divider moves with that:
    // it belongs to "wallet" for the owner and to "account" for staff, whose list has no wallet
    // entry.
    void railListsTheOfferedSectionsWithDividers_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("divided");
        QTest::newRow("owner") << false
                               << QStringList{"Qabulxona",
                                              "Bronlar",
                                              "Bron jadvali",
                                              "Muassasam",
                                              "Xonalar",
                                              "Taomlar",
                                              "Hisobot va statistika",
                                              "Moliya",
                                              "Xodimlar",
                                              "Demo balans",
                                              "Akkaunt",
                                              "Sozlamalar"}
                               << QStringList{"venues", "wallet"};
        QTest::newRow("staff") << true
                               << QStringList{"Qabulxona", "Bronlar", "Bron jadvali", "Muassasam",
                                              "Xonalar",   "Taomlar", "Akkaunt",      "Sozlamalar"}
                               << QStringList{"venues", "account"};
    }

    void railListsTheOfferedSectionsWithDividers() {
        QFETCH(bool, staff);
        QFETCH(QStringList, names);
        QFETCH(QStringList, divided);
        Account account;
        account.staff = staff;
        // Both sizes give a rail, extended at 1280 and compact at 900, and the list and its
        // dividers must not depend on which.
        for (const QSize size : {QSize(1280, 900), QSize(900, 900)}) {
            Screen screen(account, size);
            QCOMPARE(screen.entryTexts(screen.page.rail()), names);
            QCOMPARE(screen.page.rail()->dividedKeys(), divided);
            // QLabel and QScrollArea derive from QFrame too, so this finds more than dividers;
            // only frames whose role property is "divider" count. Comparing the number with
            // dividedKeys() shows that the lines are really drawn, not just reported.
            const QList<QFrame*> lines = screen.page.rail()->findChildren<QFrame*>();
            const auto dividers = std::count_if(lines.begin(), lines.end(), [](QFrame* line) {
                return line->property("role").toString() == u"divider";
            });
            QCOMPARE(dividers, divided.size());
        }
    }

    // This management type gives the "operations" entry a name too long for the 216 pixel rail.
    // The text then ends in an ellipsis (U+2026), while the tooltip and the accessible name keep
    // the whole name.
    void longNamesAreShortenedInTheRailAndShownWholeOnHover() {
        Account account;
        account.managementType = QStringLiteral("dacha");
        Screen screen(account, QSize(1280, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));
        QAbstractButton* entry = screen.page.rail()->entry(QStringLiteral("operations"));
        QVERIFY(entry != nullptr);
        QVERIFY(entry->width() <= 216);
        QVERIFY(entry->text().endsWith(QChar(0x2026)));
        QCOMPARE(entry->toolTip(), QStringLiteral("Tariflar, xonalar va kanallar"));
        QCOMPARE(entry->accessibleName(), QStringLiteral("Tariflar, xonalar va kanallar"));
        // A short name is shown whole, without a tooltip.
        QAbstractButton* bookings = screen.page.rail()->entry(QStringLiteral("bookings"));
        QCOMPARE(bookings->text(), QStringLiteral("Bronlar"));
        QCOMPARE(bookings->toolTip(), QString());
    }

    // The page object has to stay the same: a new language changes texts in place and must not
    // rebuild the open section, which would lose its state.
    void anotherLanguageRetranslatesTheOpenWorkspace() {
        Screen screen({}, QSize(1280, 800));
        QWidget* page = screen.page.currentPage();
        screen.root().setLanguageCode(QStringLiteral("ru"));
        // Setting a value on the root and announcing it are separate steps here; the refresh is
        // queued by the changed signal, and settle() then runs it.
        screen.root().notifyChanged();
        screen.settle();

        const QString frontDesk = screen.root().t(QStringLiteral("Qabulxona"));
        // Guards the checks below: if t() fell back to the Uzbek text, they would pass with
        // nothing translated.
        QVERIFY(frontDesk != QStringLiteral("Qabulxona"));
        QCOMPARE(screen.page.currentPage(), page);
        QCOMPARE(screen.pageTitle()->text(), frontDesk);
        QCOMPARE(screen.page.rail()->entry(QStringLiteral("dashboard"))->accessibleName(),
                 frontDesk);
        QCOMPARE(screen.tool("lockWorkspace")->toolTip(),
                 screen.root().t(QStringLiteral("Qulflash")));
        QVERIFY(screen.tool("lockWorkspace")->toolTip() != QStringLiteral("Qulflash"));
    }

    // With no text to show, the tooltip and the accessible name are the only places where the
    // section's name can be read, so both must hold the full name from the workspace.
    void compactRailEntriesAreIconsNamedByTheirTooltip() {
        Screen screen({}, QSize(900, 600));
        const WorkspaceNavigation* rail = screen.page.rail();
        QCOMPARE(rail->mode(), WorkspaceNavigation::Mode::Compact);
        for (const QString& key : rail->keys()) {
            QAbstractButton* entry = rail->entry(key);
            QVERIFY(entry->text().isEmpty());
            QVERIFY(!entry->icon().isNull());
            QCOMPARE(entry->toolTip(), screen.workspace.sectionName(key));
            QCOMPARE(entry->accessibleName(), entry->toolTip());
        }
    }

    void choosingAnEntryShowsItsPageWithAFadeAndSlide() {
        Screen screen({}, QSize(1280, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));
        QCOMPARE(screen.pageTitle()->text(), QStringLiteral("Qabulxona"));
        QCOMPARE(screen.page.rail()->entry("dashboard")->property("current").toBool(), true);
        QWidget* before = screen.page.currentPage();

        QVERIFY(driver::click(screen.page.rail(), QStringLiteral("Bron jadvali")));
        // The page for the new section comes with the queued refresh, so it can only be looked up
        // after this.
        screen.settle();

        QCOMPARE(screen.root().section(), QStringLiteral("calendar"));
        QWidget* after = screen.page.currentPage();
        QVERIFY(after != before);
        QCOMPARE(screen.pageTitle()->text(), QStringLiteral("Bron jadvali"));
        QVERIFY(screen.page.pageAnimating());
        QVERIFY(qobject_cast<QGraphicsOpacityEffect*>(after->graphicsEffect()) != nullptr);
        // Read while the slide is still running. The page starts to the right by at most 3.5% of
        // its width, so one 1000 pixels wide would be found between 1 and 35.
        QVERIFY(after->x() > 0);
        QVERIFY(after->x() <= qRound(after->width() * 0.035));
        // When the animation ends the page must rest at the origin with its opacity effect
        // removed, so that neither the offset nor the effect outlasts the transition.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.page.pageAnimating(), 1000);
        QCOMPARE(after->pos(), QPoint(0, 0));
        QCOMPARE(after->graphicsEffect(), nullptr);
        QCOMPARE(screen.page.rail()->entry("calendar")->property("current").toBool(), true);
        QCOMPARE(screen.page.rail()->entry("dashboard")->property("current").toBool(), false);
    }

    void aLiveRefreshKeepsThePageAndWhatWasTyped() {
        Screen screen({}, QSize(1280, 800));
        // The page made here replaces the generic one for this section. The widget it returns is
        // itself the current page, which is why the cast further down finds the line edit
        // directly.
        screen.page.setSectionPage(QStringLiteral("bookings"), [](QWidget* parent) {
            auto* search = new QLineEdit(parent);
            search->setProperty("workspaceSearch", true);
            return search;
        });
        screen.workspace.selectSection(QStringLiteral("bookings"));
        screen.settle();
        auto* search = qobject_cast<QLineEdit*>(screen.page.currentPage());
        QVERIFY(search != nullptr);
        // keyClicks() delivers to the widget it is given, so this test needs no active window.
        QTest::keyClicks(search, QStringLiteral("Ali"));

        // The same data arrives again, as from a periodic update. The refresh has to keep the
        // widget itself; a rebuilt page would come with an empty field and a different address.
        screen.root().applyDashboard(workspace_fixture::dashboard(Account{}));
        screen.settle();

        QCOMPARE(screen.page.currentPage(), search);
        QCOMPARE(search->text(), QStringLiteral("Ali"));
    }

    // A section page that arranges itself by the layout hears of a change of
    // layout at once, not at the next change of the data.
    void aSectionPageFollowsTheLayout() {
        Screen screen({}, QSize(1280, 800));
        QList<bool> seen;
        screen.page.setSectionPage(QStringLiteral("bookings"), [&](QWidget* parent) {
            auto* probe = new LayoutProbe(parent);
            // Records the layout as it is at the moment of the call, so the page must have stored
            // the new layout before it tells the section. Told too early, the probe would note the
            // old value.
            probe->heard = [&] { seen.append(screen.page.currentLayout().wide); };
            return probe;
        });
        screen.workspace.selectSection(QStringLiteral("bookings"));
        screen.settle();
        QVERIFY(qobject_cast<LayoutProbe*>(screen.page.currentPage()) != nullptr);

        // Opening the section may already have reported refreshes; only those caused by the
        // resizes count from here.
        seen.clear();
        screen.page.resize(500, 800);
        QCOMPARE(seen, QList<bool>{false});
        screen.page.resize(550, 800); // still narrow: nothing to hear
        QCOMPARE(seen, QList<bool>{false});
        screen.page.resize(1280, 800);
        QCOMPARE(seen, (QList<bool>{false, true}));
    }

    // Each way of closing starts from a freshly opened drawer and is checked without settle(), so
    // the drawer has to open and close within the event itself.
    void drawerOpensFromTheMenuAndClosesEveryWay() {
        Screen screen({}, QSize(700, 500));
        screen.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.page));
        QToolButton* menu = screen.tool("workspaceMenu");

        // Esc closes it.
        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(screen.page.drawerOpen());
        // Sent to the widget that has the focus inside the window, as a real key press would be,
        // so Esc must work from wherever opening the drawer left the focus.
        QTest::keyClick(screen.page.focusWidget(), Qt::Key_Escape);
        QVERIFY(!screen.page.drawerOpen());

        // A click beside it closes it.
        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(screen.page.drawerOpen());
        // right() is the last column inside the drawer, so 20 more lies clearly outside: for a
        // right edge at 279 the click lands at x = 299. The y of 250 is halfway down the 500 pixel
        // window.
        const QPoint beside(screen.page.drawer()->geometry().right() + 20, 250);
        // The click goes to whatever widget lies on top at that point, in that widget's own
        // coordinates. That the section is still the dashboard afterwards shows that the click
        // only closed the drawer.
        QWidget* under = screen.page.childAt(beside);
        QVERIFY(under != nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&screen.page, beside));
        QVERIFY(!screen.page.drawerOpen());
        QCOMPARE(screen.root().section(), QStringLiteral("dashboard"));

        // Choosing an entry closes it, then opens the section.
        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(screen.page.drawerOpen());
        const QStringList labels = driver::visibleLabelTexts(screen.page.drawer());
        QVERIFY(labels.contains(QStringLiteral("Yolvora")));
        QVERIFY(labels.contains(QStringLiteral("Management")));
        QVERIFY(screen.page.drawer()->findChild<LanguageMenuButton*>() != nullptr);
        QVERIFY(driver::click(screen.page.drawer(), QStringLiteral("Bronlar")));
        QVERIFY(!screen.page.drawerOpen());
        // The root has the new section at once; only the page and its title wait for the queued
        // refresh.
        QCOMPARE(screen.root().section(), QStringLiteral("bookings"));
        screen.settle();
        QCOMPARE(screen.pageTitle()->text(), QStringLiteral("Bronlar"));
    }

    // The number is the position in the navigation list, counted from 1, so the same key can mean
    // different sections: the owner's 4th is "venues" and the staff list's 7th is "account". That
    // list ends at 8, so Ctrl+9 must leave the dashboard open. The section key "staff" in the
    // third row has nothing to do with the staff column.
    void numberShortcutsOpenTheListedSections_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("section");
        QTest::newRow("owner Ctrl+2") << false << 2 << "bookings";
        QTest::newRow("owner Ctrl+4") << false << 4 << "venues";
        QTest::newRow("owner Ctrl+9") << false << 9 << "staff";
        QTest::newRow("staff Ctrl+7") << true << 7 << "account";
        QTest::newRow("staff Ctrl+9: nothing listed there") << true << 9 << "dashboard";
    }

    void numberShortcutsOpenTheListedSections() {
        QFETCH(bool, staff);
        QFETCH(int, number);
        QFETCH(QString, section);
        Account account;
        account.staff = staff;
        Screen screen(account, QSize(1280, 800));
        screen.page.activateWindow();
        // Qt fires window shortcuts only in the active window, so the key must not be sent before
        // this holds.
        QVERIFY(QTest::qWaitForWindowActive(&screen.page));
        // The digit keys have consecutive codes, so Key_0 + 2 is Key_2.
        QTest::keyClick(&screen.page, static_cast<Qt::Key>(Qt::Key_0 + number),
                        Qt::ControlModifier);
        QCOMPARE(screen.root().section(), section);
    }

    // The unmarked field is created first and placed above the other, so choosing the first line
    // edit, by order or by position, would fail. Only the workspaceSearch property tells the page
    // which one to focus.
    void ctrlFPutsTheCursorInTheSearchField() {
        Screen screen({}, QSize(1280, 800));
        // The dashboard is already open, so the new page has to take its place without a change of
        // section.
        screen.page.setSectionPage(QStringLiteral("dashboard"), [](QWidget* parent) {
            auto* box = new QWidget(parent);
            auto* other = new QLineEdit(box);
            other->move(0, 0);
            auto* search = new QLineEdit(box);
            search->setObjectName(QStringLiteral("search"));
            search->setProperty("workspaceSearch", true);
            search->move(0, 40);
            return box;
        });
        screen.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.page));
        QTest::keyClick(&screen.page, Qt::Key_F, Qt::ControlModifier);
        // The application has a focus widget only while one of its windows is active, another
        // reason for the wait above.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("search"));
    }

    // Checks the state before, during and after, so that actions which were never enabled, or
    // which stay disabled once the work is done, are noticed too.
    void busyDisablesTheActionsAndShowsTheBar() {
        Screen screen({}, QSize(1280, 800));
        const char* const actions[] = {"switchVenue", "refreshWorkspace", "lockWorkspace"};
        auto* bar = screen.page.findChild<QProgressBar*>(QStringLiteral("workspaceBusy"));
        QVERIFY(!bar->isVisible());
        for (const char* name : actions) {
            QVERIFY(screen.tool(name)->isEnabled());
        }

        screen.root().setBusy(true);
        screen.root().notifyChanged();
        screen.settle();

        QVERIFY(bar->isVisible());
        for (const char* name : actions) {
            // The name goes into the failure message, since the loop would otherwise hide which
            // button failed.
            QVERIFY2(!screen.tool(name)->isEnabled(), name);
        }
        // The venue stays: the switch cannot be pressed while busy.
        QVERIFY(!driver::click(&screen.page, QStringLiteral("Muassasani almashtirish")));
        QCOMPARE(screen.root().managementVenue(), QStringLiteral("v1"));
        // Sections can still be changed.
        QVERIFY(screen.page.rail()->entry("bookings")->isEnabled());

        screen.root().setBusy(false);
        screen.root().notifyChanged();
        screen.settle();
        QVERIFY(!bar->isVisible());
        QVERIFY(screen.tool("lockWorkspace")->isEnabled());
    }

    // These buttons are checked for an icon and a tooltip, and the accessible name must equal the
    // tooltip so that screen readers get the same words.
    void appBarActionsAreNamedByTheirTooltips() {
        Screen screen({}, QSize(700, 500));
        // The first element fixes the type of the list as a pair of C strings; the bare braces
        // after it rely on that.
        for (const auto& [name, text] : {std::pair{"switchVenue", "Muassasani almashtirish"},
                                         {"refreshWorkspace", "Yangilash"},
                                         {"lockWorkspace", "Qulflash"}}) {
            QToolButton* button = screen.tool(name);
            QCOMPARE(button->toolTip(), QString::fromUtf8(text));
            QCOMPARE(button->accessibleName(), button->toolTip());
            QVERIFY(!button->icon().isNull());
        }
        QToolButton* menu = screen.tool("workspaceMenu");
        QVERIFY(!menu->toolTip().isEmpty());
        QCOMPARE(menu->accessibleName(), menu->toolTip());
    }

    // An empty venue is how the root says that none is chosen. It is read right after the click,
    // so the button must change the root directly.
    void switchingVenueLeavesForThePicker() {
        Screen screen({}, QSize(1280, 800));
        QVERIFY(driver::click(&screen.page, QStringLiteral("Muassasani almashtirish")));
        QCOMPARE(screen.root().managementVenue(), QString());
    }

    // The line is hidden while there is no message. The role property is checked along with the
    // text because it marks the line as an error.
    void messageLineShowsTheRootsMessage() {
        Screen screen({}, QSize(1280, 800));
        auto* line = screen.page.findChild<QLabel*>(QStringLiteral("workspaceMessage"));
        QVERIFY(!line->isVisible());
        screen.root().setMessageLine(
            QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        screen.root().notifyChanged();
        screen.settle();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        QCOMPARE(line->property("role").toString(), QStringLiteral("error"));
    }

    // The bar is 56 pixels high with the title alone and 64 with the two extra lines. An empty
    // name falls back to the product title instead of leaving the bar blank.
    void appBarShowsTheVenueAndGrowsWithItsLines_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("height");
        QTest::newRow("name only")
            << QJsonObject{{"name", "Chorbog‘"}} << "Chorbog‘" << QStringList() << 56;
        QTest::newRow("no name") << QJsonObject{{"name", ""}} << "Yolvora Management"
                                 << QStringList() << 56;
        QTest::newRow("area and legal name")
            << QJsonObject{{"name", "Oqtosh"}, {"area", "Bo‘stonliq"}, {"legalName", "MChJ X"}}
            << "Oqtosh" << QStringList{"Bo‘stonliq", "MChJ X"} << 64;
    }

    void appBarShowsTheVenueAndGrowsWithItsLines() {
        QFETCH(QJsonObject, venue);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(int, height);
        Account account;
        account.venueExtra = venue;
        Screen screen(account, QSize(1280, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));
        auto* titleLabel = screen.page.appBar()->findChild<QLabel*>(QStringLiteral("appBarTitle"));
        QCOMPARE(titleLabel->text(), title);
        // The tooltip repeats the title and the lines, one per row: "Oqtosh", "Bo‘stonliq" and
        // "MChJ X" for the last case, and just the title when there are no lines.
        QCOMPARE(titleLabel->toolTip(), (QStringList{title} + lines).join(u'\n'));
        QStringList shown;
        for (QLabel* line :
             screen.page.appBar()->findChildren<QLabel*>(QStringLiteral("appBarLine"))) {
            // Labels for unused lines may exist but be hidden, so only visible ones are compared
            // with the expected list.
            if (line->isVisible()) {
                shown << line->text();
            }
        }
        QCOMPARE(shown, lines);
        QCOMPARE(screen.page.appBar()->height(), height);
    }

    // No page is set for the section, so the generic one is shown, and the first refresh in Screen
    // has already put the warning there. Its text starts with the venue's name.
    void genericPageWarnsAboutBookingPolicies() {
        Account account;
        account.venueExtra = QJsonObject{{"bookingPolicy", "blocked"}};
        Screen screen(account, QSize(1280, 800));
        auto* warning =
            screen.page.currentPage()->findChild<QLabel*>(QStringLiteral("bookingPolicyWarning"));
        QVERIFY(warning != nullptr);
        QCOMPARE(warning->text(), QStringLiteral("Venue 1 · Yangi bronlar cheklangan"));

        // The service lifts the restriction: the line goes on the next refresh.
        screen.root().applyDashboard(workspace_fixture::dashboard(Account{}));
        screen.settle();
        QCOMPARE(
            screen.page.currentPage()->findChild<QLabel*>(QStringLiteral("bookingPolicyWarning")),
            nullptr);
    }

    void navigationKeepsItsScrollPositionThroughRebuilds() {
        // The window is only 260 pixels high so that the list cannot fit and there is something to
        // scroll; the check on maximum() confirms it.
        Screen screen({}, QSize(1280, 260));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.page));
        QScrollBar* bar = screen.page.rail()->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        const int kept = bar->value();
        QVERIFY(kept > 0);

        // A second venue adds the all-venues calendar: the list is rebuilt.
        Account two;
        two.venueCount = 2;
        screen.root().applyDashboard(workspace_fixture::dashboard(two));
        screen.settle();
        QVERIFY(screen.page.rail()->keys().contains(QStringLiteral("portfolio")));
        // Retried because the scroll range is worked out again only when the rebuilt list is laid
        // out. The list has gained an entry, so the old position is still within range.
        QTRY_COMPARE(bar->value(), kept);

        // The drawer's list starts where the rail's was left.
        screen.page.resize(700, 260);
        screen.page.openDrawer();
        QScrollBar* drawerBar = screen.page.drawer()->scrollArea()->verticalScrollBar();
        // The drawer's list may have a shorter range than the rail's, so the position is capped:
        // with 120 kept and a maximum of 90, it would be 90. The check after this rules out a
        // range of 0, where the comparison would prove nothing.
        QTRY_COMPARE(drawerBar->value(), std::min(kept, drawerBar->maximum()));
        QVERIFY(drawerBar->value() > 0);
    }
};

// Creates the application object, runs the tests and returns the number of failures. The moc
// output has to be included below because the classes with Q_OBJECT are defined in a source file,
// not in a header.
QTEST_MAIN(WorkspacePageTest)
#include "workspace_page_test.moc"
