#pragma once

#include "core/companion.h"
#include "core/preferences.h"
#include "core/secure_store.h"

#include <functional>
#include <memory>

class QWidget;

// The platform facilities the program uses, each behind a small interface with
// one real implementation. Tests put their own in place of the real ones.
struct Platform {
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<CompanionChannel> companion;
    // Picks one image file over `parent`; "" when nothing was chosen. Unset:
    // the platform's own file chooser.
    std::function<QString(QWidget* parent)> chooseImage;
    // Picks one video file over `parent`, the same way.
    std::function<QString(QWidget* parent)> chooseVideo;
};

// Registers the real handlers. A handler that fails to register is reported on
// the debug output and start-up goes on without it.
void registerPlatformHandlers(Platform& platform, QObject* companionHandler);

// Registers one handler: runs `make` and reports a failure under `name`.
bool registerHandler(const char* name, const std::function<void()>& make);
