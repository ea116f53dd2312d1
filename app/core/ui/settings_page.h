#pragma once

#include "core/owner_account.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

class OwnerMobile;
class QCheckBox;
class QFrame;
class QLabel;
class QSlider;

namespace workspace_blocks {
class KeyedSlot;
}

// The row "Avtomatik qulflash (daqiqa)": a title with the current value under
// it, pressed like a button.
class SettingsRow : public QPushButton {
    Q_OBJECT
public:
    explicit SettingsRow(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& value);
    QLabel* valueLabel() const { return m_value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* m_title;
    QLabel* m_value;
};

// The "settings" section: interface language, theme, layout and size, the
// idle lock and the local password, and for owners the notification switches.
// Every choice applies at once and is stored as the user's preference.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(OwnerMobile& root, QWidget* parent = nullptr);

    QSlider* sizeSlider() const { return m_size; }
    QLabel* sizeValue() const { return m_sizeValue; }
    SettingsRow* idleRow() const { return m_idleRow; }
    QFrame* notificationPanel() const { return m_notifications; }
    // The switch of a "preferences" key; null when not shown.
    QCheckBox* notificationSwitch(const QString& key) const;

public Q_SLOTS:
    // Follows the root in place.
    void refresh();

private:
    void sizeMoved(int position);
    void storeSize();
    void switchNotification(const QString& key, bool on);

    OwnerMobile& m_root;
    OwnerAccount m_account;
    workspace_blocks::KeyedSlot* m_language = nullptr;
    workspace_blocks::KeyedSlot* m_theme = nullptr;
    workspace_blocks::KeyedSlot* m_layout = nullptr;
    QSlider* m_size = nullptr;
    QLabel* m_sizeValue = nullptr;
    QLabel* m_sizeCaption = nullptr;
    SettingsRow* m_idleRow = nullptr;
    QPushButton* m_localPassword = nullptr;
    QFrame* m_notifications = nullptr;
    QLabel* m_notificationsTitle = nullptr;
    QList<QCheckBox*> m_switches;
};
