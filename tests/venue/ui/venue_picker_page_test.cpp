/*
 * Checks what a user sees and can press on the page for choosing a venue, using a real root object
 * fed with hand-made dashboards. showPicker() builds the root, then the page on it, and links the
 * two so that a change in the root refreshes the page. The tests then press cards and buttons and
 * read the effect from the root, or change the root, let pending events run and read the page. The
 * page is dropped before the root it was built on.
 */
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/ui/language_menu.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"
#include "venue/ui/venue_picker_page.h"
#include "widget_driver.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <QCoroSignal>

#include <memory>

namespace {

// Texts in the source language, the form that root().t() takes for translation. Until a test
// changes the language the page shows them as they stand, so they also serve to find and check the
// buttons.
const QString kAdd = QStringLiteral("Muassasa qo‘shish");
const QString kLock = QStringLiteral("Qulflash");

QJsonObject venue(const QString& id, const QString& name, const QString& type,
                  const QString& category = {}, const QString& area = {}) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"managementType", type},
                       {"categoryName", category},
                       {"area", area}};
}

// The defaults, an owner outside the demo, are the case in which adding a venue is offered. Venues
// keep the order of the list, which the cards are checked against.
QJsonObject dashboard(const QList<QJsonObject>& venues, const QString& actor = "owner",
                      bool demo = false) {
    QJsonArray list;
    for (const QJsonObject& v : venues) {
        list.append(v);
    }
    return QJsonObject{{"venues", list}, {"actorType", actor}, {"demo", demo}, {"bookings", {}}};
}

// Holds the root busy until the test lets it go.
class Gate {
public:
    // Suspends the caller until open() is called. It must be awaiting by then: a signal sent while
    // nobody waits is not remembered, and the wait would not end.
    QCoro::Task<> passed() { co_await qCoro(&m_action, &QAction::triggered); }
    void open() { m_action.trigger(); }

private:
    QAction m_action;
};

} // namespace

class VenuePickerPageTest : public QObject {
    Q_OBJECT

    TestConfig m_config;
    // Built once and shared by the tests, while showPicker() makes a new root on it each time.
    // Members are destroyed in reverse order, so the page and the root go before the platform.
    std::unique_ptr<Platform> m_platform = makeTestPlatform();
    std::unique_ptr<OwnerMobile> m_root;
    std::unique_ptr<VenuePickerPage> m_page;

    OwnerMobile& root() { return *m_root; }
    VenuePickerPage& page() { return *m_page; }

    // The picker as the root view shows it: following every change of the root.
    void showPicker(const QJsonObject& board) {
        m_root = std::make_unique<OwnerMobile>(*m_platform);
        m_root->setToken(QStringLiteral("token-1"));
        m_page = std::make_unique<VenuePickerPage>(*m_root, nullptr);
        // Connected before applyDashboard(), so that the change it announces already reaches
        // refresh().
        connect(m_root.get(), &OwnerMobile::changed, m_page.get(), &VenuePickerPage::refresh);
        m_root->applyDashboard(board);
        m_page->resize(900, 700);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // findChildren() follows the object tree, not the screen, so the cards are sorted by y, which
    // assumes one common parent. isVisibleTo() ignores scrolling: cards outside the visible part
    // of the list are counted too.
    QList<QAbstractButton*> cards() {
        QList<QAbstractButton*> shown;
        for (QAbstractButton* button : page().findChildren<QAbstractButton*>()) {
            if (button->objectName() == u"venueCard" && button->isVisibleTo(&page())) {
                shown << button;
            }
        }
        std::sort(shown.begin(), shown.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->y() < b->y(); });
        return shown;
    }

    QLabel* label(const QString& name) { return page().findChild<QLabel*>(name); }
    bool shown(QWidget* widget) { return widget != nullptr && widget->isVisibleTo(&page()); }

private Q_SLOTS:
    void cleanup() {
        m_page.reset();
        m_root.reset();
    }

    void showsEveryVenueInOrder() {
        showPicker(dashboard({venue("v3", "Chorbog‘", "dacha", "Dacha", "Bo‘stonliq"),
                              venue("v1", "Arena", "sport", "", "Yunusobod"),
                              venue("v2", "Oqsaroy", "choyxona", "Choyxona", "")}));
        const QList<QAbstractButton*> shownCards = cards();
        QCOMPARE(shownCards.size(), 3);
        QCOMPARE(shownCards[0]->text(), QStringLiteral("Chorbog‘"));
        QCOMPARE(shownCards[1]->text(), QStringLiteral("Arena"));
        QCOMPARE(shownCards[2]->text(), QStringLiteral("Oqsaroy"));
        const QStringList texts = driver::visibleLabelTexts(&page());
        QVERIFY(texts.contains(QStringLiteral("Yolvora Management")));
        QVERIFY(texts.contains(QStringLiteral("Muassasani tanlash")));
        QVERIFY(texts.contains(QStringLiteral("Dacha · Bo‘stonliq")));
        // An empty category leaves the area alone, without a separator.
        QVERIFY(texts.contains(QStringLiteral("Yunusobod")));
        QVERIFY(texts.contains(QStringLiteral("Choyxona")));
        QVERIFY(!shown(label(QStringLiteral("venuePickerEmpty"))));
        QVERIFY(!shown(page().findChild<QProgressBar*>()));
        QVERIFY(!shown(label(QStringLiteral("venuePickerMessage"))));
        QVERIFY(shown(page().findChild<LanguageMenuButton*>()));
        // The column is at most 660 wide, centred.
        QWidget* column = page().findChild<QWidget*>(QStringLiteral("venuePickerColumn"));
        // The page is 900 wide, so the column reaches its limit and 240 is left, 120 on each side
        // when exactly centred. A difference of up to 20 between the sides passes, such as 112 and
        // 128.
        QCOMPARE(column->width(), 660);
        const int left = column->mapTo(&page(), QPoint(0, 0)).x();
        QVERIFY(qAbs(left - (page().width() - left - column->width())) <= 20);
    }

    void choosingAVenueOpensIt() {
        showPicker(dashboard({venue("v1", "Arena", "sport"), venue("v2", "Bog‘", "dacha")}));
        QVERIFY(driver::click(&page(), QStringLiteral("Bog‘")));
        QCOMPARE(root().managementVenue(), QStringLiteral("v2"));
        QCOMPARE(root().section(), QStringLiteral("dashboard"));
    }

    void addingAVenue_data() {
        // One row for each condition: being the owner is not enough in the demo, and staff are not
        // offered the button outside it either.
        QTest::addColumn<QString>("actor");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("offered");
        QTest::newRow("owner") << "owner" << false << true;
        QTest::newRow("owner of the demo") << "owner" << true << false;
        QTest::newRow("staff") << "staff" << false << false;
    }
    void addingAVenue() {
        QFETCH(QString, actor);
        QFETCH(bool, demo);
        QFETCH(bool, offered);
        showPicker(dashboard({venue("v1", "Arena", "sport")}, actor, demo));
        QAbstractButton* add = driver::visibleButton(&page(), kAdd);
        QCOMPARE(add != nullptr, offered);
        if (!add) {
            return;
        }
        QVERIFY(!add->icon().isNull());
        QSignalSpy notices(&root(), &OwnerMobile::notice);
        QVERIFY(driver::click(&page(), kAdd));
        QCOMPARE(notices.size(), 1);
        // The fixture's dashboard holds no categories to register a venue under.
        QCOMPARE(notices[0][0].toString(),
                 root().t(QStringLiteral("Muassasa turlari yuklanmadi.")));
        QVERIFY(root().managementVenue().isEmpty());
    }

    void noVenueYet() {
        showPicker(dashboard({}));
        QVERIFY(cards().isEmpty());
        QVERIFY(
            driver::visibleLabelTexts(&page()).contains(QStringLiteral("Hozircha muassasa yo‘q.")));
        QVERIFY(driver::visibleButton(&page(), kAdd));
    }

    // While the root is busy the cards and "Muassasa qo‘shish" do nothing and
    // the progress bar runs below the list; the lock stays usable.
    void whileBusy() {
        showPicker(dashboard({venue("v1", "Arena", "sport"), venue("v2", "Bog‘", "dacha")}));
        Gate gate;
        // The task starts at once and stops at the gate, so the root is busy on the next line and
        // stays so until the gate opens. gate is captured by reference and must outlive the task.
        auto running = root().run([&]() -> QCoro::Task<> { co_await gate.passed(); });
        QVERIFY(root().busy());
        QCoreApplication::processEvents();

        auto* progress = page().findChild<QProgressBar*>();
        QVERIFY(shown(progress));
        QVERIFY(progress->mapTo(&page(), QPoint(0, 0)).y() >
                cards().last()->mapTo(&page(), QPoint(0, 0)).y());
        QAbstractButton* card = cards().first();
        QVERIFY(!card->isEnabled());
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(root().managementVenue().isEmpty());
        QVERIFY(!driver::visibleButton(&page(), kAdd)->isEnabled());
        auto* lock = page().findChild<QToolButton*>(QStringLiteral("lockButton"));
        QVERIFY(lock->isEnabled());
        QCOMPARE(lock->toolTip(), kLock);
        QVERIFY(!lock->icon().isNull());

        // The gate has to open before waiting for the task, or the wait would have nothing to end
        // it.
        gate.open();
        QVERIFY(!waitForOutcome(std::move(running)).failure);
        QCoreApplication::processEvents();
        QVERIFY(!shown(progress));
        QVERIFY(driver::click(&page(), QStringLiteral("Arena")));
        QCOMPARE(root().managementVenue(), QStringLiteral("v1"));
    }

    void showsTheMessageLine() {
        showPicker(dashboard({venue("v1", "Arena", "sport")}));
        auto running = root().run([]() -> QCoro::Task<> {
            throw ValidationError(QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring."));
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task instead of leaving the call itself.
            co_return;
        });
        // No failure comes out because run() takes the ValidationError itself, and its text
        // becomes the message that the page shows.
        QVERIFY(!waitForOutcome(std::move(running)).failure);
        QCoreApplication::processEvents();
        QLabel* message = label(QStringLiteral("venuePickerMessage"));
        QVERIFY(shown(message));
        QCOMPARE(message->text(), QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring."));

        root().saveLanguage(QStringLiteral("ru"));
        QCoreApplication::processEvents();
        // The message follows the language although it was raised earlier. This comparison alone
        // would also hold if t() returned its argument, so the next check demands a text that
        // differs from the source.
        QCOMPARE(message->text(),
                 root().t(QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.")));
        QVERIFY(message->text() != QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring."));
        auto* lock = page().findChild<QToolButton*>(QStringLiteral("lockButton"));
        QCOMPARE(lock->toolTip(), root().t(kLock));
        // The product's name stays as written.
        QVERIFY(driver::visibleLabelTexts(&page()).contains(QStringLiteral("Yolvora Management")));
    }

    // Without a local password the lock signs the user out of the program.
    void lockButtonLocks() {
        showPicker(dashboard({venue("v1", "Arena", "sport")}));
        QTest::mouseClick(page().findChild<QToolButton*>(QStringLiteral("lockButton")),
                          Qt::LeftButton);
        processEventsUntil([&] { return !root().busy(); });
        QVERIFY(!root().dashboard().has_value());
        QVERIFY(root().token().isEmpty());
    }

    // A new dashboard updates the cards in place; the list keeps its scroll position.
    void refreshKeepsTheScrollPosition() {
        QList<QJsonObject> venues;
        for (int i = 0; i < 30; ++i) {
            venues << venue(QStringLiteral("v%1").arg(i), QStringLiteral("Muassasa %1").arg(i),
                            "choyxona", "Choyxona", "Toshkent");
        }
        showPicker(dashboard(venues));
        auto* scroll = page().findChild<QScrollArea*>();
        QCoreApplication::processEvents();
        // Makes sure the list is long enough: with a smaller maximum the scroll bar would cut 200
        // down, and the later comparison would fail for the wrong reason.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(200);
        QAbstractButton* kept = cards()[3];

        // The change at index 3 comes before the removal, which moves v3 to index 2. Finding the
        // same widget there shows that cards are matched by venue and not by position: by
        // position, the third card would be the one that showed v2.
        venues[3] = venue("v3", "Yangi nom", "gaming", "Klub", "");
        venues.removeAt(0);
        root().applyDashboard(dashboard(venues));
        QCoreApplication::processEvents();
        QCOMPARE(scroll->verticalScrollBar()->value(), 200);
        QCOMPARE(cards().size(), 29);
        QCOMPARE(cards()[2], kept);
        QCOMPARE(kept->text(), QStringLiteral("Yangi nom"));
        QVERIFY(driver::visibleLabelTexts(&page()).contains(QStringLiteral("Klub")));
    }
};

QTEST_MAIN(VenuePickerPageTest)
#include "venue_picker_page_test.moc"
