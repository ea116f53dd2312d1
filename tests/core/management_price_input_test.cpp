/*
 * Feeds ManagementPriceFormatter::format the field's value before and after an edit and checks the
 * text, selection and composing range it returns. Offsets count the group spaces too, so a caret's
 * number may change while it stays beside the same digit. The table covers single edits one by
 * one. The last test passes each result on as the old value of the next edit, as a live field
 * does.
 */
#include "core/management_price_input.h"

#include <QTest>

namespace {

// The base is where the selection began and the extent is where it ended, so an extent below the
// base means it was made leftwards.
ManagementPriceValue selection(const QString& text, int base, int extent) {
    ManagementPriceValue value = ManagementPriceValue::caret(text, base);
    value.selectionExtent = extent;
    return value;
}

// The end offset is exclusive: 5 to 6 covers one character, and equal offsets mean an empty range.
ManagementPriceValue composing(const QString& text, int caret, int start, int end) {
    ManagementPriceValue value = ManagementPriceValue::caret(text, caret);
    value.composingStart = start;
    value.composingEnd = end;
    return value;
}

} // namespace

namespace QTest {
// QCOMPARE finds this specialisation in namespace QTest and uses it to print both values on
// failure. It frees the returned text with delete[], so the text must come from qstrdup.
template <> char* toString(const ManagementPriceValue& v) {
    return qstrdup(QStringLiteral("\"%1\" selection %2..%3 composing %4..%5")
                       .arg(v.text)
                       .arg(v.selectionBase)
                       .arg(v.selectionExtent)
                       .arg(v.composingStart)
                       .arg(v.composingEnd)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Lets the type be stored in a QVariant, which the data table needs for its columns. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(ManagementPriceValue)

class ManagementPriceInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void format_data() {
        using V = ManagementPriceValue;
        QTest::addColumn<ManagementPriceValue>("oldValue");
        QTest::addColumn<ManagementPriceValue>("newValue");
        QTest::addColumn<ManagementPriceValue>("result");

        // Typing.
        QTest::newRow("first digit") << V::caret("", 0) << V::caret("1", 1) << V::caret("1", 1);
        QTest::newRow("fourth digit opens a group")
            << V::caret("123", 3) << V::caret("1234", 4) << V::caret("1 234", 5);
        // The new caret at 4 has the digits 1, 2 and 9 before it. In "12 934 567" the third digit
        // also ends at offset 4.
        QTest::newRow("digit typed inside keeps the caret after it")
            << V::caret("1 234 567", 3) << V::caret("1 2934 567", 4) << V::caret("12 934 567", 4);
        QTest::newRow("digit typed at the start")
            << V::caret("234 567", 0) << V::caret("1234 567", 1) << V::caret("1 234 567", 1);
        QTest::newRow("tenth digit") << V::caret("123 456 789", 11) << V::caret("123 456 7890", 12)
                                     << V::caret("1 234 567 890", 13);
        // Ten digits is the limit. An edit that goes past it is refused as a whole and the old
        // value comes back.
        QTest::newRow("eleventh digit refused")
            << V::caret("1 234 567 890", 13) << V::caret("1 234 567 8901", 14)
            << V::caret("1 234 567 890", 13);
        // The old selection returns too, with its direction, not just the old text.
        QTest::newRow("eleventh digit refused keeps the old selection")
            << selection("1 234 567 890", 13, 2) << V::caret("1 234 567 8901", 14)
            << selection("1 234 567 890", 13, 2);
        // Two digits stand before the caret in "1 2x34", and the second one ends at offset 3 in "1
        // 234".
        QTest::newRow("letter dropped, caret stays")
            << V::caret("1 234", 3) << V::caret("1 2x34", 4) << V::caret("1 234", 3);
        QTest::newRow("space dropped")
            << V::caret("1 234", 5) << V::caret("1 234 ", 6) << V::caret("1 234", 5);

        // Pasting.
        QTest::newRow("mixed text into an empty field")
            << V::caret("", 0) << V::caret("12,5ab00", 8) << V::caret("12 500", 6);
        QTest::newRow("mixed text inside")
            << V::caret("1 000", 1) << V::caret("1a5 000", 3) << V::caret("15 000", 2);
        // The selected "234" was replaced by 0. The digits 1 and 0 precede the caret, so it lands
        // at 2 in "10 567".
        QTest::newRow("over a selection")
            << selection("1 234 567", 2, 5) << V::caret("1 0 567", 3) << V::caret("10 567", 2);
        QTest::newRow("too many digits refused")
            << V::caret("", 0) << V::caret("12345678901", 11) << V::caret("", 0);

        // Deleting digits.
        QTest::newRow("backspace a digit regroups")
            << V::caret("1 234", 5) << V::caret("1 23", 4) << V::caret("123", 3);
        QTest::newRow("forward delete a digit")
            << V::caret("12 345", 0) << V::caret("2 345", 0) << V::caret("2 345", 0);
        QTest::newRow("emptied") << V::caret("1", 1) << V::caret("", 0) << V::caret("", 0);

        // Deleting a group separator deletes the digit beside it.
        QTest::newRow("backspace after the first space removes the digit before it")
            << V::caret("1 234 567", 2) << V::caret("1234 567", 1) << V::caret("234 567", 0);
        // The digits are the same before and after, so just a space was deleted. The caret stayed
        // at 1, which marks a forward delete, so the 2 after it goes. Without this the space would
        // come straight back and the key would seem dead.
        QTest::newRow("forward delete before the first space removes the digit after it")
            << V::caret("1 234 567", 1) << V::caret("1234 567", 1) << V::caret("134 567", 1);
        // The caret moved from 6 to 5, which marks a backspace, so the 4 before the space goes.
        // Three digits remain before the caret, giving offset 3.
        QTest::newRow("backspace after the second space")
            << V::caret("1 234 567", 6) << V::caret("1 234567", 5) << V::caret("123 567", 3);
        // The caret stayed at 5, so the 5 after the space goes. Four digits remain before it, and
        // the fourth ends at offset 5 in "123 467".
        QTest::newRow("forward delete before the second space")
            << V::caret("1 234 567", 5) << V::caret("1 234567", 5) << V::caret("123 467", 5);
        // The old value had a range selected, not a caret, so no digit is taken and the separator
        // returns.
        QTest::newRow("selected separator deleted: nothing to remove")
            << selection("1 234", 1, 2) << V::caret("1234", 1) << V::caret("1 234", 1);
        // The caret went from 0 to 1, which fits neither a backspace nor a forward delete.
        QTest::newRow("separator gone behind the caret: nothing to remove")
            << V::caret("1 234", 0) << V::caret("1234", 1) << V::caret("1 234", 1);
        QTest::newRow("no digit before a leading space")
            << V::caret(" 123", 1) << V::caret("123", 0) << V::caret("123", 0);

        // Selections keep their direction.
        QTest::newRow("selection made leftwards")
            << V::caret("1234", 4) << selection("12345", 5, 1) << selection("12 345", 6, 1);
        // Each end is mapped by the digits before it: one digit gives 1, five digits give 6.
        QTest::newRow("selection made rightwards")
            << V::caret("1234", 4) << selection("12345", 1, 5) << selection("12 345", 1, 6);

        // The odd cases of the edit step.
        QTest::newRow("no selection puts the caret at the end")
            << V::caret("1 234", 5) << selection("12a34", -1, -1) << V::caret("1 234", 5);
        QTest::newRow("offsets past the end are clamped")
            << V::caret("12", 2) << V::caret("123", 7) << V::caret("123", 3);
        // While an input method is composing, the value is left untouched, because regrouping
        // would shift the text under its range.
        QTest::newRow("composing passes through")
            << V::caret("1 234", 5) << composing("1 2345", 6, 5, 6) << composing("1 2345", 6, 5, 6);
        // The ten-digit limit waits as well until composing ends.
        QTest::newRow("composing passes eleven digits through")
            << V::caret("1 234 567 890", 13) << composing("1 234 567 8901", 14, 13, 14)
            << composing("1 234 567 8901", 14, 13, 14);
        // Just the new value's composing range matters; the old one does not hold formatting back.
        QTest::newRow("a committed composition is formatted")
            << composing("1 2345", 6, 5, 6) << V::caret("1 2345", 6) << V::caret("12 345", 6);
        QTest::newRow("empty composing range is not composing")
            << V::caret("123", 3) << composing("1234", 4, 2, 2) << V::caret("1 234", 5);
    }
    void format() {
        QFETCH(ManagementPriceValue, oldValue);
        QFETCH(ManagementPriceValue, newValue);
        QFETCH(ManagementPriceValue, result);
        QCOMPARE(ManagementPriceFormatter::format(oldValue, newValue), result);
    }

    // Typing digits one by one, the field always shows them grouped with the
    // caret at the end.
    void typingOneByOne() {
        ManagementPriceValue field = ManagementPriceValue::caret("", 0);
        // The last two entries are equal because the eleventh key is refused.
        const QStringList shown{
            "1",         "12",         "123",         "1 234",         "12 345",       "123 456",
            "1 234 567", "12 345 678", "123 456 789", "1 234 567 890", "1 234 567 890"};
        const QString typed = QStringLiteral("12345678901");
        for (int i = 0; i < typed.size(); ++i) {
            const int caret = field.selectionExtent;
            // The digit goes into a copy of the text, since format still needs the field's old
            // value unchanged.
            ManagementPriceValue next = ManagementPriceValue::caret(
                QString(field.text).insert(caret, typed.at(i)), caret + 1);
            field = ManagementPriceFormatter::format(field, next);
            QCOMPARE(field.text, shown.at(i));
            // QCOMPARE wants both sides of one type, hence the cast of the size.
            QCOMPARE(field.selectionExtent, int(field.text.size()));
            QCOMPARE(field.selectionBase, field.selectionExtent);
        }
    }
};

QTEST_GUILESS_MAIN(ManagementPriceInputTest)
#include "management_price_input_test.moc"
