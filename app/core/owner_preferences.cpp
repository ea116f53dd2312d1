// The look chosen by the user: stored as a preference, applied at once.
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

void OwnerMobile::saveTheme(const QString& name) {
    const QString theme = managementTheme(name).name;
    if (PreferencesStore* preferences = platform().preferences.get()) {
        preferences->setText(QStringLiteral("owner-theme"), theme);
    }
    m_appearance = theme;
    notifyChanged();
}
