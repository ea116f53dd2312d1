#include "staff/ui/staff_sections.h"

#include "core/owner_mobile.h"
#include "shell/section_registry.h"

using namespace section_rules;

void registerStaffSections(SectionRegistry& registry) {
    // The personnel page is not built yet: the workspace shows the section's
    // generic page.
    registry.add({
        .key = QStringLiteral("staff"),
        .icon = QStringLiteral("badge"),
        .order = 110,
        .name = fixedName(QStringLiteral("Xodimlar")),
        .visible =
            [](const OwnerMobile& root) {
                const bool demo = root.dashboard() && flagSet(*root.dashboard(), "demo");
                return !root.isStaff() && !demo;
            },
    });
}
