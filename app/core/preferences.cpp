/*
 * Keeps preferences in a per-user INI file through one QSettings object that lives as long as the
 * store. Reads give nullopt for a missing key, and both setters sync straight after setting, so a
 * change is not left waiting for the event loop or the destructor.
 */
#include "core/preferences.h"

#include <QSettings>

namespace {

class SettingsPreferences final : public PreferencesStore {
public:
    SettingsPreferences()
        : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sadorik"),
                     QStringLiteral("YolvoraManagement")) {}

    std::optional<QString> text(const QString& key) const override {
        const QVariant v = m_settings.value(key);
        if (!v.isValid() || v.isNull()) {
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<int> integer(const QString& key) const override {
        const QVariant v = m_settings.value(key);
        if (!v.isValid() || v.isNull()) {
            return std::nullopt;
        }
        bool ok = false;
        // Values reloaded from an INI file are text, so "12" converts to 12, while "abc" clears
        // `ok` and reads as absent, not as 0.
        const int n = v.toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return n;
    }

    void setText(const QString& key, const QString& value) override {
        m_settings.setValue(key, value);
        m_settings.sync();
    }

    void setInteger(const QString& key, int value) override {
        m_settings.setValue(key, value);
        m_settings.sync();
    }

private:
    mutable QSettings m_settings;
};

} // namespace

std::unique_ptr<PreferencesStore> makeSettingsPreferences() {
    return std::make_unique<SettingsPreferences>();
}
