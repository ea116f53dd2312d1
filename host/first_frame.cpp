#include "first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// The kernel's start time of this process on the monotonic clock, or -1.
// /proc/self/stat gives it in clock ticks since boot (boot time, which counts
// a suspend too); the difference of the two clocks now converts it.
std::int64_t processStart() {
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) {
        return -1;
    }
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 (starttime); the list starts at field 3 (state).
    constexpr qsizetype kStartTime = 22 - 3;
    if (fields.size() <= kStartTime) {
        return -1;
    }
    bool ok = false;
    const qint64 ticks = fields.at(kStartTime).toLongLong(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0) {
        return -1;
    }
    timespec boot{};
    timespec mono{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_MONOTONIC, &mono) != 0) {
        return -1;
    }
    const std::int64_t bootNow = std::int64_t(boot.tv_sec) * 1000000000 + boot.tv_nsec;
    const std::int64_t monoNow = std::int64_t(mono.tv_sec) * 1000000000 + mono.tv_nsec;
    const std::int64_t startBoot = ticks * (1000000000 / perSecond);
    return monoNow - (bootNow - startBoot);
#else
    return -1;
#endif
}

} // namespace

FirstFrameProbe* FirstFrameProbe::fromEnvironment() {
    const std::int64_t entered = now();
    const char* screen = std::getenv("SADORIK_FIRST_FRAME");
    if (screen == nullptr || *screen == '\0') {
        return nullptr;
    }
    const QString name = QString::fromUtf8(screen);
    if (name != QLatin1String("window") && objectNamesOf(name).isEmpty()) {
        std::fprintf(stderr,
                     "sadorik: SADORIK_FIRST_FRAME names no known screen (start, workspace)\n");
        std::exit(2);
    }
    return new FirstFrameProbe(name, entered);
}

FirstFrameProbe::FirstFrameProbe(QString screen, std::int64_t mainEntered)
    : m_screen(std::move(screen)), m_names(objectNamesOf(m_screen)), m_main(mainEntered) {}

std::int64_t FirstFrameProbe::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QStringList FirstFrameProbe::objectNamesOf(const QString& screen) {
    if (screen == QLatin1String("start")) {
        return {QStringLiteral("startPage")};
    }
    if (screen == QLatin1String("workspace")) {
        return {QStringLiteral("venuePicker"), QStringLiteral("workspacePage")};
    }
    return {};
}

void FirstFrameProbe::finish(const char* name, std::int64_t begin) {
    m_steps.push_back({QString::fromUtf8(name), begin, now()});
}

void FirstFrameProbe::watch(QWidget* window) {
    m_window = window;
    // Paint events go to each widget that paints, not to the window: the
    // application sees them all, and the native window's expose and update
    // requests, during which a frame is painted and flushed.
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event) {
    if (m_window == nullptr || m_reported) {
        return false;
    }
    if (watched == m_window->windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
        // Handled here (and so not again), so that the time is taken when the
        // frame is done.
        m_inFrame = true;
        watched->event(event);
        m_inFrame = false;
        if (m_painted) {
            m_reported = true;
            m_frame = now();
            QMetaObject::invokeMethod(this, &FirstFrameProbe::report, Qt::QueuedConnection);
        }
        return true;
    }
    if (event->type() != QEvent::Paint || m_painted) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != m_window) {
        return false;
    }
    bool awaited = m_screen == QLatin1String("window");
    for (const QString& name : m_names) {
        if (awaited) {
            break;
        }
        for (QWidget* page : m_window->findChildren<QWidget*>(name)) {
            if (page->isVisible() && (page == widget || page->isAncestorOf(widget))) {
                awaited = true;
                break;
            }
        }
    }
    if (awaited) {
        // The frame ends when the window's expose or update request is handled;
        // a paint outside one (a direct repaint) is done by the next posted call.
        m_painted = true;
        if (!m_inFrame) {
            m_reported = true;
            QMetaObject::invokeMethod(
                this, [this] { m_frame = now(); report(); }, Qt::QueuedConnection);
        }
    }
    return false;
}

void FirstFrameProbe::report() {
    const std::int64_t frame = m_frame;
    QCoreApplication::instance()->removeEventFilter(this);
    QJsonArray steps;
    for (const Step& s : m_steps) {
        steps.append(QJsonObject{{QStringLiteral("name"), s.name},
                                 {QStringLiteral("begin"), qint64(s.begin)},
                                 {QStringLiteral("end"), qint64(s.end)}});
    }
    const QVariantList recorded =
        QCoreApplication::instance()->property("sadorikStartupSteps").toList();
    for (const QVariant& step : recorded) {
        steps.append(QJsonObject::fromVariantMap(step.toMap()));
    }
    const QJsonObject line{{QStringLiteral("screen"), m_screen},
                           {QStringLiteral("processStart"), qint64(processStart())},
                           {QStringLiteral("main"), qint64(m_main)},
                           {QStringLiteral("frame"), qint64(frame)},
                           {QStringLiteral("steps"), steps}};
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::printf("sadorik-first-frame %s\n", text.constData());
    std::fflush(stdout);
    QCoreApplication::quit();
}
