#include "core/background_work.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace background {

QThreadPool& pool() {
    // Owned by the application, which waits for its work when it ends (as it
    // does for Qt's global pool); made again for a later application.
    static QPointer<QThreadPool> threads;
    if (!threads) {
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
