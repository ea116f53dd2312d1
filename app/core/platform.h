#pragma once

#include "core/preferences.h"

#include <functional>
#include <memory>

// The platform facilities the program uses, each behind a small interface with
// one real implementation. Tests put their own in place of the real ones.
struct Platform {
    std::unique_ptr<PreferencesStore> preferences;
};

// Registers the real handlers. A handler that fails to register is reported on
// the debug output and start-up goes on without it.
void registerPlatformHandlers(Platform& platform);

// Registers one handler: runs `make` and reports a failure under `name`.
bool registerHandler(const char* name, const std::function<void()>& make);
