// The whole root screen against the demo service, as a person uses it: start
// signed out, sign in, pick a venue, work in the workspace, lock, and start
// again on the same installation still signed in. Runs under a Secret Service
// (scripts/test).
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/owner_mobile_view.h"
#include "workspace/ui/workspace_page.h"

#include "demo_service.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class RootScreenEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestConfig> m_config;
    std::unique_ptr<DemoService> m_demo;
    QTemporaryDir m_programFolder;
    std::unique_ptr<Platform> m_platform;

    struct Program {
        std::unique_ptr<OwnerMobile> root;
        std::unique_ptr<OwnerMobileView> view;
    };

    // The program as it starts: the root's start-up and the root screen.
    Program start() {
        Program p;
        p.root = std::make_unique<OwnerMobile>(*m_platform);
        p.root->setProgramFolder(m_programFolder.path());
        p.view = std::make_unique<OwnerMobileView>(*p.root);
        p.view->resize(1280, 720);
        p.view->show();
        p.root->initState();
        return p;
    }

    static QLineEdit* input(QWidget* root, const QString& label) {
        for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == label && edit->isVisibleTo(root)) {
                return edit;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        m_config = std::make_unique<TestConfig>();
        m_demo = std::make_unique<DemoService>();
        QVERIFY2(m_demo->start(), qPrintable(m_demo->errorText()));
        qputenv("SADORIK_SERVICE_URL", m_demo->url().toString().toUtf8());
        QFile id(m_programFolder.filePath(QStringLiteral("management-install.id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write("3f2504e0-4f89-41d3-9a0c-0305e82c3302\n");
        id.close();
        m_platform = makeTestPlatform();
    }

    void signInPickAVenueAndComeBackSignedIn() {
        {
            Program p = start();
            OwnerMobileView& view = *p.view;
            QTRY_COMPARE(p.root->screen(), OwnerMobile::Screen::SignIn);
            QTRY_VERIFY(input(&view, QStringLiteral("Login")) != nullptr);
            QTest::keyClicks(input(&view, QStringLiteral("Login")), QStringLiteral("demo"));
            QTest::keyClicks(input(&view, QStringLiteral("Parol")), QStringLiteral("demo12345"));
            QVERIFY(driver::click(&view, QStringLiteral("Kirish")));

            // The account's venues: pick the teahouse.
            QTRY_COMPARE_WITH_TIMEOUT(p.root->screen(), OwnerMobile::Screen::VenuePicker, 15000);
            QString teahouse;
            for (const QJsonObject& venue : p.root->allOwnedVenues()) {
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
            QTRY_COMPARE(p.root->screen(), OwnerMobile::Screen::Workspace);
            QTRY_VERIFY(view.currentScreen()->inherits("WorkspacePage"));
            QTRY_VERIFY(driver::visibleLabelTexts(&view).contains(teahouse));
            QCOMPARE(p.root->section(), QStringLiteral("dashboard"));
            QVERIFY(driver::visibleLabelTexts(&view).contains(QStringLiteral("Qabulxona")));
        }
        {
            // A new start on the same installation: signed in again, straight to the picker.
            Program p = start();
            QTRY_COMPARE_WITH_TIMEOUT(p.root->screen(), OwnerMobile::Screen::VenuePicker, 15000);
            QVERIFY(p.root->dashboard().has_value());
        }
    }

    void cleanupTestCase() {
        m_platform.reset();
        m_demo.reset();
    }
};

QTEST_MAIN(RootScreenEndToEndTest)
#include "root_screen_test.moc"
