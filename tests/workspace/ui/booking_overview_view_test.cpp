// The overview block: figures in columns by width, the two charts with their
// bars, the empty texts, and the charts stacked on a narrow page.
#include "workspace/ui/booking_overview_view.h"

#include "core/background_work.h"
#include "core/formatting.h"

#include "task_wait.h"
#include "widget_driver.h"
#include "workspace_fixture.h"

#include <QFrame>
#include <QJsonArray>
#include <QProgressBar>
#include <QSemaphore>
#include <QTest>

using namespace workspace_fixture;
using namespace Qt::StringLiterals;

class BookingOverviewViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyThenFilled() {
        Root fixture;
        BookingOverviewView view(*fixture.root);
        view.resize(900, 700);
        view.show();
        view.setBookings({}, 900);
        QCOMPARE(view.figureTexts(),
                 (QStringList{"Jami bronlar\n0", "Kutilayotgan\n0", "Tasdiqlangan\n0",
                              "Yakunlangan\n0", "Mehmonlar\n0", "Bron summasi (so‘m)\n0"}));
        for (OverviewChart* chart : {view.monthChart(), view.dishChart()}) {
            QVERIFY(driver::visibleLabelTexts(chart).contains(u"Hozircha yozuv topilmadi."_s));
        }
        QVERIFY(view.chartsSideBySide());

        const QJsonArray items{QJsonObject{{"name", "Osh"}, {"quantity", 0.4}}};
        view.setBookings({QJsonObject{{"status", "confirmed"},
                                      {"start", "2026-03-05T10:00:00Z"},
                                      {"guests", 4},
                                      {"total", 1250000},
                                      {"items", items}}},
                         500);
        QCOMPARE(view.figureTexts().last(), u"Bron summasi (so‘m)\n1 250 000"_s);
        QVERIFY(!view.chartsSideBySide());
        QVERIFY(driver::visibleLabelTexts(view.monthChart()).contains(u"2026-03"_s));
        // The largest value 0.4 keeps the scale 1: the bar is filled to 0.4.
        const auto bars = view.dishChart()->findChildren<QProgressBar*>(u"chartBar"_s);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->value(), 400);
        // Two columns below 510: each figure (500 − 8) / 2 wide.
        const auto panels = view.findChild<QWidget*>(u"overviewFigures"_s)->findChildren<QFrame*>();
        QVERIFY(!panels.isEmpty());
        QCOMPARE(panels.first()->width(), 246);
    }

    // A long list is worked out on a worker; a list set meanwhile wins over
    // the overview of the one it replaced, whenever that arrives.
    void longListOnAWorker() {
        Root fixture;
        BookingOverviewView view(*fixture.root);
        view.resize(900, 700);
        view.show();
        view.setBookings({}, 900);
        QList<QJsonObject> many;
        for (qsizetype i = 0; i <= BookingOverviewView::kInlineBookings; ++i) {
            many.append(QJsonObject{{"status", "pending"},
                                    {"start", "2026-04-01T10:00:00Z"},
                                    {"guests", 1},
                                    {"total", 1000}});
        }
        const QString count = formattedNumber(double(many.size()));
        // Every worker is held, so that the overview cannot be done before
        // the update ends.
        QSemaphore held;
        const int workers = background::pool().maxThreadCount();
        for (int i = 0; i < workers; ++i) {
            background::pool().start([&held] { held.acquire(); });
        }
        view.setBookings(many, 900);
        QVERIFY(view.overviewPending());
        // Not in this update: what was shown stays until the worker is done.
        QCOMPARE(view.figureTexts().first(), u"Jami bronlar\n0"_s);
        held.release(workers);
        processEventsUntil([&view] { return !view.overviewPending(); }, "the long list's overview");
        QCOMPARE(view.figureTexts().first(), u"Jami bronlar\n"_s + count);
        QCOMPARE(view.figureTexts().at(1), u"Kutilayotgan\n"_s + count);
        QVERIFY(driver::visibleLabelTexts(view.monthChart()).contains(u"2026-04"_s));

        // The long list again, then a short one at once: the short one stays.
        view.setBookings(many, 900);
        view.setBookings({QJsonObject{{"status", "confirmed"}, {"start", "2026-05-01T10:00:00Z"}}},
                         900);
        QVERIFY(!view.overviewPending());
        background::pool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(view.figureTexts().first(), u"Jami bronlar\n1"_s);
        QVERIFY(!driver::visibleLabelTexts(view.monthChart()).contains(u"2026-04"_s));
    }
};

QTEST_MAIN(BookingOverviewViewTest)
#include "booking_overview_view_test.moc"
