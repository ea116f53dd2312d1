/*
 * Builds the sign-in screen once, with one panel per step, and then follows the sign-in state in
 * place. The add helpers fill the panels and record captions, inputs, controls and visibility
 * rules in lists, which refresh() walks to translate, show, fill and enable. Typing goes straight
 * into the draft fields of the root's OwnerSignIn, and buttons either move its step or start an
 * action through the root's run(). No button swaps panels itself: refresh() does that when the
 * state's step differs from the one shown. The focus follows the same path and waits while the
 * page is hidden or the root is busy.
 */
#include "core/ui/sign_in_page.h"

#include "core/owner_mobile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Upper limit for the form's width; in a narrower window the column shrinks with it.
constexpr int kColumnWidth = 480;
constexpr int kLogoHeight = 64;

// A line edit with a fixed text before what is typed ("+998"). The prefix is
// not part of the text.
class PrefixedLineEdit : public QLineEdit {
public:
    PrefixedLineEdit(const QString& prefix, QWidget* parent)
        : QLineEdit(parent), m_prefix(new QLabel(prefix, this)) {
        m_prefix->setObjectName(QStringLiteral("inputPrefix"));
        m_prefix->setTextFormat(Qt::PlainText);
        m_prefix->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A click on the prefix goes through to the edit, which then takes the focus as usual.
        m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        place();
    }
    // The font decides the prefix's width and the style decides where the contents begin, so
    // either change calls for a new placement.
    void changeEvent(QEvent* event) override {
        QLineEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            place();
        }
    }

private:
    // Lays the label over the left end of the edit and pushes the typed text to its right by an
    // equally wide margin. A prefix 30 pixels wide gives a label and a margin of 34.
    void place() {
        QStyleOptionFrame option;
        initStyleOption(&option);
        // This rectangle leaves the text margins out, so the label stays in place once the margin
        // below is set.
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        const int width = fontMetrics().horizontalAdvance(m_prefix->text()) + 4;
        m_prefix->setFont(font());
        m_prefix->setGeometry(contents.left(), contents.top(), width, contents.height());
        // An unchanged margin is left alone, so a plain resize does not make the parent's layout
        // measure the edit again.
        if (textMargins().left() != width) {
            setTextMargins(width, 0, 0, 0);
        }
    }

    QLabel* m_prefix;
};

// setInputMethodHints() replaces the whole set, so the hint against predictive text that
// addInput() gave is repeated here.
void markSecret(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
}

// Zero digits are allowed so that the input can be cleared: with a maximum of 6, "" and "12" pass,
// while "12a" and "1234567" are refused. The parent owns the validator, because setValidator()
// does not take it over.
QValidator* digitsValidator(int maximum, QObject* parent) {
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,%1}$").arg(maximum)), parent);
}

} // namespace

SignInPage::SignInPage(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root), m_signIn(root.signIn()) {
    setObjectName(QStringLiteral("signInPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // One column that wraps its texts: it scrolls down, never sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills its background, so the page's own shows through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kColumnWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes all the width up to its maximum, and the two side stretches share what is
    // left. With the content 1000 pixels wide, 952 lie inside the margins, the column gets 480 and
    // about 236 remain on each side.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    scroll->setWidget(content);

    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // Pairs with the stretch at the end of the column: spare height is split above and below the
    // form, which keeps it centred.
    m_column->addStretch(1);

    m_logo = new QLabel(columnWidget);
    m_logo->setObjectName(QStringLiteral("signInLogo"));
    const QPixmap logo(QStringLiteral(":/sadorik/yolvora-icon.png"));
    // Without the image the label is hidden, and a hidden widget takes no room in the layout.
    if (logo.isNull()) {
        m_logo->hide();
    } else {
        m_logo->setPixmap(logo.scaledToHeight(kLogoHeight, Qt::SmoothTransformation));
    }
    m_logo->setFixedHeight(kLogoHeight);
    m_column->addWidget(m_logo, 0, Qt::AlignHCenter);

    m_title = new QLabel(columnWidget);
    m_title->setObjectName(QStringLiteral("signInTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_column->addWidget(m_title);

    // The panels have to exist before the add helpers below, which put their widgets into them.
    // They start hidden, and refresh() shows the one for the current step.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        auto* p = new QWidget(columnWidget);
        auto* layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        p->hide();
        m_panels[i] = p;
        m_column->addWidget(p);
    }

    // Password sign-in.
    m_staffSwitch = new QCheckBox(panel(Step::Login));
    m_staffSwitch->setObjectName(QStringLiteral("staffSwitch"));
    m_staffSwitch->setProperty("variant", QStringLiteral("switch"));
    panel(Step::Login)->layout()->addWidget(m_staffSwitch);
    // Only a box layout offers the alignment, hence the cast to the type that the loop above gave
    // each panel.
    static_cast<QBoxLayout*>(panel(Step::Login)->layout())
        ->setAlignment(m_staffSwitch, Qt::AlignLeft);
    setText(m_staffSwitch, [] { return QStringLiteral("Xodim sifatida kirish"); });
    // Registered by hand, since the switch is not made by one of the add helpers.
    m_controls.push_back(m_staffSwitch);
    connect(m_staffSwitch, &QCheckBox::clicked, this,
            [this](bool checked) { m_signIn.setStaffMode(checked); });
    QLineEdit* loginEdit = addInput(Step::Login, QStringLiteral("Login"), &OwnerSignIn::login);
    loginEdit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    addSecretInput(Step::Login, QStringLiteral("Parol"), &OwnerSignIn::password);
    QPushButton* signIn = addButton(Step::Login, QStringLiteral("Kirish"), nullptr,
                                    [this] { start([this] { return m_signIn.signIn(); }); });
    chainReturn(Step::Login, signIn);
    QPushButton* firstSetUp = addButton(Step::Login, QStringLiteral("Birinchi kirish"), "text",
                                        [this] { m_signIn.move(Step::Activation); });
    QPushButton* forgotten = addButton(Step::Login, QStringLiteral("Parolni unutdingizmi?"), "text",
                                       [this] { m_signIn.move(Step::Recovery); });
    // First set-up and recovery are offered to owners only, so staff mode hides both ways in.
    shownWhen(firstSetUp, [this] { return !m_signIn.staffMode(); });
    shownWhen(forgotten, [this] { return !m_signIn.staffMode(); });
    // An earlier dashboard load failed while the session is still held.
    QPushButton* reload = addButton(Step::Login, QStringLiteral("Hisobni qayta yuklash"), "text",
                                    [this] { start([this] { return m_root.reload(); }); });
    shownWhen(reload, [this] { return !m_root.token().isEmpty() && !m_root.dashboard(); });

    // First set-up and recovery: the number the account is bound to.
    for (const Step step : {Step::Activation, Step::Recovery}) {
        QLineEdit* phone =
            addInput(step, QStringLiteral("Hisobga bog‘langan raqam"), &OwnerSignIn::phone);
        // The draft holds up to nine digits without "+998", since the prefix is not part of the
        // text.
        phone->setValidator(digitsValidator(9, phone));
        phone->setMaxLength(9);
        phone->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
        // These steps have one button per channel and no single main one, so Enter is not chained
        // here.
        addChannelButtons(step);
        addBackButton(step);
    }

    // The way to receive the code of a password check.
    addChannelButtons(Step::Method);
    addBackButton(Step::Method);

    // The code, and for set-up and recovery the new credentials.
    QLineEdit* code = addInput(Step::Code, QStringLiteral("SMS kodi"), &OwnerSignIn::code,
                               [this] { return m_signIn.codeLabel(); });
    code->setValidator(digitsValidator(6, code));
    code->setMaxLength(6);
    code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    // Shares the draft field with the input of the login step, so what is entered here shows up
    // there at the next refresh, and the other way round. The password inputs share theirs in the
    // same manner.
    QLineEdit* newLogin = addInput(Step::Code, QStringLiteral("Yangi login"), &OwnerSignIn::login);
    newLogin->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // The rule is put on the row, so that the caption goes with the edit. Coming from Activation
    // the step asks for code, login and both passwords, from Recovery for the code and both
    // passwords, and from Login for the code alone.
    shownWhen(newLogin->parentWidget(), [this] { return m_signIn.origin() == Step::Activation; });
    QLineEdit* newPassword =
        addSecretInput(Step::Code, QStringLiteral("Yangi parol"), &OwnerSignIn::password);
    QLineEdit* repeat = addSecretInput(Step::Code, QStringLiteral("Parolni takrorlang"),
                                       &OwnerSignIn::passwordRepeat);
    shownWhen(newPassword->parentWidget(), [this] { return m_signIn.origin() != Step::Login; });
    shownWhen(repeat->parentWidget(), [this] { return m_signIn.origin() != Step::Login; });
    QPushButton* confirm = addButton(Step::Code, QStringLiteral("Tasdiqlash"), nullptr,
                                     [this] { start([this] { return m_signIn.submitCode(); }); });
    chainReturn(Step::Code, confirm);
    addBackButton(Step::Code);

    // The temporary password of a staff account is replaced before anything else.
    addSecretInput(Step::StaffPassword, QStringLiteral("Vaqtinchalik parol"),
                   &OwnerSignIn::temporaryPassword);
    addSecretInput(Step::StaffPassword, QStringLiteral("Yangi parol"), &OwnerSignIn::password);
    addSecretInput(Step::StaffPassword, QStringLiteral("Parolni takrorlang"),
                   &OwnerSignIn::passwordRepeat);
    QPushButton* save = addButton(Step::StaffPassword, QStringLiteral("Saqlash"), nullptr, [this] {
        start([this] { return m_signIn.changeStaffPassword(); });
    });
    chainReturn(Step::StaffPassword, save);
    // addBackButton() would only move the step; leaving this one is an action that has to run
    // through the root.
    addButton(Step::StaffPassword, QStringLiteral("Orqaga"), "text",
              [this] { start([this] { return m_signIn.abandonPasswordChange(); }); });

    m_busyBar = new QProgressBar(columnWidget);
    m_busyBar->setObjectName(QStringLiteral("signInBusy"));
    // An empty range makes the bar move without end, as there is no progress to measure.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->hide();
    m_column->addWidget(m_busyBar);

    m_message = new QLabel(columnWidget);
    m_message->setObjectName(QStringLiteral("signInMessage"));
    m_message->setProperty("role", QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    m_column->addWidget(m_message);
    m_column->addStretch(1);

    // Captions, visibility and the first panel all come from this call, so it follows the
    // registration of every widget.
    refresh();
}

// Makes a row of caption and edit and enters it in the lists. The field is a pointer to a member
// of OwnerSignIn, through which typing is written to the draft and refresh() reads it back.
QLineEdit* SignInPage::addInput(Step step, const QString& label, Field field,
                                std::function<QString()> labelSource) {
    auto* row = new QWidget(panel(step));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(row);
    caption->setProperty("role", QStringLiteral("label"));
    caption->setTextFormat(Qt::PlainText);
    // The field itself tells the phone input from the others; it alone gets the fixed prefix.
    QLineEdit* edit = field == &OwnerSignIn::phone
                          ? new PrefixedLineEdit(QStringLiteral("+998"), row)
                          : new QLineEdit(row);
    caption->setBuddy(edit);
    layout->addWidget(caption);
    layout->addWidget(edit);
    panel(step)->layout()->addWidget(row);

    // A caption that changes with the state, like that of the code input, brings its own source; a
    // fixed label is wrapped into one, so refresh() treats both alike.
    if (!labelSource) {
        labelSource = [label] { return label; };
    }
    setText(caption, labelSource);
    // The input is named by its label for assistive technology (and tests).
    m_texts.push_back({edit, labelSource});
    edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    // The draft follows every change of the text, typed or set through
    // assistive technology (which does not count as an edit).
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { m_signIn.*field = text; });
    // The order of this list is the order in which Enter and the first focus go through a step, so
    // inputs are added from top to bottom.
    m_inputs.push_back({step, row, edit, field});
    m_controls.push_back(edit);
    return edit;
}

QLineEdit* SignInPage::addSecretInput(Step step, const QString& label, Field field) {
    QLineEdit* edit = addInput(step, label, field);
    markSecret(edit);
    return edit;
}

QPushButton* SignInPage::addButton(Step step, const QString& text, const char* variant,
                                   std::function<void()> onClick) {
    auto* button = new QPushButton(panel(step));
    if (variant != nullptr) {
        button->setProperty("variant", QString::fromLatin1(variant));
    }
    // Enter belongs to chainReturn(); inside a dialog an auto-default button would react to it as
    // well.
    button->setAutoDefault(false);
    panel(step)->layout()->addWidget(button);
    // Even a fixed text goes through a source, so that refresh() can translate it anew after a
    // change of language.
    setText(button, [text] { return text; });
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    m_controls.push_back(button);
    return button;
}

void SignInPage::addChannelButtons(Step step) {
    // In the order the channels are offered: Telegram first, then SMS.
    const std::pair<const char*, const char*> channels[] = {
        {"telegram", "Telegramdan kod olish"},
        {"sms", "SMS orqali kod olish"},
    };
    for (const auto& [name, label] : channels) {
        // Copied into a string that the lambdas capture by value, because they run long after this
        // loop has ended.
        const QString channel = QString::fromLatin1(name);
        QPushButton* button = addButton(step, QString::fromUtf8(label), "tonal", [this, channel] {
            start([this, channel] { return m_signIn.requestCode(channel); });
        });
        button->setObjectName(QStringLiteral("channel-") + channel);
        // Both buttons are made for every such step and the offer is asked at each refresh: with
        // only "sms" offered, "channel-telegram" stays hidden.
        shownWhen(button, [this, channel] { return m_signIn.offeredChannels().contains(channel); });
    }
}

void SignInPage::addBackButton(Step step) {
    // The step to return to is asked at the click and not when the button is made, so it fits the
    // state at that moment.
    addButton(step, QStringLiteral("Orqaga"), "text",
              [this] { m_signIn.move(m_signIn.backStep()); });
}

// Only records the rule; refresh() evaluates it each time, so the condition may depend on anything
// that changes later.
void SignInPage::shownWhen(QWidget* widget, std::function<bool()> when) {
    m_shown.push_back({widget, std::move(when)});
}

// The source gives the untranslated text; nothing is written to the widget before the next
// refresh().
void SignInPage::setText(QWidget* widget, std::function<QString()> source) {
    m_texts.push_back({widget, std::move(source)});
}

// Call it after the step's inputs have been added: an input added later would not react to Enter.
void SignInPage::chainReturn(Step step, QPushButton* main) {
    // Enter moves on to the next input shown, and in the last one presses the
    // step's main button.
    for (const Input& input : m_inputs) {
        if (input.step != step) {
            continue;
        }
        QLineEdit* edit = input.edit;
        connect(edit, &QLineEdit::returnPressed, this, [this, step, edit, main] {
            // Turns true once the walk has passed the edit that sent the signal. In the code step
            // reached from Recovery, Enter in the code skips the hidden login row and goes to the
            // new password; reached from Login, no row is shown after the code, so the main button
            // is pressed.
            bool after = false;
            for (const Input& next : m_inputs) {
                if (next.step != step) {
                    continue;
                }
                if (after && next.row->isVisibleTo(panel(step)) && next.edit->isEnabled()) {
                    next.edit->setFocus(Qt::TabFocusReason);
                    return;
                }
                after = after || next.edit == edit;
            }
            // click() does nothing on a disabled button, so Enter cannot start a second action
            // while the controls are switched off.
            main->click();
        });
    }
}

void SignInPage::start(std::function<QCoro::Task<>()> action) {
    // `run` ignores the action while another one runs and never raises; the
    // page does not wait for it.
    [[maybe_unused]] auto running = m_root.run(std::move(action));
}

void SignInPage::focusFirstInput() {
    // m_focusPending stays set here, so showEvent() can make up for it when the page appears.
    if (!isVisible()) {
        return;
    }
    for (const Input& input : m_inputs) {
        if (input.step == m_shownStep && input.row->isVisibleTo(panel(m_shownStep)) &&
            input.edit->isEnabled()) {
            input.edit->setFocus(Qt::OtherFocusReason);
            m_focusPending = false;
            return;
        }
    }
    // A step without inputs, such as the choice of a channel, has nothing to focus, and the
    // request is dropped.
    m_focusPending = false;
}

void SignInPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the root is busy the inputs are disabled and cannot take the focus; the refresh()
    // after the action does it instead.
    if (m_focusPending && !m_root.busy()) {
        focusFirstInput();
    }
}

// The order of the parts matters: rows are shown and controls enabled before the focus is given,
// and the focused widget is noted before the controls are disabled.
void SignInPage::refresh() {
    const Step step = m_signIn.step();
    const bool busy = m_root.busy();

    // m_shownStep means nothing before the first pass, so the flag makes that pass show a panel
    // whatever value it holds.
    if (!m_hasShownStep || step != m_shownStep) {
        if (m_hasShownStep) {
            panel(m_shownStep)->hide();
        }
        m_shownStep = step;
        m_hasShownStep = true;
        panel(step)->show();
        m_focusPending = true;
    }

    // Labels and buttons get the translation as their text; the edits, which are neither, get it
    // as their accessible name.
    for (const Text& text : m_texts) {
        const QString translated = m_root.t(text.source());
        if (auto* label = qobject_cast<QLabel*>(text.widget)) {
            if (label->text() != translated) {
                label->setText(translated);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(text.widget)) {
            if (button->text() != translated) {
                button->setText(translated);
            }
        } else if (text.widget->accessibleName() != translated) {
            text.widget->setAccessibleName(translated);
        }
    }
    m_title->setText(m_root.t(m_signIn.title()));
    // Has to come before focusFirstInput() below, which passes over hidden rows.
    for (const Shown& shown : m_shown) {
        shown.widget->setVisible(shown.when());
    }
    {
        const QSignalBlocker block(m_staffSwitch);
        m_staffSwitch->setChecked(m_signIn.staffMode());
    }
    // Inputs follow their fields only where the state changed them (cleared,
    // filled in by an answer): what the user is typing stays as it is.
    for (const Input& input : m_inputs) {
        const QString& value = m_signIn.*(input.field);
        // Setting an equal text again would throw the cursor to the end while the user types in
        // the middle.
        if (input.edit->text() != value) {
            input.edit->setText(value);
        }
    }
    // Disabling a widget takes its focus away, so its holder is noted first, and only on the
    // change to busy: a second refresh during the same action would find the focus gone. A focus
    // outside this page is noted as null and not restored.
    if (busy && !m_wasBusy) {
        QWidget* focused = QApplication::focusWidget();
        m_focusBeforeBusy = focused != nullptr && isAncestorOf(focused) ? focused : nullptr;
    }
    for (QWidget* control : m_controls) {
        control->setEnabled(!busy);
    }
    // By now the controls are enabled again, without which setFocus() would have no effect. When
    // the action led to another step, the pending focus wins and the old widget does not get it
    // back.
    if (!busy && m_wasBusy) {
        if (m_focusBeforeBusy && !m_focusPending && m_focusBeforeBusy->isVisible()) {
            m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
        }
        m_focusBeforeBusy = nullptr;
    }
    m_wasBusy = busy;
    m_busyBar->setVisible(busy);
    const QString message = m_root.message();
    m_message->setText(message.isEmpty() ? QString() : m_root.t(message));
    m_message->setVisible(!message.isEmpty());

    // Comes last, when the rows of the step are visible and enabled; on a page that is not shown
    // yet the request stays open.
    if (m_focusPending && !busy) {
        focusFirstInput();
    }
}
