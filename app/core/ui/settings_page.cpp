/*
 * Builds the settings section once and then brings it up to date in place. The constructor lays
 * out the rows and connects them, and refresh() copies the root's language, theme, layout and busy
 * state and the account's texts into them. A choice travels the other way: the pickers call the
 * root's save methods, the slider writes to the shared interface size, and a notification box
 * starts an action through the root. Lambdas that work on the root hold it by a QPointer and check
 * it before use.
 */
#include "core/ui/settings_page.h"

#include "core/interface_size.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/account_dialogs.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>

using workspace_blocks::KeyedSlot;

namespace {

constexpr int kColumnWidth = 720;

} // namespace

// Two labels laid out inside the button stand in for its own text, which stays empty; setTexts()
// fills them.
SettingsRow::SettingsRow(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setProperty("role", QStringLiteral("row"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    // Lets the mouse through, so a press on the text reaches the button underneath.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("settingsRowValue"));
    m_value->setProperty("role", QStringLiteral("label"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_title);
    layout->addWidget(m_value);
}

void SettingsRow::setTexts(const QString& title, const QString& value) {
    m_title->setText(title);
    m_value->setText(value);
    // With no button text to read out, assistive technology gets the title and the value from
    // here.
    setAccessibleName(title);
    setAccessibleDescription(value);
    // The size hint comes from the labels, so the parent's layout has to measure the row again.
    updateGeometry();
}

// QPushButton would measure its own empty text, so the inner layout decides, with the button's
// height as the floor. A layout hint of 180 x 44 and a button height of 30 give 180 x 44; a layout
// only 20 high would give 180 x 30.
QSize SettingsRow::sizeHint() const {
    return layout()->sizeHint().expandedTo(QSize(0, QPushButton::sizeHint().height()));
}

QSize SettingsRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

SettingsPage::SettingsPage(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root), m_account(root) {
    setObjectName(QStringLiteral("settingsPage"));
    QVBoxLayout* layout =
        workspace_blocks::centredScrollColumn(this, kColumnWidth, QStringLiteral("settings"));

    // The three slots stay empty until the refresh() at the end of the constructor places a picker
    // in each.
    m_language = new KeyedSlot;
    m_theme = new KeyedSlot;
    m_layout = new KeyedSlot;

    auto* sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_size = new QSlider(Qt::Horizontal, sizeRow);
    m_size->setObjectName(QStringLiteral("interfaceSize"));
    m_size->setRange(InterfaceSize::kMinimum, InterfaceSize::kMaximum);
    m_size->setSingleStep(InterfaceSize::kStep);
    m_size->setPageStep(InterfaceSize::kStep);
    m_size->setTickInterval(InterfaceSize::kStep);
    m_size->setTickPosition(QSlider::TicksBelow);
    // Set before valueChanged is connected, so showing the current size does not count as a move
    // by the user.
    m_size->setValue(interfaceSize().value());
    m_sizeValue = new QLabel(sizeRow);
    m_sizeValue->setObjectName(QStringLiteral("interfaceSizeValue"));
    m_sizeValue->setTextFormat(Qt::PlainText);
    // Reserves the width of "125%", so the slider beside it keeps its length while shorter texts
    // come and go.
    m_sizeValue->setMinimumWidth(
        m_sizeValue->fontMetrics().horizontalAdvance(QStringLiteral("125%")) + 4);
    sizeLayout->addWidget(m_size, 1);
    sizeLayout->addWidget(m_sizeValue);
    m_sizeCaption = new QLabel;
    m_sizeCaption->setProperty("role", QStringLiteral("label"));
    m_sizeCaption->setTextFormat(Qt::PlainText);

    m_idleRow = new SettingsRow;
    m_idleRow->setObjectName(QStringLiteral("idleRow"));

    // Turns null when the root is destroyed, so a lambda called after that does nothing.
    QPointer<OwnerMobile> guard(&root);
    m_localPassword = workspace_blocks::action(root, QStringLiteral("Lokal parolni sozlash"),
                                               QStringLiteral("lock"), [guard] {
                                                   if (guard) {
                                                       account_dialogs::editLocalPassword(*guard);
                                                   }
                                               });
    m_localPassword->setObjectName(QStringLiteral("localPassword"));

    layout->addWidget(workspace_blocks::panel(
        {m_language, m_theme, m_layout, sizeRow, m_sizeCaption, m_idleRow, m_localPassword}));

    m_notificationsTitle = new QLabel;
    m_notificationsTitle->setProperty("role", QStringLiteral("title"));
    m_notificationsTitle->setTextFormat(Qt::PlainText);
    QList<QWidget*> notificationItems{m_notificationsTitle};
    // The key doubles as the object name, by which refresh() and notificationSwitch() find the
    // box. The caption and the state come from refresh().
    for (const QString& key : OwnerAccount::notificationKeys()) {
        auto* box = new QCheckBox;
        box->setObjectName(key);
        // Unlike toggled, clicked is not emitted by setChecked(), so refresh() can set the box
        // without starting a change.
        connect(box, &QCheckBox::clicked, this,
                [this, key](bool on) { switchNotification(key, on); });
        m_switches.append(box);
        notificationItems.append(box);
    }
    m_notifications = workspace_blocks::panel(notificationItems);
    m_notifications->setObjectName(QStringLiteral("notificationPanel"));
    layout->addWidget(m_notifications);
    layout->addStretch();

    connect(m_size, &QSlider::valueChanged, this, &SettingsPage::sizeMoved);
    // A drag is stored once, on release; sizeMoved() stores the other moves itself.
    connect(m_size, &QSlider::sliderReleased, this, &SettingsPage::storeSize);
    // refresh() disables the row while the root is busy; the check here also covers the time
    // before that refresh.
    connect(m_idleRow, &QPushButton::clicked, this, [this, guard] {
        if (guard && !guard->busy()) {
            account_dialogs::editIdleTime(*guard);
        }
    });
    // A size set elsewhere (or restored) moves the slider too.
    connect(&interfaceSize(), &InterfaceSize::changed, this, [this] { refresh(); });
    refresh();
}

// Visibility is asked relative to this page, so the answer does not depend on the page itself
// being on screen. An unknown key gives null.
QCheckBox* SettingsPage::notificationSwitch(const QString& key) const {
    for (QCheckBox* box : m_switches) {
        if (box->objectName() == key && m_notifications->isVisibleTo(this)) {
            return box;
        }
    }
    return nullptr;
}

void SettingsPage::refresh() {
    OwnerMobile& root = m_root;
    auto place = [&root](KeyedSlot* slot, const QString& label, const QString& value,
                         const OwnerAccount::Options& options,
                         std::function<void(const QString&)> onChange, bool translate) {
        // A new child of a shown slot must be shown by hand.
        QWidget* shown = slot->place(
            workspace_blocks::SelectField::slotKey(label, value), [&](QWidget* parent) -> QWidget* {
                return workspace_blocks::select(root, label, value, options, onChange, translate,
                                                parent);
            });
        shown->show();
    };
    QPointer<OwnerMobile> guard(&root);
    place(
        m_language, QStringLiteral("Dastur tili"), root.language(), OwnerAccount::languageOptions(),
        [guard](const QString& code) {
            if (guard) {
                guard->saveLanguage(code);
            }
        },
        false);
    place(
        m_theme, QStringLiteral("Dastur mavzusi"), root.appearance(), OwnerAccount::themeOptions(),
        [guard](const QString& name) {
            if (guard) {
                guard->saveTheme(name);
            }
        },
        true);
    place(
        m_layout, QStringLiteral("Ekran rejimi"), root.layout(), OwnerAccount::layoutOptions(),
        [guard](const QString& name) {
            if (guard) {
                guard->saveLayout(name);
            }
        },
        true);

    const bool busy = root.busy();
    // During a drag the handle belongs to the user. Otherwise signals are blocked, or valueChanged
    // would run sizeMoved(), which applies and stores the size once more.
    if (!m_size->isSliderDown()) {
        const QSignalBlocker quiet(m_size);
        m_size->setValue(interfaceSize().value());
    }
    m_size->setEnabled(!busy);
    // Taken from the slider and not from the shared size, so the text agrees with the handle in
    // the middle of a drag too.
    m_sizeValue->setText(OwnerAccount::interfaceSizeText(m_size->value()));
    m_sizeCaption->setText(root.t(QStringLiteral("Interfeys o‘lchami (%)")));
    m_size->setAccessibleName(m_sizeCaption->text());
    m_idleRow->setTexts(root.t(QStringLiteral("Avtomatik qulflash (daqiqa)")),
                        m_account.idleText());
    m_idleRow->setEnabled(!busy);

    // Choices rebuilt for a new value join the end of the focus chain: put
    // Tab back in the order the page shows them.
    QList<QWidget*> chain;
    for (KeyedSlot* slot : {m_language, m_theme, m_layout}) {
        if (auto* choice = qobject_cast<workspace_blocks::SelectField*>(slot->child())) {
            chain << choice->comboBox();
        }
    }
    chain << m_size << m_idleRow << m_localPassword;
    for (QCheckBox* box : std::as_const(m_switches)) {
        chain << box;
    }
    // setTabOrder() links two widgets at a time, so the walk starts at the second entry and ties
    // each one to its predecessor.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    const QList<NotificationSwitch> switches = m_account.notificationSwitches();
    // An empty list hides the whole panel, and notificationSwitch() then returns null for every
    // key.
    m_notifications->setVisible(!switches.isEmpty());
    m_notificationsTitle->setText(root.t(QStringLiteral("Bildirishnomalar")));
    for (const NotificationSwitch& entry : switches) {
        for (QCheckBox* box : std::as_const(m_switches)) {
            if (box->objectName() == entry.key) {
                box->setText(root.t(entry.label));
                box->setChecked(entry.on);
                box->setEnabled(!busy);
            }
        }
    }
}

// Runs for each change of the slider's value: the snapped size is shown and applied at once, while
// storing it waits for the end of a drag.
void SettingsPage::sizeMoved(int position) {
    const int snapped = OwnerAccount::snapInterfaceSize(position);
    if (snapped != position) {
        // Moving the handle to the snapped position would call this method again from within
        // itself if signals were not blocked.
        const QSignalBlocker quiet(m_size);
        m_size->setValue(snapped);
    }
    m_sizeValue->setText(OwnerAccount::interfaceSizeText(snapped));
    // InterfaceSize::changed leads back into refresh(), which leaves the handle alone while it is
    // held down.
    interfaceSize().setValue(snapped);
    // Keys and clicks on the groove move it without a drag: that move is final.
    if (!m_size->isSliderDown()) {
        storeSize();
    }
}

// On a platform without a preferences store the size stays applied but is not saved.
void SettingsPage::storeSize() {
    if (PreferencesStore* preferences = m_root.platform().preferences.get()) {
        storeInterfaceSize(*preferences);
    }
}

void SettingsPage::switchNotification(const QString& key, bool on) {
    // The click has already flipped the box, so refresh() sets it to the account's state again
    // instead of leaving a change that was not sent.
    if (m_root.busy()) {
        refresh();
        return;
    }
    QPointer<OwnerMobile> guard(&m_root);
    // The captures live in the lambda object and not in the coroutine's frame, so the function has
    // to be kept until the coroutine ends.
    std::function<QCoro::Task<>()> action = [guard, key, on]() -> QCoro::Task<> {
        if (!guard) {
            co_return;
        }
        // This account lives in the coroutine's frame across the await, whereas m_account would go
        // with the page if it closed meanwhile.
        OwnerAccount account(*guard);
        co_await account.switchNotification(key, on);
    };
    // A refused change puts the switch back: the failure refreshes every view.
    m_root.run(std::move(action));
}
