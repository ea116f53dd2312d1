// The user's own choices: the look, the layout and the idle lock. Each is
// stored as a preference and applied at once.
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <algorithm>

// The stored text and m_appearance both take the name of the theme managementTheme() returns, so
// the two agree.
void OwnerMobile::saveTheme(const QString& name) {
    const QString theme = managementTheme(name).name;
    if (PreferencesStore* preferences = platform().preferences.get()) {
        preferences->setText(QStringLiteral("owner-theme"), theme);
    }
    m_appearance = theme;
    notifyChanged();
}

// Anything but "phone" or "tablet" becomes "auto", an empty name included. With no preferences
// store the choice still holds in memory.
void OwnerMobile::saveLayout(const QString& name) {
    const QString layout = name == QLatin1String("phone") || name == QLatin1String("tablet")
                               ? name
                               : QStringLiteral("auto");
    if (PreferencesStore* preferences = platform().preferences.get()) {
        preferences->setText(QStringLiteral("owner-layout"), layout);
    }
    m_layout = layout;
    notifyChanged();
}

void OwnerMobile::saveIdleMinutes(int minutes) {
    // The same range as initialLoad() applies on reading: -5 becomes 0, 500 becomes 120. Zero
    // turns the idle lock off, because tick() locks only when m_idleMinutes is above 0.
    const int idle = std::clamp(minutes, 0, 120);
    if (PreferencesStore* preferences = platform().preferences.get()) {
        preferences->setInteger(QStringLiteral("owner-idle"), idle);
    }
    m_idleMinutes = idle;
    notifyChanged();
}
