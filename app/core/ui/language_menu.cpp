/*
 * Offers the interface languages in an instant popup and keeps the check mark in step with the
 * root. A choice goes to the root through saveLanguage, and the root's changed signal brings it
 * back through refresh. The icon follows a separate path, since it depends on the palette and not
 * on the language.
 */
#include "core/ui/language_menu.h"

#include "core/ui/material_icons.h"

#include "core/owner_language.h"
#include "core/owner_mobile.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

LanguageMenuButton::LanguageMenuButton(OwnerMobile& root, QWidget* parent)
    : QToolButton(parent), m_root(root), m_menu(new QMenu(this)), m_group(new QActionGroup(this)) {
    setObjectName(QStringLiteral("languageMenu"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    m_group->setExclusive(true);
    for (const OwnerLanguage& language : ownerLanguages) {
        // Each language is named in its own script, the same in every language.
        QAction* action = m_menu->addAction(language.name.toString());
        action->setCheckable(true);
        action->setData(language.code.toString());
        m_group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, code = language.code.toString()] { m_root.saveLanguage(code); });
    }
    setMenu(m_menu);
    connect(&m_root, &OwnerMobile::changed, this, &LanguageMenuButton::refresh);
    paintIcon();
    refresh();
}

void LanguageMenuButton::refresh() {
    const QString tip = m_root.t(QStringLiteral("Dastur tili"));
    setToolTip(tip);
    setAccessibleName(tip);
    // The comparison needs the same code strings that the constructor stored as action data.
    const QString current = ownerLanguageCode(m_root.language());
    for (QAction* action : m_group->actions()) {
        // setChecked does not emit triggered, so marking the current language never saves it
        // again.
        action->setChecked(action->data().toString() == current);
    }
}

void LanguageMenuButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon carries a fixed colour from when it was made, so a theme switch would leave the old
    // colour without a new icon.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        paintIcon();
    }
}

void LanguageMenuButton::paintIcon() {
    setIcon(material_icons::icon(QStringLiteral("translate"), palette().color(QPalette::ButtonText)));
}
