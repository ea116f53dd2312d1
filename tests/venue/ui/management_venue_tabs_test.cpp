// The venue's tabs driven as a user would: which tabs show, pages kept alive
// across tab switches and live refreshes, the details form's enabled fields,
// the hours tab's switch, and the parts the program gives the tabs (stay
// deals, price composition, thumbnails) against a loopback service.
#include "calendar/ui/stay_deals_page.h"
#include "core/ui/image_loader.h"
#include "venue/ui/management_venue_details_view.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/venue_hours_tab.h"
#include "venue/ui/venue_sections.h"
#include "venue/ui/venue_thumbnail.h"

#include "loopback_server.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHttpServerResponse>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace workspace_fixture;

namespace {

// Reads the names from the tab bar from left to right, so comparing the result checks the order of
// the tabs as well as their presence.
QStringList tabNames(const ManagementVenueTabs& tabs) {
    QStringList names;
    for (int i = 0; i < tabs.tabBar()->count(); ++i) {
        names.append(tabs.tabBar()->tabText(i));
    }
    return names;
}

// Builds an account whose venue is a dacha with one room. The extra fields come by value, and
// "type" and "rooms" are written over them, so a caller can add fields but cannot replace those
// two.
Account countryHouse(bool staff, QStringList permissions, QJsonObject extra = {}) {
    Account a;
    a.staff = staff;
    a.permissions = permissions;
    a.managementType = "dacha";
    extra.insert("type", "dacha");
    extra.insert("rooms",
                 QJsonArray{QJsonObject{{"id", "r1"}, {"capacity", 8}, {"price", 900000}}});
    a.venueExtra = extra;
    return a;
}

// The visible button's enabled state; false while it is not (yet) shown.
bool enabledButton(const QWidget* root, const QString& text) {
    QAbstractButton* button = driver::visibleButton(root, text);
    return button != nullptr && button->isEnabled();
}

// Not the negation of enabledButton(): both return false while the button is not shown. A
// QTRY_VERIFY on either one therefore waits for the button to appear and does not pass on its
// absence.
bool disabledButton(const QWidget* root, const QString& text) {
    QAbstractButton* button = driver::visibleButton(root, text);
    return button != nullptr && !button->isEnabled();
}

} // namespace

class ManagementVenueTabsTest : public QObject {
    Q_OBJECT

private slots:
    void tabsByAccount_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("names");
        // Both rows get the same permissions, so the missing "Reklama" tab comes from being staff
        // and not from a right.
        QTest::newRow("owner") << false
                               << QStringList{"Ma’lumotlar", "Media", "Ish vaqtlari", "Reklama"};
        QTest::newRow("staff") << true << QStringList{"Ma’lumotlar", "Media", "Ish vaqtlari"};
    }
    void tabsByAccount() {
        QFETCH(bool, staff);
        QFETCH(QStringList, names);
        Root r(countryHouse(staff, {"establishment.edit", "price.edit"}));
        // The parts are empty here. Even with "price.edit", a dacha has no stay-deals tab until a
        // builder for its panel is given.
        ManagementVenueTabs tabs(*r.root, "v1", {}, nullptr);
        QCOMPARE(tabNames(tabs), names);
        // With the stay deals panel given, a country house with "price.edit" gets "Bugun bo‘sh".
        VenueTabParts parts;
        // A plain widget is enough, as only the tab's presence is checked. It is given the parent
        // it is passed, so Qt deletes it together with that parent.
        parts.stayDeals = [](OwnerMobile&, const QString&, QWidget* parent) {
            return new QWidget(parent);
        };
        ManagementVenueTabs withDeals(*r.root, "v1", parts, nullptr);
        QCOMPARE(tabNames(withDeals).last(), QStringLiteral("Bugun bo‘sh"));
    }

    void aHalfTypedFormSurvivesTabsAndRefresh() {
        Root r(countryHouse(false, {}, {{"description", "Eski"}}));
        ManagementVenueTabs tabs(*r.root, "v1", {}, nullptr);
        tabs.resize(800, 900);
        tabs.show();
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs.page(VenueTab::Details));
        QVERIFY(details != nullptr);
        // Pages are built on first use: the hours page does not exist until its tab is chosen
        // below, while the details page is there from the start.
        QVERIFY(tabs.page(VenueTab::Hours) == nullptr);
        auto* description = details->findChild<QPlainTextEdit*>("description");
        QVERIFY(description != nullptr);
        // The text goes in through the editor widget, so the form must learn of it from the
        // widget's change signal, as it does with typing.
        description->setPlainText("Yangi tavsif");
        QVERIFY(details->form().dirty());

        // Index 2 is "Ish vaqtlari", the third tab.
        tabs.tabBar()->setCurrentIndex(2);
        QVERIFY(tabs.page(VenueTab::Hours) != nullptr);
        // A live refresh brings a new record of the venue.
        r.root->applyDashboard(
            dashboard(countryHouse(false, {}, {{"description", "Boshqa"}, {"name", "Yangi nom"}})));
        // The new dashboard is applied before the notification, so the pages that react to it read
        // the new record.
        r.root->notifyChanged();
        tabs.tabBar()->setCurrentIndex(0);
        // The same pointer means that the page was kept and not built again. A rebuilt page would
        // have lost the typed text.
        QCOMPARE(tabs.page(VenueTab::Details), details);
        QCOMPARE(details->findChild<QPlainTextEdit*>("description")->toPlainText(),
                 QStringLiteral("Yangi tavsif"));
        // The heading is not an input, so it follows the refreshed record even while the dirty
        // form holds on to its own texts. QTRY allows for an update that arrives through the event
        // loop.
        QTRY_COMPARE(details->findChild<QLabel*>("detailsName")->text(),
                     QStringLiteral("Yangi nom"));
    }

    void staffWithoutPriceRightEditsAllButCapacityAndPrice() {
        // The account has "establishment.edit" but not "price.edit". Capacity and price are locked
        // by the missing right, while roomCount, another number of the same venue, stays open.
        Root r(countryHouse(true, {"establishment.edit"}, {{"lat", 0}, {"lon", 0}}));
        ManagementVenueDetails details(*r.root, r.root->venues().first(), {}, nullptr);
        details.resize(700, 900);
        details.show();
        QVERIFY(driver::lineEdit(&details, "name")->isEnabled());
        QVERIFY(!driver::lineEdit(&details, "capacity")->isEnabled());
        QVERIFY(!driver::lineEdit(&details, "price")->isEnabled());
        QVERIFY(driver::lineEdit(&details, "roomCount")->isEnabled());
        // 0, 0 is no location: the arrival point cannot be set.
        QTRY_VERIFY(driver::visibleLabelTexts(&details).contains("Koordinatalar kiritilmagan."));
        QTRY_VERIFY(disabledButton(&details, "Kirish nuqtasini belgilash"));
        // Two fields per row from 620 pixels on.
        QVERIFY(driver::lineEdit(&details, "name")->width() < 400);
        details.resize(500, 900);
        // At 500 pixels the fields stand one per row, so the name field becomes wider than 400
        // although the form shrank. The layout may settle later, hence the wait.
        QTRY_VERIFY(driver::lineEdit(&details, "name")->width() > 400);
    }

    void dirtyOnlyWithRealChanges() {
        Root r(countryHouse(false, {}, {{"name", "Bog‘"}}));
        ManagementVenueDetails details(*r.root, r.root->venues().first(), {}, nullptr);
        details.show();
        // The save button follows the form's dirty state: disabled on an untouched form, enabled
        // after the first real edit.
        QTRY_VERIFY(disabledButton(&details, "Saqlash"));
        QVERIFY(driver::type(&details, "legalName", "MChJ"));
        QTRY_VERIFY(enabledButton(&details, "Saqlash"));
        // The last visit format cannot be turned off.
        for (const QString& chip : {QStringLiteral("Krug bilan"), QStringLiteral("2–3 kishi"),
                                    QStringLiteral("Oilaviy")}) {
            // The record has no visitFormats, so the dacha's four defaults are on. Switching off
            // these three leaves "couple".
            QTRY_VERIFY(enabledButton(&details, chip));
            QVERIFY(driver::click(&details, chip));
        }
        QTRY_COMPARE(details.form().formats(), QStringList{"couple"});
        QTRY_VERIFY(enabledButton(&details, "Ikki kishilik"));
        QVERIFY(driver::click(&details, "Ikki kishilik"));
        // The list already equals the expected value before the click, so a waiting comparison
        // would pass at once. Running the pending events first gives a wrong change the chance to
        // show.
        QCoreApplication::processEvents();
        QCOMPARE(details.form().formats(), QStringList{"couple"});
    }

    void theProgramsPartsFillTheTabs() {
        // The picture is one solid colour, so scaling or cropping it for the thumbnail does not
        // alter the pixel compared later.
        QImage picture(320, 120, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        LoopbackServer server;
        // Counts the calls to the deals route, which shows when the panel asks for its data and
        // not merely that it does.
        int dealRequests = 0;
        server.server().route("/api/owner/venues/v1/stay-deals", [&dealRequests] {
            ++dealRequests;
            return QHttpServerResponse(QJsonObject{{"enabled", true}, {"deals", QJsonArray{}}});
        });
        server.server().route("/pictures/front.png",
                              [png] { return QHttpServerResponse("image/png", png); });
        server.server().route("/pictures/gone.png", [] {
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        });
        QVERIFY(server.listen());
        // The address is read after listen(), and the variable is set before Root and the tabs are
        // built, so their requests go to the loopback service.
        qputenv("SADORIK_SERVICE_URL", server.url().toString().toUtf8());
        const QString base = server.url().toString();

        Account resort;
        resort.managementType = "resort";
        // The gallery has one address that answers 404 and one blank entry. The blank gives no
        // thumbnail, which is why two are expected below: the cover and the broken one.
        resort.venueExtra = {
            {"type", "resort"},
            {"photoUrl", base + "/pictures/front.png"},
            {"galleryUrls", QJsonArray{base + "/pictures/gone.png", ""}},
            {"stayServices", QJsonArray{QJsonObject{{"name", "Sauna"}, {"price", 50000}}}},
            {"rooms", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Kottej"}}}}};
        Root r(resort);
        r.root->setToken("tok");
        // Takes the builders that the program itself supplies, unlike the stub in tabsByAccount,
        // so this slot covers how they are wired to the tabs.
        VenueTabParts parts = venueTabParts(*r.root);
        // The program's media tab is the media editor; without it the tab
        // is the read-only gallery a viewer without editing rights gets.
        QVERIFY(bool(parts.mediaEditor));
        parts.mediaEditor = {};
        ManagementVenueTabs tabs(*r.root, "v1", parts, nullptr);
        tabs.resize(900, 900);
        tabs.show();
        QCOMPARE(tabNames(tabs),
                 (QStringList{"Ma’lumotlar", "Media", "Ish vaqtlari", "Reklama", "Bugun bo‘sh"}));

        // The price composition as lines, and back into the save body.
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs.page(VenueTab::Details));
        QVERIFY(details != nullptr);
        auto* services = details->findChild<QPlainTextEdit*>("stayServices");
        QVERIFY(services != nullptr);
        // A service is written as its name, a bar and its price, one per line.
        QCOMPARE(services->toPlainText(), QStringLiteral("Sauna | 50000"));
        // The added line has a price of 0, which is kept as a number in the body and not treated
        // as a missing price.
        services->setPlainText("Sauna | 50000\nBasseyn | 0");
        QVERIFY(details->form().dirty());
        QCOMPARE(details->form().saveBody().value("stayServices").toArray(),
                 (QJsonArray{QJsonObject{{"name", "Sauna"}, {"price", 50000}},
                             QJsonObject{{"name", "Basseyn"}, {"price", 0}}}));

        // The read-only media: the stored photo drawn, the missing one broken.
        tabs.choose(1);
        QList<VenueThumbnail*> thumbs = tabs.findChildren<VenueThumbnail*>();
        QCOMPARE(thumbs.size(), 2);
        QCOMPARE(thumbs[0]->size(), QSize(160, 107));
        // Loading is asynchronous, so each thumbnail is awaited until it reaches its final state.
        // The check after that makes sure the two states exclude each other.
        QTRY_VERIFY(thumbs[0]->ready());
        QTRY_VERIFY(thumbs[1]->failed());
        QVERIFY(!thumbs[0]->failed() && !thumbs[1]->ready());
        // The point 80, 53 is the middle of the 160 by 107 thumbnail, away from any border.
        QCOMPARE(thumbs[0]->grab().toImage().pixelColor(80, 53), QColor(Qt::darkGreen));

        // The stay deals of this venue, loaded when their tab opens.
        QCOMPARE(dealRequests, 0);
        // Index 4 is the fifth tab, "Bugun bo‘sh". The count was still 0 before this call, so the
        // request comes from opening the tab and not from building the tab widget.
        tabs.choose(4);
        QVERIFY(qobject_cast<StayDealsPanel*>(tabs.page(VenueTab::StayDeals)) != nullptr);
        QTRY_COMPARE(dealRequests, 1);
        // The server is local to this slot and goes away with it, so later slots must not be left
        // with its address.
        qunsetenv("SADORIK_SERVICE_URL");
    }

    void hoursSwitchTurnsOnSevenDays() {
        Account a;
        // Six days do not make a full week, so the stored hours are treated as not counted and the
        // switch starts unchecked.
        QJsonArray six;
        for (int i = 0; i < 6; ++i) {
            six.append(QJsonObject{{"open", "09:00"}, {"close", "18:00"}});
        }
        a.venueExtra = {{"hours", six}};
        Root r(a);
        VenueHoursTab hours(*r.root, r.root->venues().first(), true, nullptr);
        hours.show();
        auto* counted = hours.findChild<QCheckBox*>("hoursCounted");
        QVERIFY(counted && !counted->isChecked());
        QTRY_VERIFY(disabledButton(&hours, "Saqlash"));
        counted->click();
        // The days are numbered from 0, so "day6" is the seventh. Its checkbox appears after the
        // switch is turned on, possibly only once events have run.
        QTRY_VERIFY(hours.findChild<QCheckBox*>("day6") != nullptr);
        QVERIFY(hours.dirty());
        // Turning the switch on completes the week: the body holds seven entries although the
        // record had six. The switch alone makes the tab dirty and enables saving.
        QCOMPARE(hours.hours().body().toArray().size(), 7);
        QTRY_VERIFY(enabledButton(&hours, "Saqlash"));
        QVERIFY(driver::visibleLabelTexts(&hours).contains(
            "Toshkent vaqti. Bir xil ochilish va yopilish vaqti 24 soatni bildiradi."));
    }
};

// These slots create widgets and grab their pixels, so they need the full QApplication that
// QTEST_MAIN sets up, unlike the guiless tests.
QTEST_MAIN(ManagementVenueTabsTest)
#include "management_venue_tabs_test.moc"
