#pragma once

#include <QObject>

class PreferencesStore;

// The process-wide interface size: a percentage of the normal text size.
class InterfaceSize : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimum = 85;
    static constexpr int kMaximum = 125;
    static constexpr int kNormal = 100;
    static constexpr int kStep = 5;
    static constexpr const char* kPreferenceKey = "interface-size";

    static int clamp(int percent);

    int value() const { return m_value; }
    // Sets the size (clamped); listeners hear of every actual change.
    void setValue(int percent);
    // The factor texts are drawn at: platform factor × size / 100.
    double textScale(double platformFactor = 1.0) const;

Q_SIGNALS:
    void changed(int percent);

private:
    int m_value = kNormal;
};

// The one instance for the process.
InterfaceSize& interfaceSize();

// Reads "interface-size" (100 when absent), clamps it into 85..125 and sets it.
void restoreInterfaceSize(const PreferencesStore& preferences);
// Stores the current size under "interface-size".
void storeInterfaceSize(PreferencesStore& preferences);
