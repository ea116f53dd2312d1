#include "core/background_work.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace background {

namespace {

// With glibc's defaults a block freed by the UI thread may be handed back to
// the system at once (a block of 128 KiB or more is unmapped, and a heap top
// grown past its trim threshold is cut back): at 100 000 bookings that was up
// to 6 ms of one screen update spent unmapping pages. Blocks up to 32 MiB
// come from the heap instead, and a heap keeps up to 256 MiB free at its top
// for the next dashboard rather than handing it back and faulting it in again.
void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace

QThreadPool& pool() {
    // Owned by the application, which waits for its work when it ends (as it
    // does for Qt's global pool); made again for a later application.
    static QPointer<QThreadPool> threads;
    if (!threads) {
        static const bool tuned = (keepFreedMemoryForReuse(), true);
        Q_UNUSED(tuned);
        threads = new QThreadPool(QCoreApplication::instance());
        threads->setObjectName(QStringLiteral("background"));
        // A dashboard's reading and the letting go of the one before it may
        // overlap; more threads would only share the same processors.
        threads->setMaxThreadCount(2);
    }
    return *threads;
}

bool lowerThisThread() {
#ifdef Q_OS_LINUX
    thread_local const bool lowered = [] {
        // On Linux a thread's nice value is its own: PRIO_PROCESS with the
        // thread's id changes this thread only.
        const pid_t self = ::gettid();
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, id_t(self));
        if (errno != 0) {
            return false;
        }
        return ::setpriority(PRIO_PROCESS, id_t(self), now + kNiceness) == 0;
    }();
    return lowered;
#else
    return false;
#endif
}

} // namespace background
