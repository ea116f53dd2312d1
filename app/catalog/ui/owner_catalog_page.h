#pragma once

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>

class BookingFilterPanel;
class OwnerMobile;
class OwnerWorkspace;
class QFrame;
class QLabel;
class QVBoxLayout;

// Builds the block one venue shows in the section "venues" (the venue
// profile's tabs); it lives as long as that venue stays on the page.
using VenueBlockFactory =
    std::function<QWidget*(OwnerMobile& root, const QJsonObject& venue, QWidget* parent)>;

// The page of the sections "venues", "rooms" and "menu": the title, the
// search and sort panel, and one block per venue that the catalog keeps — the
// venue's own block, or its items table — 10 apart; "Hozircha yozuv
// topilmadi." when no venue is left.
class OwnerCatalogPage : public QScrollArea {
    Q_OBJECT
public:
    OwnerCatalogPage(OwnerMobile& root, OwnerWorkspace& workspace, const QString& section,
                     VenueBlockFactory venueBlock = {}, QWidget* parent = nullptr);

    BookingFilterPanel* filterPanel() const { return m_filters; }
    // The block shown for the venue, null when none.
    QWidget* block(const QString& venueId) const { return m_blocks.value(venueId); }

    // The panel a venue shows until its profile has tabs: name and status.
    static QWidget* venueSummary(OwnerMobile& root, const QJsonObject& venue, QWidget* parent);

public Q_SLOTS:
    void refresh();

private:
    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    QString m_section;
    VenueBlockFactory m_venueBlock;
    QLabel* m_title = nullptr;
    BookingFilterPanel* m_filters = nullptr;
    QVBoxLayout* m_list = nullptr;
    QFrame* m_empty = nullptr;
    QHash<QString, QPointer<QWidget>> m_blocks;
};
