#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace driver {

// The shown top-level widget of type T, waited for; null when none came.
template <typename T> T* waitForTopLevel(int timeoutMs = 10000) {
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&found] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* p = qobject_cast<T*>(w); p && p->isVisible()) {
                    found = p;
                }
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

} // namespace driver
