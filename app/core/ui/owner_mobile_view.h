#pragma once

#include "core/owner_mobile.h"

#include <QWidget>

#include <functional>
#include <map>

class LanguageMenuButton;
class NoticeBar;
class QLabel;
class QProgressBar;
class QStackedWidget;

// A screen of the root: its widget and what brings it up to date.
struct RootScreen {
    QWidget* widget = nullptr;
    std::function<void()> refresh;
};

// The screens that the layers above core build: the venue picker and the
// workspace with its sections. The composition root supplies them.
class RootComposition {
public:
    virtual ~RootComposition() = default;
    virtual RootScreen buildVenuePicker(QWidget* parent) = 0;
    virtual RootScreen buildWorkspace(QWidget* parent) = 0;
};

// The root screen: shows the screen the root state asks for, wrapped in the
// management theme, and follows every change of the state in place. Screens
// are made when first shown and then kept, so what was typed survives.
// Without a composition the venue picker and the workspace show the start
// page's message line instead.
class OwnerMobileView : public QWidget {
    Q_OBJECT
public:
    // `composition`, when given, outlives the view.
    explicit OwnerMobileView(OwnerMobile& state, RootComposition* composition = nullptr,
                             QWidget* parent = nullptr);

    OwnerMobile& state() { return m_state; }
    // The name of the management theme currently applied.
    QString themeName() const { return m_themeName; }
    // The widget of the screen shown now.
    QWidget* currentScreen() const;
    NoticeBar* noticeBar() const { return m_notice; }

private:
    using Screen = RootScreen;

    void scheduleRefresh();
    void refresh();
    void applyOwnerTheme();
    Screen& screen(OwnerMobile::Screen which);
    Screen makeScreen(OwnerMobile::Screen which);
    // A page under the title bar "Yolvora Management" with the language menu.
    QWidget* titled(QWidget* content, std::function<void()>& refresh);
    Screen buildStartPage();

    OwnerMobile& m_state;
    RootComposition* m_composition = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::map<OwnerMobile::Screen, Screen> m_screens;
    QProgressBar* m_startBusy = nullptr;
    QLabel* m_startMessage = nullptr;
    NoticeBar* m_notice = nullptr;
    QString m_themeName;
    bool m_refreshPending = false;
};
