/*
 * Finds widgets by the text or name they carry and sends them mouse and key events through QTest.
 * The finders search below a given root, while the form helpers search the application's top-level
 * widgets.
 */
#include "widget_driver.h"

#include "core/ui/owner_form.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace driver {

QStringList visibleLabelTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is judged relative to root, so this also works while root itself is not
        // shown.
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
    // Only the first match counts: if it is disabled, a later enabled button with the same text is
    // not tried.
    if (button == nullptr || !button->isEnabled()) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QLineEdit* lineEdit(const QWidget* root, const QString& name) {
    QLineEdit* byObjectName = nullptr;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(root)) {
            continue;
        }
        if (edit->accessibleName() == name) {
            return edit;
        }
        // Keeps the first object-name match but goes on looking, since a later field with that
        // accessible name takes precedence.
        if (byObjectName == nullptr && edit->objectName() == name) {
            byObjectName = edit;
        }
    }
    return byObjectName;
}

bool type(const QWidget* root, const QString& name, const QString& text) {
    QLineEdit* edit = lineEdit(root, name);
    if (edit == nullptr) {
        return false;
    }
    edit->setFocus();
    // With the old text selected, the first key replaces it; an empty text sends no keys and
    // leaves the field as it was.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return true;
}

void clickRow(QTableView* table, int row, int column) {
    const QModelIndex cell = table->model()->index(row, column);
    // The cell must be scrolled into view first, or its rectangle could lie outside the viewport
    // that gets the click.
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    QCoreApplication::processEvents();
}

OwnerForm* shownForm() {
    OwnerForm* newest = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(widget); form && form->isVisible()) {
            // The active modal form wins at once; otherwise the last visible form in the list is
            // returned.
            if (widget == QApplication::activeModalWidget()) {
                return form;
            }
            newest = form;
        }
    }
    return newest;
}

OwnerForm* waitForForm(const QString& title, int timeoutMs) {
    const auto titled = [&title]() -> OwnerForm* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(widget);
                form && form->isVisible() && form->windowTitle() == title) {
                return form;
            }
        }
        return nullptr;
    };
    [[maybe_unused]] const bool came = QTest::qWaitFor([&] { return titled() != nullptr; }, timeoutMs);
    // Looks again rather than keeping a pointer from the wait, so a timeout gives null.
    return titled();
}

} // namespace driver
