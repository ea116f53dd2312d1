// The threads that read and let go of dashboards: they run below the UI
// thread's priority, a dashboard is read and prepared on them, and what was
// prepared of the dashboard before is freed there, not on the UI thread.
#include "core/background_work.h"
#include "core/owner_mobile.h"
#include "task_wait.h"
#include "test_config.h"
#include "test_platform.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The calling thread's own nice value.
int threadNiceness() {
#ifdef Q_OS_LINUX
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
#else
    return 0;
#endif
}

// Where a preparation ran and where what it made was freed.
struct Seen {
    QMutex lock;
    QThread* preparedOn = nullptr;
    int preparedAtNiceness = 0;
    QList<QThread*> freedOn;
};

QByteArray dashboardBytes(const char* revision) {
    return QJsonDocument(
               QJsonObject{
                   {QStringLiteral("venues"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("v1")}}}},
                   {QStringLiteral("bookings"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("b1")},
                                           {QStringLiteral("venueId"), QStringLiteral("v1")}}}},
                   {QStringLiteral("revision"), QString::fromLatin1(revision)}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT
private:
    TestConfig m_config;
    std::unique_ptr<Platform> m_platform = makeTestPlatform();

private Q_SLOTS:
    void poolThreadsRunBelowTheUiThread() {
#ifndef Q_OS_LINUX
        QSKIP("A thread's own priority is set on Linux only.");
#endif
        const int ui = threadNiceness();
        QFuture<std::pair<bool, int>> probe = QtConcurrent::run(&background::pool(), [] {
            const bool lowered = background::lowerThisThread();
            // Asked again on the same thread, nothing is lowered twice.
            background::lowerThisThread();
            return std::make_pair(lowered, threadNiceness());
        });
        const auto [lowered, niceness] = probe.result();
        QVERIFY(lowered);
        QCOMPARE(niceness, std::min(19, ui + background::kNiceness));
        // The UI thread keeps its own.
        QCOMPARE(threadNiceness(), ui);
    }

    void dashboardsAreReadAndLetGoOffTheUiThread() {
        auto seen = std::make_shared<Seen>();
        OwnerMobile root(*m_platform);
        root.addDashboardPreparer(
            QStringLiteral("test.where"),
            [seen](const QJsonObject&,
                   const std::shared_ptr<const void>&) -> std::shared_ptr<const void> {
                {
                    QMutexLocker hold(&seen->lock);
                    seen->preparedOn = QThread::currentThread();
                    seen->preparedAtNiceness = threadNiceness();
                }
                return std::shared_ptr<const int>(new int(1), [seen](const int* made) {
                    QMutexLocker hold(&seen->lock);
                    seen->freedOn.append(QThread::currentThread());
                    delete made;
                });
            });
        const int ui = threadNiceness();
        {
            const OwnerMobile::DashboardAnswer first =
                awaitResult(root.readDashboardAnswer(200, dashboardBytes("r1")));
            root.installDashboard(first);
        }
        {
            QMutexLocker hold(&seen->lock);
            QVERIFY(seen->preparedOn != nullptr);
            QVERIFY(seen->preparedOn != QThread::currentThread());
#ifdef Q_OS_LINUX
            QCOMPARE(seen->preparedAtNiceness, std::min(19, ui + background::kNiceness));
#endif
            QVERIFY(seen->freedOn.isEmpty());
        }
        {
            // The second answer is awaited in an event loop of its own, in
            // which what the first read left to be deleted later stays
            // posted, as it does when a worker is done before its answer is
            // awaited. Nothing the UI thread deletes later may still hold the
            // first dashboard.
            TaskOutcome<OwnerMobile::DashboardAnswer> second;
            bool done = false;
            auto awaiting = taskwait_detail::capture(
                root.readDashboardAnswer(200, dashboardBytes("r2")), second, done);
            if (!done) {
                QEventLoop loop;
                QTimer poll;
                connect(&poll, &QTimer::timeout, &loop, [&] {
                    if (done) {
                        loop.quit();
                    }
                });
                poll.start(1);
                QTimer::singleShot(kWaitLimit, &loop, &QEventLoop::quit);
                loop.exec();
            }
            QVERIFY2(done, "the second answer was not read");
            QVERIFY(!second.failure);
            root.installDashboard(*second.value);
        }
        QCOMPARE(root.dashboard()->value(QStringLiteral("revision")).toString(),
                 QStringLiteral("r2"));
        // The first dashboard's preparation is freed on a pool thread once
        // the pool is done, with no event of the UI thread run in between.
        background::pool().waitForDone();
        {
            QMutexLocker hold(&seen->lock);
            QCOMPARE(seen->freedOn.size(), 1);
            QVERIFY(seen->freedOn.first() != QThread::currentThread());
        }
        // Signing out lets the last dashboard go on a pool thread too.
        awaitResult(root.clearSession());
        QVERIFY(!root.dashboard());
        background::pool().waitForDone();
        QMutexLocker hold(&seen->lock);
        QCOMPARE(seen->freedOn.size(), 2);
        QVERIFY(seen->freedOn.last() != QThread::currentThread());
    }

    void letGoFreesOnAPoolThread() {
        struct Marker {
            std::shared_ptr<Seen> seen;
            ~Marker() {
                if (seen) {
                    QMutexLocker hold(&seen->lock);
                    seen->freedOn.append(QThread::currentThread());
                }
            }
        };
        auto seen = std::make_shared<Seen>();
        auto marker = std::make_shared<Marker>();
        marker->seen = seen;
        background::letGo(std::move(marker));
        processEventsUntil(
            [&] {
                QMutexLocker hold(&seen->lock);
                return !seen->freedOn.isEmpty();
            },
            "the value handed over to be freed");
        QMutexLocker hold(&seen->lock);
        QCOMPARE(seen->freedOn.size(), 1);
        QVERIFY(seen->freedOn.first() != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(BackgroundWorkTest)
#include "background_work_test.moc"
