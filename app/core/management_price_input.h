#pragma once

#include <QString>

// The state of a money field around one edit: its text, the selection as
// anchor (`selectionBase`) and caret (`selectionExtent`) offsets — base after
// extent for a selection made leftwards — and the range the input method is
// still composing. An offset below 0 means "no selection" / "not composing".
struct ManagementPriceValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    // A caret (collapsed selection) at `offset`.
    static ManagementPriceValue caret(const QString& text, int offset);

    bool selectionValid() const { return selectionBase >= 0 && selectionExtent >= 0; }
    bool selectionCollapsed() const { return selectionBase == selectionExtent; }
    // The input method is composing: the composing range holds characters.
    bool composing() const {
        return composingStart >= 0 && composingEnd >= 0 && composingStart != composingEnd;
    }

    bool operator==(const ManagementPriceValue&) const = default;
};

// The edit step of every money field. Money is typed as digits only, at most
// ten of them, and shown grouped by three with a space ("1 234 567"); the
// caret stays after the same digit while spaces come and go, and deleting a
// group separator deletes the digit beside it instead (the one before it with
// backspace, the one after it with forward delete).
class ManagementPriceFormatter {
public:
    static constexpr int kMaxDigits = 10;

    // The value the field takes when an edit turns `oldValue` into `newValue`.
    // While the input method composes, the edit is taken as it is; an edit
    // that leaves more than ten digits is refused (the old value is kept).
    static ManagementPriceValue format(const ManagementPriceValue& oldValue,
                                       const ManagementPriceValue& newValue);
};
