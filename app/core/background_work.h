// The threads that read, prepare and let go of dashboards.
#pragma once

#include <QThreadPool>

#include <utility>

namespace background {

// A pool of its own for work the user does not wait on frame by frame (a new
// dashboard read and prepared, an old one let go). Its threads run at a lower
// processor priority than the UI thread (on Linux a nice value of
// kNiceness), so that on a busy machine with few processors the window wins
// a processor whenever it has a frame to make, and the work takes the rest.
// Used from the UI thread.
QThreadPool& pool();

// How much lower than the program's own priority the pool's threads run.
inline constexpr int kNiceness = 5;

// Lowers the calling thread's priority by kNiceness, once per thread; what the
// pool's threads do before each task. Returns whether the thread now runs
// lowered (false where the system has no such setting or refused it).
bool lowerThisThread();

// Hands `held` to the pool, which lets it go there: for what a screen kept of
// the dashboard before (its bookings, what was prepared of them) when it takes
// the new one, so that the freeing of a large account's bookings is not done
// in a screen update. Move the value in; a copy left with the caller would
// leave the last reference, and the freeing, on the UI thread.
template <typename T> void letGo(T held) {
    pool().start([held = std::move(held)]() mutable {
        lowerThisThread();
        T gone = std::move(held);
    });
}

} // namespace background
