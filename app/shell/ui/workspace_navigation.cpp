/*
 * Shows the offered sections as buttons in a scroll area and reports a click through entryChosen,
 * leaving the switch itself to the receiver. A refresh asks the workspace which sections and
 * dividers apply, rebuilds the buttons only if that answer or the mode has changed, and then
 * updates icons, names and the current mark on the buttons in place. The mode decides the button
 * type, so the entries must always have been built in the mode that the update reads.
 */
#include "shell/ui/workspace_navigation.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/language_menu.h"
#include "core/ui/material_icons.h"
#include "shell/owner_workspace.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kEntryIconSize = 21;

// A row of the extended list: icon and name, the name shortened with an
// ellipsis (and shown whole as a tooltip) when the row is too narrow for it.
class NavigationEntry : public QPushButton {
public:
    explicit NavigationEntry(QWidget* parent) : QPushButton(parent) {
        // Ignoring the width hint lets the layout make the row narrower than its text. Otherwise a
        // long name would widen the content beyond the view, which has no horizontal scroll bar.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setName(const QString& name) {
        m_name = name;
        // Screen readers get the whole name even when the visible text is shortened.
        setAccessibleName(name);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        fit();
    }

    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        // A new font or style changes the text's width without any resize, so the name has to be
        // fitted again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            fit();
        }
    }

private:
    void fit() {
        // The row's padding and the gap after the icon.
        constexpr int kChrome = 2 * 12 + 8;
        // A row 196 wide with a 21 wide icon leaves 196 - 21 - 32 = 143 for the name. The lower
        // bound of 0 covers a row that is not yet laid out or is narrower than its own padding.
        const int room = std::max(0, width() - iconSize().width() - kChrome);
        const QString shown = fontMetrics().elidedText(m_name, Qt::ElideRight, room);
        // Setting the text asks for a new layout, so an unchanged text is left alone.
        if (text() != shown) {
            setText(shown);
        }
        setToolTip(shown == m_name ? QString() : m_name);
    }

    QString m_name;
};

// Qt does not re-evaluate style sheet rules that select on a dynamic property when its value
// changes. Taking the style off and applying it again makes them take effect.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

WorkspaceNavigation::WorkspaceNavigation(OwnerMobile& root, OwnerWorkspace& workspace, Mode mode,
                                         QWidget* parent)
    : QFrame(parent), m_root(root), m_workspace(workspace), m_mode(mode) {
    setObjectName(mode == Mode::Drawer ? QStringLiteral("drawer") : QStringLiteral("navigation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("navigationList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);
    workspace_blocks::rememberScroll(m_scroll, QString::fromLatin1(kStorageKey));
    // Fills the list at once, so entry() and keys() can be used right after construction.
    refresh();
}

void WorkspaceNavigation::setMode(Mode mode) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    // The sections may be the same in the new mode, and then refresh would keep the old buttons.
    // Clearing this flag forces the rebuild.
    m_built = false;
    refresh();
}

QAbstractButton* WorkspaceNavigation::entry(const QString& key) const {
    for (const Entry& entry : m_entries) {
        if (entry.key == key) {
            return entry.button;
        }
    }
    return nullptr;
}

void WorkspaceNavigation::refresh() {
    QStringList keys;
    QStringList dividers;
    for (const WorkspaceSection& section : m_workspace.visibleSections()) {
        keys << section.key;
        if (m_workspace.dividerBefore(section.key)) {
            dividers << section.key;
        }
    }
    // Dividers are compared apart from the keys, because a section's divider rule can change its
    // answer while the same sections stay listed.
    if (!m_built || keys != m_keys || dividers != m_dividers) {
        m_keys = keys;
        m_dividers = dividers;
        rebuild();
    }
    updateEntries();
}

QWidget* WorkspaceNavigation::divider(QWidget* parent) const {
    auto* space = new QWidget(parent);
    space->setFixedHeight(16);
    auto* layout = new QVBoxLayout(space);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(space);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return space;
}

QWidget* WorkspaceNavigation::header(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("navigationHeader"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 6, 6, 10);
    row->setSpacing(10);
    auto* logo = new QLabel(box);
    logo->setObjectName(QStringLiteral("navigationLogo"));
    logo->setFixedSize(34, 34);
    const QPixmap icon(QStringLiteral(":/sadorik/yolvora-icon.png"));
    // If the image cannot be loaded the label stays empty but keeps its 34 by 34 place, so the
    // names do not shift.
    if (!icon.isNull()) {
        logo->setPixmap(icon.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    row->addWidget(logo);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* brand = new QLabel(QStringLiteral("Yolvora"), box);
    brand->setObjectName(QStringLiteral("navigationBrand"));
    brand->setTextFormat(Qt::PlainText);
    auto* product = new QLabel(QStringLiteral("Management"), box);
    product->setObjectName(QStringLiteral("navigationProduct"));
    product->setTextFormat(Qt::PlainText);
    names->addWidget(brand);
    names->addWidget(product);
    row->addLayout(names, 1);
    return box;
}

void WorkspaceNavigation::rebuild() {
    m_built = true;
    // These pointers belong to the old content, which is deleted later on. They are dropped first
    // so that updateEntries cannot reach a button that is gone.
    m_entries.clear();
    m_language = nullptr;
    // Has no parent yet; the scroll area takes ownership in setWidget at the end.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("navigationContent"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(10, 8, 10, 8);
    list->setSpacing(2);
    if (m_mode != Mode::Compact) {
        list->addWidget(header(content));
    }
    for (const QString& key : m_keys) {
        if (m_dividers.contains(key)) {
            list->addWidget(divider(content));
        }
        QAbstractButton* button = nullptr;
        if (m_mode == Mode::Compact) {
            auto* tool = new QToolButton(content);
            tool->setProperty("nav", QStringLiteral("icon"));
            tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
            tool->setFixedHeight(40);
            tool->setMinimumWidth(0);
            // 46 is what the compact rail of 66 leaves between the side margins of 10 each.
            tool->setMaximumWidth(46);
            tool->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button = tool;
            list->addWidget(button);
        } else {
            auto* push = new NavigationEntry(content);
            push->setProperty("nav", QStringLiteral("entry"));
            push->setFlat(true);
            push->setMinimumHeight(40);
            button = push;
            list->addWidget(button);
        }
        button->setObjectName(QStringLiteral("nav-") + key);
        button->setIconSize(QSize(kEntryIconSize, kEntryIconSize));
        button->setCursor(Qt::PointingHandCursor);
        // The key is captured by value: the loop variable refers into m_keys, which a later
        // refresh replaces while the button may still exist.
        connect(button, &QAbstractButton::clicked, this, [this, key] { Q_EMIT entryChosen(key); });
        m_entries.append({key, button});
    }
    if (m_mode == Mode::Drawer) {
        list->addWidget(divider(content));
        m_language = new LanguageMenuButton(m_root, content);
        list->addWidget(m_language, 0, Qt::AlignLeft);
    }
    list->addStretch(1);
    // The old entries may be in the middle of reporting a click: they go once
    // control is back in the event loop. Replacing the content shrinks the
    // range for a moment; the kept position comes back when the new entries
    // are laid out.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
}

void WorkspaceNavigation::updateEntries() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const QString current = m_root.section();
    for (const Entry& entry : m_entries) {
        // Empty when the registry does not know the key; the icon is then looked up with an empty
        // name.
        const auto section = m_workspace.findSection(entry.key);
        const QString name = m_workspace.sectionName(entry.key);
        const bool isCurrent = entry.key == current;
        const QColor colour =
            isCurrent ? theme.colors.onSecondaryContainer : theme.colors.onSurfaceVariant;
        entry.button->setIcon(material_icons::icon(section ? section->icon : QString(), colour));
        if (m_mode == Mode::Compact) {
            entry.button->setToolTip(name);
            entry.button->setAccessibleName(name);
        } else {
            // The cast relies on rebuild having created a NavigationEntry for both modes other
            // than Compact. setMode keeps this true by rebuilding before it returns.
            static_cast<NavigationEntry*>(entry.button)->setName(name);
        }
        // A new button has no such property and reads as false, so after a rebuild only the
        // current entry is repolished. After a switch only the old and the new current entry are.
        if (entry.button->property("current").toBool() != isCurrent) {
            entry.button->setProperty("current", isCurrent);
            repolish(entry.button);
        }
    }
    // Null outside the drawer, the one mode in which rebuild creates the language button.
    if (m_language != nullptr) {
        m_language->refresh();
    }
}
