/*
 * Registers the two personal sections with orders 130 and 140, so "account" comes before
 * "settings" whichever is added first. Neither has a visibility rule, so both are offered to every
 * account. The pages are created only when the page function is called, with the given parent.
 */
#include "shell/ui/account_sections.h"

#include "core/owner_mobile.h"
#include "core/ui/account_page.h"
#include "core/ui/settings_page.h"
#include "shell/section_registry.h"

using namespace section_rules;

void registerAccountSections(SectionRegistry& registry) {
    registry.add({
        .key = QStringLiteral("account"),
        .icon = QStringLiteral("person"),
        .order = 130,
        .name = fixedName(QStringLiteral("Akkaunt")),
        // For staff, who have no wallet above it, the divider moves here.
        .dividerBefore = [](const OwnerMobile& root) { return root.isStaff(); },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new AccountPage(context.root, parent);
        },
    });
    // No dividerBefore is set here, so this section never gets a divider of its own.
    registry.add({
        .key = QStringLiteral("settings"),
        .icon = QStringLiteral("tune"),
        .order = 140,
        .name = fixedName(QStringLiteral("Sozlamalar")),
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new SettingsPage(context.root, parent);
        },
    });
}
