#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The key-value preferences store: plain text and integer values by key.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> text(const QString& key) const = 0;
    virtual std::optional<int> integer(const QString& key) const = 0;
    virtual void setText(const QString& key, const QString& value) = 0;
    virtual void setInteger(const QString& key, int value) = 0;
};

// The real store, over QSettings in the user's configuration folder.
std::unique_ptr<PreferencesStore> makeSettingsPreferences();
