#pragma once

#include "core/owner_mobile.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;

// The root screen: shows the screen the root state asks for, wrapped in the
// management theme, and follows every change of the state in place.
class OwnerMobileView : public QWidget {
    Q_OBJECT
public:
    explicit OwnerMobileView(OwnerMobile& state, QWidget* parent = nullptr);

    OwnerMobile& state() { return m_state; }
    // The name of the management theme currently applied.
    QString themeName() const { return m_themeName; }

private:
    void scheduleRefresh();
    void refresh();
    void applyOwnerTheme();
    QWidget* buildStartPage();

    OwnerMobile& m_state;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_startPage = nullptr;
    QProgressBar* m_startBusy = nullptr;
    QLabel* m_startMessage = nullptr;
    QString m_themeName;
    bool m_refreshPending = false;
};
