#include "workspace/ui/booking_sections.h"

#include "core/owner_mobile.h"
#include "shell/section_registry.h"
#include "workspace/booking_list.h"
#include "workspace/ui/booking_list_page.h"

using namespace section_rules;

void registerBookingSections(SectionRegistry& registry) {
    registerBookingIndex(registry);
    const auto listPage = [](const QString& section) {
        return [section](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new BookingListPage(context.root, context.workspace, section, parent);
        };
    };
    registry.add({
        .key = QStringLiteral("bookings"),
        .icon = QStringLiteral("calendar_month"),
        .order = 20,
        .name = fixedName(QStringLiteral("Bronlar")),
        .page = listPage(QStringLiteral("bookings")),
    });
    registry.add({
        .key = QStringLiteral("reports"),
        .icon = QStringLiteral("bar_chart"),
        .order = 90,
        .name = fixedName(QStringLiteral("Hisobot va statistika")),
        .visible =
            [](const OwnerMobile& root) {
                return !root.isStaff() || root.anyPermits(QStringLiteral("report.read"));
            },
        .page = listPage(QStringLiteral("reports")),
    });
    registry.add({
        .key = QStringLiteral("wallet"),
        .icon = QStringLiteral("account_balance_wallet"),
        .order = 120,
        .name = fixedName(QStringLiteral("Demo balans")),
        .visible = [](const OwnerMobile& root) { return !root.isStaff(); },
        .dividerBefore = [](const OwnerMobile&) { return true; },
    });
}
