// The root screen as the user sees it before and after start-up.
#include "composition.h"
#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/owner_mobile_view.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

class OwnerMobileViewTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;

private Q_SLOTS:
    void startPageUnderEachTheme_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("standard") << "standard" << QRgb(0xFFF1F5F4);
        QTest::newRow("gray") << "gray" << QRgb(0xFFE7ECEE);
        QTest::newRow("dark") << "dark" << QRgb(0xFF181E20);
        QTest::newRow("unknown name") << "sepia" << QRgb(0xFFF1F5F4);
    }
    void startPageUnderEachTheme() {
        QFETCH(QString, theme);
        QFETCH(QRgb, background);
        auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        root.saveTheme(theme);
        OwnerMobileView view(root);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Before start-up the start page: the title, and the message line while idle.
        QCOMPARE(root.screen(), OwnerMobile::Screen::Start);
        QTRY_COMPARE(view.currentScreen()->objectName(), QStringLiteral("startPage"));
        QVERIFY(driver::visibleLabelTexts(&view).contains(QStringLiteral("Yolvora Management")));
        auto* busy = view.currentScreen()->findChild<QProgressBar*>();
        auto* message = view.currentScreen()->findChild<QLabel*>(QStringLiteral("startMessage"));
        QVERIFY(busy && message);
        QVERIFY(!busy->isVisible());

        root.setMessage(QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        root.notifyChanged();
        QTRY_COMPARE(message->text(),
                     QStringLiteral("Server bilan aloqa uzildi. Qayta urinib ko‘ring."));
        QVERIFY(message->isVisible());

        // The management theme is what the page is painted with.
        QCOMPARE(view.themeName(), managementTheme(theme).name);
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixel(shot.width() / 2, shot.height() - 5), background);
    }

    void signInAfterStartUpWearsTheTheme() {
        // Without a stored session the start-up lands on the sign-in screen,
        // painted in the management theme all the way down (scroll areas too).
        auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        root.saveTheme(QStringLiteral("gray"));
        OwnerMobileView view(root);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto outcome = waitForOutcome(root.initialLoad());
        QVERIFY(!outcome.failure);
        QCOMPARE(root.screen(), OwnerMobile::Screen::SignIn);
        QTRY_VERIFY(driver::visibleButton(&view, QStringLiteral("Kirish")) != nullptr);
        QVERIFY(driver::visibleLabelTexts(&view).contains(QStringLiteral("Ega hisobiga kirish")));
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixel(shot.width() / 2, shot.height() - 5), QRgb(0xFFE7ECEE));
    }

    void messageFollowsTheLanguage() {
        auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        OwnerMobileView view(root);
        view.show();
        root.setMessage(QStringLiteral("Saqlash"));
        root.saveLanguage(QStringLiteral("ru"));
        auto* message = view.findChild<QLabel*>(QStringLiteral("startMessage"));
        QTRY_COMPARE(message->text(), QStringLiteral("Сохранить"));
        root.saveLanguage(QStringLiteral("uz-Cyrl"));
        QTRY_COMPARE(message->text(), QStringLiteral("Сақлаш"));
    }

    // The program's composition gives the root every layer's Russian texts,
    // so a section's message shown on the root screen is in Russian too.
    void sectionTextsFollowTheLanguage() {
        auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        AppComposition composition(root);
        OwnerMobileView view(root, &composition);
        view.show();
        root.setMessage(QStringLiteral("Yangi muassasa qo‘shish hozircha mavjud emas."));
        root.saveLanguage(QStringLiteral("ru"));
        auto* message = view.findChild<QLabel*>(QStringLiteral("startMessage"));
        QTRY_COMPARE(message->text(),
                     QStringLiteral("Добавление нового заведения пока недоступно."));
        QCOMPARE(root.t(QStringLiteral("Muassasani almashtirish")),
                 QStringLiteral("Сменить заведение"));
        QCOMPARE(root.t(QStringLiteral("Menyu")), QStringLiteral("Меню"));
        QCOMPARE(view.findChild<QProgressBar*>()->accessibleName(), QStringLiteral("Загрузка"));
    }

    void interfaceSizeRescalesTheOpenPage() {
        auto platform = makeTestPlatform();
        OwnerMobile root(*platform);
        OwnerMobileView view(root);
        view.show();
        auto* message = view.findChild<QLabel*>(QStringLiteral("startMessage"));
        interfaceSize().setValue(100);
        const int normal = QFontInfo(message->font()).pixelSize();
        interfaceSize().setValue(125);
        QTRY_VERIFY(QFontInfo(message->font()).pixelSize() > normal);
        QCOMPARE(QFontInfo(message->font()).pixelSize(), 18);
        interfaceSize().setValue(100);
        QTRY_COMPARE(QFontInfo(message->font()).pixelSize(), normal);
    }
};

QTEST_MAIN(OwnerMobileViewTest)
#include "owner_mobile_view_test.moc"
