/*
 * Builds widgets that keep themselves in step with an OwnerMobile root, plus helpers that hold on
 * to children and scroll positions across rebuilds. Buttons and selects update on the root's
 * changed signal and ignore input while it is busy. Themes and scroll positions sit in two tables
 * shared by the whole process, without locking, so this code belongs on the GUI thread. A scroll
 * area made with centredScrollColumn() gets a helper object that writes the user's position to the
 * table and puts it back as content arrives.
 */
#include "core/ui/workspace_blocks.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace workspace_blocks {

// Each theme is built on the first request for its name and then kept. Nodes of a std::map do not
// move on insertion, so references returned earlier stay valid when another theme is added.
const Theme& currentTheme(const OwnerMobile& root) {
    static std::map<QString, Theme> themes;
    const QString name = root.appearance();
    auto found = themes.find(name);
    if (found == themes.end()) {
        found = themes.emplace(name, managementTheme(name)).first;
    }
    return found->second;
}

// The layout makes the card the parent of the children, so they are deleted with it.
QFrame* panel(const QList<QWidget*>& children, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    return card;
}

// The root is captured by reference and must outlive the button. An empty onPress is allowed; the
// press then does nothing.
QPushButton* action(OwnerMobile& root, const QString& label, const QString& icon,
                    std::function<void()> onPress, bool primary, QWidget* parent) {
    auto* button = new QPushButton(parent);
    if (!primary) {
        button->setProperty("variant", QStringLiteral("outlined"));
    }
    // The icon is made anew each time because its colour comes from the current theme.
    auto follow = [button, &root, label, icon, primary] {
        const Theme& theme = currentTheme(root);
        button->setText(root.t(label));
        button->setIcon(
            material_icons::icon(icon, primary ? theme.colors.onPrimary : theme.colors.primary));
        button->setEnabled(!root.busy());
    };
    follow();
    // With the button as context object the connection ends when the button is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(&root, &OwnerMobile::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, button, [&root, onPress = std::move(onPress)] {
        // The press handler exists only while the root is idle.
        if (!root.busy() && onPress) {
            onPress();
        }
    });
    return button;
}

// The entries and the selection are set only here. followRoot() leaves both alone, so other
// options or another value need a new field.
SelectField::SelectField(OwnerMobile& root, const QString& label, const QString& value,
                         const Options& options, std::function<void(const QString&)> onChange,
                         bool translateOptions, QWidget* parent)
    : QWidget(parent), m_root(root), m_label(label), m_value(value) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_caption = new QLabel(this);
    m_caption->setProperty("role", QStringLiteral("label"));
    m_caption->setTextFormat(Qt::PlainText);
    layout->addWidget(m_caption);
    m_combo = new QComboBox(this);
    // The width follows the minimum of six characters and not the longest entry, so a long option
    // cannot widen the page.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(6);
    m_combo->view()->setTextElideMode(Qt::ElideRight);
    m_caption->setBuddy(m_combo);
    layout->addWidget(m_combo);

    int current = -1;
    for (const auto& [key, text] : options) {
        // The first match wins. For keys a, b, b and value b, count() is 1 before the second entry
        // is added, so current becomes 1 and the third entry is passed over.
        if (key == value && current < 0) {
            current = m_combo->count();
        }
        m_combo->addItem(translateOptions ? root.t(text) : text, key);
    }
    // A combo box selects its first entry by itself when it is filled. Setting -1 here undoes
    // that, so an unknown value shows as no selection.
    m_combo->setCurrentIndex(current);
    // This signal comes from user choices only, so the index set above is not reported as a
    // change. It also fires when the current entry is picked again.
    connect(m_combo, &QComboBox::activated, this,
            [this, onChange = std::move(onChange)](int index) {
                if (!m_root.busy() && onChange && index >= 0) {
                    onChange(m_combo->itemData(index).toString());
                }
            });
    connect(&root, &OwnerMobile::changed, this, &SelectField::followRoot);
    followRoot();
}

QString SelectField::slotKey(const QString& label, const QString& value) {
    // The separator keeps different pairs apart: without it "ab" with "c" and "a" with "bc" would
    // give the same key.
    return label + QChar(0x1F) + value;
}

void SelectField::followRoot() {
    const QString caption = m_root.t(m_label);
    m_caption->setText(caption);
    m_combo->setAccessibleName(caption);
    m_combo->setEnabled(!m_root.busy());
}

SelectField* select(OwnerMobile& root, const QString& label, const QString& value,
                    const Options& options, std::function<void(const QString&)> onChange,
                    bool translateOptions, QWidget* parent) {
    return new SelectField(root, label, value, options, std::move(onChange), translateOptions,
                           parent);
}

KeyedSlot::KeyedSlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// While the key stays the same, build is not called and the child keeps its state, such as focus
// or typed text. A new key replaces the child, so pointers returned earlier must not be kept.
// build must return a widget, not null.
QWidget* KeyedSlot::place(const QString& key,
                          const std::function<QWidget*(QWidget* parent)>& build) {
    if (m_child != nullptr && key == m_key) {
        return m_child;
    }
    QWidget* next = build(this);
    if (m_child != nullptr) {
        // The layout hands back the old widget's item, which is ours to free.
        delete layout()->replaceWidget(m_child, next);
        m_child->hide();
        // Deletion waits for the event loop because place() may be running inside a signal of this
        // very child.
        m_child->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    // A child made after the slot is on screen stays hidden until shown.
    next->show();
    m_child = next;
    m_key = key;
    return next;
}

namespace {

// Areas that use the same key share one position.
QHash<QString, int>& scrollPositions() {
    static QHash<QString, int> positions;
    return positions;
}

} // namespace

int rememberedScroll(const QString& storageKey) {
    return scrollPositions().value(storageKey, 0);
}

namespace {

// Puts an area back where its key says, and keeps the key up to date.
class ScrollKeeper : public QObject {
public:
    // The area is the parent, so the keeper is deleted with it. actionTriggered comes before the
    // bar's value is updated, which is why the slider position is stored and not value().
    ScrollKeeper(QAbstractScrollArea* area, QString key)
        : QObject(area), m_bar(area->verticalScrollBar()), m_key(std::move(key)) {
        // Only the user moves the position that is kept: a bar whose range
        // shrinks while its content is rebuilt moves by itself and must not
        // overwrite it.
        connect(m_bar, &QAbstractSlider::actionTriggered, this,
                [this](int) { scrollPositions().insert(m_key, m_bar->sliderPosition()); });
        connect(m_bar, &QAbstractSlider::rangeChanged, this, &ScrollKeeper::restore);
        // New content starts at the top; once it is in place, go back.
        area->viewport()->installEventFilter(this);
        restore();
    }

    // The stored position survives a range that is too short for now: with 800 stored and a
    // maximum of 300 the bar goes to 300, and once the maximum reaches 1200 it goes to 800.
    // setValue() does not emit actionTriggered, so the clamped 300 is not stored. Without an entry
    // the bar stays where it is.
    void restore() {
        const auto stored = scrollPositions().constFind(m_key);
        if (stored != scrollPositions().constEnd()) {
            m_bar->setValue(std::min(*stored, m_bar->maximum()));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The event arrives before the new child is laid out, so the restore is queued until
            // control returns to the event loop.
            QMetaObject::invokeMethod(this, &ScrollKeeper::restore, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollBar* m_bar;
    QString m_key;
};

} // namespace

void rememberScroll(QAbstractScrollArea* area, const QString& storageKey) {
    new ScrollKeeper(area, storageKey);
}

} // namespace workspace_blocks

namespace workspace_blocks {

// Returns the layout of the inner column, which the caller fills. The page must not have a layout
// yet.
QVBoxLayout* centredScrollColumn(QWidget* page, int columnWidth, const QString& storageKey) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 14, 14, 14);
    auto* column = new QWidget(content);
    column->setMaximumWidth(columnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    row->addStretch();
    row->addWidget(column, 1);
    row->addStretch();
    scroll->setWidget(content);
    // The column is still empty here, so a stored position usually cannot be reached yet; the
    // keeper restores it when the content extends the range.
    rememberScroll(scroll, storageKey);
    return layout;
}

} // namespace workspace_blocks
