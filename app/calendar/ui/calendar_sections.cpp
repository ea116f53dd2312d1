/*
 * Adds the calendar-related sections to the registry, after registering the bookings and the front
 * desk. An entry pairs a key, icon, order and name with a factory that builds its page from the
 * context; two entries also carry a condition on when they are visible.
 */
#include "calendar/ui/calendar_sections.h"

#include "calendar/calendar_bookings.h"
#include "calendar/ui/all_venues_calendar_page.h"
#include "calendar/ui/front_desk_page.h"
#include "calendar/ui/management_resort_operations_page.h"
#include "calendar/ui/owner_calendar_view.h"
#include "core/owner_mobile.h"
#include "shell/section_registry.h"
#include "shell/ui/workspace_page.h"
#include "workspace/front_desk.h"

using namespace section_rules;

void registerCalendarSections(SectionRegistry& registry) {
    // The calendars' bookings are read with each dashboard, off the UI thread.
    registerCalendarBookings(registry);
    registerFrontDesk(registry);
    registry.add({
        .key = QStringLiteral("dashboard"),
        .icon = QStringLiteral("dashboard"),
        .order = 10,
        .name = fixedName(QStringLiteral("Qabulxona")),
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            // The inner callback outlives this call, so it captures a pointer to the page and not
            // the context, which is just a reference parameter here.
            WorkspacePage* page = &context.page;
            return new FrontDeskPage(
                context.root, context.workspace, [page] { return page->currentLayout().wide; },
                parent);
        },
    });
    registry.add({
        .key = QStringLiteral("calendar"),
        .icon = QStringLiteral("timeline"),
        .order = 30,
        .name = fixedName(QStringLiteral("Bron jadvali")),
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new OwnerCalendarView(context.root, context.workspace, false, parent);
        },
    });
    // Shown from two owned venues upwards; with one or none the condition is false.
    registry.add({
        .key = QStringLiteral("portfolio"),
        .icon = QStringLiteral("apps"),
        .order = 40,
        .name = fixedName(QStringLiteral("Barcha muassasalar jadvali")),
        .visible = [](const OwnerMobile& root) { return root.allOwnedVenues().size() > 1; },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new PortfolioCalendar(context.root, context.workspace, parent);
        },
    });
    registry.add({
        .key = QStringLiteral("operations"),
        .icon = QStringLiteral("tune"),
        .order = 50,
        .name = fixedName(QStringLiteral("Tariflar, xonalar va kanallar")),
        .visible =
            [](const OwnerMobile& root) {
                // All conditions must hold: one of the two scopes, the permission to read
                // bookings, and none of the three flags. A venue marked as draft, for example,
                // hides the section whatever the permissions are.
                const QString scope = root.scope();
                const QJsonObject venue = managedVenue(root);
                return (scope == u"dacha" || scope == u"resort") &&
                       root.anyPermits(QStringLiteral("booking.read")) &&
                       !flagSet(venue, "draft") && !flagSet(venue, "archived") &&
                       !flagSet(venue, "demo");
            },
        .page = [](const SectionPageContext& context, QWidget* parent) -> QWidget* {
            return new ResortOperationsPage(context.root, parent);
        },
    });
}
