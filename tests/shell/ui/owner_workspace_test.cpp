/*
 * Checks the rules of the owner workspace: which sections an account may see, how they are named
 * and divided, how a window is laid out, and what happens to filters and paging when the section,
 * the venue or the account changes. Most tests describe an account, let the fixture turn it into a
 * root object with a dashboard, and put a workspace on top of that root. The root holds the
 * dashboard, the managed venue and the current section, while page, search and filters are read
 * from the workspace. A slot ending in _data fills a table, and Qt Test then runs the slot of the
 * same name once for each row.
 */
#include "shell/owner_workspace.h"

#include "app_sections.h"
#include "workspace_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using workspace_fixture::Account;
using workspace_fixture::Root;

namespace {

// Keeps the order of the sections, so a comparison with an expected list checks the order as well
// as the content.
QStringList keysOf(const QList<WorkspaceSection>& sections) {
    QStringList keys;
    for (const WorkspaceSection& section : sections) {
        keys << section.key;
    }
    return keys;
}

// Turns a line such as "dashboard bookings" into a list of keys. Empty parts are skipped, so an
// empty string gives an empty list and not a list with one empty key.
QStringList split(const char* keys) {
    return QString::fromUtf8(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Builds an object with a single field. The value stays a QJsonValue, so the boolean true and the
// text "true" remain different, which one of the rows below depends on.
QJsonObject flag(const char* key, const QJsonValue& value) {
    return QJsonObject{{QString::fromLatin1(key), value}};
}

// An owner's dashboard with three venues of which one has a number for its id.
QJsonObject sampleDashboard(const char* actorType) {
    // The list also holds a plain 7, which is not a venue and must do no harm. The permissions of
    // v1 cover bookings only, so staff there have no payment.read.
    QJsonObject d = QJsonDocument::fromJson(R"({
      "venues": [
        {"id": "v1", "name": "Bahor", "managementType": "choyxona",
         "permissions": ["booking.read", "booking.manage"]},
        {"id": 2, "name": "Cyber Arena", "managementType": "gaming", "permissions": []},
        {"id": "v3", "name": "Tog‘ dacha"},
        7
      ],
      "bookings": [],
      "revision": "r1"
    })").object();
    // The actor type is added last so that the same venues can be loaded once as an owner's and
    // once as staff's.
    d.insert(QStringLiteral("actorType"), QString::fromLatin1(actorType));
    return d;
}

} // namespace

// Each test builds its own root and workspace, so the tests do not depend on each other. The
// workspace is declared after the root it works on and is therefore destroyed before it; keep that
// order in new tests.
class OwnerWorkspaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an account and the exact keys it should see, in display order. The first row
    // is the base case, and the others change a few properties at a time to show which one adds or
    // hides a section.
    void visibleSections_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QJsonObject>("venueExtra");
        QTest::addColumn<int>("venueCount");
        QTest::addColumn<QStringList>("expected");

        const QStringList none;
        const QJsonObject plain;
        QTest::newRow("owner choyxona, one venue")
            << "choyxona" << false << none << false << plain << 1
            << split("dashboard bookings calendar venues rooms menu reports finance staff wallet "
                     "account settings");
        // The all-venues calendar depends on the number of venues alone: it appears from two on,
        // between the calendar and the venues.
        QTest::newRow("owner choyxona, two venues add the all-venues calendar")
            << "choyxona" << false << none << false << plain << 2
            << split("dashboard bookings calendar portfolio venues rooms menu reports finance "
                     "staff wallet account settings");
        QTest::newRow("no management type counts as choyxona")
            << "" << false << none << false << plain << 1
            << split("dashboard bookings calendar venues rooms menu reports finance staff wallet "
                     "account settings");
        // A dacha gains operations and loses both rooms and menu, whereas the resort in the next
        // row keeps its rooms.
        QTest::newRow("owner dacha: operations, no rooms, no menu")
            << "dacha" << false << none << false << plain << 1
            << split("dashboard bookings calendar operations venues reports finance staff wallet "
                     "account settings");
        QTest::newRow("owner resort: operations and rooms")
            << "resort" << false << none << false << plain << 1
            << split("dashboard bookings calendar operations venues rooms reports finance staff "
                     "wallet account settings");
        QTest::newRow("resort draft has no operations")
            << "resort" << false << none << false << flag("draft", true) << 1
            << split("dashboard bookings calendar venues rooms reports finance staff wallet "
                     "account settings");
        QTest::newRow("dacha archived has no operations")
            << "dacha" << false << none << false << flag("archived", true) << 1
            << split("dashboard bookings calendar venues reports finance staff wallet account "
                     "settings");
        // The demo flag sits on the venue here and hides operations. The demo column, set in a
        // later row, belongs to the account and hides the staff section instead.
        QTest::newRow("demo dacha has no operations")
            << "dacha" << false << none << false << flag("demo", true) << 1
            << split("dashboard bookings calendar venues reports finance staff wallet account "
                     "settings");
        // The flag holds the text "true" and not the boolean. Operations stay visible, so the
        // value is not converted before it is tested.
        QTest::newRow("a flag that is not the value true does not hide operations")
            << "dacha" << false << none << false << flag("draft", QStringLiteral("true")) << 1
            << split("dashboard bookings calendar operations venues reports finance staff wallet "
                     "account settings");
        QTest::newRow("owner gaming: places, no menu")
            << "gaming" << false << none << false << plain << 1
            << split("dashboard bookings calendar venues rooms reports finance staff wallet "
                     "account settings");
        QTest::newRow("owner sport")
            << "sport" << false << none << false << plain << 1
            << split("dashboard bookings calendar venues rooms reports finance staff wallet "
                     "account settings");
        QTest::newRow("owner entertainment")
            << "entertainment" << false << none << false << plain << 3
            << split("dashboard bookings calendar portfolio venues rooms reports finance staff "
                     "wallet account settings");
        QTest::newRow("owner of a demo account has no personnel")
            << "choyxona" << false << none << true << plain << 1
            << split("dashboard bookings calendar venues rooms menu reports finance wallet "
                     "account settings");
        // Without any permission, staff lose reports, finance, staff and wallet compared with the
        // owner's list. The venue, room and menu sections remain.
        QTest::newRow("staff without permissions")
            << "choyxona" << true << none << false << plain << 1
            << split("dashboard bookings calendar venues rooms menu account settings");
        QTest::newRow("staff with report.read sees reports")
            << "choyxona" << true << QStringList{"report.read"} << false << plain << 1
            << split("dashboard bookings calendar venues rooms menu reports account settings");
        QTest::newRow("staff with payment.read sees finance")
            << "sport" << true << QStringList{"payment.read"} << false << plain << 1
            << split("dashboard bookings calendar venues rooms finance account settings");
        QTest::newRow("staff dacha with booking.read sees operations")
            << "dacha" << true << QStringList{"booking.read"} << false << plain << 1
            << split("dashboard bookings calendar operations venues account settings");
        // Neither booking.manage nor price.edit stands in for booking.read, so operations stay
        // hidden.
        QTest::newRow("staff resort without booking.read has no operations")
            << "resort" << true << QStringList{"booking.manage", "price.edit"} << false << plain
            << 1 << split("dashboard bookings calendar venues rooms account settings");
        // The all-venues calendar needs no permission: the two granted here account for reports
        // and finance only.
        QTest::newRow("staff with two venues sees the all-venues calendar")
            << "gaming" << true << QStringList{"report.read", "payment.read"} << false << plain << 2
            << split("dashboard bookings calendar portfolio venues rooms reports finance account "
                     "settings");
    }

    // Builds the account of the row, then asks the workspace in two ways: for the whole list and
    // key by key.
    void visibleSections() {
        QFETCH(QString, type);
        QFETCH(bool, staff);
        QFETCH(QStringList, permissions);
        QFETCH(bool, demo);
        QFETCH(QJsonObject, venueExtra);
        QFETCH(int, venueCount);
        QFETCH(QStringList, expected);

        Account account;
        account.managementType = type;
        account.staff = staff;
        account.permissions = permissions;
        account.demo = demo;
        account.venueExtra = venueExtra;
        account.venueCount = venueCount;
        Root fixture(account);
        OwnerWorkspace workspace(*fixture.root, appSections());

        QCOMPARE(keysOf(workspace.visibleSections()), expected);
        // Goes through all known sections and not just the visible ones, so isVisible() must also
        // say no for each hidden key.
        for (const WorkspaceSection& section : appSections().sections()) {
            QCOMPARE(workspace.isVisible(section.key), expected.contains(section.key));
        }
    }

    // Permissions belong to a venue and not to the account as a whole. The test first manages a
    // venue without the rights, then switches to the one that has them.
    void aStaffPermissionCountsOnlyAtTheManagedVenue() {
        // The second venue grants payment.read, the managed first one does not.
        Account account;
        account.staff = true;
        account.venueCount = 2;
        Root fixture(account);
        QJsonObject dashboard = workspace_fixture::dashboard(account);
        QJsonArray venues = dashboard.value(QStringLiteral("venues")).toArray();
        QJsonObject second = venues.at(1).toObject();
        second.insert(QStringLiteral("permissions"), QJsonArray{"payment.read", "report.read"});
        // Values taken out of a QJsonArray or QJsonObject are copies. The changed venue has to be
        // put back into the list, and the list back into the dashboard, before it is applied.
        venues.replace(1, second);
        dashboard.insert(QStringLiteral("venues"), venues);
        fixture.root->applyDashboard(dashboard);

        OwnerWorkspace workspace(*fixture.root, appSections());
        QVERIFY(!workspace.isVisible(QStringLiteral("finance")));
        QVERIFY(!workspace.isVisible(QStringLiteral("reports")));
        // Only the managed venue changes; no dashboard is loaded again. The same workspace must
        // answer differently at once, so an answer kept from before the switch would be wrong.
        fixture.root->selectManagementVenue(QStringLiteral("v2"));
        QVERIFY(workspace.isVisible(QStringLiteral("finance")));
        QVERIFY(workspace.isVisible(QStringLiteral("reports")));
    }

    // The name of the rooms section depends on the management type: a teahouse and a resort have
    // one word for it, a gaming club and an entertainment venue another.
    void sectionNames_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("front desk") << "choyxona"
                                    << "dashboard"
                                    << "Qabulxona";
        QTest::newRow("rooms of a teahouse") << "choyxona"
                                             << "rooms"
                                             << "Xonalar";
        QTest::newRow("rooms of a resort") << "resort"
                                           << "rooms"
                                           << "Xonalar";
        QTest::newRow("places of a gaming club") << "gaming"
                                                 << "rooms"
                                                 << "O‘rinlar";
        QTest::newRow("places of an entertainment venue") << "entertainment"
                                                          << "rooms"
                                                          << "O‘rinlar";
        QTest::newRow("operations") << "dacha"
                                    << "operations"
                                    << "Tariflar, xonalar va kanallar";
        QTest::newRow("all venues") << "dacha"
                                    << "portfolio"
                                    << "Barcha muassasalar jadvali";
        QTest::newRow("reports") << "sport"
                                 << "reports"
                                 << "Hisobot va statistika";
        QTest::newRow("wallet") << "sport"
                                << "wallet"
                                << "Demo balans";
        QTest::newRow("settings") << "sport"
                                  << "settings"
                                  << "Sozlamalar";
    }

    void sectionNames() {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, name);
        Account account;
        account.managementType = type;
        Root fixture(account);
        OwnerWorkspace workspace(*fixture.root, appSections());
        QCOMPARE(workspace.sectionName(key), name);
        // The name can be asked for by key or by section, and both must agree. findSection() is
        // dereferenced without a check, so rows may only use keys that exist.
        QCOMPARE(workspace.sectionName(*workspace.findSection(key)), name);
    }

    void everySectionHasAnIcon() {
        // The fixed count makes adding or removing a section a deliberate change here. It also
        // keeps the loop below from passing on an empty list.
        QCOMPARE(appSections().sections().size(), 14);
        for (const WorkspaceSection& section : appSections().sections()) {
            QVERIFY2(!section.icon.isEmpty(), qPrintable(section.key));
        }
    }

    void dividers_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("divided");
        // An owner's list is divided before the venues and before the wallet.
        QTest::newRow("owner") << false << QStringList{"venues", "wallet"};
        // Staff do not see the wallet, so its divider is taken over by the next section they do
        // see, which is the account. Otherwise the group would run into the one above it.
        QTest::newRow("staff: the wallet's divider moves to the account")
            << true << QStringList{"venues", "account"};
    }

    void dividers() {
        QFETCH(bool, staff);
        QFETCH(QStringList, divided);
        Account account;
        account.staff = staff;
        Root fixture(account);
        OwnerWorkspace workspace(*fixture.root, appSections());
        QStringList shown;
        // Only visible sections are asked, in display order, so the result is the set of dividers
        // a user would meet.
        for (const WorkspaceSection& section : workspace.visibleSections()) {
            if (workspace.dividerBefore(section.key)) {
                shown << section.key;
            }
        }
        QCOMPARE(shown, divided);
    }

    // A reload keeps the section while the account may still see it there.
    void applyingChecksTheSection_data() {
        // The actor type applies to the second dashboard only. The first one is always an owner's,
        // so the section is chosen with an owner's rights and checked again with those of the row.
        QTest::addColumn<QString>("actorType");
        QTest::addColumn<QString>("venue");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("kept");
        QTest::newRow("owner, finance") << "owner"
                                        << "v1"
                                        << "finance"
                                        << "finance";
        // The reload turns the owner into staff at v1, which does not grant payment.read, so
        // finance is given up for the dashboard.
        QTest::newRow("staff without payment.read") << "staff"
                                                    << "v1"
                                                    << "finance"
                                                    << "dashboard";
        QTest::newRow("menu of a teahouse") << "owner"
                                            << "v1"
                                            << "menu"
                                            << "menu";
        // The venue has the number 2 as its id in the JSON and is selected by the text "2". Being
        // a gaming venue, it has no menu.
        QTest::newRow("menu of a gaming club") << "owner"
                                               << "2"
                                               << "menu"
                                               << "dashboard";
        QTest::newRow("staff accounts, for staff") << "staff"
                                                   << "v1"
                                                   << "staff"
                                                   << "dashboard";
        // A key that belongs to no section also ends at the dashboard after the reload.
        QTest::newRow("unknown section") << "owner"
                                         << "v1"
                                         << "nowhere"
                                         << "dashboard";
    }
    void applyingChecksTheSection() {
        QFETCH(QString, actorType);
        QFETCH(QString, venue);
        QFETCH(QString, section);
        QFETCH(QString, kept);
        Platform platform;
        OwnerMobile root(platform);
        OwnerWorkspace workspace(root, appSections());
        // The order matters: the venue and the section are set between the two dashboards, so the
        // second load is the reload under test.
        root.applyDashboard(sampleDashboard("owner"));
        root.selectManagementVenue(venue);
        root.setSection(section);
        root.applyDashboard(sampleDashboard(actorType.toLatin1().constData()));
        QCOMPARE(root.section(), kept);
    }

    // Moving to another section resets the page number to 1 and clears the open booking and the
    // search. The status filter is kept, unlike when the venue changes.
    void selectSectionStartsTheNewSectionAfresh() {
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        workspace.setPageNumber(4);
        workspace.setSelectedBookingId(QStringLiteral("b7"));
        workspace.setSearchText(QStringLiteral("Ali"));
        workspace.setStatusFilter(QStringLiteral("pending"));
        // The spy is created after the setters, so it counts only what selectSection() sends. All
        // the resets together must give one signal, not one for each field.
        QSignalSpy changed(fixture.root.get(), &OwnerMobile::changed);

        workspace.selectSection(QStringLiteral("bookings"));

        QCOMPARE(fixture.root->section(), QStringLiteral("bookings"));
        QCOMPARE(workspace.pageNumber(), 1);
        QCOMPARE(workspace.selectedBookingId(), std::nullopt);
        QCOMPARE(workspace.searchText(), QString());
        QCOMPARE(workspace.statusFilter(), QStringLiteral("pending"));
        QCOMPARE(changed.count(), 1);
    }

    // Selecting the section that is already open must not lose the user's place: page and search
    // stay, and no signal is sent.
    void selectingTheCurrentSectionDoesNothing() {
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        // This first call really changes the section and would clear page and search, so the two
        // are set after it.
        workspace.selectSection(QStringLiteral("calendar"));
        workspace.setPageNumber(3);
        workspace.setSearchText(QStringLiteral("Ali"));
        QSignalSpy changed(fixture.root.get(), &OwnerMobile::changed);

        workspace.selectSection(QStringLiteral("calendar"));

        QCOMPARE(workspace.pageNumber(), 3);
        QCOMPARE(workspace.searchText(), QStringLiteral("Ali"));
        QCOMPARE(changed.count(), 0);
    }

    // The two kinds exclude each other in these rows, and a section such as the calendar or the
    // settings is neither.
    void pageKinds_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("catalog");
        QTest::addColumn<bool>("booking");
        QTest::newRow("dashboard") << "dashboard" << false << true;
        QTest::newRow("bookings") << "bookings" << false << true;
        QTest::newRow("reports") << "reports" << false << true;
        QTest::newRow("venues") << "venues" << true << false;
        QTest::newRow("rooms") << "rooms" << true << false;
        QTest::newRow("menu") << "menu" << true << false;
        QTest::newRow("calendar") << "calendar" << false << false;
        QTest::newRow("settings") << "settings" << false << false;
    }

    void pageKinds() {
        QFETCH(QString, section);
        QFETCH(bool, catalog);
        QFETCH(bool, booking);
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        workspace.selectSection(section);
        QCOMPARE(workspace.catalogPage(), catalog);
        QCOMPARE(workspace.bookingPage(), booking);
    }

    // The values are treated as one text joined by single blanks, here "Ali Valiyev +998901234567
    // 42", and the trimmed search must occur in it regardless of letter case.
    void matches_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("expected");
        const QStringList guest{"Ali Valiyev", "+998901234567", "42"};
        QTest::newRow("empty search matches everything") << guest << "" << true;
        QTest::newRow("blank search matches everything") << guest << "   " << true;
        QTest::newRow("empty values, empty search") << QStringList() << "" << true;
        QTest::newRow("letter case is ignored") << guest << "ALI val" << true;
        QTest::newRow("search is trimmed") << guest << "  valiyev  " << true;
        // The search begins in the first value and ends in the second, so testing each value on
        // its own would not find it.
        QTest::newRow("across values joined by one blank") << guest << "valiyev +998" << true;
        QTest::newRow("numbers as text") << guest << "42" << true;
        QTest::newRow("no match") << guest << "Karimov" << false;
        // Only the ends of the search are trimmed. Two blanks inside it are kept and cannot match
        // the single blank between the values.
        QTest::newRow("two blanks between values do not match")
            << guest << "valiyev  +998" << false;
        // Ignoring case has to work beyond ASCII letters.
        QTest::newRow("Cyrillic letter case") << QStringList{"Алишер"} << "АЛИ" << true;
        // Without values the joined text is empty. It matches an empty search, as a row above
        // shows, but not a letter.
        QTest::newRow("nothing to search in") << QStringList() << "a" << false;
    }

    void matches() {
        QFETCH(QStringList, values);
        QFETCH(QString, search);
        QFETCH(bool, expected);
        // The static function gets the search as an argument, the member uses the one stored by
        // setSearchText(). Both must give the same answer, also for a search that still has blanks
        // around it.
        QCOMPARE(OwnerWorkspace::matches(values, search), expected);
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        workspace.setSearchText(search);
        QCOMPARE(workspace.matches(values), expected);
    }

    // The shortest side is given apart from the width because it can decide the layout on its own.
    // In a wide layout the content is the width less the rail and 1 more: 600 - 66 - 1 = 533, and
    // 920 - 216 - 1 = 703. In a narrow layout the content takes the whole width, although the rail
    // width is still reported as 66.
    void decideLayout_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("shortest");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("rail");
        QTest::addColumn<int>("content");

        // The phone preference wins over the size: even 1600 by 1000 stays narrow.
        QTest::newRow("phone is never wide")
            << "phone" << 1600 << 1000 << false << false << 66 << 1600;
        QTest::newRow("tablet 599") << "tablet" << 599 << 599 << false << false << 66 << 599;
        // For a tablet the width decides. 600 is the first wide value, although the shortest side
        // is only 400, and 920 is the first with the extended rail.
        QTest::newRow("tablet 600: compact rail")
            << "tablet" << 600 << 400 << true << false << 66 << 533;
        QTest::newRow("tablet 919") << "tablet" << 919 << 700 << true << false << 66 << 852;
        QTest::newRow("tablet 920: extended rail")
            << "tablet" << 920 << 500 << true << true << 216 << 703;
        // Both values are one short of their limit, 840 for the width and 600 for the shortest
        // side. The next two rows reach one limit each, and either is enough to make the layout
        // wide.
        QTest::newRow("auto narrow") << "auto" << 839 << 599 << false << false << 66 << 839;
        QTest::newRow("auto 840 wide") << "auto" << 840 << 400 << true << false << 66 << 773;
        QTest::newRow("auto shortest side 600 is wide")
            << "auto" << 700 << 600 << true << false << 66 << 633;
        QTest::newRow("auto 1280 extended") << "auto" << 1280 << 800 << true << true << 216 << 1063;
        // Same width as the automatic row above and the same result, so an unknown preference is
        // not an error.
        QTest::newRow("an unknown preference is auto")
            << "landscape" << 840 << 300 << true << false << 66 << 773;
        QTest::newRow("an unknown preference, narrow")
            << "" << 700 << 500 << false << false << 66 << 700;
    }

    void decideLayout() {
        QFETCH(QString, preference);
        QFETCH(int, width);
        QFETCH(int, shortest);
        QFETCH(bool, wide);
        QFETCH(bool, extended);
        QFETCH(int, rail);
        QFETCH(int, content);
        const WorkspaceLayout layout = OwnerWorkspace::decideLayout(preference, width, shortest);
        QCOMPARE(layout.wide, wide);
        QCOMPARE(layout.extended, extended);
        QCOMPARE(layout.railWidth, rail);
        QCOMPARE(layout.contentWidth, content);
        // Page margin and title spacing follow from the wide flag alone, so they have no columns
        // of their own.
        QCOMPARE(layout.pageMargin, wide ? 20 : 14);
        QCOMPARE(layout.titleSpacing, wide ? 16 : 0);
    }

    // The title is the venue name, the lines are the area and the legal name, and the tooltip
    // joins the title and the lines with line breaks.
    void appBar_data() {
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("name only")
            << QJsonObject{{"name", "Chorbog‘"}} << "Chorbog‘" << QStringList() << "Chorbog‘";
        // An empty name is replaced by a fixed title, which then also starts the tooltip. The area
        // is shown as usual.
        QTest::newRow("empty name")
            << QJsonObject{{"name", ""}, {"area", "Chilonzor"}} << "Yolvora Management"
            << QStringList{"Chilonzor"} << "Yolvora Management\nChilonzor";
        QTest::newRow("area and legal name, trimmed")
            << QJsonObject{{"name", "Oqtosh"}, {"area", " Bo‘stonliq "}, {"legalName", "MChJ X"}}
            << "Oqtosh" << QStringList{"Bo‘stonliq", "MChJ X"} << "Oqtosh\nBo‘stonliq\nMChJ X";
        // An area of blanks is empty after trimming and gives no line, so the tooltip has no empty
        // row either.
        QTest::newRow("blank lines are left out")
            << QJsonObject{{"name", "Oqtosh"}, {"area", "   "}, {"legalName", "MChJ X"}} << "Oqtosh"
            << QStringList{"MChJ X"} << "Oqtosh\nMChJ X";
    }

    void appBar() {
        QFETCH(QJsonObject, venue);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(QString, tooltip);
        Account account;
        // The row's fields go into the fixture's venue, and the bar is then read from the venue
        // being managed.
        account.venueExtra = venue;
        Root fixture(account);
        OwnerWorkspace workspace(*fixture.root, appSections());
        const WorkspaceAppBar bar = workspace.appBar();
        QCOMPARE(bar.title, title);
        QCOMPARE(bar.lines, lines);
        QCOMPARE(bar.tooltip, tooltip);
    }

    // The height never falls below 56 and grows with lines and text scale only once the content
    // needs more. One line fits at normal size but takes 58 at 125 %; without lines the scale
    // changes nothing. Even at 85 %, two lines need 57, just over the minimum.
    void appBarHeight_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        QTest::newRow("no lines") << 0 << 1.0 << 56;
        QTest::newRow("no lines, large text") << 0 << 1.25 << 56;
        QTest::newRow("one line fits in 56") << 1 << 1.0 << 56;
        QTest::newRow("two lines") << 2 << 1.0 << 64;
        QTest::newRow("one line at 125 %") << 1 << 1.25 << 58;
        QTest::newRow("two lines at 125 %") << 2 << 1.25 << 77;
        QTest::newRow("two lines at 85 %") << 2 << 0.85 << 57;
    }

    void appBarHeight() {
        QFETCH(int, lines);
        QFETCH(double, scale);
        QFETCH(int, height);
        QCOMPARE(OwnerWorkspace::appBarHeight(lines, scale), height);
    }

    // Only the blocked and warned policies give a line, made of the venue name and the message.
    // Any other policy, or none, gives an empty list.
    void bookingPolicyWarnings_data() {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("blocked") << "blocked" << QStringList{"Venue 1 · Yangi bronlar cheklangan"};
        QTest::newRow("warned") << "warned"
                                << QStringList{"Venue 1 · Bron qoidasi bo‘yicha ogohlantirish"};
        QTest::newRow("open") << "open" << QStringList();
        QTest::newRow("none") << "" << QStringList();
    }

    void bookingPolicyWarnings() {
        QFETCH(QString, policy);
        QFETCH(QStringList, lines);
        Account account;
        // The account has two venues, yet one line is expected at most, and it names the first.
        account.venueCount = 2;
        // An empty policy in the table means that the field is left out of the venue, not that it
        // is sent empty.
        if (!policy.isEmpty()) {
            account.venueExtra = flag("bookingPolicy", policy);
        }
        Root fixture(account);
        OwnerWorkspace workspace(*fixture.root, appSections());
        QCOMPARE(workspace.bookingPolicyWarnings(), lines);
    }

    // Pins the state of a new workspace. Dates and the open booking start as an unset optional,
    // while the status, the period and the search start as empty strings. Both booking sources are
    // shown from the beginning.
    void fieldsStartAtTheirDefaults() {
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        QCOMPARE(workspace.pageSize(), 30);
        QCOMPARE(workspace.pageNumber(), 1);
        QCOMPARE(workspace.selectedBookingId(), std::nullopt);
        QCOMPARE(workspace.statusFilter(), QString());
        QCOMPARE(workspace.period(), QString());
        QCOMPARE(workspace.periodFrom(), std::nullopt);
        QCOMPARE(workspace.periodTo(), std::nullopt);
        QCOMPARE(workspace.ascending(), false);
        QCOMPARE(workspace.filtersOpen(), false);
        QCOMPARE(workspace.showOwnerBookings(), true);
        QCOMPARE(workspace.showPlatformBookings(), true);
        QCOMPARE(workspace.searchText(), QString());
    }

    // Both resets start from the same filled workspace, so the rows differ only in which one is
    // called.
    void resets_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("another venue") << false;
        QTest::newRow("sign-out") << true;
    }

    void resets() {
        QFETCH(bool, signOut);
        Root fixture;
        OwnerWorkspace workspace(*fixture.root, appSections());
        // Each field gets a value other than its default. Otherwise a field that was reset could
        // not be told from one that was left alone.
        workspace.setSelectedBookingId(QStringLiteral("b1"));
        workspace.setPageNumber(5);
        workspace.setPageSize(50);
        workspace.setStatusFilter(QStringLiteral("confirmed"));
        workspace.setPeriod(QStringLiteral("custom"));
        workspace.setPeriodFrom(QDate(2025, 3, 1));
        workspace.setPeriodTo(QDate(2025, 3, 9));
        workspace.setAscending(true);
        workspace.setFiltersOpen(true);
        workspace.setShowOwnerBookings(false);
        workspace.setShowPlatformBookings(false);
        workspace.setSearchText(QStringLiteral("Ali"));

        if (signOut) {
            workspace.resetForSignOut();
        } else {
            workspace.resetForVenue();
        }

        // Both forget the open booking and the search.
        QCOMPARE(workspace.selectedBookingId(), std::nullopt);
        QCOMPARE(workspace.searchText(), QString());
        // A new venue also starts its filters and paging afresh; a sign-out does not.
        QCOMPARE(workspace.pageNumber(), signOut ? 5 : 1);
        QCOMPARE(workspace.statusFilter(), signOut ? QStringLiteral("confirmed") : QString());
        QCOMPARE(workspace.period(), signOut ? QStringLiteral("custom") : QString());
        // The date is wrapped in std::optional by hand because a plain QDate and std::nullopt have
        // no common type for the conditional operator.
        QCOMPARE(workspace.periodFrom(),
                 signOut ? std::optional<QDate>(QDate(2025, 3, 1)) : std::nullopt);
        QCOMPARE(workspace.periodTo(),
                 signOut ? std::optional<QDate>(QDate(2025, 3, 9)) : std::nullopt);
        // Neither touches the page size, the order, the filter panel or the sources.
        QCOMPARE(workspace.pageSize(), 50);
        QCOMPARE(workspace.ascending(), true);
        QCOMPARE(workspace.filtersOpen(), true);
        QCOMPARE(workspace.showOwnerBookings(), false);
        QCOMPARE(workspace.showPlatformBookings(), false);
    }
};

// The workspace is tested without any window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(OwnerWorkspaceTest)
#include "owner_workspace_test.moc"
