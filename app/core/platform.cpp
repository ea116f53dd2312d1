#include "core/platform.h"

#include <QDebug>

#include <exception>

bool registerHandler(const char* name, const std::function<void()>& make) {
    try {
        make();
        return true;
    } catch (const std::exception& e) {
        qWarning("platform handler %s could not be registered: %s", name, e.what());
    } catch (...) {
        qWarning("platform handler %s could not be registered", name);
    }
    return false;
}

void registerPlatformHandlers(Platform& platform) {
    // In the order the start-up sequence gives; handlers land here as their
    // screens are built.
    registerHandler("preferences", [&] { platform.preferences = makeSettingsPreferences(); });
}
