#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

class OwnerForm;
class QLineEdit;
class QTableView;

// Small helpers for driving widgets as a user would.
namespace driver {

// The texts of every visible label under root, in widget order.
QStringList visibleLabelTexts(const QWidget* root);

// The visible button under root whose text (or accessible name) is `text`; null when none.
QAbstractButton* visibleButton(const QWidget* root, const QString& text);

// Clicks the visible, enabled button with that text; false when there is none.
bool click(const QWidget* root, const QString& text);

// The visible line edit under root whose accessible name, or else object
// name, is `name`; null when none.
QLineEdit* lineEdit(const QWidget* root, const QString& name);
// Types into that field as a user would: focus, select all, key clicks.
// False when there is no such field.
bool type(const QWidget* root, const QString& name, const QString& text);

// Clicks a cell of the row (column 1 unless told) in the table's viewport.
void clickRow(QTableView* table, int row, int column = 1);

// The form dialog shown now (the newest when several are); null when none.
OwnerForm* shownForm();
// The shown form dialog with that title, waited for up to `timeoutMs`; null
// when none came.
OwnerForm* waitForForm(const QString& title, int timeoutMs = 10000);

} // namespace driver
