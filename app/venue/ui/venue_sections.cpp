#include "venue/ui/venue_sections.h"

#include "catalog/ui/owner_catalog_page.h"
#include "shell/section_registry.h"

using namespace section_rules;

void registerVenueSections(SectionRegistry& registry) {
    // The catalog's venue list; until the venue profile has its tabs each
    // venue shows its name and status.
    registry.add({
        .key = QStringLiteral("venues"),
        .icon = QStringLiteral("storefront"),
        .order = 60,
        .name = fixedName(QStringLiteral("Muassasam")),
        .dividerBefore = [](const OwnerMobile&) { return true; },
        .page = [](const SectionPageContext& c, QWidget* parent) -> QWidget* {
            return new OwnerCatalogPage(c.root, c.workspace, QStringLiteral("venues"), {}, parent);
        },
    });
}
