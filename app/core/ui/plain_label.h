#pragma once

#include <QLabel>
#include <QString>

// A wrapping label that shows its text as written, never as markup (texts
// from the service among them); `role` is the style sheet's role property.
inline QLabel* plainLabel(const QString& text, QWidget* parent, const QString& role = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}
