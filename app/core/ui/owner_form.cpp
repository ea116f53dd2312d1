/*
 * Builds modal edit dialogs whose inputs write straight into the caller's draft, and lets a
 * coroutine wait for the answer. openForm creates an OwnerForm, which asks the spec's body for its
 * widgets, and suspends until the dialog's listener hands over the answer. save runs the caller's
 * action with input to the body blocked; a result closes the dialog, while an exception leaves it
 * open with a message. A dismissal during a save answers at once, but openForm lets its caller go
 * on only after that save has ended. m_answered limits the answer to one delivery, whether done or
 * the destructor comes first.
 */
#include "core/ui/owner_form.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/interface_size.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/management_price_edit.h"
#include "core/ui/owner_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace {

// A size in pixels at interface size 100, scaled like the style sheet's sizes.
int scaled(int pixels) {
    // At a value of 125, 10 pixels become 12.5 and round to 13.
    return qRound(pixels * interfaceSize().value() / 100.0);
}

// The widths are pixels at interface size 100 and go through scaled before use; the line limits
// are plain counts.
constexpr int kBodyWidth = 530;
constexpr int kMaxWidth = 590;
constexpr int kWideMaxWidth = 780;
constexpr int kMinLines = 3;
constexpr int kMaxLines = 5;

// Paint, layout, focus and timer events fall to the default, so a blocked body still draws itself.
// ShortcutOverride is listed because Qt sends it ahead of a key press.
bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// The hints steer an on-screen keyboard; they do not restrict what a physical one can type.
Qt::InputMethodHints keyboardHints(FieldKeyboard keyboard) {
    switch (keyboard) {
    case FieldKeyboard::Number:
        return Qt::ImhFormattedNumbersOnly;
    case FieldKeyboard::Phone:
        return Qt::ImhDialableCharactersOnly;
    case FieldKeyboard::Url:
        return Qt::ImhUrlCharactersOnly;
    case FieldKeyboard::Email:
        return Qt::ImhEmailCharactersOnly;
    case FieldKeyboard::Text:
        break;
    }
    return Qt::ImhNone;
}

// A text area of three to five lines that grows with its text and scrolls
// beyond five.
class MultilineFieldEdit : public QPlainTextEdit {
public:
    explicit MultilineFieldEdit(QWidget* parent) : QPlainTextEdit(parent) {
        // Tab moves on to the next field instead of typing a tab character.
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { fitLines(); });
        fitLines();
    }

    // The number of lines the area is tall enough for.
    int shownLines() const { return m_lines; }

protected:
    void changeEvent(QEvent* event) override {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // A new font or style changes the line height while the number of lines may stay the
            // same, so the height is worked out again regardless.
            fitLines(true);
        }
    }

private:
    void fitLines(bool force = false) {
        // The plain-text layout measures its document in lines.
        const int lines =
            qBound(kMinLines, int(std::ceil(document()->documentLayout()->documentSize().height())),
                   kMaxLines);
        // Most edits leave the line count alone and need no new height. m_lines starts at 0, below
        // the minimum of 3, so the first call from the constructor goes through.
        if (lines == m_lines && !force) {
            return;
        }
        m_lines = lines;
        // The style sheet's font and padding must be in place before the margins and the line
        // spacing are read.
        ensurePolished();
        // The contents margins hold the frame and the style sheet's padding;
        // the document's own margin lies inside the viewport.
        const QMargins margins = contentsMargins();
        const int chrome =
            margins.top() + margins.bottom() + int(std::ceil(2 * document()->documentMargin()));
        // Four lines with a spacing of 20 and 18 pixels of chrome make a height of 98; a text of
        // nine lines is held to five and scrolls.
        setFixedHeight(lines * fontMetrics().lineSpacing() + chrome);
    }

    int m_lines = 0;
};

// A fixed text inside a line edit, before what the user types: the edit's
// text starts after it, whatever size the style gives it.
class PrefixLabel : public QLabel {
public:
    PrefixLabel(const QString& text, QLineEdit* edit) : QLabel(text, edit), m_edit(edit) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The label's width follows its text and font, so the margin is set again on each resize.
        // A label 40 wide at interface size 100 moves the text 44 pixels in.
        m_edit->setTextMargins(width() + scaled(4), 0, 0, 0);
    }

private:
    QLineEdit* m_edit;
};

void addPrefix(QLineEdit* edit, const QString& text) {
    auto* prefix = new PrefixLabel(text, edit);
    prefix->setObjectName(QStringLiteral("fieldPrefix"));
    prefix->setTextFormat(Qt::PlainText);
    // A click on the prefix goes through to the edit, which takes the focus as if its own text
    // area had been clicked.
    prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    prefix->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    auto* row = new QHBoxLayout(edit);
    // The style sheet pads the text by 10 inside a 1-pixel border.
    row->setContentsMargins(scaled(10) + 1, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(prefix);
    // Without the stretch the label would fill the edit, and the text margin taken from its width
    // would leave no room to type.
    row->addStretch();
}

// Resumes a coroutine from the event loop once the dialog has answered, so that
// an answer given while the dialog is being destroyed never runs the caller
// inside that destruction.
struct AnswerWait {
    bool answered = false;
    std::coroutine_handle<> waiting;

    void wake() {
        // Set even when nobody waits yet, so a co_await that comes later goes straight on instead
        // of suspending for good.
        answered = true;
        if (waiting) {
            // Taking the handle out first means a second wake finds none and cannot resume the
            // coroutine twice.
            const std::coroutine_handle<> handle = std::exchange(waiting, nullptr);
            // The application is the context object, not the dialog, so the posted call still runs
            // after the dialog is gone.
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        }
    }

    struct Awaiter {
        AnswerWait& wait;
        bool await_ready() const noexcept { return wait.answered; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait.waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }
};

} // namespace

// Puts a caption above one of three inputs. multiline wins over moneyInput, and prefix and secret
// count only for the plain line edit that is left when neither is set. Each input gets its
// starting text before its change signal is connected, so filling it neither writes to the draft
// nor calls onChanged.
QWidget* field(OwnerMobile& root, QJsonObject& draft, const QString& key, const QString& label,
               FieldOptions options) {
    auto* box = new QWidget();
    box->setProperty("fieldKey", key);
    auto* layout = new QVBoxLayout(box);
    // The small gap after each input.
    layout->setContentsMargins(0, 0, 0, scaled(12));
    layout->setSpacing(scaled(4));

    auto* caption = new QLabel(root.t(label), box);
    caption->setProperty("role", QStringLiteral("label"));
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    // Holds its own copies of the key and the callback but only a reference to the draft.
    auto write = [&draft, key, onChanged = options.onChanged](const QString& text) {
        draft.insert(key, text);
        if (onChanged) {
            onChanged();
        }
    };
    const QString initial = value(draft, key);
    Qt::InputMethodHints hints = keyboardHints(options.keyboard);
    QWidget* input = nullptr;
    if (options.multiline) {
        auto* edit = new MultilineFieldEdit(box);
        edit->setPlainText(initial);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                         [edit, write] { write(edit->toPlainText()); });
        input = edit;
    } else if (options.moneyInput) {
        auto* edit = new ManagementPriceEdit(box);
        edit->setDigits(initial);
        // The shown text carries the grouping, so it is reduced to digits before it reaches the
        // draft.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [write](const QString& text) { write(managementPriceDigits(text)); });
        hints |= Qt::ImhDigitsOnly;
        input = edit;
    } else {
        auto* edit = new QLineEdit(box);
        edit->setText(initial);
        edit->setCursorPosition(int(initial.size()));
        if (options.secret) {
            edit->setEchoMode(QLineEdit::Password);
            hints |= Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData |
                     Qt::ImhNoAutoUppercase;
        }
        if (!options.prefix.isEmpty()) {
            addPrefix(edit, options.prefix);
        }
        QObject::connect(edit, &QLineEdit::textChanged, edit, write);
        input = edit;
    }
    // OwnerForm::refresh finds the rebuilt input by this name to give the focus back, so keys
    // should differ within one body.
    input->setObjectName(key);
    input->setAccessibleName(root.t(label));
    input->setInputMethodHints(hints);
    input->setEnabled(options.enabled);
    caption->setBuddy(input);
    layout->addWidget(input);
    return box;
}

OwnerForm::OwnerForm(OwnerMobile& root, FormSpec formSpec, QWidget* parent)
    : QDialog(parent), m_root(root), m_spec(std::move(formSpec)) {
    setObjectName(QStringLiteral("ownerForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(m_root.t(m_spec.title));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(24), scaled(20), scaled(24), scaled(16));
    layout->setSpacing(scaled(12));

    auto* title = new QLabel(m_root.t(m_spec.title), this);
    title->setObjectName(QStringLiteral("formTitle"));
    title->setProperty("role", QStringLiteral("titleLarge"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);

    m_body = new QWidget();
    m_body->setObjectName(QStringLiteral("formBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    // The stretch stays last: buildBody inserts its items before it, which keeps a short body at
    // the top.
    m_bodyLayout->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_body);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    // With the side margins of 24 each this makes 578 at interface size 100, which fits under the
    // ordinary maximum of 590.
    m_scroll->setMinimumWidth(scaled(kBodyWidth));
    layout->addWidget(m_scroll, 1);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("formBusy"));
    // An empty range makes the bar show endless activity instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(scaled(4));
    layout->addWidget(m_busy);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("formError"));
    m_errorLabel->setProperty("role", QStringLiteral("error"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(scaled(8));
    buttons->addStretch();
    m_closeButton = new QPushButton(m_root.t(QStringLiteral("Yopish")), this);
    m_closeButton->setProperty("variant", QStringLiteral("text"));
    // Neither button is an auto-default one, so Enter in a line edit does not press it.
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &OwnerForm::reject);
    buttons->addWidget(m_closeButton);
    // Without a save button m_saveButton stays null, which updateState checks for.
    if (m_spec.options.save) {
        m_saveButton = new QPushButton(m_root.t(m_spec.options.saveLabel), this);
        m_saveButton->setAutoDefault(false);
        // A QCoro task starts at once and runs on after the returned object is dropped, so the
        // click handler need not keep it.
        connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
        buttons->addWidget(m_saveButton);
    }
    layout->addLayout(buttons);

    // The workspace lock closes every dialog, saving or not.
    connect(&m_root, &OwnerMobile::closeOverlays, this, &OwnerForm::dismiss);

    // The theme comes before the body is measured, since fonts and padding decide its height.
    // fitToBody also reads the maximum width when the dialog is wide.
    applyTheme(this, managementTheme(m_root.appearance()));
    setMaximumWidth(scaled(m_spec.options.wide ? kWideMaxWidth : kMaxWidth));
    buildBody();
    updateState();
    fitToBody();
}

// A dialog deleted with its parent may not have passed through done, so the waiting coroutine gets
// its answer here. The end of a running save is reported here too, because save stops early once
// it finds the dialog gone and would not report it.
OwnerForm::~OwnerForm() {
    notifyAnswer();
    if (m_saving && m_saveEndListener) {
        std::exchange(m_saveEndListener, nullptr)();
    }
}

// The listener is emptied as it is called and so runs once. One set after the save has ended would
// wait for the next save, which is why openForm asks saving() first.
void OwnerForm::setSaveEndListener(std::function<void()> listener) {
    m_saveEndListener = std::move(listener);
}

void OwnerForm::setAnswerListener(std::function<void(std::optional<QVariant>)> listener) {
    m_listener = std::move(listener);
}

void OwnerForm::notifyAnswer() {
    if (m_answered) {
        return;
    }
    // Set before the listener runs, so a call that comes back here delivers nothing more. save
    // also reads the flag to learn that the dialog was closed while its action ran.
    m_answered = true;
    if (m_listener) {
        m_listener(m_answer);
    }
}

// QDialog::reject ends in this method as well, so a save, a close and a dismissal all reach the
// listener by the same path.
void OwnerForm::done(int result) {
    QDialog::done(result);
    notifyAnswer();
}

void OwnerForm::reject() {
    // While saving neither "Yopish", Escape nor the window's close button closes.
    if (m_saving) {
        return;
    }
    QDialog::reject();
}

void OwnerForm::dismiss() {
    m_answer.reset();
    // Calls the base class directly, past the override that refuses to close during a save.
    QDialog::reject();
}

void OwnerForm::closeEvent(QCloseEvent* event) {
    if (m_saving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool OwnerForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the event before the widget sees it. The filter sits on the body and
    // its descendants only; the buttons outside it are disabled by updateState instead.
    if (m_saving && isInputEvent(event->type())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The widgets are replaced, not updated, so the focus, the cursor position in a line edit and the
// scroll position are noted first and put back afterwards. The change runs before the rebuild so
// that the body function sees its effect.
void OwnerForm::refresh(const std::function<void()>& change) {
    if (change) {
        change();
    }
    QWidget* focused = focusWidget();
    QString focusName;
    int caret = -1;
    if (focused != nullptr && m_body->isAncestorOf(focused) && !focused->objectName().isEmpty()) {
        focusName = focused->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
            caret = edit->cursorPosition();
        }
    }
    const int scroll = m_scroll->verticalScrollBar()->value();

    for (QWidget* item : std::as_const(m_items)) {
        // The item may be the sender of the signal that asked for this refresh.
        m_bodyLayout->removeWidget(item);
        item->hide();
        // deleteLater leaves the old widget alive until the event loop runs. Taking it out of the
        // body now keeps findChild below from returning it in place of the new one with the same
        // name.
        item->setParent(nullptr);
        item->deleteLater();
    }
    m_items.clear();
    buildBody();
    fitToBody();

    // The field may have been removed or disabled by the change; then the focus is not restored.
    if (!focusName.isEmpty()) {
        if (auto* again = m_body->findChild<QWidget*>(focusName); again && again->isEnabled()) {
            again->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(again); edit && caret >= 0) {
                edit->setCursorPosition(caret);
            }
        }
    }
    // The new body is laid out on the next turn of the event loop.
    QTimer::singleShot(0, this,
                       [this, scroll] { m_scroll->verticalScrollBar()->setValue(scroll); });
}

void OwnerForm::buildBody() {
    // Body widgets and callers may keep copies of this function. The QPointer makes a call after
    // the dialog's end do nothing.
    const FormRefresh refresher =
        [self = QPointer<OwnerForm>(this)](const std::function<void()>& change) {
            if (self) {
                self->refresh(change);
            }
        };
    const QList<QWidget*> items = m_spec.body ? m_spec.body(refresher) : QList<QWidget*>();
    int index = 0;
    for (QWidget* item : items) {
        // A body function may return null for an item it leaves out. The index moves on only for
        // inserted items, so the order has no gaps.
        if (item == nullptr) {
            continue;
        }
        item->setParent(m_body);
        m_bodyLayout->insertWidget(index++, item);
        item->show();
        m_items << item;
    }
}

// Gives the scroll area the height of its content up to a cap, beyond which it scrolls. At
// interface size 100 a screen 1000 high gives 850 - 200 = 650: content of 400 gets 400, content of
// 900 gets 650. A screen 360 high would give 106, so the lower limit of 120 applies.
void OwnerForm::fitToBody() {
    // Brings the layout up to date with the items just inserted, so the size hint counts them.
    m_bodyLayout->activate();
    const int content = m_body->sizeHint().height();
    const QScreen* shownOn = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    const int available = shownOn != nullptr ? shownOn->availableGeometry().height() : 800;
    // Title, busy bar, error line, buttons and margins take the rest.
    const int cap = qMax(scaled(120), int(available * 0.85) - scaled(200));
    m_scroll->setMinimumHeight(qMin(content, cap));
    adjustSize();
    if (m_spec.options.wide) {
        // adjustSize follows the size hint, which may be narrower, so a wide dialog is stretched
        // to its limit.
        resize(maximumWidth(), height());
    }
}

void OwnerForm::setSaving(bool saving) {
    m_saving = saving;
    // The body's widgets ignore every input while the save runs.
    QList<QWidget*> widgets = m_body->findChildren<QWidget*>();
    widgets << m_body;
    for (QWidget* widget : std::as_const(widgets)) {
        if (saving) {
            widget->installEventFilter(this);
        } else {
            widget->removeEventFilter(this);
        }
    }
    updateState();
    if (!saving && m_saveEndListener) {
        // Called last, with m_saving already false and the widgets released, so the listener meets
        // a finished save.
        std::exchange(m_saveEndListener, nullptr)();
    }
}

// Derives buttons, busy bar and error line from m_saving, m_error and the presence of a save
// action, so it has to run after any of them changes. m_error holds source text and is translated
// only here.
void OwnerForm::updateState() {
    m_closeButton->setEnabled(!m_saving);
    if (m_saveButton != nullptr) {
        m_saveButton->setEnabled(!m_saving && bool(m_spec.onSave));
    }
    m_busy->setVisible(m_saving);
    m_errorLabel->setText(m_error.isEmpty() ? QString() : m_root.t(m_error));
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QCoro::Task<> OwnerForm::save() {
    if (m_saving || !m_spec.onSave) {
        co_return;
    }
    // The dialog may be deleted while the action is awaited; no member may be touched after that
    // until this pointer has been checked.
    QPointer<OwnerForm> self(this);
    // A copy, so the action lives as long as its run even if the dialog goes.
    const std::function<QCoro::Task<QVariant>()> action = m_spec.onSave;
    m_error.clear();
    setSaving(true);

    std::optional<QVariant> result;
    std::exception_ptr failure;
    try {
        result = co_await action();
    } catch (...) {
        // Kept for later, because the message goes into a member and the dialog may no longer
        // exist.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // Set before setSaving, whose updateState puts the message on screen. The dialog stays
        // open with the draft as it was, so the user can try again.
        m_error = failureMessage(failure, api::genericActionFailure());
        setSaving(false);
        co_return;
    }
    setSaving(false);
    // A dialog dismissed during the save has already answered none, so a late result is dropped.
    if (!m_answered) {
        // done hands m_answer to the listener, so it must be filled first.
        m_answer = std::move(result);
        done(QDialog::Accepted);
    }
}

QCoro::Task<std::optional<QVariant>> openForm(OwnerMobile& root, FormSpec formSpec) {
    // The state object may go away while the dialog is open, so it is checked before the count of
    // open dialogs is lowered.
    QPointer<OwnerMobile> rootAlive(&root);
    root.dialogOpened();
    root.touch();

    std::optional<QVariant> answer;
    std::exception_ptr failure;
    try {
        AnswerWait wait;
        // A form opened from another dialog gets that dialog as its parent and so stacks above it.
        QWidget* parent = QApplication::activeModalWidget();
        if (parent == nullptr) {
            parent = QApplication::activeWindow();
        }
        QPointer<OwnerForm> form = new OwnerForm(root, std::move(formSpec), parent);
        // The captured locals live in the coroutine's frame, which stays in place while it is
        // suspended. The answer is stored before wake, so it is ready when the coroutine goes on.
        form->setAnswerListener([&answer, &wait](std::optional<QVariant> given) {
            answer = std::move(given);
            wait.wake();
        });
        form->show();
        form->activateWindow();
        co_await wait;
        // A dialog closed by the lock while saving answers none, but only once
        // its save has ended: the caller's action may still use the caller's
        // draft and state until then.
        if (form && form->saving()) {
            AnswerWait saveEnded;
            form->setSaveEndListener([&saveEnded] { saveEnded.wake(); });
            co_await saveEnded;
        }
        // The caller goes on without the dialog: its fields, which write into
        // the caller's draft, are gone.
        delete form.data();
    } catch (...) {
        // Held back until the dialog count has been lowered, then thrown again for the caller.
        failure = std::current_exception();
    }
    if (rootAlive) {
        root.dialogClosed();
        root.touch();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return answer;
}
