/*
 * Connects the venue profile to the workspace: the section "venues" opens a catalog page, which is
 * handed a function that builds the tabs of one venue. Those tabs receive their deals panel,
 * thumbnails, media editor and service parsing as callbacks, gathered in one struct.
 */
#include "venue/ui/venue_sections.h"

#include "calendar/stay_service_fields.h"
#include "calendar/ui/stay_deals_page.h"
#include "catalog/ui/owner_catalog_page.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "shell/section_registry.h"
#include "venue/ui/venue_media_view.h"
#include "venue/ui/venue_thumbnail.h"

#include <QJsonArray>

using namespace section_rules;

VenueTabParts venueTabParts(OwnerMobile& root) {
    VenueTabParts parts;
    // The venue is looked up by id when the panel is built, so it reflects the list at that
    // moment. An unknown id passes an empty object on.
    parts.stayDeals = [](OwnerMobile& owner, const QString& venueId, QWidget* parent) -> QWidget* {
        QJsonObject venue;
        for (const QJsonObject& v : owner.venues()) {
            if (value(v, QStringLiteral("id")) == venueId) {
                venue = v;
            }
        }
        return new StayDealsPanel(owner, venue, parent);
    };
    // The thumbnail callback receives no root, so it captures this pointer; the root must outlive
    // every copy of the parts.
    OwnerMobile* owner = &root;
    parts.thumbnail = [owner](const QUrl& address, QWidget* parent) -> QWidget* {
        return new VenueThumbnail(*owner, address, parent);
    };
    parts.mediaEditor = venueMediaEditor();
    parts.stayServices.lines = &stayServiceLines;
    // Wraps the parsed services in a JSON array in the order they were parsed; no services give an
    // empty array.
    parts.stayServices.parse = [](const QString& text) {
        QJsonArray services;
        for (const QJsonObject& service : parseStayServiceLines(text)) {
            services.append(service);
        }
        return services;
    };
    return parts;
}

QWidget* venueProfileBlock(OwnerMobile& root, const QJsonObject& venue, QWidget* parent) {
    auto* tabs = new ManagementVenueTabs(root, value(venue, QStringLiteral("id")),
                                         venueTabParts(root), parent);
    // The id keeps the object names of several venues' tabs apart: id "7" gives "venueTabs-7".
    tabs->setObjectName(QStringLiteral("venueTabs-") + value(venue, QStringLiteral("id")));
    return tabs;
}

void registerVenueSections(SectionRegistry& registry) {
    // The catalog's venue list; each venue it keeps shows its tabs.
    registry.add({
        .key = QStringLiteral("venues"),
        .icon = QStringLiteral("storefront"),
        .order = 60,
        .name = fixedName(QStringLiteral("Muassasam")),
        .dividerBefore = [](const OwnerMobile&) { return true; },
        .page = [](const SectionPageContext& c, QWidget* parent) -> QWidget* {
            return new OwnerCatalogPage(c.root, c.workspace, QStringLiteral("venues"),
                                        &venueProfileBlock, parent);
        },
    });
}
