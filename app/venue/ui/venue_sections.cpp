#include "venue/ui/venue_sections.h"

#include "shell/section_registry.h"

using namespace section_rules;

void registerVenueSections(SectionRegistry& registry) {
    // The venue profile's page is not built yet: the workspace shows the
    // section's generic page.
    registry.add({
        .key = QStringLiteral("venues"),
        .icon = QStringLiteral("storefront"),
        .order = 60,
        .name = fixedName(QStringLiteral("Muassasam")),
        .dividerBefore = [](const OwnerMobile&) { return true; },
    });
}
