// The interface language chosen in the language menu (and later the settings
// screen): stored as the preference "owner-language", applied at once.
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

void OwnerMobile::saveLanguage(const QString& code) {
    const QString language = ownerLanguageCode(code);
    if (PreferencesStore* preferences = platform().preferences.get()) {
        preferences->setText(QStringLiteral("owner-language"), language);
    }
    m_language = language;
    notifyChanged();
}
