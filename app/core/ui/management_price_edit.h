#pragma once

#include "core/management_price_input.h"

#include <QLineEdit>
#include <QValidator>

// The line edit of every money field: digits only, at most ten, grouped by
// three with a space as the user types ("1 234 567"). Every change to the
// text — typing, backspace and forward delete, paste, drop, undo, a committed
// input-method composition — goes through ManagementPriceFormatter, so the
// caret stays after the same digit, an eleventh digit is refused and deleting
// a group separator deletes the digit beside it. While the input method is
// composing, the text is left as the input method makes it.
//
// The edit does its work through a validator of its own; do not replace it
// with setValidator(). setText() is formatted the same way.
class ManagementPriceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ManagementPriceEdit(QWidget* parent = nullptr);
    ~ManagementPriceEdit() override;

    // The digits of the text, without separators: "1 234" → "1234".
    QString digits() const;
    // Shows the digits of `text`, grouped.
    void setDigits(const QString& text);

    // The text and selection as they are now.
    ManagementPriceValue currentValue() const;

Q_SIGNALS:
    // The user changed the amount; `digits` is the new amount without separators.
    void digitsEdited(const QString& digits);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Validator;

    void remember();
    // Runs the edit step on the text the line edit is about to take.
    QValidator::State applyEdit(QString& text, int& caret);

    ManagementPriceValue m_previous;
    // The length of the input method's uncommitted text (shown at the caret,
    // not part of text()); 0 when nothing is being composed.
    int m_preeditLength = 0;
};
