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

void registerPlatformHandlers(Platform& platform, QObject* companionHandler) {
    // In the start-up order; the choosers, the URL launcher and the video player
    // join here with the screens that use them.
    registerHandler("secure key store", [&] { platform.secureStore = makeKeychainStore(); });
    registerHandler("preferences", [&] { platform.preferences = makeSettingsPreferences(); });
    registerHandler("native companion",
                    [&] { platform.companion = makeCompanionChannel(companionHandler); });
}
