#pragma once

#include "shell/owner_workspace.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class OwnerMobile;
class WorkspaceNavigation;
class LanguageMenuButton;
class QFrame;
class QLabel;
class QParallelAnimationGroup;
class QProgressBar;
class QScrollArea;
class QShortcut;
class QToolButton;
class QVBoxLayout;

// The workspace screen: the app bar with the venue and its actions, the
// navigation between sections (a rail beside the content on wide windows, a
// drawer on narrow ones), the busy bar, the message line and the page of the
// current section.
//
// Keyboard: F5 refreshes, Ctrl+L locks (both unavailable while busy, like
// their buttons), Ctrl+1 … Ctrl+9 open the listed sections in order, Ctrl+F
// puts the cursor in the page's search field (a QLineEdit with the property
// "workspaceSearch" set to true), Esc closes the drawer.
class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a section; the result is kept while that section is
    // current and its `refresh()` slot, when it has one, follows every change.
    using PageBuilder = std::function<QWidget*(QWidget* parent)>;

    static constexpr int kPageAnimationMs = 230;
    static constexpr double kPageSlide = 0.035;
    static constexpr int kDrawerWidth = 304;

    WorkspacePage(OwnerMobile& root, OwnerWorkspace& workspace, QWidget* parent = nullptr);

    // Follows the root state in place: typed text, focus, selections and the
    // navigation's scroll position survive.
    void refresh();

    // Puts another page in place of the one the section registered (a test's
    // stand-in page); sections without a page show the generic page with
    // their title.
    void setSectionPage(const QString& key, PageBuilder build);

    WorkspaceLayout currentLayout() const { return m_layout; }
    bool drawerOpen() const;
    void openDrawer();
    void closeDrawer();

    // For the tests of this screen and the screens placed in it.
    WorkspaceNavigation* rail() const { return m_rail; }
    WorkspaceNavigation* drawer() const { return m_drawer; }
    QFrame* appBar() const { return m_appBar; }
    QWidget* currentPage() const { return m_page; }
    QString currentPageKey() const { return m_pageKey; }
    bool pageAnimating() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAppBar();
    void relayout();
    void refreshAppBar();
    void refreshStyle();
    void refreshBody();
    void showPage(const QString& key);
    void placePage();
    QWidget* buildGenericPage(const QString& key);
    void refreshCurrentPage();
    void refreshGenericPage();
    void selectFromNavigation(const QString& key, bool fromDrawer);
    void selectByNumber(int number);
    void refreshNow();
    void lockNow();
    void focusSearch();

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    WorkspaceLayout m_layout;
    QString m_layoutPreference;
    QString m_styledAppearance;
    int m_styledSize = 0;

    QFrame* m_appBar = nullptr;
    int m_appBarHeight = 0;
    QToolButton* m_menuButton = nullptr;
    QWidget* m_titleSpace = nullptr;
    QLabel* m_title = nullptr;
    QList<QLabel*> m_titleLines;
    QToolButton* m_switchVenue = nullptr;
    LanguageMenuButton* m_language = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_lock = nullptr;

    WorkspaceNavigation* m_rail = nullptr;
    QFrame* m_railDivider = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_pageHost = nullptr;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    QPointer<QParallelAnimationGroup> m_animation;
    QHash<QString, PageBuilder> m_builders;

    // The generic page's parts, while it is the one shown.
    QPointer<QVBoxLayout> m_genericLayout;
    QPointer<QLabel> m_genericTitle;
    QList<QPointer<QLabel>> m_genericWarnings;

    QWidget* m_scrim = nullptr;
    WorkspaceNavigation* m_drawer = nullptr;

    QShortcut* m_refreshShortcut = nullptr;
    QShortcut* m_lockShortcut = nullptr;
    QShortcut* m_closeDrawerShortcut = nullptr;
};
