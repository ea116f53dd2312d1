// What the benchmarks of the UI thread measure: the stretches between two
// turns of its event loop while some work runs, how long the thread itself
// ran in them (the rest it waited for a processor), and, with
// SADORIK_BENCH_TRACE, what ran in the long ones. Linux only.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// With SADORIK_BENCH_TRACE set, every event the UI thread dispatches is
// noted (what it was for, the thread's processor time, its page faults and
// the times the scheduler took the processor from it), and every stretch
// between two turns of the loop in which the thread ran longer than
// SADORIK_BENCH_TRACE milliseconds is written to stderr with the events
// that ran in it: what the UI thread does in its longest stretches.
struct ThreadMark {
    qint64 wall = 0;
    qint64 cpu = 0;
    long minorFaults = 0;
    long majorFaults = 0;
    long preempted = 0;
};
inline ThreadMark threadMark() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    timespec wall{};
    ::clock_gettime(CLOCK_MONOTONIC, &wall);
    return {qint64(wall.tv_sec) * 1000000000 + wall.tv_nsec,
            qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec, usage.ru_minflt, usage.ru_majflt,
            usage.ru_nivcsw};
}

struct TracedEvent {
    ThreadMark before;
    ThreadMark after;
    int type = 0;
    QByteArray receiver;
};

// The stretches' tracer of the UI thread (one per process), fed by the
// application's notify().
class StretchTracer {
public:
    static StretchTracer& instance() {
        static StretchTracer tracer;
        return tracer;
    }
    bool tracing() const { return m_limitMs >= 0; }
    double limitMs() const { return m_limitMs; }
    // Dispatches an event through `notify`, noting it when it is the UI
    // thread's own (not one sent from inside another).
    template <typename Notify> bool dispatch(QEvent* event, QObject* receiver, Notify notify) {
        if (!tracing() || QThread::currentThread() != QCoreApplication::instance()->thread() ||
            m_depth > 0) {
            return notify();
        }
        ++m_depth;
        TracedEvent traced;
        traced.type = int(event->type());
        traced.receiver = receiver->metaObject()->className();
        traced.before = threadMark();
        const bool done = notify();
        traced.after = threadMark();
        --m_depth;
        if (traced.after.cpu - traced.before.cpu > 200000) {
            m_events.push_back(std::move(traced));
        }
        return done;
    }
    // Writes what ran between `from` and `to` when the thread ran longer
    // than the limit, and forgets the events noted so far.
    void report(const ThreadMark& from, const ThreadMark& to) {
        const double ranMs = double(to.cpu - from.cpu) / 1e6;
        if (tracing() && ranMs > m_limitMs) {
            std::fprintf(stderr,
                         "stretch %.6f-%.6f s: %.2f ms on the clock, ran %.2f ms, minor faults "
                         "%ld, major faults %ld, preempted %ld times\n",
                         double(from.wall) / 1e9, double(to.wall) / 1e9,
                         double(to.wall - from.wall) / 1e6, ranMs,
                         to.minorFaults - from.minorFaults, to.majorFaults - from.majorFaults,
                         to.preempted - from.preempted);
            qint64 inEvents = 0;
            for (const TracedEvent& e : m_events) {
                if (e.before.wall < from.wall || e.after.wall > to.wall) {
                    continue;
                }
                inEvents += e.after.cpu - e.before.cpu;
                std::fprintf(stderr,
                             "  event %d to %s: %.2f ms on the clock, ran %.2f ms, minor faults "
                             "%ld, preempted %ld\n",
                             e.type, e.receiver.constData(),
                             double(e.after.wall - e.before.wall) / 1e6,
                             double(e.after.cpu - e.before.cpu) / 1e6,
                             e.after.minorFaults - e.before.minorFaults,
                             e.after.preempted - e.before.preempted);
            }
            std::fprintf(stderr, "  outside events: ran %.2f ms\n",
                         double(to.cpu - from.cpu - inEvents) / 1e6);
        }
        m_events.clear();
    }

private:
    StretchTracer() {
        const QByteArray limit = qgetenv("SADORIK_BENCH_TRACE");
        m_limitMs = limit.isEmpty() ? -1 : limit.toDouble();
    }
    double m_limitMs = -1;
    int m_depth = 0;
    std::vector<TracedEvent> m_events;
};

// The benchmark's application (QCoreApplication or QApplication) with every
// event of the UI thread going through the tracer.
template <typename Base> class TracingApplication : public Base {
public:
    TracingApplication(int& argc, char** argv) : Base(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        return StretchTracer::instance().dispatch(
            event, receiver, [&] { return Base::notify(receiver, event); });
    }
};

inline StretchTracer* tracer() {
    return &StretchTracer::instance();
}

// Notes on stderr when a step of the measured work begins, with tracing on.
inline void step(const char* what) {
    if (tracer()->tracing()) {
        std::fprintf(stderr, "at %.6f s: %s\n", double(threadMark().wall) / 1e9, what);
    }
}

// The calling thread's time on a processor and waiting for one, in ns
// (Linux: /proc/thread-self/schedstat); zeros when it cannot be read.
struct ThreadTimes {
    qint64 ran = 0;
    qint64 waited = 0;
};
inline ThreadTimes threadTimes(int fd) {
    char text[128] = {};
    const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    ThreadTimes out;
    if (n > 0) {
        long long ran = 0;
        long long waited = 0;
        if (std::sscanf(text, "%lld %lld", &ran, &waited) == 2) {
            out = {ran, waited};
        }
    }
    return out;
}

// The stretches between two turns of the event loop while `work` runs (a
// 1 ms timer notes when it gets to run): the longest on the clock, and the
// longest time the thread itself ran within one, which is what the program
// does in a turn; the rest of a gap it waited for a processor the machine's
// other work held (or slept).
struct Gaps {
    double longestMs = 0;
    double longestRunMs = 0;
    double waitedInLongestMs = 0;
    double ranInLongestMs = 0;

    // Keeps the worse of this and `other`, measure by measure.
    void keepWorst(const Gaps& other) {
        if (other.longestMs > longestMs) {
            longestMs = other.longestMs;
            waitedInLongestMs = other.waitedInLongestMs;
            ranInLongestMs = other.ranInLongestMs;
        }
        longestRunMs = std::max(longestRunMs, other.longestRunMs);
    }

    // The benchmark's counters: the longest gap on the clock (what the user
    // sees on this machine as loaded as it is), how much of it the thread ran
    // and waited for a processor, and the longest the thread itself was busy
    // between two turns.
    template <typename State> void count(State& state) const {
        state.counters["longest_gap_ms"] = longestMs;
        state.counters["gap_ran_ms"] = ranInLongestMs;
        state.counters["gap_waiting_for_cpu_ms"] = waitedInLongestMs;
        state.counters["longest_busy_ms"] = longestRunMs;
    }
};
template <typename Work> Gaps longestGaps(Work work) {
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    ThreadTimes lastTimes = threadTimes(fd);
    Gaps gaps;
    ThreadMark lastMark = threadMark();
    const auto note = [&] {
        const qint64 t = clock.nsecsElapsed();
        const ThreadTimes times = threadTimes(fd);
        const ThreadMark mark = threadMark();
        tracer()->report(lastMark, mark);
        lastMark = mark;
        const double gap = double(t - last) / 1e6;
        if (gap > gaps.longestMs) {
            gaps.longestMs = gap;
            gaps.waitedInLongestMs = double(times.waited - lastTimes.waited) / 1e6;
            gaps.ranInLongestMs = double(times.ran - lastTimes.ran) / 1e6;
        }
        gaps.longestRunMs = std::max(gaps.longestRunMs, double(times.ran - lastTimes.ran) / 1e6);
        last = t;
        lastTimes = times;
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, note);
    beat.start();
    // Let the beat settle, do the work as its turns come, then one more beat.
    QEventLoop settle;
    QTimer::singleShot(5, &settle, &QEventLoop::quit);
    settle.exec();
    last = clock.nsecsElapsed();
    lastTimes = threadTimes(fd);
    lastMark = threadMark();
    tracer()->report(lastMark, lastMark);
    gaps = {};
    work();
    note();
    QEventLoop after;
    QTimer::singleShot(5, &after, &QEventLoop::quit);
    after.exec();
    beat.stop();
    if (fd >= 0) {
        ::close(fd);
    }
    return gaps;
}
