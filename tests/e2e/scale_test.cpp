// A large account against the demo service (50 000 bookings): the user types
// into the booking list's search while a live refresh brings a new dashboard;
// no typed character is lost, and afterwards the list shows the new state.
// Runs under a Secret Service (scripts/test).
#include "core/records.h"
#include "shell/owner_workspace.h"
#include "workspace/booking_table_model.h"
#include "workspace/ui/booking_list_page.h"

#include "app_harness.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

class ScaleEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService({QStringLiteral("--bookings"), QStringLiteral("50000")}),
                 qPrintable(m_app->demo().errorText()));
        // The service makes its answer of 50 000 bookings on the first request
        // and keeps it: made here, so that the program's sign-in does not wait
        // for it. Built with the sanitizers, the service takes 30 to 40 s for
        // it (its allocator's bookkeeping), near the program's 35 s for an answer.
        const QString token =
            m_app->demo().signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        QCOMPARE(m_app->demo().call("GET", QStringLiteral("dashboard"), {}, token).status, 200);
    }

    void cleanup() {
        m_app->signOutAndStop();
        m_app.reset();
    }

    void typingWhileALiveRefreshLands() {
        m_app->startProgram(QSize(1400, 900));
        // The program's clock runs `ahead` seconds before the wall clock, so
        // the test can make the next poll due.
        auto ahead = std::make_shared<std::atomic<int>>(0);
        m_app->root().setClock(
            [ahead] { return QDateTime::currentDateTimeUtc().addSecs(ahead->load()); });
        QVERIFY(m_app->signIn(QStringLiteral("demo"), QStringLiteral("demo12345")));
        QVERIFY(m_app->root().dashboard()->value(QStringLiteral("bookings")).toArray().size() >=
                50000);
        QVERIFY(m_app->openVenue(QStringLiteral("v-bahor")));
        QVERIFY(m_app->openSection(QStringLiteral("bookings")));
        auto* page = m_app->page<BookingListPage>();
        QVERIFY(page != nullptr);

        // Pending requests of the teahouse; elsewhere the first gets
        // confirmed. The others are confirmed one by one when a refresh
        // happened to land between two rounds of typing, to bring another.
        QStringList pending;
        for (const QJsonObject& b : m_app->root().bookings()) {
            if (value(b, QStringLiteral("status")) == QLatin1String("pending")) {
                pending.append(value(b, QStringLiteral("id")));
                if (pending.size() == 20) {
                    break;
                }
            }
        }
        QVERIFY(pending.size() >= 2);
        const QString target = pending.takeFirst();
        const QString token =
            m_app->demo().signIn(QStringLiteral("demo"), QStringLiteral("demo12345"));
        const auto confirm = [&](const QString& id) {
            return m_app->demo()
                .call("PATCH", QStringLiteral("bookings/") + id + QStringLiteral("/status"),
                      {{QStringLiteral("status"), QStringLiteral("confirmed")}}, token)
                .status;
        };
        QCOMPARE(confirm(target), 200);

        QLineEdit* search = driver::lineEdit(page, QStringLiteral("bookingSearch"));
        QVERIFY(search != nullptr);
        search->setFocus();
        QSignalSpy applied(&m_app->root(), &OwnerMobile::dashboardApplied);
        // The next tick polls; the user types the booking's number over and
        // over until the new dashboard has landed in the middle of it.
        *ahead = 25;
        QDeadlineTimer deadline(std::chrono::minutes(3));
        bool landedWhileTyping = false;
        while (!landedWhileTyping) {
            QVERIFY2(!deadline.hasExpired(), "the live refresh did not land while typing");
            if (applied.count() > 0) {
                // The last refresh landed between words: change something
                // else and make the next poll due again.
                QVERIFY2(!pending.isEmpty(), "no more bookings to change");
                QCOMPARE(confirm(pending.takeFirst()), 200);
                applied.clear();
                *ahead += 25;
            }
            QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(search, Qt::Key_Backspace);
            QCOMPARE(search->text(), QString());
            for (qsizetype i = 0; i < target.size(); ++i) {
                const int before = int(applied.count());
                QTest::keyClicks(search, target.mid(i, 1));
                // Let the program run a little between two keys, as it does
                // for a person typing.
                QTest::qWait(20);
                QCOMPARE(search->text(), target.left(i + 1));
                QCOMPARE(m_app->workspace().searchText(), target.left(i + 1));
                if (applied.count() > before && i + 1 < target.size()) {
                    landedWhileTyping = true;
                }
            }
        }
        QCOMPARE(search->text(), target);

        // The list shows that booking alone, now confirmed.
        BookingTableModel* model = page->model();
        processEventsUntil(
            [model] {
                return model->rowCount() == 1 &&
                       model->index(0, BookingTableModel::Status).data().toString() ==
                           QStringLiteral("Tasdiqlangan");
            },
            "the confirmed booking alone in the list");
        const QJsonObject row = model->rows().at(0);
        QCOMPARE(value(row, QStringLiteral("id")), target);
        QCOMPARE(value(row, QStringLiteral("status")), QStringLiteral("confirmed"));
    }
};

QTEST_MAIN(ScaleEndToEndTest)
#include "scale_test.moc"
