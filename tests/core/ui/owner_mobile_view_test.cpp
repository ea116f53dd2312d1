// The root screen as the user sees it before and after start-up.
#include "composition.h"
#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/notice_bar.h"
#include "core/ui/owner_mobile_view.h"
#include "fake_companion.h"
#include "loopback_server.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "widget_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A started root with a local password, as the start-up leaves it.
class LockableRoot : public OwnerMobile {
public:
    explicit LockableRoot(Platform& platform) : OwnerMobile(platform) {
        m_ready = true;
        m_localPasswordRecord = FakeCompanion::recordOf(QStringLiteral("mahalliy-parol-1"));
    }
};

// Points the program at `url` for the life of the object.
class ServiceAddress {
public:
    explicit ServiceAddress(const QUrl& url) : m_old(qgetenv("SADORIK_SERVICE_URL")) {
        qputenv("SADORIK_SERVICE_URL", url.toString().toUtf8());
    }
    ~ServiceAddress() { qputenv("SADORIK_SERVICE_URL", m_old); }

private:
    QByteArray m_old;
};

// A signed-in account with two venues (the picker is shown) and one booking.
QJsonObject dashboardWithBooking(const QString& status, const QString& revision) {
    return QJsonDocument::fromJson(QStringLiteral(R"({
      "revision": "%2", "venueRevision": "vr1",
      "venues": [{"id": "v1", "name": "Bahor"}, {"id": "v2", "name": "Zomin"}],
      "bookings": [{"id": "b1", "venueId": "v1", "status": "%1"}],
      "preferences": {"bookingAlerts": true, "venueAlerts": true}
    })")
                                       .arg(status, revision)
                                       .toUtf8())
        .object();
}

} // namespace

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
        root.setMessage(QStringLiteral("Muassasa qo‘shish"));
        root.saveLanguage(QStringLiteral("ru"));
        auto* message = view.findChild<QLabel*>(QStringLiteral("startMessage"));
        QTRY_COMPARE(message->text(),
                     QStringLiteral("Добавить заведение"));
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

    // The unlock screen is hidden while unlocked, so nothing it does on a
    // refresh may be what empties the field: lock, unlock, lock again, and
    // the password typed the first time must be gone.
    void unlockFieldEmptyOnEveryLock() {
        auto platform = makeTestPlatform();
        auto companion = std::make_unique<FakeCompanion>();
        FakeCompanion* fake = companion.get();
        platform->companion = std::move(companion);
        LockableRoot root(*platform);
        OwnerMobileView view(root);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QVERIFY(!waitForOutcome(root.lockWorkspace()).failure);
        QLineEdit* input = nullptr;
        QTRY_VERIFY((input = view.currentScreen()->findChild<QLineEdit*>(
                         QStringLiteral("unlockPassword"))) != nullptr);
        QTRY_VERIFY(input->isVisible());
        QTest::keyClicks(input, QStringLiteral("mahalliy-parol-1"));
        QVERIFY(driver::click(&view, QStringLiteral("Ochish")));
        QTRY_VERIFY_WITH_TIMEOUT(!root.locked() && !root.busy(), 5000);
        QCOMPARE(input->text(), QString());
        QTRY_VERIFY(!input->isVisible());

        QVERIFY(!waitForOutcome(root.lockWorkspace()).failure);
        QTRY_VERIFY(input->isVisible());
        QCOMPARE(input->text(), QString());
        // "Ochish" without typing does not open the workspace.
        QVERIFY(driver::click(&view, QStringLiteral("Ochish")));
        QTRY_VERIFY_WITH_TIMEOUT(!root.busy(), 5000);
        QVERIFY(root.locked());
        QCOMPARE(root.message(), QStringLiteral("Parol noto‘g‘ri."));
        const QList<QVariant> checks = fake->argumentsOf(QStringLiteral("verifyLocal"));
        QCOMPARE(checks.size(), 2);
        QCOMPARE(checks.last().toMap().value(QStringLiteral("password")).toString(), QString());
    }

    // The lock leaves nothing over the unlock screen: the language menu open
    // in the title bar, a drop-down list open in a dialog and a date picker
    // are all closed, the dialogs dismissed.
    void lockClosesPopupsAndDialogs() {
        auto platform = makeTestPlatform();
        platform->companion = std::make_unique<FakeCompanion>();
        LockableRoot root(*platform);
        OwnerMobileView view(root);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        root.notifyChanged();
        QTRY_VERIFY(view.currentScreen()->findChild<QToolButton*>(QStringLiteral("languageMenu")));

        QDialog chooser(&view);
        chooser.setObjectName(QStringLiteral("dayChooser"));
        auto* chooserLayout = new QVBoxLayout(&chooser);
        auto* calendar = new QCalendarWidget(&chooser);
        chooserLayout->addWidget(calendar);
        chooser.open();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QDialog form(&view);
        auto* formLayout = new QVBoxLayout(&form);
        auto* combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("Kunlik"), QStringLiteral("Haftalik")});
        formLayout->addWidget(combo);
        form.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        combo->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);

        // The idle lock comes while the user holds the language menu open
        // (the menu runs its own event loop until it closes).
        auto* language =
            view.currentScreen()->findChild<QToolButton*>(QStringLiteral("languageMenu"));
        bool menuWasOpen = false;
        QTimer::singleShot(0, &view, [&] {
            menuWasOpen = language->menu()->isVisible();
            // Without a companion call the lock ends at once.
            (void)root.lockWorkspace();
        });
        // Should the lock leave the menu open, this ends the menu's loop so
        // that the test fails instead of hanging.
        QTimer::singleShot(5000, language->menu(), &QMenu::close);
        language->showMenu();
        QVERIFY(menuWasOpen);
        QTRY_VERIFY(root.locked());
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(!language->menu()->isVisible());
        QVERIFY(!combo->view()->isVisible());
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QTRY_VERIFY(view.currentScreen()->findChild<QLineEdit*>(QStringLiteral("unlockPassword")));
    }

    // A live refresh that brings a changed booking shows its notice at the
    // bottom of the window, centred; the lock takes it away.
    void liveRefreshNoticeAtTheBottomUntilTheLock() {
        LoopbackServer server;
        server.server().route(
            QStringLiteral("/api/owner/dashboard"), [](const QHttpServerRequest&) {
                return QHttpServerResponse(
                    QByteArray("application/json"),
                    QJsonDocument(
                        dashboardWithBooking(QStringLiteral("confirmed"), QStringLiteral("r2")))
                        .toJson(QJsonDocument::Compact));
            });
        QVERIFY(server.listen());
        ServiceAddress address(server.url());
        auto platform = makeTestPlatform();
        platform->companion = std::make_unique<FakeCompanion>();
        LockableRoot root(*platform);
        root.setToken(QStringLiteral("tok"));
        root.applyDashboard(dashboardWithBooking(QStringLiteral("pending"), QStringLiteral("r1")));
        OwnerMobileView view(root);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(root.screen(), OwnerMobile::Screen::VenuePicker);
        NoticeBar* bar = view.noticeBar();
        QVERIFY(!bar->isVisible());

        QVERIFY(!waitForOutcome(root.refreshLive()).failure);
        QCOMPARE(root.dashboard()->value(QStringLiteral("revision")).toString(),
                 QStringLiteral("r2"));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Bronlarda yangilik · 1"));
        QCOMPARE(bar->parentWidget(), &view);
        // At the bottom, centred, over the page.
        QCOMPARE(bar->geometry().bottom(), view.height() - 16 - 1);
        QVERIFY(qAbs(bar->geometry().center().x() - view.rect().center().x()) <= 1);
        QVERIFY(bar->width() <= 560);
        // It follows the window's size.
        view.resize(700, 500);
        QTRY_COMPARE(bar->geometry().bottom(), view.height() - 16 - 1);

        QVERIFY(!waitForOutcome(root.lockWorkspace()).failure);
        QVERIFY(root.locked());
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->text(), QString());
    }
};

QTEST_MAIN(OwnerMobileViewTest)
#include "owner_mobile_view_test.moc"
