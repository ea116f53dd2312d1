#pragma once

#include "venue/management_venue_picker.h"

#include <QHash>
#include <QWidget>

class OwnerMobile;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class LanguageMenuButton;
class QToolButton;
class VenueCard;

// The screen shown while no venue is managed: the account's venues, one card
// each, to open one in the workspace; for owners the button that registers a
// new venue. It holds no state of its own and follows the root in place
// (refresh), so the scroll position and focus survive.
class VenuePickerPage : public QWidget {
    Q_OBJECT
public:
    VenuePickerPage(OwnerMobile& root, QWidget* parent);
    ~VenuePickerPage() override;

    // Shows the root's current state.
    void refresh();

private:
    void applyColours();
    void placeCards(const QList<VenueChoice>& choices, bool enabled);

    OwnerMobile& m_root;
    LanguageMenuButton* m_language = nullptr;
    QToolButton* m_lock = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_heading = nullptr;
    QBoxLayout* m_cardLayout = nullptr;
    QList<VenueCard*> m_cards;
    QLabel* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QString m_themeName;
};
