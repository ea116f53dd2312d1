#include "workspace/ui/booking_sections.h"

#include "core/owner_mobile.h"
#include "finance/ui/management_demand_radar.h"
#include "shell/section_registry.h"
#include "workspace/booking_list.h"
#include "workspace/booking_overview.h"
#include "workspace/ui/booking_list_page.h"
#include "workspace/ui/booking_overview_view.h"
#include "workspace/ui/report_actions.h"
#include "workspace/ui/wallet_page.h"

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
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            OwnerMobile* root = &context.root;
            OwnerWorkspace* workspace = &context.workspace;
            auto* page = new BookingListPage(*root, *workspace, QStringLiteral("reports"), parent);
            // The export buttons, the figures and charts of the filtered
            // bookings and the demand radar, between the filters and the list.
            // Each block is made inside the page: a block made without a
            // parent and shown while made (the radar shows itself when it has
            // venues) would open as a window of its own for a moment and take
            // the activation from the main window, which stops the live refresh.
            auto* actions = new ReportActions(
                *root, [root, workspace] { return reportBookings(*root, *workspace); }, page);
            page->addBlockAboveList(actions, [actions](int) { actions->refresh(); });
            auto* overview = new BookingOverviewView(*root, page);
            page->addBlockAboveList(overview, [overview, root, workspace](int width) {
                overview->setBookings(reportBookings(*root, *workspace), width);
            });
            auto* radar = new DemandRadarCards(*root, page);
            page->addBlockAboveList(radar, [radar](int) { radar->refresh(); });
            return page;
        },
    });
    registry.add({
        .key = QStringLiteral("wallet"),
        .icon = QStringLiteral("account_balance_wallet"),
        .order = 120,
        .name = fixedName(QStringLiteral("Demo balans")),
        .visible = [](const OwnerMobile& root) { return !root.isStaff(); },
        .dividerBefore = [](const OwnerMobile&) { return true; },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new WalletPage(context.root, parent);
        },
    });
}
