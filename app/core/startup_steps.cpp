/*
 * Keeps named time spans as a list of maps in a dynamic property of the application object. A
 * caller takes now() before the work and hands it to finish() afterwards.
 */
#include "core/startup_steps.h"

#include <QCoreApplication>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>

namespace startup_steps {

namespace {

const char* const kProperty = "sadorikStartupSteps";

} // namespace

bool enabled() {
    // Set at the first call; a later change to the environment has no effect.
    static const bool on = qEnvironmentVariableIsSet("SADORIK_FIRST_FRAME");
    return on;
}

qint64 now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void finish(const char* name, qint64 begin) {
    if (!enabled()) {
        return;
    }
    const qint64 end = now();
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is nowhere to keep the step, so it is dropped.
    if (application == nullptr) {
        return;
    }
    const QString key = QString::fromUtf8(name);
    QVariantList steps = application->property(kProperty).toList();
    for (const QVariant& step : steps) {
        if (step.toMap().value(QStringLiteral("name")).toString() == key) {
            return;
        }
    }
    steps.append(QVariantMap{{QStringLiteral("name"), key},
                             {QStringLiteral("begin"), begin},
                             {QStringLiteral("end"), end}});
    // toList() gave a copy, so the longer list must be written back.
    application->setProperty(kProperty, steps);
}

} // namespace startup_steps
