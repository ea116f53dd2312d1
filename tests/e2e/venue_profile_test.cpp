// The venue profile against the demo service: registering a new country house
// from the venue picker and landing in its workspace. Runs under a Secret
// Service (scripts/test).
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "venue/ui/management_venue_details_view.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_advertising_tab.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

// The shown location picker, waited for; null when none came.
OwnerLocationPicker* waitForPicker() {
    OwnerLocationPicker* found = nullptr;
    (void)QTest::qWaitFor(
        [&found] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* p = qobject_cast<OwnerLocationPicker*>(w); p && p->isVisible()) {
                    found = p;
                }
            }
            return found != nullptr;
        },
        10000);
    return found;
}

QJsonObject venueById(OwnerMobile& root, const QString& id) {
    for (const QJsonObject& v : root.allOwnedVenues()) {
        if (value(v, QStringLiteral("id")) == id) {
            return v;
        }
    }
    return {};
}

bool enabledButton(const QWidget* root, const QString& text) {
    QAbstractButton* button = driver::visibleButton(root, text);
    return button != nullptr && button->isEnabled();
}

QComboBox* comboNamed(QWidget* root, const QString& name) {
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == name && combo->isVisible()) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

class VenueProfileEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

private Q_SLOTS:
    void initTestCase() {
        // No tile server: the map stays grey and works by clicking.
        qputenv("SADORIK_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    }

    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    void cleanup() {
        m_app->signOutAndStop();
        m_app.reset();
    }

    void registerACountryHouseAndLandInItsWorkspace() {
        m_app->startProgram(QSize(1200, 900));
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QCOMPARE(m_app->root().screen(), OwnerMobile::Screen::VenuePicker);
        const int venuesBefore = int(m_app->root().allOwnedVenues().size());

        QVERIFY(driver::click(&m_app->view(), QStringLiteral("Muassasa qo‘shish")));
        OwnerForm* form = driver::waitForForm(QStringLiteral("Muassasa qo‘shish"));
        QVERIFY(form != nullptr);

        QComboBox* type = comboNamed(form, QStringLiteral("Joy turi"));
        QVERIFY(type != nullptr);
        const int dacha = type->findText(QStringLiteral("Dachalar"));
        QVERIFY(dacha >= 0);
        type->setCurrentIndex(dacha);
        Q_EMIT type->activated(dacha);
        // A country house asks for no room name but for its rooms and area.
        QTRY_VERIFY(driver::lineEdit(form, QStringLiteral("roomCount")) != nullptr);
        QVERIFY(driver::lineEdit(form, QStringLiteral("roomName")) == nullptr);
        QVERIFY(driver::type(form, QStringLiteral("name"), QStringLiteral("Tepa dachasi")));
        QVERIFY(driver::type(form, QStringLiteral("area"), QStringLiteral("Parkent")));
        QVERIFY(driver::type(form, QStringLiteral("price"), QStringLiteral("800000")));
        QVERIFY(driver::type(form, QStringLiteral("roomCount"), QStringLiteral("3")));
        QVERIFY(driver::click(form, QStringLiteral("Sauna")));

        // Without a point nothing is sent.
        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_COMPARE(form->error(), QStringLiteral("Xaritada nuqtani tanlang."));
        QCOMPARE(int(m_app->root().allOwnedVenues().size()), venuesBefore);

        QVERIFY(driver::click(form, QStringLiteral("Xaritadan belgilash")));
        OwnerLocationPicker* picker = waitForPicker();
        QVERIFY(picker != nullptr);
        QVERIFY(!driver::visibleButton(picker, QStringLiteral("Nuqtani tanlash"))->isEnabled());
        SlippyMap* map = picker->map();
        QTest::mouseClick(map, Qt::LeftButton, {}, map->rect().center());
        QVERIFY(picker->selected().has_value());
        QVERIFY(driver::click(picker, QStringLiteral("Nuqtani tanlash")));
        QTRY_VERIFY(driver::visibleLabelTexts(form).join(u'\n').contains(QStringLiteral("41.31")));

        QVERIFY(driver::click(form, QStringLiteral("Saqlash")));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->root().screen() == OwnerMobile::Screen::Workspace, 15000);
        m_app->settle();
        const QString id = m_app->root().managementVenue();
        QCOMPARE(int(m_app->root().allOwnedVenues().size()), venuesBefore + 1);
        QJsonObject venue;
        for (const QJsonObject& v : m_app->root().allOwnedVenues()) {
            if (value(v, QStringLiteral("id")) == id) {
                venue = v;
            }
        }
        QCOMPARE(value(venue, QStringLiteral("name")), QStringLiteral("Tepa dachasi"));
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
        QTRY_VERIFY_WITH_TIMEOUT(!details->saving() && !m_app->root().busy(), 15000);
        QCOMPARE(details->error(), QString());
        QCOMPARE(value(venueById(m_app->root(), QStringLiteral("v-bahor")),
                       QStringLiteral("description")),
                 QStringLiteral("Yangi tavsif"));
        QVERIFY(!details->form().dirty());
        QCOMPARE(details->findChild<QPlainTextEdit*>(QStringLiteral("description"))->toPlainText(),
                 QStringLiteral("Yangi tavsif"));
    }

    void aLocationChangeWaitsForTheAdministrator() {
        auto tabs = openTabs();
        QVERIFY(tabs != nullptr);
        auto* details = qobject_cast<ManagementVenueDetails*>(tabs->page(VenueTab::Details));
        QTRY_VERIFY(enabledButton(details, QStringLiteral("Xaritadan belgilash")));
        QVERIFY(driver::click(details, QStringLiteral("Xaritadan belgilash")));
        OwnerLocationPicker* picker = waitForPicker();
        QVERIFY(picker != nullptr);
        QCOMPARE(picker->map()->zoom(), 16);
        SlippyMap* map = picker->map();
        QTest::mouseClick(map, Qt::LeftButton, {}, map->rect().center() + QPoint(60, 40));
        QVERIFY(driver::click(picker, QStringLiteral("Nuqtani tanlash")));
        QTRY_VERIFY_WITH_TIMEOUT(
            details->findChild<QLabel*>(QStringLiteral("locationPending")) != nullptr &&
                details->findChild<QLabel*>(QStringLiteral("locationPending"))->isVisible(),
            15000);
        QCOMPARE(value(venueById(m_app->root(), QStringLiteral("v-bahor")),
                       QStringLiteral("locationRequestStatus")),
                 QStringLiteral("pending"));
        QTRY_VERIFY(
            driver::visibleButton(details, QStringLiteral("Xaritadan belgilash")) != nullptr &&
            !driver::visibleButton(details, QStringLiteral("Xaritadan belgilash"))->isEnabled());
    }

    void buyAnAdvertisementFromTheWallet() {
        auto tabs = openTabs();
        QVERIFY(tabs != nullptr);
        const double before = m_app->root()
                                  .dashboard()
                                  ->value(QStringLiteral("wallet"))
                                  .toObject()
                                  .value(QStringLiteral("balance"))
                                  .toDouble();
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
        QCOMPARE(after, before - 50000);
    }
};

QTEST_MAIN(VenueProfileEndToEndTest)
#include "venue_profile_test.moc"
