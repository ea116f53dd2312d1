// The customer history block inside the booking details: every state it can
// show, driven by the answers a loader gives.
#include "finance/ui/management_customer_history.h"

#include "task_wait.h"
#include "widget_driver.h"

#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QCoroTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

// Shows the history block with loaders that answer at once, wait, or throw, and then reads back
// its state and visible labels. The block starts its loader when shown and moves from Loading to
// Shown or Failed; a button in the failed state starts it again. Texts are passed through
// unchanged.
const auto kTranslate = [](const QString& text) { return text; };
// Puts a prefix before the raw date, so an expected text shows that the date went through the
// formatter the block was given.
const auto kDate = [](const QString& iso) { return QStringLiteral("day of ") + iso; };

// The texts shown, the block's own widgets in order.
QStringList shownTexts(const QWidget* block) {
    QStringList texts;
    for (const QString& text : driver::visibleLabelTexts(block)) {
        if (!text.isEmpty()) {
            texts << text;
        }
    }
    return texts;
}

} // namespace

class ManagementCustomerHistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("texts");
        // The count and the regular flag are filled in on purpose: available set to false must
        // outweigh them.
        QTest::newRow("not available: nothing, not even the title")
            << QJsonObject{{"available", false}, {"count", 4}, {"regular", true}} << QStringList{};
        QTest::newRow("no earlier visit")
            << QJsonObject{{"available", true}, {"count", 0}, {"recent", QJsonArray()}}
            << QStringList{"Avvalgi tashriflar", "So‘nggi 12 oy: 0",
                           "Tasdiqlangan avvalgi tashrif topilmadi."};
        // The regular badge stands between the title and the count. The answer has no recent list,
        // which must be accepted.
        QTest::newRow("a regular with a favourite room")
            << QJsonObject{{"available", true},
                           {"count", 7},
                           {"regular", true},
                           {"favoriteRoom", "Ayvon"}}
            << QStringList{"Avvalgi tashriflar", "Doimiy mijoz", "So‘nggi 12 oy: 7",
                           "Ko‘p tanlagan xona: Ayvon"};
    }
    void answers() {
        QFETCH(QJsonObject, answer);
        QFETCH(QStringList, texts);
        // A coroutine lambda keeps its captures in the lambda object and not in the coroutine
        // frame, so the loader has to outlive the running task. Here it is moved into the block.
        ManagementCustomerHistory::Loader loader = [answer]() -> QCoro::Task<QJsonObject> {
            co_return answer;
        };
        ManagementCustomerHistory block(std::move(loader), kTranslate, kDate);
        block.show();
        // Loading is asynchronous, so the state is polled while events are processed.
        QTRY_COMPARE(block.state(), ManagementCustomerHistory::State::Shown);
        QCOMPARE(shownTexts(&block), texts);
        // With nothing to show, the frame must be absent as well, or an empty box would remain in
        // the booking details.
        QCOMPARE(block.findChild<QFrame*>(QStringLiteral("customerHistoryBox")) != nullptr,
                 !texts.isEmpty());
    }

    void recentVisitsOpenFromTheCollapsedSection() {
        const QJsonObject answer{
            {"available", true},
            {"count", 2},
            {"recent", QJsonArray{QJsonObject{{"date", "2025-03-01T07:00:00Z"}, {"room", "Ayvon"}},
                                  QJsonObject{{"date", "2025-02-01T07:00:00Z"}}}}};
        ManagementCustomerHistory::Loader loader = [answer]() -> QCoro::Task<QJsonObject> {
            co_return answer;
        };
        ManagementCustomerHistory block(loader, kTranslate, kDate);
        block.show();
        QTRY_COMPARE(block.state(), ManagementCustomerHistory::State::Shown);
        // The visits are loaded but stay hidden until the section is opened.
        QVERIFY(!shownTexts(&block).contains("day of 2025-03-01T07:00:00Z"));
        auto* toggle = block.findChild<QToolButton*>(QStringLiteral("recentVisitsToggle"));
        QVERIFY(toggle != nullptr);
        QCOMPARE(toggle->text(), QStringLiteral("So‘nggi tashriflar"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // A visit without a room shows its date alone.
        QCOMPARE(shownTexts(&block), (QStringList{"Avvalgi tashriflar", "So‘nggi 12 oy: 2",
                                                  "day of 2025-03-01T07:00:00Z", "Ayvon",
                                                  "day of 2025-02-01T07:00:00Z"}));
    }

    void pendingThenFailedThenReloaded() {
        // Shared, because the loader is copied into the block and the test must see the same
        // counter as that copy.
        auto calls = std::make_shared<int>(0);
        ManagementCustomerHistory::Loader loader = [calls]() -> QCoro::Task<QJsonObject> {
            // Taken before the wait and kept in the coroutine's own frame: the first call fails
            // and the second one succeeds.
            const int call = ++*calls;
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            if (call == 1) {
                throw std::runtime_error("offline");
            }
            co_return QJsonObject{{"available", true}, {"count", 1}};
        };
        ManagementCustomerHistory block(loader, kTranslate, kDate);
        block.show();
        // The loader waits on a timer, which cannot fire before events are processed, so Loading
        // is certain to be seen here.
        QCOMPARE(block.state(), ManagementCustomerHistory::State::Loading);
        QVERIFY(block.findChild<QProgressBar*>()->isVisible());

        QTRY_COMPARE(block.state(), ManagementCustomerHistory::State::Failed);
        // No label is visible after a failure, not even the title or the exception's text.
        QCOMPARE(shownTexts(&block), QStringList{});
        QVERIFY(driver::click(&block, QStringLiteral("Tashrif tarixini qayta yuklash")));
        QCOMPARE(block.state(), ManagementCustomerHistory::State::Loading);
        QTRY_COMPARE(block.state(), ManagementCustomerHistory::State::Shown);
        // One call from showing the block and one from the button, so a failure is not retried by
        // itself.
        QCOMPARE(*calls, 2);
        QCOMPARE(shownTexts(&block), (QStringList{"Avvalgi tashriflar", "So‘nggi 12 oy: 1"}));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(ManagementCustomerHistoryTest)
#include "management_customer_history_test.moc"
