// The money field's edit step against arbitrary edits: whatever the user or
// the input method does, the field ends up with at most ten digits grouped by
// three with single spaces and the caret inside the text — or the edit is
// refused, or passed through while composing.

#include "core/formatting.h"
#include "core/management_price_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The fuzzer's bytes, read front to back; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() {
        if (m_size == 0) {
            return 0;
        }
        --m_size;
        return *m_data++;
    }
    int below(int bound) { return bound <= 0 ? 0 : next() % bound; }
    bool empty() const { return m_size == 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Mostly digits and spaces, sometimes letters, signs, other scripts' digits,
// no-break spaces and surrogate halves.
QChar character(Bytes& in) {
    const uint8_t b = in.next();
    switch (b % 8) {
    case 0:
    case 1:
    case 2:
    case 3:
        return QChar(u'0' + (b / 8) % 10);
    case 4:
        return QChar(u' ');
    case 5:
        return QChar(u'a' + (b / 8) % 26);
    case 6: {
        static const char16_t others[] = {0x00a0, 0x0660, 0x0665, 0x2018, u'-',
                                          u',',   u'.',   0xd83d, 0xde00, 0x06f5};
        return QChar(others[(b / 8) % 10]);
    }
    default:
        return QChar(char16_t(0x20 + b));
    }
}

QString someText(Bytes& in, int maxLength) {
    QString text;
    const int length = in.below(maxLength + 1);
    for (int i = 0; i < length; ++i) {
        text += character(in);
    }
    return text;
}

// A text of digits and single spaces that groups the digits by three from the right.
bool wellGrouped(const QString& text) {
    int digits = 0;
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        const int fromEnd = text.size() - 1 - i; // 0-based position counted from the end
        if (fromEnd % 4 == 3) {
            if (c != u' ' || i == 0) {
                return false;
            }
        } else {
            if (c < u'0' || c > u'9') {
                return false;
            }
            ++digits;
        }
    }
    return digits <= ManagementPriceFormatter::kMaxDigits;
}

ManagementPriceValue oldValue(Bytes& in) {
    ManagementPriceValue value;
    if (in.below(8) == 0) {
        value.text = someText(in, 16); // anything, even a text no edit step left
    } else {
        QString digits;
        const int count = in.below(ManagementPriceFormatter::kMaxDigits + 1);
        for (int i = 0; i < count; ++i) {
            digits += QChar(u'0' + in.below(10));
        }
        value.text = managementPriceDisplay(digits);
    }
    const int length = value.text.size();
    value.selectionBase = in.below(length + 1);
    value.selectionExtent = in.below(3) == 0 ? in.below(length + 1) : value.selectionBase;
    return value;
}

// What a line edit makes of the old value for one user action.
ManagementPriceValue edited(const ManagementPriceValue& old, Bytes& in) {
    const int start = std::min(old.selectionBase, old.selectionExtent);
    const int end = std::max(old.selectionBase, old.selectionExtent);
    QString text = old.text;
    ManagementPriceValue next;
    switch (in.below(5)) {
    case 0: { // backspace
        int caret = start;
        if (start != end) {
            text.remove(start, end - start);
        } else if (start > 0) {
            text.remove(--caret, 1);
        }
        next = ManagementPriceValue::caret(text, caret);
        break;
    }
    case 1: // forward delete
        text.remove(start, std::max(end - start, 1));
        next = ManagementPriceValue::caret(text, start);
        break;
    case 2: { // typing or pasting over the selection
        const QString typed = someText(in, 14);
        text.replace(start, end - start, typed);
        next = ManagementPriceValue::caret(text, start + int(typed.size()));
        break;
    }
    case 3: { // composing
        const QString typed = someText(in, 4);
        text.replace(start, end - start, typed);
        next = ManagementPriceValue::caret(text, start + int(typed.size()));
        next.composingStart = start;
        next.composingEnd = start + int(typed.size());
        break;
    }
    default: // anything at all, offsets out of range included
        next.text = someText(in, 16);
        next.selectionBase = in.below(40) - 4;
        next.selectionExtent = in.below(40) - 4;
        next.composingStart = in.below(3) - 1;
        next.composingEnd = in.below(3) - 1;
        break;
    }
    return next;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    ManagementPriceValue field = oldValue(in);
    // A few edits in a row, each starting from what the step left.
    for (int step = 0; step < 4 && (step == 0 || !in.empty()); ++step) {
        const ManagementPriceValue next = edited(field, in);
        const ManagementPriceValue result = ManagementPriceFormatter::format(field, next);
        if (next.composing()) {
            require(result == next);
            return 0;
        }
        if (managementPriceDigits(next.text).size() > ManagementPriceFormatter::kMaxDigits) {
            require(result == field);
            return 0;
        }
        require(wellGrouped(result.text));
        require(!result.composing());
        for (const int offset : {result.selectionBase, result.selectionExtent}) {
            require(offset >= 0 && offset <= result.text.size());
            // The caret sits at the start or right after a digit, never after a separator.
            require(offset == 0 || result.text.at(offset - 1) != u' ');
        }
        // The same digits, or one fewer where a separator was deleted.
        const QString before = managementPriceDigits(next.text);
        const QString after = managementPriceDigits(result.text);
        require(after == before || (after.size() + 1 == before.size()));
        // A settled value stays as it is.
        require(ManagementPriceFormatter::format(result, result) == result);
        field = result;
    }
    return 0;
}
