// The venue profile against the demo service: the section "venues" with a
// venue's tabs, saving the details, the location request, buying an
// advertisement, and registering a new country house from the venue picker.
// Runs under a Secret Service (scripts/test).
#include "catalog/ui/owner_catalog_page.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "venue/ui/management_venue_details_view.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_advertising_tab.h"
#include "venue/ui/venue_hours_tab.h"

#include "app_harness.h"
#include "task_wait.h"
#include "top_level.h"
#include "widget_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Returns a copy from the root's present list, so values kept from before a save are not touched
// by the reload. An unknown id gives an empty object, and comparisons with it then fail in the
// test.
QJsonObject venueById(OwnerMobile& root, const QString& id) {
    for (const QJsonObject& v : root.allOwnedVenues()) {
        if (value(v, QStringLiteral("id")) == id) {
            return v;
        }
    }
    return {};
}

// A missing or hidden button counts as not enabled, so the waiting checks can ask again and again
// while a form is still being built.
bool enabledButton(const QWidget* root, const QString& text) {
    QAbstractButton* button = driver::visibleButton(root, text);
    return button != nullptr && button->isEnabled();
}

// Finds the field by its accessible name and passes over hidden ones, so a field that the form
// does not show at the moment is reported as null.
QComboBox* comboNamed(QWidget* root, const QString& name) {
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == name && combo->isVisible()) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

// Each test starts its own service, so a saved description, a bought advertisement or a new venue
// does not reach the next test. The first three tests work in the program's own window; the last
// three use openTabs, which shows the tabs alone over a signed-in root.
class VenueProfileEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

private Q_SLOTS:
    // Set once, before init starts the first program. The address is on the local machine, so the
    // map tests do not depend on the network.
    void initTestCase() {
        // No tile server: the map stays grey and works by clicking.
        qputenv("SADORIK_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    }

    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    void cleanup() {
        // The program is signed out and stopped while the harness still exists; only then is the
        // harness destroyed.
        m_app->signOutAndStop();
        m_app.reset();
    }

    // A live refresh must not rebuild what the user is working in. The test types without saving,
    // lets a poll bring a different description for the same field, and then compares the widgets
    // by identity as well as the text.
    void theSectionKeepsAHalfTypedFormThroughALiveRefresh() {
        m_app->startProgram(QSize(1400, 900));
        // The program's clock runs `ahead` seconds before the wall clock, so
        // the test can make the next poll due.
        auto ahead = std::make_shared<std::atomic<int>>(0);
        // Installed before signing in, so the session runs on this clock from its start. The
        // function holds its own share of the counter, because the root can still ask for the time
        // in cleanup, after this test's variables are gone.
        m_app->root().setClock(
            [ahead] { return QDateTime::currentDateTimeUtc().addSecs(ahead->load()); });
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QVERIFY(m_app->openVenue(QStringLiteral("v-bahor")));
        QVERIFY(m_app->openSection(QStringLiteral("venues")));
        auto* page = m_app->page<OwnerCatalogPage>();
        QVERIFY(page != nullptr);
        // Guarded pointers for the tabs and the form turn null if a refresh deletes them. A plain
        // pointer could not show that, since a new widget may get the old address.
        QPointer<ManagementVenueTabs> tabs =
            qobject_cast<ManagementVenueTabs*>(page->block(QStringLiteral("v-bahor")));
        QVERIFY(tabs != nullptr);
        QVERIFY(tabs->isVisible());
        QTabBar* bar = tabs->tabBar();
        QStringList names;
        for (int i = 0; i < bar->count(); ++i) {
            names.append(bar->tabText(i));
        }
        // The order matters as well as the names: the clicks below use index 2 for the hours and 0
        // for the details, and the advertising test chooses 3.
        QCOMPARE(names, (QStringList{QStringLiteral("Ma’lumotlar"), QStringLiteral("Media"),
                                     QStringLiteral("Ish vaqtlari"), QStringLiteral("Reklama")}));

        QPointer<ManagementVenueDetails> details =
            qobject_cast<ManagementVenueDetails*>(tabs->page(VenueTab::Details));
        QVERIFY(details != nullptr);
        auto* description = details->findChild<QPlainTextEdit*>(QStringLiteral("description"));
        QVERIFY(description != nullptr);
        description->setFocus();
        // Selects the old description so that the typed text replaces it instead of being added to
        // it.
        description->selectAll();
        QTest::keyClicks(description, QStringLiteral("Yarim yozilgan"));

        // To the hours and back by the tab bar, as a click does.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        // The index is checked straight after the click, but the visibility of the page is waited
        // for, as it may follow later.
        QCOMPARE(tabs->current(), 2);
        auto* hours = qobject_cast<VenueHoursTab*>(tabs->page(VenueTab::Hours));
        QVERIFY(hours != nullptr);
        QTRY_VERIFY(hours->isVisible());
        QVERIFY(!details->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(tabs->current(), 0);
        QTRY_VERIFY(details->isVisible());

        // Elsewhere the venue's description changes; the next poll brings it.
        const QString token =
            m_app->demo().signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        // Sent with a token of its own and past the program, so the program can learn of the
        // change only from its next poll.
        const auto changed = m_app->demo().call(
            "PATCH", QStringLiteral("venues/v-bahor"),
            {{QStringLiteral("description"), QStringLiteral("Boshqa joyda yozilgan")}}, token);
        QCOMPARE(changed.status, 200);
        // Set up before the clock is moved, so a refresh that comes at once is counted too.
        QSignalSpy applied(&m_app->root(), &OwnerMobile::dashboardApplied);
        *ahead = 25;
        // With the counter at 25 the program's clock jumps 25 seconds ahead, which makes the poll
        // due without a real wait of that length. The limit of 60 seconds is real time.
        QTRY_VERIFY_WITH_TIMEOUT(value(venueById(m_app->root(), QStringLiteral("v-bahor")),
                                       QStringLiteral("description")) ==
                                     QStringLiteral("Boshqa joyda yozilgan"),
                                 60000);
        // Shows that the new description came with an applied dashboard, which is the event the
        // form has to survive.
        QVERIFY(applied.count() > 0);
        m_app->settle();

        // The same tabs and form, on the same tab, with the typed text.
        QCOMPARE(m_app->page<OwnerCatalogPage>(), page);
        QCOMPARE(page->block(QStringLiteral("v-bahor")), tabs.data());
        // The guarded pointer is tested before the comparison, so a form that was deleted and
        // built again cannot pass as the same one.
        QVERIFY(details != nullptr);
        QCOMPARE(tabs->page(VenueTab::Details), details.data());
        QCOMPARE(tabs->current(), 0);
        QVERIFY(details->isVisible());
        // The root now holds "Boshqa joyda yozilgan", yet the field keeps the typed text, and the
        // form still counts as changed so that it can be saved.
        QCOMPARE(description->toPlainText(), QStringLiteral("Yarim yozilgan"));
        QVERIFY(details->form().dirty());
        QVERIFY(enabledButton(details, QStringLiteral("Saqlash")));
    }

    // Each line of the field is a name and a price parted by "|". The test first sends a line
    // without a price, then completes it, and follows the two lines into the record and back into
    // the field.
    void aCountryHousesPriceCompositionIsCheckedAndSaved() {
        m_app->startProgram(QSize(1400, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QVERIFY(m_app->openVenue(QStringLiteral("v-chorvoq")));
        QVERIFY(m_app->openSection(QStringLiteral("venues")));
        auto* page = m_app->page<OwnerCatalogPage>();
        QVERIFY(page != nullptr);
        auto* tabs = qobject_cast<ManagementVenueTabs*>(page->block(QStringLiteral("v-chorvoq")));
        QVERIFY(tabs != nullptr);
        // A country house has this tab at the end, where the list for v-bahor in the test above
        // ends with "Reklama". Counting from the end avoids a fixed index.
        QCOMPARE(tabs->tabBar()->tabText(tabs->tabBar()->count() - 1),
                 QStringLiteral("Bugun bo‘sh"));
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs->page(VenueTab::Details));
        QVERIFY(details != nullptr);
        // The field as it is now (the form may build its fields again).
        auto servicesField = [details] {
            // Searches at each call instead of keeping a pointer, which would dangle once the form
            // had replaced the field.
            return details->findChild<QPlainTextEdit*>(QStringLiteral("stayServices"));
        };
        QPlainTextEdit* services = servicesField();
        QVERIFY(services != nullptr);
        // Kept as a plain JSON value, so the check after the refused save also works when the
        // record has no such entry.
        const QJsonValue before = venueById(m_app->root(), QStringLiteral("v-chorvoq"))
                                      .value(QStringLiteral("stayServices"));

        // A line without its price is refused before anything is sent.
        services->setFocus();
        QTest::keyClicks(services, QStringLiteral("Sauna"));
        QTRY_VERIFY(enabledButton(details, QStringLiteral("Saqlash")));
        QVERIFY(driver::click(details, QStringLiteral("Saqlash")));
        QTRY_COMPARE(details->error(),
                     QStringLiteral("Xizmat nomi va narxini tekshiring. Masalan, Sauna | 50000."));
        // A refused save leaves the form changed, so the typed line is still there to be
        // corrected.
        QVERIFY(details->form().dirty());
        QCOMPARE(venueById(m_app->root(), QStringLiteral("v-chorvoq"))
                     .value(QStringLiteral("stayServices")),
                 before);

        // Fetched again because the refused save may have rebuilt the fields.
        services = servicesField();
        QVERIFY(services != nullptr);
        services->setFocus();
        // The cursor has to stand after "Sauna" for the next keys to complete that line to "Sauna
        // | 50000".
        services->moveCursor(QTextCursor::End);
        QTest::keyClicks(services, QStringLiteral(" | 50000"));
        QTest::keyClick(services, Qt::Key_Return);
        QTest::keyClicks(services, QStringLiteral("Basseyn | 0"));
        // Checked before saving, so that a typing problem is not taken for a fault of the save.
        QCOMPARE(servicesField()->toPlainText(), QStringLiteral("Sauna | 50000\nBasseyn | 0"));
        QTRY_VERIFY(enabledButton(details, QStringLiteral("Saqlash")));
        QVERIFY(driver::click(details, QStringLiteral("Saqlash")));
        // All three are needed: the save has ended, the root is idle again, and the form has taken
        // over the saved values. A refused save would leave the form changed and run into the time
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(
            !details->saving() && !m_app->root().busy() && !details->form().dirty(), 15000);
        QCOMPARE(details->error(), QString());
        // The text "Sauna | 50000" becomes a name and a numeric price, in the order typed. A price
        // of 0 is valid and is kept, not dropped as empty.
        QCOMPARE(venueById(m_app->root(), QStringLiteral("v-chorvoq"))
                     .value(QStringLiteral("stayServices"))
                     .toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Sauna")},
                                         {QStringLiteral("price"), 50000}},
                             QJsonObject{{QStringLiteral("name"), QStringLiteral("Basseyn")},
                                         {QStringLiteral("price"), 0}}}));
        QCOMPARE(servicesField()->toPlainText(), QStringLiteral("Sauna | 50000\nBasseyn | 0"));
    }

    void registerACountryHouseAndLandInItsWorkspace() {
        m_app->startProgram(QSize(1200, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QCOMPARE(m_app->root().screen(), OwnerMobile::Screen::VenuePicker);
        // Compared twice: the count must be the same after the refused save and one higher after
        // the good one.
        const int venuesBefore = int(m_app->root().allOwnedVenues().size());

        QVERIFY(driver::click(&m_app->view(), QStringLiteral("Muassasa qo‘shish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Muassasa qo‘shish"));
        QVERIFY(form != nullptr);

        QComboBox* type = comboNamed(form, QStringLiteral("Joy turi"));
        QVERIFY(type != nullptr);
        const int dacha = type->findText(QStringLiteral("Dachalar"));
        QVERIFY(dacha >= 0);
        type->setCurrentIndex(dacha);
        // In Qt setCurrentIndex does not send activated, which stands for a choice made by the
        // user. The test sends it itself so that the form reacts to the new type.
        Q_EMIT type->activated(dacha);
        // A country house asks for no room name but for its rooms and area.
        QTRY_VERIFY(driver::lineEdit(form, QStringLiteral("roomCount")) != nullptr);
        // Checked after the wait for roomCount, when the form has already changed over to the
        // fields of a country house.
        QVERIFY(driver::lineEdit(form, QStringLiteral("roomName")) == nullptr);
        QVERIFY(driver::type(form, QStringLiteral("name"), QStringLiteral("Tepa dachasi")));
        QVERIFY(driver::type(form, QStringLiteral("area"), QStringLiteral("Parkent")));
        QVERIFY(driver::type(form, QStringLiteral("price"), QStringLiteral("800000")));
        QVERIFY(driver::type(form, QStringLiteral("roomCount"), QStringLiteral("3")));
        QVERIFY(driver::click(form, QStringLiteral("Sauna")));

        // Without a point nothing is sent.
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(form->error(), QStringLiteral("Xaritada nuqtani tanlang."));
        // All other fields are filled in by now, so the missing point is the only reason for the
        // refusal.
        QCOMPARE(int(m_app->root().allOwnedVenues().size()), venuesBefore);

        QVERIFY(driver::click(form, QStringLiteral("Xaritadan belgilash")));
        OwnerLocationPicker* picker = driver::waitForTopLevel<OwnerLocationPicker>();
        QVERIFY(picker != nullptr);
        // The picker opens with no point chosen, so it cannot be confirmed until the map has been
        // clicked.
        QVERIFY(!driver::visibleButton(picker, QStringLiteral("Nuqtani tanlash"))->isEnabled());
        SlippyMap* map = picker->map();
        QTest::mouseClick(map, Qt::LeftButton, {}, map->rect().center());
        QVERIFY(picker->selected().has_value());
        QVERIFY(driver::click(picker, QStringLiteral("Nuqtani tanlash")));
        // The labels are joined because the test does not fix which of them shows the point. Only
        // the start of the latitude is compared, as the exact value depends on the clicked pixel.
        QTRY_VERIFY(driver::visibleLabelTexts(form).join(u'\n').contains(QStringLiteral("41.31")));

        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->root().screen() == OwnerMobile::Screen::Workspace, 15000);
        m_app->settle();
        // The id is not known beforehand, so it is read from the venue the program has just
        // opened.
        const QString id = m_app->root().managementVenue();
        QCOMPARE(int(m_app->root().allOwnedVenues().size()), venuesBefore + 1);
        QJsonObject venue;
        for (const QJsonObject& v : m_app->root().allOwnedVenues()) {
            if (value(v, QStringLiteral("id")) == id) {
                venue = v;
            }
        }
        QCOMPARE(value(venue, QStringLiteral("name")), QStringLiteral("Tepa dachasi"));
        // The form shows "Dachalar" but the record holds the code "dacha", and the workspace takes
        // the same code as its scope.
        QCOMPARE(value(venue, QStringLiteral("managementType")), QStringLiteral("dacha"));
        QCOMPARE(venue.value(QStringLiteral("amenities")).toArray(),
                 QJsonArray{QStringLiteral("Sauna")});
        QCOMPARE(m_app->root().scope(), QStringLiteral("dacha"));
    }

    // The teahouse's tabs in a window of their own, over the signed-in program.
    std::unique_ptr<ManagementVenueTabs> openTabs() {
        m_app->startProgram(QSize(1200, 900));
        if (!m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")) ||
            !m_app->openVenue(QStringLiteral("v-bahor"))) {
            return nullptr;
        }
        // Without a parent the returned pointer is the only owner. It is a local variable in each
        // test, so the tabs are destroyed before cleanup takes down the root they were given.
        auto tabs = std::make_unique<ManagementVenueTabs>(m_app->root(), QStringLiteral("v-bahor"),
                                                          VenueTabParts{}, nullptr);
        tabs->resize(900, 1000);
        tabs->show();
        return tabs;
    }

    void changeTheDescriptionAndSeeItAfterTheReload() {
        auto tabs = openTabs();
        QVERIFY(tabs != nullptr);
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs->page(VenueTab::Details));
        QVERIFY(details != nullptr);
        auto* description = details->findChild<QPlainTextEdit*>(QStringLiteral("description"));
        QVERIFY(description != nullptr);
        description->setFocus();
        description->selectAll();
        QTest::keyClicks(description, QStringLiteral("Yangi tavsif"));
        QTRY_VERIFY(enabledButton(details, QStringLiteral("Saqlash")));
        QVERIFY(driver::click(details, QStringLiteral("Saqlash")));
        // Waits for the root as well as the form, because the checks below read the reloaded
        // record.
        QTRY_VERIFY_WITH_TIMEOUT(!details->saving() && !m_app->root().busy(), 15000);
        QCOMPARE(details->error(), QString());
        QCOMPARE(value(venueById(m_app->root(), QStringLiteral("v-bahor")),
                       QStringLiteral("description")),
                 QStringLiteral("Yangi tavsif"));
        QVERIFY(!details->form().dirty());
        // The field is looked up again, since the form may have built a new one when it took over
        // the saved record.
        QCOMPARE(details->findChild<QPlainTextEdit*>(QStringLiteral("description"))->toPlainText(),
                 QStringLiteral("Yangi tavsif"));
    }

    // A moved point is not saved directly but becomes a request. The test checks the three signs
    // of that: the label on the form, the status in the record and the disabled button.
    void aLocationChangeWaitsForTheAdministrator() {
        auto tabs = openTabs();
        QVERIFY(tabs != nullptr);
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs->page(VenueTab::Details));
        QTRY_VERIFY(enabledButton(details, QStringLiteral("Xaritadan belgilash")));
        QVERIFY(driver::click(details, QStringLiteral("Xaritadan belgilash")));
        OwnerLocationPicker* picker = driver::waitForTopLevel<OwnerLocationPicker>();
        QVERIFY(picker != nullptr);
        QCOMPARE(picker->map()->zoom(), 16);
        SlippyMap* map = picker->map();
        // Clicks 60 pixels right of the centre and 40 below it, so the chosen point differs from
        // the one the map opened on.
        QTest::mouseClick(map, Qt::LeftButton, {}, map->rect().center() + QPoint(60, 40));
        QVERIFY(driver::click(picker, QStringLiteral("Nuqtani tanlash")));
        // The label may not exist yet or may exist hidden, so both are tested, with null first.
        QTRY_VERIFY_WITH_TIMEOUT(
            details->findChild<QLabel*>(QStringLiteral("locationPending")) != nullptr &&
                details->findChild<QLabel*>(QStringLiteral("locationPending"))->isVisible(),
            15000);
        QCOMPARE(value(venueById(m_app->root(), QStringLiteral("v-bahor")),
                       QStringLiteral("locationRequestStatus")),
                 QStringLiteral("pending"));
        // While a request is pending no second one can be started. The button must still be shown,
        // so a missing one does not count as disabled.
        QTRY_VERIFY(
            driver::visibleButton(details, QStringLiteral("Xaritadan belgilash")) != nullptr &&
            !driver::visibleButton(details, QStringLiteral("Xaritadan belgilash"))->isEnabled());
    }

    void buyAnAdvertisementFromTheWallet() {
        auto tabs = openTabs();
        QVERIFY(tabs != nullptr);
        // Read before the purchase as a plain number, because the dashboard changes with it.
        const double before = m_app->root()
                                  .dashboard()
                                  ->value(QStringLiteral("wallet"))
                                  .toObject()
                                  .value(QStringLiteral("balance"))
                                  .toDouble();
        // Index 3 is "Reklama" in the tab order of v-bahor that the first test checks.
        tabs->choose(3);
        auto* ads = qobject_cast<VenueAdvertisingTab*>(tabs->page(VenueTab::Advertising));
        QVERIFY(ads != nullptr);
        QTRY_VERIFY(enabledButton(ads, QStringLiteral("Reklamani faollashtirish")));
        QVERIFY(driver::click(ads, QStringLiteral("Reklamani faollashtirish")));
        QTRY_VERIFY_WITH_TIMEOUT(
            ads->findChild<QLabel*>(QStringLiteral("advertisementActive")) != nullptr, 15000);
        QCOMPARE(ads->error(), QString());
        const double after = m_app->root()
                                 .dashboard()
                                 ->value(QStringLiteral("wallet"))
                                 .toObject()
                                 .value(QStringLiteral("balance"))
                                 .toDouble();
        // The offer chosen when the tab opens costs 50000, so a balance of 200000 would become
        // 150000. There is no further wait here, so the dashboard must already carry the new
        // balance when the label for the active advertisement appears.
        QCOMPARE(after, before - 50000);
    }
};

QTEST_MAIN(VenueProfileEndToEndTest)
#include "venue_profile_test.moc"
