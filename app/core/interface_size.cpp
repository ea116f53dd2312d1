/*
 * Keeps one process-wide text percentage, moves it to and from the preferences and announces
 * changes. Both restoring and direct setting pass through setValue(), so the stored value stays in
 * range.
 */
#include "core/interface_size.h"

#include "core/preferences.h"

#include <algorithm>

int InterfaceSize::clamp(int percent) { return std::clamp(percent, kMinimum, kMaximum); }

void InterfaceSize::setValue(int percent) {
    const int next = clamp(percent);
    // Compared after clamping: at 125, a request for 130 emits nothing.
    if (next == m_value) {
        return;
    }
    m_value = next;
    Q_EMIT changed(m_value);
}

double InterfaceSize::textScale(double platformFactor) const {
    // A platform factor of zero or less counts as 1; 1.5 at size 120 gives 1.8.
    return (platformFactor > 0 ? platformFactor : 1.0) * m_value / 100.0;
}

InterfaceSize& interfaceSize() {
    static InterfaceSize instance;
    return instance;
}

void restoreInterfaceSize(const PreferencesStore& preferences) {
    const auto stored = preferences.integer(QString::fromLatin1(InterfaceSize::kPreferenceKey));
    interfaceSize().setValue(InterfaceSize::clamp(stored.value_or(InterfaceSize::kNormal)));
}

void storeInterfaceSize(PreferencesStore& preferences) {
    preferences.setInteger(QString::fromLatin1(InterfaceSize::kPreferenceKey),
                           interfaceSize().value());
}
