// The whole root screen against the demo service, as a person uses it: start
// signed out, sign in, pick a venue, work in the workspace, lock, and start
// again on the same installation still signed in. Runs under a Secret Service
// (scripts/test).
#include "core/owner_mobile.h"
#include "core/ui/owner_mobile_view.h"

#include "app_harness.h"
#include "widget_driver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

class RootScreenEndToEndTest : public QObject {
    Q_OBJECT

    AppHarness m_app;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_app.startService(), qPrintable(m_app.demo().errorText()));
    }

    void signInPickAVenueAndComeBackSignedIn() {
        {
            m_app.startProgram(QSize(1280, 720));
            OwnerMobile* root = &m_app.root();
            OwnerMobileView& view = m_app.view();
            QTRY_COMPARE(root->screen(), OwnerMobile::Screen::SignIn);
            QTRY_VERIFY(driver::lineEdit(&view, QStringLiteral("Login")) != nullptr);
            QVERIFY(driver::type(&view, QStringLiteral("Login"), QStringLiteral("demo")));
            QVERIFY(driver::type(&view, QStringLiteral("Parol"), QStringLiteral("demo12345")));
            QVERIFY(driver::click(&view, QStringLiteral("Kirish")));

            // The account's venues: pick the teahouse.
            QTRY_COMPARE_WITH_TIMEOUT(root->screen(), OwnerMobile::Screen::VenuePicker, 15000);
            QString teahouse;
            for (const QJsonObject& venue : root->allOwnedVenues()) {
                if (venue.value(QStringLiteral("managementType")).toString() == QLatin1String("choyxona")) {
                    teahouse = venue.value(QStringLiteral("name")).toString();
                }
            }
            QVERIFY(!teahouse.isEmpty());
            QTRY_VERIFY(driver::visibleLabelTexts(&view).contains(teahouse));
            QAbstractButton* card = nullptr;
            for (QAbstractButton* b : view.findChildren<QAbstractButton*>()) {
                if (b->isVisibleTo(&view) && (b->accessibleName().contains(teahouse) ||
                                              b->text().contains(teahouse))) {
                    card = b;
                }
            }
            if (card) {
                QTest::mouseClick(card, Qt::LeftButton);
            } else {
                // The card is a frame with a label; a click on the label opens it.
                QLabel* name = nullptr;
                for (QLabel* l : view.findChildren<QLabel*>()) {
                    if (l->text() == teahouse && l->isVisibleTo(&view)) {
                        name = l;
                    }
                }
                QVERIFY(name);
                QTest::mouseClick(name, Qt::LeftButton);
            }

            // The workspace of that venue, on the front desk.
            QTRY_COMPARE(root->screen(), OwnerMobile::Screen::Workspace);
            QTRY_VERIFY(view.currentScreen()->inherits("WorkspacePage"));
            QTRY_VERIFY(driver::visibleLabelTexts(&view).contains(teahouse));
            QCOMPARE(root->section(), QStringLiteral("dashboard"));
            QVERIFY(driver::visibleLabelTexts(&view).contains(QStringLiteral("Qabulxona")));
        }
        {
            // A new start on the same installation: signed in again, straight to the picker.
            m_app.startProgram(QSize(1280, 720));
            QTRY_COMPARE_WITH_TIMEOUT(m_app.root().screen(), OwnerMobile::Screen::VenuePicker,
                                      15000);
            QVERIFY(m_app.root().dashboard().has_value());
        }
    }

    void cleanupTestCase() { m_app.signOutAndStop(); }
};

QTEST_MAIN(RootScreenEndToEndTest)
#include "root_screen_test.moc"
