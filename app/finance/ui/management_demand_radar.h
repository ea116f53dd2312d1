#pragma once

#include "finance/management_demand_radar.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

class OwnerMobile;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The collapsible "Hudud bo‘yicha talab" card of one venue. Its request runs
// when the card is opened for the first time; later openings show the same
// answer. A failure offers only "Qayta yuklash".
class ManagementDemandRadar : public QFrame {
    Q_OBJECT
public:
    ManagementDemandRadar(OwnerMobile& root, const QString& venueId, QWidget* parent = nullptr);

    QString venueId() const { return m_load->venueId(); }
    DemandRadarLoad& load() { return *m_load; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The expand button (named after the card's title).
    QToolButton* toggle() const { return m_toggle; }

public Q_SLOTS:
    // Follows the language and the theme.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContent();

    OwnerMobile& m_root;
    DemandRadarLoad* m_load = nullptr;
    bool m_expanded = false;
    QWidget* m_header = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_toggle = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
};

// One radar card per venue that gets one (see demandRadarVenueIds), each kept
// while its venue stays; the reports section places this under its overview.
class DemandRadarCards : public QWidget {
    Q_OBJECT
public:
    DemandRadarCards(OwnerMobile& root, QWidget* parent = nullptr);
    QList<ManagementDemandRadar*> cards() const;

public Q_SLOTS:
    void refresh();

private:
    OwnerMobile& m_root;
    QVBoxLayout* m_layout = nullptr;
    QHash<QString, QPointer<ManagementDemandRadar>> m_cards;
};
