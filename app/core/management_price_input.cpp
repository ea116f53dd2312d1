#include "core/management_price_input.h"

#include "core/formatting.h"

#include <algorithm>

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The number of digits in text before offset (clamped into the text).
int digitsBefore(const QString& text, int offset) {
    const int end = std::clamp(offset, 0, int(text.size()));
    return int(std::count_if(text.cbegin(), text.cbegin() + end, isAsciiDigit));
}

// The offset just after the count-th digit of text (spaces and anything else
// skipped); 0 for a count below 1 and the end for more digits than there are.
int offsetAfterDigits(const QString& text, int count) {
    if (count < 1) {
        return 0;
    }
    int seen = 0;
    for (int i = 0; i < int(text.size()); ++i) {
        if (isAsciiDigit(text.at(i)) && ++seen == count) {
            return i + 1;
        }
    }
    return int(text.size());
}

} // namespace

ManagementPriceValue ManagementPriceValue::caret(const QString& text, int offset) {
    ManagementPriceValue value;
    value.text = text;
    value.selectionBase = offset;
    value.selectionExtent = offset;
    return value;
}

ManagementPriceValue ManagementPriceFormatter::format(const ManagementPriceValue& oldValue,
                                                      const ManagementPriceValue& newValue) {
    // The input method owns the text until it has committed the composition.
    if (newValue.composing()) {
        return newValue;
    }

    QString digits = managementPriceDigits(newValue.text);
    if (digits.size() > kMaxDigits) {
        return oldValue;
    }

    if (!newValue.selectionValid()) {
        const QString text = managementPriceDisplay(digits);
        return ManagementPriceValue::caret(text, int(text.size()));
    }

    int baseCount = digitsBefore(newValue.text, newValue.selectionBase);
    int extentCount = digitsBefore(newValue.text, newValue.selectionExtent);

    // A group separator deleted on its own would come straight back; delete
    // the digit beside it instead.
    const QString& oldText = oldValue.text;
    const QString& newText = newValue.text;
    const int p = newValue.selectionExtent;
    const bool separatorDeleted = oldValue.selectionValid() && oldValue.selectionCollapsed() &&
                                  newValue.selectionCollapsed() &&
                                  oldText.size() == newText.size() + 1 &&
                                  managementPriceDigits(oldText) == digits && p < oldText.size() &&
                                  oldText.at(p) == u' ' && QString(oldText).remove(p, 1) == newText;
    if (separatorDeleted) {
        const int oldCaret = oldValue.selectionExtent;
        int index = -1;
        if (p < oldCaret) {
            index = extentCount - 1; // backspace: the digit before the space
        } else if (p == oldCaret) {
            index = extentCount; // forward delete: the digit after the space
        }
        if (index >= 0 && index < digits.size()) {
            digits.remove(index, 1);
            baseCount = index;
            extentCount = index;
        }
    }

    ManagementPriceValue result;
    result.text = managementPriceDisplay(digits);
    result.selectionBase = offsetAfterDigits(result.text, baseCount);
    result.selectionExtent = offsetAfterDigits(result.text, extentCount);
    return result;
}
