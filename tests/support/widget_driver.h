#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// Small helpers for driving widgets as a user would.
namespace driver {

// The texts of every visible label under root, in widget order.
QStringList visibleLabelTexts(const QWidget* root);

// The visible button under root whose text (or accessible name) is `text`; null when none.
QAbstractButton* visibleButton(const QWidget* root, const QString& text);

// Clicks the visible, enabled button with that text; false when there is none.
bool click(const QWidget* root, const QString& text);

} // namespace driver
