/*
 * Registers the two catalog sections, "rooms" and "menu", which share one page class and differ in
 * the key passed to it and in the scopes that show them.
 */
#include "catalog/ui/catalog_sections.h"

#include "catalog/ui/owner_catalog_page.h"
#include "core/owner_mobile.h"
#include "shell/section_registry.h"

using namespace section_rules;

void registerCatalogSections(SectionRegistry& registry) {
    registry.add({
        .key = QStringLiteral("rooms"),
        .icon = QStringLiteral("meeting_room"),
        .order = 70,
        .name =
            [](const OwnerMobile& root) {
                // Worked out from the root each time the name is asked for, as the club flag picks
                // the wording.
                return root.club() ? QStringLiteral("O‘rinlar") : QStringLiteral("Xonalar");
            },
        .visible = [](const OwnerMobile& root) { return root.scope() != u"dacha"; },
        .page = [](const SectionPageContext& c, QWidget* parent) -> QWidget* {
            return new OwnerCatalogPage(c.root, c.workspace, QStringLiteral("rooms"), {}, parent);
        },
    });
    // Visible in the scope "choyxona" alone, whereas "rooms" is left out only for "dacha".
    registry.add({
        .key = QStringLiteral("menu"),
        .icon = QStringLiteral("restaurant_menu"),
        .order = 80,
        .name = fixedName(QStringLiteral("Taomlar")),
        .visible = [](const OwnerMobile& root) { return root.scope() == u"choyxona"; },
        .page = [](const SectionPageContext& c, QWidget* parent) -> QWidget* {
            return new OwnerCatalogPage(c.root, c.workspace, QStringLiteral("menu"), {}, parent);
        },
    });
}
