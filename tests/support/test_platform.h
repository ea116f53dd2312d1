#pragma once

#include "core/platform.h"

#include <QRandomGenerator>
#include <QString>

#include <memory>

// The real platform pieces for a test: the Secret Service of the test run
// under a key-store service name of this process only (tests that run side by
// side never see each other's session entries), QSettings in the test's
// configuration (see TestConfig), and a companion channel without a native
// handler. A test may put its own companion in place of the last.
inline QString testKeyStoreService() {
    static const QString service =
        QStringLiteral("Yolvora Management test %1").arg(QRandomGenerator::system()->generate64());
    return service;
}

inline std::unique_ptr<Platform> makeTestPlatform() {
    auto platform = std::make_unique<Platform>();
    platform->secureStore = makeKeychainStore(testKeyStoreService());
    platform->preferences = makeSettingsPreferences();
    platform->companion = makeCompanionChannel(nullptr);
    return platform;
}
