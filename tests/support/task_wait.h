#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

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

} // namespace taskwait_detail

// Runs the event loop until `task` has ended and tells how it ended. Unlike
// QCoro::waitFor, a failure of the task is handed back instead of being lost.
template <typename T> TaskOutcome<T> waitForOutcome(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    bool done = false;
    auto watcher = taskwait_detail::capture(std::move(task), outcome, done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return outcome;
}

// Runs the event loop until `condition` holds.
template <typename Condition> void processEventsUntil(Condition condition) {
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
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
