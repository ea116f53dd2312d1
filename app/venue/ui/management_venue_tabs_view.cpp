/*
 * Shows one venue as a tab bar over pages that are built when first opened. Everything meets in
 * refresh(): the constructor, a tab choice and the root's changed signal all lead there. It looks
 * the venue up by id, works out the tabs, brings the bar into line, builds the current page if
 * needed, hands the record to pages that take one and leaves one page visible. While it alters the
 * bar, m_following is set, so that the bar's own signals are not taken for a user's choice.
 */
#include "venue/ui/management_venue_tabs_view.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"
#include "venue/ui/management_venue_details_view.h"
#include "venue/ui/venue_advertising_tab.h"
#include "venue/ui/venue_hours_tab.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QTabBar>

ManagementVenueTabs::ManagementVenueTabs(OwnerMobile& root, const QString& venueId,
                                         VenueTabParts parts, QWidget* parent)
    : QWidget(parent), m_root(root), m_venueId(venueId), m_parts(std::move(parts)) {
    setObjectName(QStringLiteral("managementVenueTabs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_bar = new QTabBar(this);
    m_bar->setObjectName(QStringLiteral("venueTabBar"));
    m_bar->setUsesScrollButtons(true);
    m_bar->setExpanding(false);
    m_bar->setDrawBase(false);
    column->addWidget(m_bar);
    // The opened pages one under another, all but the current one hidden, so
    // the tabs are as tall as the current page (the section's page scrolls).
    auto* pages = new QWidget(this);
    pages->setObjectName(QStringLiteral("venueTabPages"));
    m_pagesLayout = new QVBoxLayout(pages);
    m_pagesLayout->setContentsMargins(0, 0, 0, 0);
    m_pagesLayout->setSpacing(0);
    // This stretch must stay the last item: it takes the spare height, and refresh() inserts pages
    // just before it. The first page goes in at index 0, the second at index 1.
    m_pagesLayout->addStretch(1);
    column->addWidget(pages, 1);
    // QTabBar also emits this when tabs are added, removed or selected by code, and gives -1 when
    // it has no tabs; neither may reach choose().
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_following && index >= 0) {
            choose(index);
        }
    });
    connect(&root, &OwnerMobile::changed, this, &ManagementVenueTabs::refresh);
    // Comes last because it needs the bar and the pages layout.
    refresh();
}

// Looks the record up at each call instead of storing a copy, so callers see the root's current
// data. An empty object means that the venue is no longer listed.
QJsonObject ManagementVenueTabs::venue() const {
    for (const QJsonObject& v : m_root.venues()) {
        if (value(v, QStringLiteral("id")) == m_venueId) {
            return v;
        }
    }
    return {};
}

// Both the state of the record and the user's permission must allow editing.
bool ManagementVenueTabs::editingAllowed(const QJsonObject& venue) const {
    return editable(venue) && m_root.permit(venue, QStringLiteral("establishment.edit"));
}

// The index is a position among the tabs offered now, not a VenueTab value; one out of range is
// ignored.
void ManagementVenueTabs::choose(int index) {
    if (index < 0 || index >= m_tabs.size()) {
        return;
    }
    m_current = index;
    refresh();
}

// Pages are made without a parent; refresh() puts the result into the pages layout, which gives it
// one.
QWidget* ManagementVenueTabs::build(VenueTab tab, const QJsonObject& venue) {
    switch (tab) {
    case VenueTab::Details:
        return new ManagementVenueDetails(m_root, venue, m_parts.stayServices, nullptr);
    case VenueTab::Media:
        if (editingAllowed(venue) && m_parts.mediaEditor) {
            return m_parts.mediaEditor(m_root, venue, nullptr);
        }
        return mediaPreview(venue);
    case VenueTab::Hours:
        return new VenueHoursTab(m_root, venue, editingAllowed(venue), nullptr);
    case VenueTab::Advertising:
        return new VenueAdvertisingTab(m_root, venue, nullptr);
    case VenueTab::StayDeals:
        // Called without a test, as refresh() tells venueTabs whether this part was given and the
        // tab is left out when it was not.
        return m_parts.stayDeals(m_root, m_venueId, nullptr);
    }
    // A value outside the enum still yields a widget, since the caller uses the result without a
    // null check.
    return new QWidget();
}

QWidget* ManagementVenueTabs::mediaPreview(const QJsonObject& venue) {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("venueMediaPreview"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    const VenueMediaPreview preview = venueMediaPreview(venue, api::serviceBaseAddress());
    QList<QWidget*> items;
    if (!preview.photos.isEmpty() && m_parts.thumbnail) {
        auto* photos = new QWidget();
        auto* flow = new FlowLayout(photos, 8, 8);
        for (const QUrl& address : preview.photos) {
            flow->addWidget(m_parts.thumbnail(address, photos));
        }
        items.append(photos);
    }
    if (!preview.video.isEmpty()) {
        // The click comes after preview is gone, so the handler captures its own copy of the
        // address.
        const QUrl video = preview.video;
        auto* play = workspace_blocks::action(m_root, QStringLiteral("Videoni ko‘rish"),
                                              QStringLiteral("play_arrow"),
                                              [video] { QDesktopServices::openUrl(video); });
        play->setObjectName(QStringLiteral("mediaVideo"));
        items.append(play);
    }
    if (preview.empty()) {
        auto* none = new QLabel(m_root.t(QStringLiteral("Hozircha media yo‘q.")));
        none->setTextFormat(Qt::PlainText);
        items.append(none);
    }
    // Can be empty though there is media: photos without a thumbnail function and without a video
    // add no item, and then no panel is drawn.
    if (!items.isEmpty()) {
        column->addWidget(workspace_blocks::panel(items, page));
    }
    column->addStretch();
    return page;
}

void ManagementVenueTabs::refresh() {
    const QJsonObject v = venue();
    if (v.isEmpty()) {
        return; // the venue left the dashboard; the section replaces this widget
    }
    const bool priceEdit = m_root.permit(v, QStringLiteral("price.edit"));
    m_tabs = venueTabs(v, m_root.isStaff(), priceEdit, bool(m_parts.stayDeals));
    // If tabs have disappeared, the last one left becomes current: position 4 with three tabs
    // becomes 2.
    m_current = std::min(m_current, int(m_tabs.size()) - 1);

    m_following = true;
    // Tabs are reused by position rather than cleared. Going from five to three removes positions
    // 4 and 3, then the loop renames the rest, so position i of the bar matches m_tabs[i].
    while (m_bar->count() > m_tabs.size()) {
        m_bar->removeTab(m_bar->count() - 1);
    }
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QString name = m_root.t(m_tabs[i].name);
        if (i < m_bar->count()) {
            m_bar->setTabText(i, name);
        } else {
            m_bar->addTab(name);
        }
        m_bar->setTabData(i, int(m_tabs[i].tab));
    }
    m_bar->setCurrentIndex(m_current);
    m_following = false;

    // Every built page follows the new record; the current one is built now.
    const VenueTab current = m_tabs[m_current].tab;
    // Pages are keyed by tab and not by position, so a built page is found again when tabs before
    // it come or go.
    if (!m_pages.contains(int(current))) {
        QWidget* built = build(current, v);
        m_pagesLayout->insertWidget(m_pagesLayout->count() - 1, built);
        m_pages.insert(int(current), built);
    }
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        QWidget* page = it.value();
        if (auto* details = qobject_cast<ManagementVenueDetails*>(page)) {
            details->setVenue(v);
        } else if (auto* hours = qobject_cast<VenueHoursTab*>(page)) {
            hours->setVenue(v, editingAllowed(v));
        } else if (auto* ads = qobject_cast<VenueAdvertisingTab*>(page)) {
            ads->setVenue(v);
        }
    }
    // Pages of tabs that are no longer offered stay in the hash and are hidden here too. Hiding
    // comes before showing, so two pages are not visible together.
    QWidget* shown = m_pages.value(int(current));
    for (QWidget* page : std::as_const(m_pages)) {
        if (page != shown) {
            page->hide();
        }
    }
    shown->show();
}
