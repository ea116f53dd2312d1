/*
 * Drives a price field through keys, the clipboard, input method events and direct calls, and
 * checks the grouped text, the caret and the bare digits afterwards. Most tests get a fresh,
 * focused widget from field(), act on it and compare; a function ending in _data feeds its rows to
 * the test of the same name. Caret positions count the separator spaces, so an expected offset
 * belongs to the regrouped text, not to the text before the edit. cleanup() destroys the widget
 * after a test or row, so the next one starts with its own.
 */
#include "core/ui/management_price_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What the user does at the caret.
enum class Action { Backspace, Delete, Type, Paste };

} // namespace

// Test columns hold their values in QVariant and QFETCH reads them back by type, so the enum has
// to be a registered metatype. The macro must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Action)

class ManagementPriceEditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManagementPriceEdit> m_edit;

    // A shown, focused field holding `digits` with the caret at `caret`.
    ManagementPriceEdit& field(const QString& digits, int caret) {
        m_edit = std::make_unique<ManagementPriceEdit>();
        m_edit->setDigits(digits);
        m_edit->show();
        m_edit->activateWindow();
        m_edit->setFocus();
        // A window that is not exposed in time gives a warning and the test still runs on, so a
        // later failure may have its cause here.
        if (!QTest::qWaitForWindowExposed(m_edit.get())) {
            qWarning("the field was not shown");
        }
        // The caret is placed last, so that setting the digits, showing and focusing cannot move
        // it afterwards.
        m_edit->setCursorPosition(caret);
        return *m_edit;
    }

private Q_SLOTS:
    void cleanup() { m_edit.reset(); }

    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rejected");
        QTest::newRow("digits are grouped") << "1234"
                                            << "1 234" << 0;
        QTest::newRow("a sum") << "150000"
                               << "150 000" << 0;
        // The six refusals are the letter, the comma, two spaces, the minus and the full stop. A
        // typed space is refused although the field shows spaces of its own.
        QTest::newRow("letters, signs and spaces are refused") << "12a, 3-4 5."
                                                               << "12 345" << 6;
        QTest::newRow("ten digits") << "1234567890"
                                    << "1 234 567 890" << 0;
        // Ten digits is the limit. The extra key is dropped and counted as one refusal; it pushes
        // no earlier digit out.
        QTest::newRow("an eleventh digit is refused") << "12345678901"
                                                      << "1 234 567 890" << 1;
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, rejected);
        ManagementPriceEdit& edit = field(QString(), 0);
        // Connected before the first key, so that every refusal is counted.
        QSignalSpy refusals(&edit, &QLineEdit::inputRejected);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.cursorPosition(), int(text.size()));
        QCOMPARE(refusals.count(), rejected);
    }

    void editsAtTheCaret_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("caret");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");
        // "1 234 567": offsets 1 and 5 are just before a space, 2 and 6 just after one.
        QTest::newRow("backspace after a separator removes the digit before it")
            << "1234567" << 2 << Action::Backspace << ""
            << "234 567" << 0;
        QTest::newRow("forward delete before a separator removes the digit after it")
            << "1234567" << 1 << Action::Delete << ""
            << "134 567" << 1;
        QTest::newRow("backspace after the second separator")
            << "1234567" << 6 << Action::Backspace << ""
            << "123 567" << 3;
        // At 5 the digits 1 to 4 lie before the caret and the 5 goes. In "123 467" four digits and
        // one space again make offset 5.
        QTest::newRow("forward delete before the second separator")
            << "1234567" << 5 << Action::Delete << ""
            << "123 467" << 5;
        QTest::newRow("backspace a digit regroups") << "1234567" << 9 << Action::Backspace << ""
                                                    << "123 456" << 7;
        QTest::newRow("forward delete the first digit") << "1234567" << 0 << Action::Delete << ""
                                                        << "234 567" << 0;
        QTest::newRow("backspace at the start changes nothing")
            << "1234" << 0 << Action::Backspace << ""
            << "1 234" << 0;
        // The caret follows its digits: 1, 2 and the new 9 stand before it, and with the space in
        // "12 934 567" that is offset 4.
        QTest::newRow("a digit typed inside stays before the caret")
            << "1234567" << 3 << Action::Type << "9"
            << "12 934 567" << 4;
        QTest::newRow("a digit typed before a separator") << "1234567" << 1 << Action::Type << "0"
                                                          << "10 234 567" << 2;
        QTest::newRow("a letter typed inside leaves the caret")
            << "1234567" << 3 << Action::Type << "x"
            << "1 234 567" << 3;
        QTest::newRow("an eleventh digit inside is refused")
            << "1234567890" << 4 << Action::Type << "5"
            << "1 234 567 890" << 4;
        QTest::newRow("pasting mixed text keeps the digits")
            << "" << 0 << Action::Paste << "12,5 so‘m 00"
            << "12 500" << 6;
        QTest::newRow("pasting inside") << "1000" << 1 << Action::Paste << "a5"
                                        << "15 000" << 2;
        // Three digits and eight pasted ones make eleven, so the whole paste is dropped; it is not
        // cut down to the seven that would fit.
        QTest::newRow("pasting too many digits is refused")
            << "123" << 3 << Action::Paste << "45678901"
            << "123" << 3;
    }
    void editsAtTheCaret() {
        QFETCH(QString, digits);
        QFETCH(int, caret);
        QFETCH(Action, action);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);
        ManagementPriceEdit& edit = field(digits, caret);
        switch (action) {
        case Action::Backspace:
            QTest::keyClick(&edit, Qt::Key_Backspace);
            break;
        case Action::Delete:
            QTest::keyClick(&edit, Qt::Key_Delete);
            break;
        case Action::Type:
            QTest::keyClicks(&edit, input);
            break;
        case Action::Paste:
            // The paste takes its text from the system clipboard, so the clipboard must be filled
            // before the key sequence is sent.
            QGuiApplication::clipboard()->setText(input);
            QTest::keySequence(&edit, QKeySequence::Paste);
            break;
        }
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.cursorPosition(), caretAfter);
        QVERIFY(!edit.hasSelectedText());
    }

    // Backspace held down walks through separators digit by digit.
    void backspaceThroughEverything() {
        ManagementPriceEdit& edit = field(QStringLiteral("1234567"), 9);
        const QStringList shown{"123 456", "12 345", "1 234", "123", "12", "1", ""};
        for (const QString& expected : shown) {
            QTest::keyClick(&edit, Qt::Key_Backspace);
            QCOMPARE(edit.text(), expected);
            // The caret has to stay at the end after each regrouping, or the next Backspace would
            // remove a digit from the middle.
            QCOMPARE(edit.cursorPosition(), int(expected.size()));
        }
    }

    void typingOverASelection() {
        ManagementPriceEdit& edit = field(QStringLiteral("1234567"), 0);
        // Offsets 2 to 4 hold 234, so the typed 0 leaves 10567. The digits 1 and 0 stand before
        // the caret, hence offset 2.
        edit.setSelection(2, 3); // "234"
        QTest::keyClicks(&edit, QStringLiteral("0"));
        QCOMPARE(edit.text(), QStringLiteral("10 567"));
        QCOMPARE(edit.cursorPosition(), 2);
    }

    void refusedPasteKeepsTheSelection() {
        ManagementPriceEdit& edit = field(QStringLiteral("1234567890"), 0);
        // A negative length selects from 13 back to 9 and leaves the caret at 9, so the selection
        // also takes in the space before 890. Replacing it would give seven digits plus four,
        // eleven in all, which is over the limit.
        edit.setSelection(13, -4); // "890", selected leftwards
        QGuiApplication::clipboard()->setText(QStringLiteral("9999"));
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.text(), QStringLiteral("1 234 567 890"));
        QCOMPARE(edit.selectedText(), QStringLiteral(" 890"));
        QCOMPARE(edit.cursorPosition(), 9);
    }

    void insertedTextIsFormatted() {
        ManagementPriceEdit& edit = field(QStringLiteral("1000"), 1);
        // A direct insert() is filtered like typing: the letter goes, 1 and 5 land after the first
        // digit, and 115000 has three digits before the caret.
        edit.insert(QStringLiteral("1a5"));
        QCOMPARE(edit.text(), QStringLiteral("115 000"));
        QCOMPARE(edit.cursorPosition(), 3);
        QCOMPARE(edit.digits(), QStringLiteral("115000"));
    }

    // Listeners only ever hear of the grouped text and the bare digits.
    void listenersSeeTheFormattedText() {
        ManagementPriceEdit& edit = field(QString(), 0);
        QSignalSpy edited(&edit, &QLineEdit::textEdited);
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        QSignalSpy digits(&edit, &ManagementPriceEdit::digitsEdited);
        QTest::keyClicks(&edit, QStringLiteral("12345"));
        const QStringList shown{"1", "12", "123", "1 234", "12 345"};
        QCOMPARE(edited.count(), shown.size());
        QCOMPARE(changed.count(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(edited.at(i).at(0).toString(), shown.at(i));
            QCOMPARE(changed.at(i).at(0).toString(), shown.at(i));
            // The expected digits are the shown text without its spaces, so "1 234" must be
            // reported as "1234".
            QCOMPARE(digits.at(i).at(0).toString(), QString(shown.at(i)).remove(u' '));
        }
    }

    void programmaticTextIsGroupedToo() {
        ManagementPriceEdit edit;
        edit.setDigits(QStringLiteral("150000"));
        QCOMPARE(edit.text(), QStringLiteral("150 000"));
        QCOMPARE(edit.digits(), QStringLiteral("150000"));
        // Plain setText() goes through the same filter and grouping as setDigits().
        edit.setText(QStringLiteral("12a34"));
        QCOMPARE(edit.text(), QStringLiteral("1 234"));
        edit.setDigits(QString());
        QCOMPARE(edit.text(), QString());
    }

    // The input method owns the text until it commits; then it is grouped.
    void compositionPassesThrough() {
        ManagementPriceEdit& edit = field(QStringLiteral("1234"), 5);

        // A preedit string without a commit string is still being composed, so text() must not
        // contain the 5 yet.
        QInputMethodEvent preedit(QStringLiteral("5"), {});
        QApplication::sendEvent(&edit, &preedit);
        QCOMPARE(edit.text(), QStringLiteral("1 234"));

        // This event commits 56 and goes on composing 7. Grouping now would change the text under
        // the running composition, so "1 23456" stays ungrouped.
        QInputMethodEvent partly(QStringLiteral("7"), {});
        partly.setCommitString(QStringLiteral("56"));
        QApplication::sendEvent(&edit, &partly);
        QCOMPARE(edit.text(), QStringLiteral("1 23456"));

        // With no preedit left the composition is over, and all seven digits are grouped at once.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("7"));
        QApplication::sendEvent(&edit, &commit);
        QCOMPARE(edit.text(), QStringLiteral("1 234 567"));
        QCOMPARE(edit.cursorPosition(), 9);
    }
};

// Creates the QApplication that the widgets and the clipboard need, then runs the private slots as
// tests.
QTEST_MAIN(ManagementPriceEditTest)
#include "management_price_edit_test.moc"
