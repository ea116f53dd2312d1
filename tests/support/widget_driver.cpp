#include "widget_driver.h"

#include <QTest>

namespace driver {

QStringList visibleLabelTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

QAbstractButton* visibleButton(const QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) &&
            (button->text() == text || button->accessibleName() == text)) {
            return button;
        }
    }
    return nullptr;
}

bool click(const QWidget* root, const QString& text) {
    QAbstractButton* button = visibleButton(root, text);
    if (button == nullptr || !button->isEnabled()) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace driver
