#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

// How long a test waits for anything before it fails: far longer than any
// step of the program takes, far shorter than the test runner's limit.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

// A wait that ran out: the test fails with what it waited for.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a coroutine ended: its result, or the failure it raised.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <> struct TaskOutcome<void> {
    bool completed = false;
    std::exception_ptr failure;
};

namespace taskwait_detail {

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, TaskOutcome<T>& outcome, bool& done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.completed = true;
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    done = true;
}

// Runs the event loop until `done()` holds; past the deadline the current
// test fails with `what` (and the wait throws, so nothing runs on half-done).
template <typename Done>
void runUntil(Done done, const char* what, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // Wakes the loop now and then so the deadline is seen on a quiet loop.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired()) {
            const std::string message = std::string("Timed out waiting for ") + what;
            QTest::qFail(message.c_str(), __FILE__, __LINE__);
            throw WaitTimedOut(message);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace taskwait_detail

// Runs the event loop until `task` has ended and tells how it ended. Unlike
// QCoro::waitFor, a failure of the task is handed back instead of being lost.
// Fails the test after `timeout`.
template <typename T>
TaskOutcome<T> waitForOutcome(QCoro::Task<T> task,
                              std::chrono::milliseconds timeout = kWaitLimit) {
    TaskOutcome<T> outcome;
    bool done = false;
    auto watcher = taskwait_detail::capture(std::move(task), outcome, done);
    taskwait_detail::runUntil([&done] { return done; }, "a task to end", timeout);
    return outcome;
}

// Runs the event loop until `condition` holds; fails the test with `what`
// after `timeout`.
template <typename Condition>
void processEventsUntil(Condition condition, const char* what = "the condition",
                        std::chrono::milliseconds timeout = kWaitLimit) {
    taskwait_detail::runUntil(condition, what, timeout);
}

// Runs the event loop until `task` has ended; answers its result or rethrows its failure.
template <typename T> T awaitResult(QCoro::Task<T> task) {
    TaskOutcome<T> outcome = waitForOutcome(std::move(task));
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}
