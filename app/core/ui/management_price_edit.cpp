#include "core/ui/management_price_edit.h"

#include "core/formatting.h"

#include <QInputMethodEvent>
#include <QValidator>

// QLineEdit hands every new text to its validator before it shows it or
// emits textEdited()/textChanged(): a changed text and caret replace the
// edit's result (listeners only ever see the formatted text), Invalid puts
// back the text, selection and undo step from before the edit.
class ManagementPriceEdit::Validator final : public QValidator {
public:
    explicit Validator(ManagementPriceEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& pos) const override {
        return m_edit->applyEdit(input, pos);
    }

private:
    ManagementPriceEdit* m_edit;
};

ManagementPriceEdit::ManagementPriceEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    setValidator(new Validator(this));
    remember();
    connect(this, &QLineEdit::textChanged, this, &ManagementPriceEdit::remember);
    connect(this, &QLineEdit::cursorPositionChanged, this, &ManagementPriceEdit::remember);
    connect(this, &QLineEdit::selectionChanged, this, &ManagementPriceEdit::remember);
    connect(this, &QLineEdit::textEdited, this, [this] { Q_EMIT digitsEdited(digits()); });
}

ManagementPriceEdit::~ManagementPriceEdit() = default;

QString ManagementPriceEdit::digits() const {
    return managementPriceDigits(text());
}

void ManagementPriceEdit::setDigits(const QString& text) {
    setText(managementPriceDisplay(text));
}

ManagementPriceValue ManagementPriceEdit::currentValue() const {
    ManagementPriceValue value = ManagementPriceValue::caret(text(), cursorPosition());
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int end = start + selectionLength();
        value.selectionBase = value.selectionExtent == start ? end : start;
    }
    return value;
}

void ManagementPriceEdit::remember() {
    m_previous = currentValue();
}

QValidator::State ManagementPriceEdit::applyEdit(QString& text, int& caret) {
    // QLineEdit's edits leave a caret and no selection behind.
    ManagementPriceValue next = ManagementPriceValue::caret(text, caret);
    if (m_preeditLength > 0) {
        next.composingStart = caret;
        next.composingEnd = caret + m_preeditLength;
    }
    const ManagementPriceValue result = ManagementPriceFormatter::format(m_previous, next);
    if (result.text == text && result.selectionExtent == caret) {
        m_previous = result;
        return QValidator::Acceptable;
    }
    if (result == m_previous) {
        // Refused (an eleventh digit) or nothing to keep (a letter, a stray
        // space): the line edit returns to where it was.
        return QValidator::Invalid;
    }
    text = result.text;
    caret = result.selectionExtent;
    // QLineEdit validates its own correction once more; that pass must see
    // the corrected value as the old one.
    m_previous = result;
    return QValidator::Acceptable;
}

void ManagementPriceEdit::inputMethodEvent(QInputMethodEvent* event) {
    m_preeditLength = int(event->preeditString().size());
    QLineEdit::inputMethodEvent(event);
}

// Key presses reach the field only while nothing is being composed, and a
// change of focus ends a composition: from then on the text is ours again.
void ManagementPriceEdit::keyPressEvent(QKeyEvent* event) {
    m_preeditLength = 0;
    QLineEdit::keyPressEvent(event);
}

void ManagementPriceEdit::focusInEvent(QFocusEvent* event) {
    m_preeditLength = 0;
    QLineEdit::focusInEvent(event);
}

void ManagementPriceEdit::focusOutEvent(QFocusEvent* event) {
    m_preeditLength = 0;
    QLineEdit::focusOutEvent(event);
}
