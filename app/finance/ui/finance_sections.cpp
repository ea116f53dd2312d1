/*
 * Adds one entry to the section registry, giving its key, icon, order and name, a test that
 * decides whether it is visible, and a factory for its page.
 */
#include "finance/ui/finance_sections.h"

#include "core/owner_mobile.h"
#include "finance/ui/management_finance_page.h"
#include "shell/section_registry.h"

using namespace section_rules;

void registerFinanceSections(SectionRegistry& registry) {
    registry.add({
        .key = QStringLiteral("finance"),
        .icon = QStringLiteral("account_balance_wallet"),
        .order = 100,
        .name = fixedName(QStringLiteral("Moliya")),
        .visible =
            [](const OwnerMobile& root) {
                const QJsonObject venue = managedVenue(root);
                // The empty check comes first, so the permission is looked up only for a real
                // venue.
                return !venue.isEmpty() && root.permit(venue, QStringLiteral("payment.read"));
            },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new ManagementFinancePage(context.root, parent);
        },
    });
}
