#pragma once

#include "venue/management_venue_details.h"
#include "venue/management_venue_tabs.h"

#include <QHash>
#include <QJsonObject>
#include <QWidget>

#include <functional>

class OwnerMobile;
class QVBoxLayout;
class QTabBar;

// What other parts of the program add to a venue's tabs. A part not given
// leaves its tab out (stay deals) or its place empty (thumbnails, media
// editor): see ManagementVenueTabs.
struct VenueTabParts {
    // The "Bugun bo‘sh" panel of the venue with that id.
    std::function<QWidget*(OwnerMobile&, const QString& venueId, QWidget* parent)> stayDeals;
    // The media editor (given whether "Media" is the current tab).
    std::function<QWidget*(OwnerMobile&, const QJsonObject& venue, QWidget* parent)> mediaEditor;
    // A thumbnail of a picture address, 160 × 107 (the program's image loader).
    std::function<QWidget*(const QUrl& address, QWidget* parent)> thumbnail;
    // The price composition lines of the details form.
    StayServiceText stayServices;
};

// One venue's tabs: a bar that scrolls sideways over its pages; a page is
// built on its first visit and kept while hidden, so a half-typed form
// survives switching tabs and every live refresh. Follows the root: a new
// record of the venue reaches every built page.
class ManagementVenueTabs : public QWidget {
    Q_OBJECT
public:
    ManagementVenueTabs(OwnerMobile& root, const QString& venueId, VenueTabParts parts,
                        QWidget* parent);

    QString venueId() const { return m_venueId; }
    QTabBar* tabBar() const { return m_bar; }
    int current() const { return m_current; }
    void choose(int index);
    // The page of a tab once built; null before its first visit.
    QWidget* page(VenueTab tab) const { return m_pages.value(int(tab)); }

    void refresh();

private:
    QJsonObject venue() const;
    bool editingAllowed(const QJsonObject& venue) const;
    QWidget* build(VenueTab tab, const QJsonObject& venue);
    QWidget* mediaPreview(const QJsonObject& venue);

    OwnerMobile& m_root;
    QString m_venueId;
    VenueTabParts m_parts;
    QTabBar* m_bar;
    QVBoxLayout* m_pagesLayout;
    QList<VenueTabEntry> m_tabs;
    int m_current = 0;
    QHash<int, QWidget*> m_pages; // by VenueTab
    bool m_following = false;
};
