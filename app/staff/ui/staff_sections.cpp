/*
 * Registers the "staff" section, whose entry shows for an owner outside the demo and whose page is
 * built only when the registry calls the page function.
 */
#include "staff/ui/staff_sections.h"

#include "core/owner_mobile.h"
#include "shell/section_registry.h"
#include "staff/ui/management_personnel_page.h"

using namespace section_rules;

void registerStaffSections(SectionRegistry& registry) {
    registry.add({
        .key = QStringLiteral("staff"),
        .icon = QStringLiteral("badge"),
        .order = 110,
        .name = fixedName(QStringLiteral("Xodimlar")),
        .visible =
            [](const OwnerMobile& root) {
                // A dashboard that is not there yet counts as no demo.
                const bool demo = root.dashboard() && flagSet(*root.dashboard(), "demo");
                return !root.isStaff() && !demo;
            },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new ManagementPersonnelPage(context.root, parent);
        },
    });
}
