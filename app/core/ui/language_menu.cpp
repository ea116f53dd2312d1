#include "core/ui/language_menu.h"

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
    const QString current = ownerLanguageCode(m_root.language());
    for (QAction* action : m_group->actions()) {
        action->setChecked(action->data().toString() == current);
    }
}

void LanguageMenuButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        paintIcon();
    }
}

void LanguageMenuButton::paintIcon() {
    // The translation mark: a Latin and a Cyrillic letter, in the button's colour.
    const int side = 24;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::ButtonText));
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 15, 15), Qt::AlignCenter, QStringLiteral("A"));
    painter.drawText(QRectF(9, 9, 15, 15), Qt::AlignCenter, QStringLiteral("Я"));
    painter.end();
    setIcon(QIcon(pixmap));
    setIconSize(QSize(side, side));
}
