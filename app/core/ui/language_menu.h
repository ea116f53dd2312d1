#pragma once

#include <QToolButton>

class OwnerMobile;
class QActionGroup;
class QMenu;

// The title-bar button with the interface languages: a menu of "O‘zbekcha",
// "Ўзбекча" and "Русский" (each in its own script, never translated), the
// current one marked. Choosing one saves it as the interface language.
class LanguageMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit LanguageMenuButton(OwnerMobile& root, QWidget* parent = nullptr);

    QMenu* languageMenu() const { return m_menu; }
    // Follows the root: the tooltip in the interface language, the current
    // language marked. Called on every change of the root.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintIcon();

    OwnerMobile& m_root;
    QMenu* m_menu;
    QActionGroup* m_group;
};
